#pragma once
// The destruction mission kind: the player must wreck a mission vehicle at each of a set
// of sites (the land's action points of one group, at most ten) before the timer runs
// out. Two vehicles of the mission's type (from the mover manager "DESTRUCTION MISSION")
// are kept parked at the two unwrecked sites nearest the truck, and only on sites whose
// land is loaded. A hit of more than 50 wears its site's strength down by a tenth of the
// impulse; at 0 the site is destroyed, its vehicle shows the burnt model and the site's
// seconds are added to the timer. An arrow marks each site whose vehicle stands there
// unhurt.
//
// The burnt model is the mission archive's; vehicle B shows a copy of it, so that two
// wrecks stand at two sites. The vehicles are frozen where they are put down, so a model
// swapped in takes the vehicle's matrix when it is shown.

#include "core/Object.h"
#include "gameplay/missions/GSMissionState.h"
#include "gameplay/world/GSPointHighlight.h"
#include "world/managers/MoverTypeDesc.h"

#include <cstdint>

class Mover;
class MoverMgr;
class T_INSTANCE;
class UserData;

class GSDestructionMission : public GSMissionState {
public:
    static constexpr int32_t kMaxSites = 10;
    static constexpr float kStrength = 10.0f;
    static constexpr float kDamagingImpulse = 50.0f;
    static constexpr float kImpulseDamage = 0.1f;
    static constexpr float kArrowAbove = 9.95f;
    static constexpr float kArrowBelow = 9.9f;
    static constexpr const char* kManagerName = "DESTRUCTION MISSION";
    enum Which : int32_t { VEHICLE_A = 0, VEHICLE_B = 1 };

    struct Site {
        UserData* point = nullptr;
        bool destroyed = false;
        bool vehiclePresent = false;
        float strength = kStrength;
        float distanceSq = 0.0f;
        PositionedObject pin;
        GSPointHighlightEntry* arrow = nullptr;
        float bonusSeconds = 0.0f;
    };

    GSDestructionMission();
    ~GSDestructionMission() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void StepHook() override;
    int32_t UpdateSetup() override;
    int32_t UpdatePlay() override;
    void OnSetupDone() override;
    void OnIntroDone() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
    void OnUpdate() override;
    bool IsMissionComplete() override { return m_SiteCount > 0 && m_Destroyed >= m_SiteCount; }
    virtual void OnSiteDestroyed(Mover* vehicle);

    void SetSiteGroup(int32_t id) { m_SiteGroup = id; }
    void SetHitClip(const char* name);
    void SetVehicleType(const char* script, const char* graphics);
    void SetBurntModel(const char* name);

    // The site takes a vehicle (A or B) when the land under it is loaded.
    bool PlaceVehicleAtSite(int32_t site, int32_t which);
    // A site without a vehicle that is not destroyed: a free vehicle goes there, else the
    // one whose site is farther goes when this one is nearer.
    void ConsiderSite(int32_t site);
    void DamageSite(int32_t site, float amount);
    // One collision of the step: a hit on vehicle A or B above 50 damages its site.
    void OnCollision(Mover* first, Mover* second, float impulse);

    int32_t GetSiteCount() const { return m_SiteCount; }
    int32_t GetDestroyed() const { return m_Destroyed; }
    int32_t GetVehicleSite(int32_t which) const { return which == VEHICLE_A ? m_SiteA : m_SiteB; }
    Site& GetSite(int32_t i) { return m_Sites[i]; }
    Mover* GetVehicle(int32_t which) const;

protected:
    // Tests and missions set the sites and vehicles directly.
    void SetSites(UserData* const* points, int32_t count);
    void SetVehicles(Mover* a, Mover* b);
    // Whether the land under a point is loaded (tests answer themselves).
    virtual bool LandLoadedAt(const UserData* point);
    // Puts a vehicle down on the site (tests record instead).
    virtual void PutVehicle(Mover* vehicle, Site& site);
    // The vehicle shows the burnt model when its site is destroyed, else its normal
    // model, at the vehicle's place.
    void ShowModel(int32_t which);
    // The burnt model for vehicle A and a copy of it for vehicle B (a copy that cannot
    // be made leaves B unburnt, logged); null: no burnt model.
    void SetBurntModels(T_INSTANCE* model);
    // The vehicles still there get their normal models back and B's copy is freed (before
    // the archive goes).
    void ReleaseBurntModels();
    T_INSTANCE* GetBurntModel(int32_t which) const { return m_BurntModels[which == VEHICLE_A ? 0 : 1]; }

    MoverTypeDesc m_VehicleType;
    char m_BurntName[kNameLength] = {};

private:
    void MeasureNextSite();
    void FollowSites();
    void UpdateArrows();

    MoverMgr* m_Manager = nullptr;
    int32_t m_TypeId = -1;
    ObjectRef m_Truck;
    ObjectRef m_Vehicles[2];
    T_INSTANCE* m_NormalModels[2] = {};
    // The archive's burnt model (A's) and the copy of it that B shows.
    T_INSTANCE* m_BurntModels[2] = {};
    int32_t m_SiteA = -1;
    int32_t m_SiteB = -1;
    Site m_Sites[kMaxSites];
    int32_t m_LoadStep = 0;
    int32_t m_SiteGroup = 0;
    int32_t m_SiteCount = 0;
    int32_t m_Destroyed = 0;
    int32_t m_NextMeasured = 0;
    FlashMovieDialog m_HitClip;
    char m_HitClipName[kArchiveNameLength] = {};
    GSPointHighlightArray m_Highlights;
    LoadWait m_VehicleWait;
    int32_t m_UnloadStep = 0;
};
