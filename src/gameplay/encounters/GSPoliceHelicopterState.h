#pragma once
// The police helicopter of a chase. While a police chase runs in a helicopter region
// (kind 9) the chase posts local message 7 / 14; this state then brings the helicopter
// ("helicopter.mov", the local manager's one mover, id 701) over the player with an
// officer ("policeman_c.chr", id 292, through a manager of his own,
// "POLICEHELI_CHARACTER", his animation script "policeman.csa" and set
// "Policeman_Anim_Arc" swapped in over his type once he is made) on its rope, tells "GSCopState" "Spawned:Chopper", and takes
// them away again when the region is left or the chase sends "KillYourself". The flight,
// the drop onto the trailer and the officer's reports ("HeliCopLanded",
// "HeliCopFellOff") are the helicopter's and the officer's own.
//
// g_PoliceHeliPresent (GSCopState.h) is set for the state's whole life, so that the chase
// never calls a second helicopter.
//
// Missing data: a mover that does not come within the load backstop is logged; without
// the helicopter the state leaves at once, without the officer the helicopter flies
// alone.

#include "core/Maths.h"
#include "core/Object.h"
#include "frontend/LoadWait.h"
#include "gameplay/encounters/GSLocalState.h"

#include <cstdint>

class GSPoliceCharacter;
class GSPoliceHelicopter;

class GSPoliceHelicopterState : public GSLocalState {
public:
    static constexpr const char* kStateName = "GSPoliceHelicopterState";
    static constexpr const char* kManagerName = "POLICEHELI_CHARACTER";
    static constexpr int32_t kKind = 14;
    static constexpr int32_t kRegionKind = 9;
    static constexpr int32_t kHelicopterId = 701;
    static constexpr int32_t kOfficerId = 292;
    static constexpr float kStartHeight = 20.0f;
    static constexpr float kStartReach = 10.0f;

    explicit GSPoliceHelicopterState(const LocalStateParams& params);
    ~GSPoliceHelicopterState() override;

    void Draw() override {}
    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    void OnMessage(States::GSMessage* message) override;

    // Where the helicopter starts for the truck's position and a random vector no longer
    // than 1: 20 above the truck, 10 x the vector's x and z away horizontally.
    static Vec3 StartPosition(const Vec3& truck, const Vec3& random);
    // Puts the helicopter over the truck (when there is one), follows the trailer and
    // hooks the officer (may be null) under it, his carrier the trailer; then
    // "Spawned:Chopper" goes to the chase.
    static void Deploy(GSPoliceHelicopter* helicopter, GSPoliceCharacter* officer, Mover* truck, Mover* trailer,
                       const Vec3& random);

    GSPoliceHelicopter* GetHelicopter() const;
    GSPoliceCharacter* GetOfficer() const;
    int32_t GetHeliLoadStep() const { return m_HeliLoadStep; }
    int32_t GetOfficerType() const { return m_OfficerType; }
    // Whether the officer's animation script and set were swapped in.
    bool IsOfficerAnimated() const { return m_OfficerAnimated != 0; }

protected:
    // The officer's manager slot, the world's movers by id and the number of officers
    // the manager has made (tests give their own).
    virtual MoverMgr** OfficerManagerSlot() { return &m_OfficerManager; }
    virtual Mover* FindMover(int32_t id) const;
    virtual int32_t CountOfficers() const { return CountMoversOfType(m_OfficerType); }

    int32_t m_HeliLoadStep = 0;
    int32_t m_HeliUnloadStep = 0;
    ObjectRef m_Helicopter;
    MoverMgr* m_OfficerManager = nullptr;
    int32_t m_OfficerType = -1;
    ObjectRef m_Officer;
    uint8_t m_LocalUnloadDone = 0;
    uint8_t m_OfficerAnimated = 0;
    LoadWait m_Wait;
};
