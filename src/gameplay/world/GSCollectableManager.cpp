/*
 * Keeps pickups in a fixed table of slots, lends each one a model from a per-archive pool, picks
 * them up when the truck gets close, and finds spots along the road to place new ones.
 * AddCollectable takes a slot and a pool entry together, and ReturnLent undoes the loan when the
 * slot is emptied. Each step Think measures the untracked pickups, PostUpdate serves those carried
 * by a mover, and Update deletes the finished ones, tests the candidate and examines one more
 * tracked slot. Removal is therefore delayed: a pickup that was taken or expired keeps its slot
 * until a later Update. PlaceAlongRoute is separate from all this and touches no member, keeping
 * its state in a Walk.
 */
#include "gameplay/world/GSCollectableManager.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSCollectable.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/movers/Mover.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>

namespace {

// Squared so that no root is needed. Pickup distances are stored squared too: the default 12 means
// about 3.46 units.
float DistanceSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Picked-up and expired collectables wait in their slots for removal, so a non-null slot alone
// does not mean the pickup is still available.
bool Live(const GSCollectable* c) { return c != nullptr && !c->m_PickedUp && !c->m_Expired; }

} // namespace

GSCollectableManager::GSCollectableManager() {
    for (int32_t i = 0; i < kSlots; ++i) m_LentEntry[i] = m_LentPool[i] = -1;
}

// RemoveAll comes first so that every loan is returned while the pools still exist. The remove
// callback still runs for each collectable here, so its argument must outlive the manager.
GSCollectableManager::~GSCollectableManager() {
    RemoveAll(true, nullptr);
    ClearArchives();
}

Mover* GSCollectableManager::PlayerTruck() {
    if (GSGameState::GetInstance() != nullptr) {
        if (VehicleMover* truck = GSGameState::GetPlayerTruck()) return truck;
    }
    return g_PlayerMover;
}

// ---- Life ------------------------------------------------------------------------------

void GSCollectableManager::Start() {
    // A new manager already counts as started, so Start does nothing until Stop has been called.
    if (m_Started) return;
    // Runs before the callbacks are cleared, so the remove callback still hears of each
    // collectable deleted here.
    RemoveAll(true, nullptr);
    m_RemoveCallback = m_PickupCallback = nullptr;
    m_RemoveArgument = m_PickupArgument = nullptr;
    ClearArchives();
    m_Started = 1;
}

void GSCollectableManager::Stop() {
    if (!m_Started) return;
    m_Started = 0;
    // Here the pools go before the collectables. ClearArchives takes the models off first and
    // FreeEntry resets the loans, so the deletions that follow find nothing to return.
    ClearArchives();
    RemoveAll(true, nullptr);
}

// ---- The archive registry ----------------------------------------------------------------

GSCollectableManager::ArchiveEntry* GSCollectableManager::FindEntry(const Archive* archive) {
    for (ArchiveEntry& e : m_Archives) {
        if (archive != nullptr && e.archive == archive) return &e;
    }
    return nullptr;
}

const GSCollectableManager::ArchiveEntry* GSCollectableManager::FindArchiveEntry(const Archive* archive) const {
    for (const ArchiveEntry& e : m_Archives) {
        if (archive != nullptr && e.archive == archive) return &e;
    }
    return nullptr;
}

bool GSCollectableManager::RegisterArchive(Archive* archive, int32_t poolSize, const char* instanceName) {
    if (archive == nullptr) {
        DebugPrint("[GSCollectableManager::RegisterArchive] WARNING: Register NULL archive!\n");
        return false;
    }
    // The pool size and instance name of a repeated registration are ignored: the pool keeps the
    // size it got the first time. Each registration needs its own UnRegisterArchive.
    if (ArchiveEntry* known = FindEntry(archive)) {
        ++known->references;
        return true;
    }
    ArchiveEntry* entry = nullptr;
    for (ArchiveEntry& e : m_Archives) {
        if (e.archive == nullptr) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) {
        DebugPrint("ERROR: GSCollectableManager::RegisterArchive: %d archives are registered already; %s is "
                   "refused\n",
                   kArchives, archive->GetFileName());
        return false;
    }
    T_INSTANCE* first = instanceName != nullptr && instanceName[0] != '\0'
                            ? static_cast<T_INSTANCE*>(archive->GetInstance(instanceName, false))
                            : nullptr;
    if (instanceName != nullptr && instanceName[0] != '\0' && first == nullptr) {
        DebugPrint("WARNING: GSCollectableManager::RegisterArchive: %s has no instance %s; its collectables have no "
                   "model\n",
                   archive->GetFileName(), instanceName);
    }
    entry->archive = archive;
    entry->references = 1;
    // The pool size is also the limit on live collectables of this archive. A size of 0 or less
    // gives an empty pool, and AddCollectable then refuses every collectable of the archive.
    entry->pool.assign(static_cast<size_t>(std::max(poolSize, 0)), PoolEntry{});
    for (size_t i = 0; i < entry->pool.size(); ++i) {
        // With a pool of 3, entry 0 is the archive's own instance and entries 1 and 2 are clones.
        // When the named instance was not found, the entries hold null but can still be lent, so
        // the limit holds for collectables without a model too.
        entry->pool[i].instance = i == 0 ? first : (first != nullptr ? first->Clone() : nullptr);
    }
    return true;
}

// Forgets every loan from this entry before the pool goes. Otherwise a later ReturnLent could mark
// an instance free in the pool of another archive that has since taken the same entry.
void GSCollectableManager::FreeEntry(ArchiveEntry& entry) {
    const int32_t index = static_cast<int32_t>(&entry - m_Archives);
    for (int32_t i = 0; i < kSlots; ++i) {
        if (m_LentEntry[i] == index) m_LentEntry[i] = m_LentPool[i] = -1;
    }
    T_INSTANCE* master = entry.pool.empty() ? nullptr : entry.pool[0].instance;
    // Starts at 1 because entry 0 belongs to the archive. The master is passed along so that each
    // copy is freed against the instance it was cloned from.
    for (size_t i = 1; i < entry.pool.size(); ++i) T_NODE::FreeCopy(master, entry.pool[i].instance);
    entry.pool.clear();
    entry.archive = nullptr;
    entry.references = 0;
}

void GSCollectableManager::UnRegisterArchive(Archive* archive) {
    if (archive == nullptr) {
        DebugPrint("[GSCollectableManager::UnRegisterArchive] WARNING: Unregister NULL archive!\n");
        return;
    }
    // Runs on every call, even when other registrations remain, and must come before FreeEntry so
    // that no collectable still shows a clone that is being freed.
    RemoveAll(true, archive);
    ArchiveEntry* entry = FindEntry(archive);
    if (entry == nullptr) return;
    if (--entry->references <= 0) FreeEntry(*entry);
}

void GSCollectableManager::ClearArchives() {
    // A collectable still showing a pooled clone keeps no pointer to it once it is gone.
    for (GSCollectable* c : m_Slots) {
        if (c != nullptr && c->GetArchive() != nullptr && FindEntry(c->GetArchive()) != nullptr) {
            c->SetModel(nullptr, nullptr);
        }
    }
    for (ArchiveEntry& e : m_Archives) FreeEntry(e);
}

// The slot's record is cleared before the range checks, so a second call for the same slot does
// nothing. Collectables added without an archive have -1 here and return nothing.
void GSCollectableManager::ReturnLent(int32_t slot) {
    const int32_t e = m_LentEntry[slot], p = m_LentPool[slot];
    m_LentEntry[slot] = m_LentPool[slot] = -1;
    if (e < 0 || e >= kArchives || p < 0 || static_cast<size_t>(p) >= m_Archives[e].pool.size()) return;
    m_Archives[e].pool[static_cast<size_t>(p)].inUse = 0;
}

// ---- Slots -------------------------------------------------------------------------------

int32_t GSCollectableManager::FirstFreeSlot() const {
    for (int32_t i = 0; i < kSlots; ++i) {
        if (m_Slots[i] == nullptr) return i;
    }
    return -1;
}

// Checks everything that can fail before it touches the collectable, so a refusal leaves the
// caller's object as it was. A null archive is allowed: the collectable then borrows nothing and
// gets a null model.
int32_t GSCollectableManager::AddCollectable(GSCollectable* collectable, Archive* archive) {
    if (collectable == nullptr) return -1;
    const int32_t slot = FirstFreeSlot();
    if (slot < 0) return -1;
    PoolEntry* lent = nullptr;
    if (archive != nullptr) {
        if (ArchiveEntry* entry = FindEntry(archive)) {
            for (size_t p = 0; p < entry->pool.size(); ++p) {
                if (!entry->pool[p].inUse) {
                    lent = &entry->pool[p];
                    m_LentEntry[slot] = static_cast<int32_t>(entry - m_Archives);
                    m_LentPool[slot] = static_cast<int32_t>(p);
                    break;
                }
            }
        }
        if (lent == nullptr) {
            DebugPrint("Could not add collectable due to missing instance - archive is not registered or too many "
                       "collectables of this type exist\n");
            return -1;
        }
        lent->inUse = 1;
    }
    // OnAdded runs before the model is set and before the slot is filled, so an override can rely
    // on neither. It may call Expire; the collectable is still added and the next Update removes
    // it.
    collectable->OnAdded();
    m_Slots[slot] = collectable;
    collectable->SetModel(archive, lent != nullptr ? lent->instance : nullptr);
    ++m_Count;
    collectable->Enable();
    return slot;
}

// Leaves m_Count and the candidate alone, so callers adjust them: RemoveAt for one slot, RemoveAll
// for many. OnRemoved and the callback run while the object is whole and still in its slot; the
// callback must not keep the pointer, which is deleted right after.
void GSCollectableManager::RemoveCollectable(int32_t slot) {
    GSCollectable* c = GetSlot(slot);
    if (c == nullptr) return;
    c->OnRemoved();
    if (m_RemoveCallback != nullptr) m_RemoveCallback(c, m_RemoveArgument);
    ReturnLent(slot);
    delete c;
    m_Slots[slot] = nullptr;
}

void GSCollectableManager::RemoveAt(int32_t slot) {
    if (GetSlot(slot) == nullptr) return;
    RemoveCollectable(slot);
    --m_Count;
    // A later collectable may take the same slot, so a candidate index left behind would point at
    // the wrong pickup.
    if (slot == m_Candidate) {
        m_Candidate = -1;
        m_CandidateValue = 0;
    } else if (slot == m_Second) {
        m_Second = -1;
        m_SecondValue = 0;
    }
}

void GSCollectableManager::RemoveAll(bool destroy, Archive* archive) {
    for (int32_t i = 0; i < kSlots; ++i) {
        GSCollectable* c = m_Slots[i];
        if (c == nullptr || (archive != nullptr && c->GetArchive() != archive)) continue;
        if (destroy) {
            RemoveCollectable(i);
        } else {
            // Letting go runs neither OnRemoved nor the remove callback, and whoever asked for it
            // owns the object from then on.
            ReturnLent(i);
            m_Slots[i] = nullptr;
        }
        --m_Count;
    }
    // The search is reset even when only one archive's collectables were removed. The ones that
    // stay are found again by the following Updates, one slot a step.
    m_Candidate = m_Second = m_Cursor = -1;
    m_CandidateValue = m_SecondValue = 0;
}

// ---- Queries -----------------------------------------------------------------------------

GSCollectable* GSCollectableManager::FindByHighlight(const void* entry) const {
    for (GSCollectable* c : m_Slots) {
        // Compares addresses, so the caller must pass the attached object's PositionedObject
        // pointer.
        if (c != nullptr && entry != nullptr && c->m_Attached == entry) return c;
    }
    return nullptr;
}

GSCollectable* GSCollectableManager::FindById(int32_t id) const {
    for (GSCollectable* c : m_Slots) {
        if (c != nullptr && c->m_Id == id) return c;
    }
    return nullptr;
}

GSCollectable* GSCollectableManager::NearestWithoutHighlight() const {
    GSCollectable* best = nullptr;
    for (GSCollectable* c : m_Slots) {
        // A distance below zero means not measured yet: collectables start at -0.01. Without this
        // test a new pickup would win as the nearest.
        if (!Live(c) || c->m_Attached != nullptr || c->m_DistanceSq < 0.0f) continue;
        if (best == nullptr || c->m_DistanceSq < best->m_DistanceSq) best = c;
    }
    return best;
}

GSCollectable* GSCollectableManager::FarthestWithHighlight() const {
    GSCollectable* best = nullptr;
    for (GSCollectable* c : m_Slots) {
        if (!Live(c) || c->m_Attached == nullptr || c->m_DistanceSq < 0.0f) continue;
        if (best == nullptr || c->m_DistanceSq > best->m_DistanceSq) best = c;
    }
    return best;
}

int32_t GSCollectableManager::CountForArchive(const Archive* archive) const {
    int32_t n = 0;
    for (GSCollectable* c : m_Slots) {
        if (c != nullptr && c->GetArchive() == archive) ++n;
    }
    return n;
}

// ---- The step ----------------------------------------------------------------------------

void GSCollectableManager::Think() {
    Mover* truck = PlayerTruck();
    for (GSCollectable* c : m_Slots) {
        if (c == nullptr || !c->IsEnabled()) continue;
        c->Think();
        // Tracked collectables are left out because Update measures them itself. The others, such
        // as crates, are measured here every step.
        if (c->m_PickedUp || c->m_Expired || c->m_ProximityTracked || truck == nullptr) continue;
        c->SetDistanceSq(DistanceSq(c->GetPosition(), truck->GetPosition()));
    }
}

void GSCollectableManager::PostUpdate() {
    // The event search is rewound once, before the first PerFrame.
    Events::ResetSearch();
    for (GSCollectable* c : m_Slots) {
        if (c != nullptr && c->m_Mover != nullptr && !c->m_PickedUp && !c->m_Expired) c->PerFrame();
    }
}

// Goes round the slots from the cursor and stops at the first live tracked one. With the cursor at
// 28 and nothing suitable in 28 or 29, it wraps, returns slot 0 and leaves the cursor at 1. A full
// round without a match resets the cursor, so the next search starts at slot 0.
int32_t GSCollectableManager::NextTracked() {
    int32_t at = m_Cursor < 0 ? 0 : m_Cursor;
    for (int32_t n = 0; n < kSlots; ++n, at = (at + 1) % kSlots) {
        const GSCollectable* c = m_Slots[at];
        if (at == m_Candidate || !Live(c) || !c->m_ProximityTracked) continue;
        m_Cursor = (at + 1) % kSlots;
        return at;
    }
    m_Cursor = -1;
    return -1;
}

void GSCollectableManager::Update() {
    if (m_Count == 0) return;
    for (int32_t i = 0; i < kSlots; ++i) {
        GSCollectable* c = m_Slots[i];
        // Done before the truck is looked up, so finished pickups are cleared even when there is
        // no truck. Everything below needs the truck's position.
        if (c != nullptr && (c->IsFinished() || c->m_Expired)) RemoveAt(i);
    }
    Mover* truck = PlayerTruck();
    if (truck == nullptr) return;
    const Vec3 at = truck->GetPosition();
    for (GSCollectable* c : m_Slots) {
        if (c != nullptr && c->IsEnabled()) c->Update();
    }
    // The candidate: picked up once within its distance.
    float candidateDistance = -1.0f;
    // Only the candidate can be picked up here. A collectable that becomes the candidate further
    // down is tested against its pickup distance in the next Update at the earliest.
    if (GSCollectable* c = GetSlot(m_Candidate); c != nullptr && !c->m_PickedUp) {
        const float d = DistanceSq(c->GetPosition(), at);
        if (d >= c->m_PickupDistanceSq) {
            c->SetDistanceSq(d);
            candidateDistance = d;
        } else if (c->Pickup()) {
            // The collectable is still in its slot during the callback; a later Update deletes it
            // once IsFinished says so.
            if (m_PickupCallback != nullptr) m_PickupCallback(c, m_PickupArgument);
            m_Candidate = -1;
            m_CandidateValue = 0;
        }
    } else if (c != nullptr) {
        // A picked-up candidate stays until it is removed: nothing is nearer than it.
        candidateDistance = 0.0f;
    }
    // One more tracked collectable examined: the nearer one becomes the candidate.
    const int32_t next = NextTracked();
    if (next < 0) return;
    GSCollectable* c = m_Slots[next];
    const float d = DistanceSq(c->GetPosition(), at);
    // Takes the slot when there is no candidate or when it is strictly nearer. With the candidate
    // at a squared distance of 400, one at 225 replaces it and one at 400 does not.
    if (m_Candidate < 0 || d < candidateDistance) {
        m_Candidate = next;
        m_CandidateValue = 0;
    }
    c->SetDistanceSq(d);
}

void GSCollectableManager::Draw() {
    for (GSCollectable* c : m_Slots) {
        if (c != nullptr && c->IsEnabled()) c->Render();
    }
}

// ---- Placement along the roads -----------------------------------------------------------

bool GSCollectableManager::InRoute(const Walk& walk, int32_t pathId) {
    return std::find(walk.route, walk.route + walk.routeCount, pathId) != walk.route + walk.routeCount;
}

// Ids are recorded when a path is considered, not when a point lands on it, so closed and disabled
// paths use up room in the buffer as well.
bool GSCollectableManager::AddToRoute(Walk& walk, int32_t pathId) {
    if (walk.routeCount >= kRouteIds) {
        DebugPrint("[GSCollectableManager::AddToRouteBuffer] WARNING: Route buffer overflow - cant traverse all "
                   "paths!\n");
        return false;
    }
    walk.route[walk.routeCount++] = pathId;
    return true;
}

// Writes nothing when there is no output or it is full. It does not advance walk.found; the
// callers do, which is how the answer can exceed maxOut.
void GSCollectableManager::Write(Walk& walk, LandPath* path, int32_t direction, float distance) {
    if (walk.out == nullptr || walk.found >= walk.maxOut) return;
    CollectablePlacement& p = walk.out[walk.found];
    p.path = path;
    p.direction = direction;
    p.segment = path->FindSegmentAtDistance(distance, 0);
    p.lateral = 0.0f;
    if (const PathGeometry* g = path->GetGeometry()) {
        const size_t s = static_cast<size_t>(std::max(p.segment, 0));
        if (s < g->negativeOffsets.size() && s < g->positiveOffsets.size()) {
            // Offsets of -4 and 6 give a lateral of 1. Without geometry, or with a segment outside
            // the offset arrays, the point stays on the path's own line at 0.
            p.lateral = 0.5f * (g->negativeOffsets[s] + g->positiveOffsets[s]);
        }
    }
    p.height = 0.0f;
    p.distance = distance;
    p.world = path->PathToWorld(PathPosition{p.lateral, 0.0f, distance});
}

// Spends the remaining distance over every path leaving the junction and calls itself at each far
// end. Each path enters the route once, so road loops end and the recursion cannot go deeper than
// the route buffer allows.
void GSCollectableManager::WalkJunction(Walk& walk, const ActionPoint* junction, float remaining) {
    if (junction == nullptr) return;
    if (remaining < walk.limit && walk.out != nullptr && walk.found < walk.maxOut) {
        // Nearer than the limit: the point goes on the junction itself.
        int16_t sign = 0;
        if (LandPath* first = junction->GetJoinedPath(0, &sign)) {
            const PathGeometry* g = first->GetGeometry();
            if (g != nullptr && first->m_PointCount <= g->GetPointCount()) {
                // A positive sign means the path starts at this junction, so the junction lies at
                // distance 0; otherwise it lies at the path's full length.
                Write(walk, first, sign > 0 ? 1 : -1, sign > 0 ? 0.0f : first->m_Length);
            }
        }
        ++walk.found;
        // Marks every path of this junction as visited, so that another branch arriving later does
        // not place points on them as well.
        for (int32_t slot = 0; slot < junction->m_JoinedCount; ++slot) {
            if (!InRoute(walk, junction->m_JoinedPaths[slot]) && !AddToRoute(walk, junction->m_JoinedPaths[slot])) {
                return;
            }
        }
        return;
    }
    for (int32_t slot = 0; slot < junction->m_JoinedCount && slot < ActionPoint::MAX_JOINED; ++slot) {
        const int32_t id = junction->m_JoinedPaths[slot];
        if (InRoute(walk, id)) continue;
        if (!AddToRoute(walk, id)) return;
        int16_t sign = 0;
        LandPath* path = junction->GetJoinedPath(slot, &sign);
        if (path == nullptr || !path->IsEnabled() || !path->IsOpen()) continue;
        // The link's direction: away from this junction along the path.
        const int32_t direction = sign > 0 ? 1 : -1;
        // With 100 remaining, a path of 60 is crossed and the walk goes on with 40. A path of 150
        // takes the point: at 100 when leaving its start, at 50 when walked from its end.
        if (path->m_Length <= remaining) {
            const ActionPoint* far = path->GetNextActionPoint(direction > 0 ? 1 : -1);
            WalkJunction(walk, far, remaining - path->m_Length);
        } else {
            Write(walk, path, direction, direction > 0 ? remaining : path->m_Length - remaining);
            ++walk.found;
        }
    }
}

// Tries the vehicle's own path first and walks the network only when the distance runs past its
// end. On a path of 200 at position 150, heading along it, the room is 50: a distance of 40 lands
// at 190, while 80 leaves 30 to walk beyond the junction.
int32_t GSCollectableManager::PlaceAlongRoute(VehicleMover* vehicle, float distance, float limit,
                                              CollectablePlacement* out, int32_t maxOut) {
    const PathCursor* record = vehicle != nullptr ? vehicle->GetPathRecord() : nullptr;
    LandPath* path = record != nullptr ? record->m_Path : nullptr;
    if (path == nullptr) return 0;
    Walk walk;
    walk.out = out;
    walk.maxOut = std::max(maxOut, 0);
    walk.limit = limit;
    const bool along = record->m_Direction == 1;
    const float at = record->m_Position.distance;
    const float room = along ? path->m_Length - at : at;
    if (room >= distance) {
        Write(walk, path, along ? 1 : -1, along ? at + distance : at - distance);
        return 1;
    }
    // The vehicle's own path counts as visited from the start, so the walk does not turn back onto
    // it.
    AddToRoute(walk, path->m_Index);
    WalkJunction(walk, path->GetNextActionPoint(along ? 1 : -1), distance - room);
    return walk.found;
}
