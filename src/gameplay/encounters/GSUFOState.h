#pragma once
// The UFO by night. Entering a UFO region (kind 3) posts local message 7 / 13; the UFO
// ("ufo_night.mov", the local manager's one mover, id 701) comes down 16 above the
// region's action point 701, a warning movie ("UFOWARN") plays, and from then on every
// step starts its attack with a chance of 4 in 100. Once its beam is out over the truck
// the attack HUD ("UFOATTACK.ARC") shows how well it has locked on; when it hovers over
// the truck it says "TAKESTOCK" and two units of the trailer's most valuable cargo (one
// of at least two units) fly up into it as a crate. Driving out of the region first wins
// the UFO bonus (tally line 9) and sends the UFO away.
//
// On the open road the UFO shows on half of the entries into its region; a state that
// drew a no-show loads nothing and ends quietly when the region is left. In a mission
// (the profile's game mode 2) it always shows; the banana-men mission takes the UFO's
// reports ("SETUFORECIEVER", answered with "UFOPOINTER") and hears "LOCK" when the beam
// first locks on.
//
// Missing data (the warning or attack movie, the beam or crate archive, the cargo icon)
// is waited for within the load backstop, logged, and done without; without the UFO or
// its action point the state leaves.

#include "core/Maths.h"
#include "core/Object.h"
#include "frontend/LoadWait.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/hud/ChaseHuds.h"
#include "gameplay/hud/EventClips.h"
#include "states/flash/FlashData.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class Archive;
class GSUFO;
class ResourceDef;
class T_INSTANCE;

class GSUFOState : public GSLocalState {
public:
    static constexpr const char* kStateName = "GSUFOState";
    static constexpr int32_t kKind = 13;
    static constexpr int32_t kRegionKind = 3;
    static constexpr int32_t kUfoId = 701;
    static constexpr int32_t kActionPoint = 701;
    static constexpr float kHeight = 16.0f;
    static constexpr int32_t kTallyLine = 9;
    static constexpr int32_t kMapIconKind = 4;
    static constexpr int32_t kWarningPriority = 3;
    static constexpr uint32_t kWarningDepth = 65305;
    // A Rand(100) draw of this or more starts the attack.
    static constexpr int32_t kAttackDraw = 96;
    static constexpr int32_t kMostTaken = 2;
    // The crate's share of its flight per second.
    static constexpr float kCrateRate = 0.3f;
    static constexpr float kCrateSpin = 4.712389f; // 3 pi / 2

    explicit GSUFOState(const LocalStateParams& params);
    ~GSUFOState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Start() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    int32_t UpdateSetup() override { return 0; }
    int32_t UpdateIntro() override;
    int32_t UpdatePlay() override;
    int32_t UpdateLost() override;
    int32_t UpdateOutro() override;
    void OnIntroDone() override;
    void OnWon() override;
    void OnLost() override;

    // Whether a Rand(100) draw starts the attack.
    static bool AttackRoll(int32_t draw) { return draw >= kAttackDraw; }
    // The units "TAKESTOCK" takes of a cargo with that many aboard.
    static int32_t UnitsTaken(int32_t aboard) { return aboard < kMostTaken ? (aboard > 0 ? aboard : 0) : kMostTaken; }
    // Where the crate is at a share of its flight from the trailer up to the UFO.
    static Vec3 CratePoint(const Vec3& trailer, const Vec3& ufo, float progress) {
        return trailer + (ufo - trailer) * progress;
    }
    // Whether the UFO's beam is out over its target (attacking, hovering or locked with
    // the beam fully extended).
    static bool BeamLockedOn(const GSUFO* ufo);

    // "TAKESTOCK": the wanted cargo loses up to two units; the crate flies when any went.
    void TakeStock();
    void LaunchCrate();
    void FlyCrate();

    GSUFO* GetUfo() const;
    const ResourceDef* GetWantedCargo() const { return m_Wanted; }
    bool IsNoShow() const { return m_NoShow != 0; }
    bool IsMissionMode() const { return m_MissionMode != 0; }
    bool IsAttacking() const { return m_Attacking != 0; }
    bool HasLocked() const { return m_LockSent != 0; }
    bool IsCrateFlying() const { return m_CrateFlying != 0; }
    float GetCrateProgress() const { return m_CrateProgress; }
    const Vec3& GetCratePosition() const { return m_CratePosition; }
    int32_t GetUfoLoadStep() const { return m_UfoLoadStep; }
    const char* GetReceiver() const { return m_Receiver; }
    GSUfoAttackHud& AttackHud() { return m_AttackHud; }

protected:
    // The UFO (mover 701) and its action point's position for the region (tests give
    // their own).
    virtual GSUFO* FindUfo() const;
    virtual bool FindActionPoint(Vec3* at) const;
    void SetUfo(GSUFO* ufo);
    // Hands the UFO its target, receiver and capture.
    void BindUfo();
    void CloseAttackHud();
    void RemoveMapIcon();

    int32_t m_Attacking = 0;
    ObjectRef m_Truck;
    Vec3 m_UfoPosition{0.0f, 0.0f, 0.0f};
    ObjectRef m_Ufo;
    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    GSUfoAttackHud m_AttackHud;
    GSResourceIconFlash m_Icon;
    ResourceDef* m_Wanted = nullptr;
    Archive* m_BeamArchive = nullptr;
    float m_CrateProgress = 0.0f;
    float m_CrateAngles[3] = {0.0f, 0.0f, 0.0f};
    float m_CrateSpin[3] = {0.0f, 0.0f, 0.0f};
    Vec3 m_CratePosition{0.0f, 0.0f, 0.0f};
    uint8_t m_MapIconRemoved = 0;
    int32_t m_UfoLoadStep = 0;
    int32_t m_UfoUnloadStep = 0;
    Archive* m_CrateArchive = nullptr;
    T_INSTANCE* m_Crate = nullptr;
    uint8_t m_MissionMode = 0;
    uint8_t m_NoShow = 0;
    uint8_t m_CrateFlying = 0;
    uint8_t m_CrateLaunched = 0;
    uint8_t m_StockTaken = 0;
    uint8_t m_LockSent = 0;
    uint8_t m_IconStarted = 0;
    uint8_t m_MapIconAdded = 0;
    uint8_t m_Captured = 0;
    int32_t m_IntroStep = 0;
    char m_Receiver[32] = {};
    LoadWait m_Wait;
};
