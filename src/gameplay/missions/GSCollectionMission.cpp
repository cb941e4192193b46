/*
 * Scatters pickups over a group of action points and ends the mission once all of them are gone.
 * Load finds out how many there are and ties the mission to the collectable manager, UpdateSetup
 * places them, and from then on the manager reports each removal through RemovedThunk to
 * OnPickupRemoved. Two counts drive the rest: m_Removed decides completion, m_Collected feeds the
 * counter and the speech. Arrows are handed out one change per play step, with the pickup's
 * m_Attached as the only link between the two. Stop has to cut the callback before it empties the
 * manager.
 */
#include "gameplay/missions/GSCollectionMission.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/GSDropOffMission.h"
#include "gameplay/world/GSCollectableManager.h"
#include "trading/world/GameLaunchInfo.h"
#include "world/movers/UserData.h"

#include <algorithm>
#include <cstdio>

// ---- Map icons ---------------------------------------------------------------------------

MapIconEntry* AddImageMapIcon(PositionedObject* object, Archive* archive, const char* image, int32_t width,
                              int32_t height, const char* who) {
    if (!GSHud::IsBuilt() || object == nullptr) return nullptr;
    if (archive == nullptr) archive = g_Hud.GetIconArchive();
    Sprite2D* picture = archive != nullptr && archive->IsLoaded()
                            ? static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(image, false))
                            : nullptr;
    if (picture == nullptr) {
        DebugPrint("WARNING: %s: the map icon image %s is missing; it shows no map icon\n", who, image);
        return nullptr;
    }
    MapIcon icon;
    icon.object = object;
    icon.image = picture;
    // Width and height fall back to the picture's size separately, so 64 by 0 gives an icon 64
    // wide and as high as the picture.
    icon.width = width > 0 ? width : picture->GetWidth();
    icon.height = height > 0 ? height : picture->GetHeight();
    return g_Hud.GetMap().AddIcon(&icon);
}

// ---- The pickups -------------------------------------------------------------------------

GSMissionPickup::GSMissionPickup(float value) : m_Value(value) {
    // A mission pickup stands still: no pulse, and it keeps the place's heading.
    m_PulseEnabled = 0;
    m_FaceCamera = 0;
}

void GSMissionPickup::OnAdded() { AddImageMapIcon(this, nullptr, "IMG_MAPICON", 0, 0, "GSMissionPickup"); }

// Answers true whatever the base's pickup returned.
bool GSMissionPickup::Pickup() {
    GSCollectable::Pickup();
    return true;
}

// The map entry holds a pointer to this object, so it has to go when the pickup leaves the
// manager.
void GSMissionPickup::OnRemoved() {
    if (GSHud::IsBuilt()) g_Hud.RemoveMapIcons(this);
}

// Replaces the base's OnAdded without calling it; otherwise the pickup would get two icons.
void GSMissionIconPickup::OnAdded() {
    if (!GSHud::IsBuilt()) return;
    MapIconEntry* entry = g_Hud.AddMapIcon(this, 5, true);
    if (entry != nullptr && entry->image == nullptr) {
        // Never a quad without its picture.
        g_Hud.GetMap().RemoveIcon(entry, false);
        DebugPrint("WARNING: GSMissionIconPickup: the mission's IMG_MAPICON is missing; the pickup shows no map "
                   "icon\n");
        return;
    }
    if (entry != nullptr) entry->onTop = 1;
}

// ---- The kind ----------------------------------------------------------------------------

GSCollectionMission::GSCollectionMission() = default;

// Matters when the mission dies without a Stop that reached the manager: the callback carries a
// raw pointer to this mission, and a later removal would run on a dead object.
GSCollectionMission::~GSCollectionMission() {
    // The manager the callback was given to (a virtual call would not reach it here).
    if (m_CallbackManager != nullptr) m_CallbackManager->SetRemoveCallback(nullptr, nullptr);
}

// Null while there is no in-game state; callers check for it.
GSCollectableManager* GSCollectionMission::Collectables() {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr ? &game->GetCollectables() : nullptr;
}

std::vector<UserData*> GSCollectionMission::Places() { return MissionPoint::Group(m_PickupGroup); }

// Call it before Load's own step runs, as the name is read only there. A null or empty name means
// no clip, and a name too long for the buffer is cut.
void GSCollectionMission::SetHitClip(const char* name) {
    std::snprintf(m_HitClipName, sizeof m_HitClipName, "%s", name ? name : "");
}

// The start point is cleared after the base has run, so zero stands whatever the base put there.
void GSCollectionMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSMissionState::LoadMissionPhysics(launch);
    if (launch != nullptr) launch->m_StartActionPoint = 0;
}

void GSCollectionMission::Setup() {
    GSMissionState::Setup();
    m_HitClip.SetAlignment(1, 1);
    m_HitClip.SetPosition(320, 144, true);
    m_HitClip.SetDepth(kClipDepth);
    m_HitClip.SetLoop(false);
    m_Removed = m_Collected = 0;
    m_PickupsPlaced = false;
    m_KindLoadStep = 0;
}

// Answers -1 until the base has loaded, then does the kind's own part once, guarded by
// m_KindLoadStep. It does not wait for the hit clip; OnCollected checks that the movie is ready
// before playing it.
int32_t GSCollectionMission::Load() {
    if (GSMissionState::Load() != 0) return -1;
    if (m_KindLoadStep == 0) {
        // The clip goes into the mission's own bank, which the base has made by now.
        if (m_HitClipName[0] != '\0' && m_HitClip.OwnMovie().IsIdle()) {
            m_HitClip.LoadOwnMovie(m_HitClipName, GetMissionBank(), g_SoundBank, nullptr);
        }
        // A negative count means "as many as the group has": with 7 places, -1 becomes 7. Until
        // then IsMissionComplete stays false, because it asks for a count of at least 0.
        if (m_PickupCount < 0) m_PickupCount = static_cast<int32_t>(Places().size());
        if (m_PickupCount > GSCollectableManager::kSlots) {
            DebugPrint("WARNING: %s: %d pickups; the collectables hold %d\n", GetName(), m_PickupCount,
                       GSCollectableManager::kSlots);
        }
        if (GSCollectableManager* manager = Collectables()) {
            if (Archive* archive = PickupArchive()) {
                // m_Registered remembers the result: PlacePickups hands the manager an archive
                // only if it is set, and Stop unregisters only then.
                m_Registered = manager->RegisterArchive(archive, m_PickupCount, archive->GetInstanceName(0));
            }
            manager->SetRemoveCallback(&RemovedThunk, this);
            m_CallbackManager = manager;
        }
        m_KindLoadStep = 1;
    }
    return 0;
}

// A missing arrow model or light is only logged, and the array is still made. With no archive,
// m_ArrowsMade stays false and the next Start tries again.
void GSCollectionMission::MakeArrows(Archive* archive) {
    if (archive == nullptr || !m_UseArrows) return;
    if (archive->GetInstance(m_ArrowName, false) == nullptr) {
        DebugPrint("WARNING: %s: the mission archive has no %s; the pickups carry no arrow model\n", GetName(),
                   m_ArrowName);
    }
    if (static_cast<ArchivePC*>(archive)->GetImage("POINTHIGHLIGHT", false) == nullptr) {
        DebugPrint("WARNING: %s: the mission archive has no POINTHIGHLIGHT; the arrows cast no light\n", GetName());
    }
    m_Highlights.Resize(kArrows);
    m_Highlights.SetModel(archive, m_ArrowName);
    m_Highlights.SetAllColour(static_cast<int32_t>(m_HighlightMode));
    m_Highlights.SetAllSpin(true, 0.0f, kArrowSpin);
    m_ArrowsMade = true;
}

void GSCollectionMission::Start() {
    GSMissionState::Start();
    if (!m_ArrowsMade) MakeArrows(GetMissionArchive());
}

// Each planned pickup ends up either with the manager or in m_Removed, so completion stays
// reachable. With a count of 10, 8 points and one pickup that cannot be made, m_Removed starts at
// 1 + 2 = 3 and the mission completes when the other 7 have left.
void GSCollectionMission::PlacePickups(const std::vector<UserData*>& points) {
    GSCollectableManager* manager = Collectables();
    Archive* archive = m_Registered ? PickupArchive() : nullptr;
    const int32_t count = std::max(m_PickupCount, int32_t(0));
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(points.size()); ++i) {
        UserData* point = points[static_cast<size_t>(i)];
        GSCollectable* pickup = CreatePickup(point);
        if (pickup == nullptr) {
            // The place has no pickup: it counts as gone at once, so the others can
            // still complete the mission.
            ++m_Removed;
            continue;
        }
        pickup->SetMatrix(point->GetMatrix());
        pickup->m_Id = MissionPoint::SecondValue(point);
        pickup->m_Visible = 1;
        // A negative answer means the manager did not take the pickup, so it is still ours to
        // delete; after success it belongs to the manager.
        if (manager == nullptr || manager->AddCollectable(pickup, archive) < 0) {
            DebugPrint("ERROR: %s: pickup %d could not be placed; it counts as gone\n", GetName(), i);
            delete pickup;
            ++m_Removed;
        }
    }
    // Places the group lacks cannot be collected either.
    if (static_cast<int32_t>(points.size()) < count) {
        DebugPrint("WARNING: %s: the group %d has %d of its %d places\n", GetName(), m_PickupGroup,
                   static_cast<int32_t>(points.size()), count);
        m_Removed += count - static_cast<int32_t>(points.size());
    }
    m_PickupsPlaced = true;
}

int32_t GSCollectionMission::UpdateSetup() {
    // Without this guard a second call would place the whole group again and reset the timer.
    if (m_PickupsPlaced) return 0;
    SetTimeFromStartPoint(kDefaultSeconds);
    PlacePickups(Places());
    return 0;
}

// The pointer must be the GSCollectionMission that Load registered, since the cast back from void
// cannot check it.
void GSCollectionMission::RemovedThunk(GSCollectable* pickup, void* mission) {
    static_cast<GSCollectionMission*>(mission)->OnPickupRemoved(pickup);
}

GSPointHighlightEntry* GSCollectionMission::EntryOf(const PositionedObject* highlight) {
    if (highlight == nullptr) return nullptr;
    for (int32_t i = 0; i < m_Highlights.GetCount(); ++i) {
        GSPointHighlightEntry* entry = m_Highlights.GetEntry(i);
        if (entry != nullptr && &entry->highlight == highlight) return entry;
    }
    return nullptr;
}

// Clearing m_Attached makes a second call harmless. That happens for a pickup taken: OnCollected
// releases the arrow, then OnPickupRemoved asks again.
void GSCollectionMission::ReleaseArrow(GSCollectable* pickup) {
    if (pickup == nullptr || pickup->m_Attached == nullptr) return;
    m_Highlights.FadeOutEntry(EntryOf(pickup->m_Attached), false, true);
    pickup->m_Attached = nullptr;
}

// With three pickups, two taken and one expired, m_Removed is 3 and m_Collected 2: the mission is
// complete while the counter shows 2 of 3. In the outro both counts stand still, but the arrow is
// still released.
void GSCollectionMission::OnPickupRemoved(GSCollectable* pickup) {
    if (pickup == nullptr) return;
    const bool counted = !IsOutroRunning();
    if (counted) {
        ++m_Removed;
        if (pickup->m_PickedUp) {
            ++m_Collected;
            OnCollected(pickup);
        }
    }
    // A pickup that goes (taken or expired) lets its arrow go with it.
    ReleaseArrow(pickup);
}

void GSCollectionMission::OnCollected(GSCollectable* pickup) {
    // m_Collected already includes this pickup, so with a count of 5 the fifth one says nothing
    // here.
    if (m_Collected < m_PickupCount) {
        if (m_Conversation) {
            SayConversation("Collect");
        } else {
            Say("Collect");
        }
    }
    ReleaseArrow(pickup);
    PlayCheckSound();
    if (m_HitClip.IsMovieReady()) {
        // Again from its start, even while it still plays for the last pickup.
        m_HitClip.SeekTo(0.0f);
        m_HitClip.PlayAll();
    }
}

void GSCollectionMission::AssignArrows() {
    GSCollectableManager* manager = Collectables();
    if (manager == nullptr || m_Highlights.GetCount() == 0) return;
    GSCollectable* nearest = manager->NearestWithoutHighlight();
    if (nearest == nullptr) return;
    if (GSPointHighlightEntry* entry = m_Highlights.Acquire(nearest->m_Id)) {
        // The entry may still be attached to another pickup. That link is cut first, so that two
        // pickups never share one arrow and the old holder cannot release it later.
        if (GSCollectable* holder = manager->FindByHighlight(&entry->highlight)) holder->m_Attached = nullptr;
        nearest->m_Attached = &entry->highlight;
        entry->highlight.SetMatrix(nearest->GetMatrix());
        entry->highlight.FadeOut(true);
        entry->highlight.FadeIn(false);
        return;
    }
    GSCollectable* farthest = manager->FarthestWithHighlight();
    // Squared distances order the same way as plain ones. With 900 for the farthest arrowed pickup
    // and 400 for the nearest bare one the arrow is let go; at equal distances it stays, which
    // keeps arrows from swapping back and forth.
    if (farthest != nullptr && farthest->m_DistanceSq > nearest->m_DistanceSq) {
        // Faded out and freed: a later step hands it to the nearer pickup.
        m_Highlights.FadeOutEntry(EntryOf(farthest->m_Attached), false, true);
    }
}

int32_t GSCollectionMission::UpdatePlay() {
    if (GetMissionArchive() != nullptr) AssignArrows();
    return BasePlayStep();
}

int32_t GSCollectionMission::Update() {
    m_Highlights.UpdateAll();
    m_HitClip.Update();
    return GSMissionState::Update();
}

void GSCollectionMission::OnUpdate() {
    // The counter freezes in the outro along with the counts, and a count still at -1 is shown as
    // 0.
    if (!IsOutroRunning()) SetCounter(m_Collected, std::max(m_PickupCount, int32_t(0)));
}

void GSCollectionMission::OnSetupDone() {
    GSMissionState::OnSetupDone();
    Say("Start");
}

void GSCollectionMission::Draw() {
    m_Highlights.DrawAll();
    if (GSHud::IsShowing() && m_HitClip.GetMode() != FlashDialog::MODE_STOPPED) m_HitClip.Draw();
    GSMissionState::Draw();
}

// With the callback gone, RemoveAll neither changes the counts nor releases arrows one by one;
// ResetAll has dealt with the arrows already.
void GSCollectionMission::Stop() {
    m_Highlights.ResetAll();
    m_HitClip.Stop();
    m_HitClip.Detach();
    if (GSCollectableManager* manager = Collectables()) {
        // The pickups leave without a word: the callback goes first.
        manager->SetRemoveCallback(nullptr, nullptr);
        m_CallbackManager = nullptr;
        if (m_Registered) manager->UnRegisterArchive(PickupArchive());
        m_Registered = false;
        manager->RemoveAll(true, nullptr);
    }
    GSMissionState::Stop();
    if (GSHud::IsBuilt()) g_Hud.SetSecondIconArchive(nullptr);
}

// The clip was loaded into the mission's bank, so the base may not unload until the movie is gone;
// until then this answers -1 and is called again.
int32_t GSCollectionMission::Unload() {
    if (!m_HitClip.UnloadOwnMovie()) return -1;
    return GSMissionState::Unload();
}
