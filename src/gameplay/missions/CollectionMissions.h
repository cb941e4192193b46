#pragma once
// The three collection missions. Each pickup's value (its place's 16-bit value) is added
// to the timer as bonus seconds when it is collected.
//
// GSMedicalMission (mission 9, "HEALTH.ARC", group 709): the ambulance picks up patients.
// GSColdBeerMission (mission 4, "BEERKEG.ARC", group 702): the beer truck picks up kegs,
// and each collected keg is shown on the truck at its node "barrel%02d" (the n-th at
// n - 1), scaled by 0.7.
// GSSpecialGuestsMission (mission 1, "SpecialGuestMiss.ARC", group 705): the guests are
// beamed up ("alienTeleport"); a collected guest shrinks away before it leaves the
// collectables. Highlight mode 2; the collect line is a conversation.

#include "gameplay/missions/GSCollectionMission.h"
#include "states/gui/ValueTween.h"

#include <cstdint>
#include <vector>

class T_INSTANCE;

// A guest: it grows in to 1.5 and, once picked up, shrinks to nothing.
class GSGuestPickup : public GSCollectable {
public:
    GV_OBJECT_CLASS(GSGuestPickup, GSCollectable)

    static constexpr float kFullSize = 1.5f;
    static constexpr float kGrowRate = 3.0f;
    static constexpr float kShrunk = 0.01f;

    explicit GSGuestPickup(float value);
    void Update() override;
    bool Pickup() override;
    // Gone once picked up, its sound done and shrunk to within 0.01 of nothing.
    bool IsFinished() override;
    void OnAdded() override;
    void OnRemoved() override;

    float GetValue() const { return m_Value; }
    const ValueTween& Size() const { return m_Size; }

private:
    float m_Value = 0.0f;
    ValueTween m_Size{0.0f, kFullSize, kGrowRate, false};
};

class GSMedicalMission : public GSCollectionMission {
public:
    static constexpr int32_t kMissionNumber = 9;
    GSMedicalMission();
    GSCollectable* CreatePickup(UserData* point) override;
    void OnCollected(GSCollectable* pickup) override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
};

class GSColdBeerMission : public GSCollectionMission {
public:
    static constexpr int32_t kMissionNumber = 4;
    static constexpr float kBarrelScale = 0.7f;

    struct Barrel {
        T_INSTANCE* model = nullptr;
        T_INSTANCE* node = nullptr;
        bool attached = false;
    };

    GSColdBeerMission();
    ~GSColdBeerMission() override;
    void OnPlayStart() override;
    void Stop() override;
    GSCollectable* CreatePickup(UserData* point) override;
    void OnCollected(GSCollectable* pickup) override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;

    // One barrel per pickup: a clone of the keg model and the truck's node for it.
    void MakeBarrels(T_INSTANCE* keg, T_INSTANCE* truckModel);
    // The keg for the n-th collected (from 1) goes on the truck.
    void ShowBarrel(int32_t collected);
    const std::vector<Barrel>& Barrels() const { return m_Barrels; }

private:
    void MakeTruckBarrels();
    void DropBarrels();
    std::vector<Barrel> m_Barrels;
    T_INSTANCE* m_Keg = nullptr;
    bool m_BarrelsMade = false;
};

class GSSpecialGuestsMission : public GSCollectionMission {
public:
    static constexpr int32_t kMissionNumber = 1;
    GSSpecialGuestsMission();
    GSCollectable* CreatePickup(UserData* point) override;
    void OnCollected(GSCollectable* pickup) override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
};

// The bonus seconds a mission pickup carries (0 for any other collectable).
float PickupValue(const GSCollectable* pickup);
