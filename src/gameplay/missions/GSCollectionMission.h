#pragma once
// The collection mission kind: the player drives over pickups that lie at the action
// points of one group before the timer runs out. Each pickup is a collectable of the
// in-game collectable manager, lent a model from the mission archive's pool; the four
// nearest carry spinning arrows. A pickup taken says "Collect", plays the check sound
// and the hit clip, and the derived mission adds its own touch (bonus seconds, a keg on
// the truck).
//
// The mission is complete once as many pickups have left the manager as were placed,
// whether they were picked up or expired; the counter shows only those picked up.
// Pickups that leave during the outro are not counted.
//
// GSMissionPickup and GSMissionIconPickup are the pickups the derived missions make:
// each keeps one value (its bonus seconds) and shows itself on the HUD map.

#include "gameplay/missions/GSMissionState.h"
#include "gameplay/world/GSCollectable.h"
#include "gameplay/world/GSPointHighlight.h"

#include <cstdint>
#include <vector>

class GSCollectableManager;
struct MapIconEntry;
class UserData;

// A mission pickup with an "IMG_MAPICON" icon of the HUD map's own images.
class GSMissionPickup : public GSCollectable {
public:
    GV_OBJECT_CLASS(GSMissionPickup, GSCollectable)

    explicit GSMissionPickup(float value);
    void OnAdded() override;
    bool Pickup() override;
    void OnRemoved() override;
    float GetValue() const { return m_Value; }

protected:
    float m_Value = 0.0f;
};

// A mission pickup with a HUD map icon of kind 5 from the mission's icon archive.
class GSMissionIconPickup : public GSMissionPickup {
public:
    GV_OBJECT_CLASS(GSMissionIconPickup, GSMissionPickup)

    using GSMissionPickup::GSMissionPickup;
    void OnAdded() override;
};

// Adds a map icon for the object with the named image of the archive (the HUD's own
// icon archive for null), sized to the image unless a size is given; a missing image is
// logged and adds nothing, so no icon is drawn without its picture.
MapIconEntry* AddImageMapIcon(PositionedObject* object, Archive* archive, const char* image, int32_t width,
                              int32_t height, const char* who);

class GSCollectionMission : public GSMissionState {
public:
    static constexpr int32_t kArrows = 4;
    static constexpr float kArrowSpin = 6.2831855f;
    static constexpr float kDefaultSeconds = 30.0f;
    static constexpr int32_t kClipDepth = 65423;
    static constexpr int32_t kArrowNameLength = 7;

    GSCollectionMission();
    ~GSCollectionMission() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Start() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    int32_t UpdateSetup() override;
    int32_t UpdatePlay() override;
    void OnSetupDone() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
    void OnUpdate() override;
    bool IsMissionComplete() override { return m_PickupCount >= 0 && m_Removed >= m_PickupCount; }

    virtual void OnCollected(GSCollectable* pickup);
    // The pickup for one place (none in the kind).
    virtual GSCollectable* CreatePickup(UserData* /*point*/) { return nullptr; }

    void SetPickupGroup(int32_t id) { m_PickupGroup = id; }
    void SetPickupCount(int32_t count) { m_PickupCount = count; }
    void SetHighlightMode(uint32_t mode) { m_HighlightMode = mode; }
    void SetHitClip(const char* name);
    void SetConversation(bool on) { m_Conversation = on; }
    void SetUseArrows(bool on) { m_UseArrows = on; }

    // Run by the manager for every pickup it removes.
    void OnPickupRemoved(GSCollectable* pickup);
    // The nearest pickup without an arrow takes a free one, or the farthest arrowed
    // pickup farther than it lets its arrow go.
    void AssignArrows();
    // Places one pickup per point of the group (at most the count): each becomes the
    // manager's, at the point, with the point's second value as its id.
    void PlacePickups(const std::vector<UserData*>& points);

    int32_t GetPickupCount() const { return m_PickupCount; }
    int32_t GetPickupGroup() const { return m_PickupGroup; }
    int32_t GetRemoved() const { return m_Removed; }
    int32_t GetCollected() const { return m_Collected; }
    bool ArePickupsPlaced() const { return m_PickupsPlaced; }
    uint32_t GetHighlightMode() const { return m_HighlightMode; }
    bool UsesConversation() const { return m_Conversation; }
    const char* GetHitClipName() const { return m_HitClipName; }
    GSPointHighlightArray& Arrows() { return m_Highlights; }
    FlashMovieDialog& HitClip() { return m_HitClip; }

protected:
    // The in-game state's collectable manager (tests give their own).
    virtual GSCollectableManager* Collectables();
    // The pickups' archive (the mission archive; tests give their own or none).
    virtual Archive* PickupArchive() { return GetMissionArchive(); }
    // The group's places: user points first, else the global ones (tests give their own).
    virtual std::vector<UserData*> Places();
    // Makes the four arrows from the archive's arrow model.
    void MakeArrows(Archive* archive);

private:
    static void RemovedThunk(GSCollectable* pickup, void* mission);
    void ReleaseArrow(GSCollectable* pickup);
    GSPointHighlightEntry* EntryOf(const PositionedObject* highlight);

    int32_t m_PickupCount = -1;
    int32_t m_PickupGroup = 0;
    char m_ArrowName[kArrowNameLength] = "ARROW";
    bool m_UseArrows = true;
    bool m_Conversation = false;
    uint32_t m_HighlightMode = 0;
    GSPointHighlightArray m_Highlights;
    int32_t m_Removed = 0;
    int32_t m_Collected = 0;
    bool m_PickupsPlaced = false;
    bool m_Registered = false;
    GSCollectableManager* m_CallbackManager = nullptr;
    bool m_ArrowsMade = false;
    FlashMovieDialog m_HitClip;
    char m_HitClipName[kArchiveNameLength] = {};
    int32_t m_KindLoadStep = 0;
};
