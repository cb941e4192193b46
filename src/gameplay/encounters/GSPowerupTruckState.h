#pragma once
// The power-up truck. In a power-up region the traffic's power-up truck (mover id 155)
// is asked to drop crates behind it; each time it reports "CREATE_COLLECTABLE" the state
// makes one crate (half of them cargo, half bombs) at its drop node and throws it back.
// Only one crate lies at a time. The encounter happens on half of the occasions.

#include "core/Object.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/hud/EventClips.h"

#include <cstdint>

class Archive;
class GSMoverPickup;
class GSPowerupTruck;
class SampleArchive;

class GSPowerupTruckState : public GSLocalState {
public:
    static constexpr const char* kStateName = "GSPowerupTruckState";
    static constexpr int32_t kKind = 10;
    static constexpr int32_t kTruckId = 155;
    static constexpr int32_t kCrateInstances = 5;
    static constexpr float kBlinkSeconds = 1.0f;

    explicit GSPowerupTruckState(const LocalStateParams& params);
    ~GSPowerupTruckState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Start() override;
    void Stop() override;
    int32_t Unload() override;
    void OnMessage(States::GSMessage* message) override;
    int32_t UpdatePlay() override;

    // A cargo crate for a draw of Rand(10) below 5, else a bomb.
    static bool IsCargoDraw(int32_t draw) { return draw < 5; }
    // Makes the next crate (the truck's "CREATE_COLLECTABLE"); false when none was made.
    bool CreateCrate();

    bool IsNoShow() const { return m_NoShow != 0; }
    GSPowerupTruck* GetTruck() const;
    GSMoverPickup* GetCrate() const;
    int32_t GetCratesMade() const { return m_CratesMade; }
    int32_t GetCargoCrates() const { return m_CargoCrates; }
    int32_t GetPowerUnloadStep() const { return m_PowerUnloadStep; }

protected:
    // The truck the state drives (tests put in their own).
    void FindTruck();

    Archive* m_BombArchive = nullptr;
    Archive* m_CargoArchive = nullptr;
    ObjectRef m_Truck;
    ObjectRef m_PlayerTruck;
    ObjectRef m_Crate;
    MoverMgr* m_SmallManager = nullptr;
    SampleArchive* m_Sounds = nullptr;
    GSResourceIconFlash m_Icon;
    int32_t m_CrateResource = -1;
    uint8_t m_IconShown = 0;
    uint8_t m_NoShow = 0;
    float m_BlinkTimer = kBlinkSeconds;
    uint8_t m_Registered = 0;
    uint8_t m_RegionLeft = 0;
    int32_t m_CratesMade = 0;
    int32_t m_CargoCrates = 0;
    int32_t m_Waited = 0;
    int32_t m_PowerUnloadStep = 0;
};
