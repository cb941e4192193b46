#pragma once
// The in-game state's collectable manager: up to 30 live collectables in slots (the slot
// is the handle), a registry of up to 10 collectable archives each lending a pool of
// model instances (the archive's named instance and clones of it), the nearest-pickup
// search (one tracked collectable examined a step; only the nearest examined one, the
// candidate, is picked up when the player's truck comes within its pickup distance),
// and the placement of points a road distance ahead of a vehicle on every branch of the
// road network.
//
// The game state calls Think after the camera's think, PostUpdate in its event pass,
// Update near the end of the step and Draw from its draw. The player's truck is the
// game state's, else the program's player mover.

#include "core/Maths.h"

#include <cstdint>
#include <vector>

class ActionPoint;
class Archive;
class GSCollectable;
class LandPath;
class Mover;
class T_INSTANCE;
class VehicleMover;

// One point written by PlaceAlongRoute.
struct CollectablePlacement {
    LandPath* path = nullptr;
    int32_t direction = 1; // 1 along the path from its start, otherwise against it
    int32_t segment = 0;
    float lateral = 0.0f; // midway between the path's two edges at the segment
    float height = 0.0f;
    float distance = 0.0f; // along the path from its start
    Vec3 world{0.0f, 0.0f, 0.0f};
};

class GSCollectableManager {
public:
    static constexpr int32_t kSlots = 30;
    static constexpr int32_t kArchives = 10;
    static constexpr int32_t kRouteIds = 32;

    using Callback = void (*)(GSCollectable* collectable, void* argument);

    struct PoolEntry {
        uint8_t inUse = 0;
        T_INSTANCE* instance = nullptr;
    };
    struct ArchiveEntry {
        Archive* archive = nullptr;
        int32_t references = 0;
        // Entry 0 is the archive's own instance; the others are clones the manager owns.
        std::vector<PoolEntry> pool;
    };

    // Empty slots, callbacks and registry; started.
    GSCollectableManager();
    // The registry is emptied; collectables still in slots are deleted.
    ~GSCollectableManager();
    GSCollectableManager(const GSCollectableManager&) = delete;
    GSCollectableManager& operator=(const GSCollectableManager&) = delete;

    // Only when stopped: everything removed, callbacks and registry cleared, started.
    void Start();
    // Only when started: stopped, registry emptied, everything removed.
    void Stop();
    bool IsStarted() const { return m_Started != 0; }

    // A second registration only counts; a new archive takes the first free entry with
    // a pool of poolSize instances. An eleventh archive is refused with a report and
    // leaves the registry as it was. False when refused.
    bool RegisterArchive(Archive* archive, int32_t poolSize, const char* instanceName);
    // Removes the archive's collectables, then drops one registration; the last one
    // frees the pool.
    void UnRegisterArchive(Archive* archive);
    void ClearArchives();

    // The slot, or -1 (nothing changed) when every slot is taken or the archive has no
    // free instance. The manager owns the collectable from then on; on -1 the caller
    // still does.
    int32_t AddCollectable(GSCollectable* collectable, Archive* archive);
    void RemoveCollectable(int32_t slot);
    void RemoveAt(int32_t slot);
    // Every collectable of the archive (any, for null): deleted when destroy is set,
    // else only let go of.
    void RemoveAll(bool destroy, Archive* archive);

    void SetRemoveCallback(Callback callback, void* argument) {
        m_RemoveCallback = callback;
        m_RemoveArgument = argument;
    }
    void SetPickupCallback(Callback callback, void* argument) {
        m_PickupCallback = callback;
        m_PickupArgument = argument;
    }

    GSCollectable* FindByHighlight(const void* entry) const;
    GSCollectable* FindById(int32_t id) const;
    // The live collectable without (with) an attached object that is measured and
    // nearest (farthest); the lower slot on a tie.
    GSCollectable* NearestWithoutHighlight() const;
    GSCollectable* FarthestWithHighlight() const;
    int32_t CountForArchive(const Archive* archive) const;
    int32_t FirstFreeSlot() const;

    void Think();
    void PostUpdate();
    void Update();
    void Draw();

    // The points `distance` ahead of the vehicle along the road on every branch (a
    // branch ending at a junction nearer than `limit` gives the junction). The answer
    // counts every point found, which can be more than maxOut: only the first
    // min(answer, maxOut) records are written, and callers loop to that.
    int32_t PlaceAlongRoute(VehicleMover* vehicle, float distance, float limit, CollectablePlacement* out,
                            int32_t maxOut);

    int32_t GetCount() const { return m_Count; }
    GSCollectable* GetSlot(int32_t slot) const { return slot >= 0 && slot < kSlots ? m_Slots[slot] : nullptr; }
    int32_t GetCandidate() const { return m_Candidate; }
    int32_t GetCursor() const { return m_Cursor; }
    const ArchiveEntry* FindArchiveEntry(const Archive* archive) const;

    // The player's truck the distances are measured to (null: none).
    static Mover* PlayerTruck();

private:
    // The next proximity-tracked slot from the cursor (the candidate's skipped), or -1
    // after a whole cycle.
    int32_t NextTracked();
    // The pool entry the slot's collectable was lent goes back (nothing when none).
    void ReturnLent(int32_t slot);
    void FreeEntry(ArchiveEntry& entry);
    ArchiveEntry* FindEntry(const Archive* archive);

    // One PlaceAlongRoute call's walk.
    struct Walk {
        CollectablePlacement* out = nullptr;
        int32_t maxOut = 0;
        float limit = 0.0f;
        int32_t found = 0;
        int32_t route[kRouteIds] = {};
        int32_t routeCount = 0;
    };
    static bool AddToRoute(Walk& walk, int32_t pathId);
    static bool InRoute(const Walk& walk, int32_t pathId);
    static void WalkJunction(Walk& walk, const ActionPoint* junction, float remaining);
    static void Write(Walk& walk, LandPath* path, int32_t direction, float distance);

    uint8_t m_Started = 1;
    int32_t m_Count = 0;
    GSCollectable* m_Slots[kSlots] = {};
    int32_t m_Candidate = -1;
    int32_t m_CandidateValue = 0;
    int32_t m_Second = -1;
    int32_t m_SecondValue = 0;
    int32_t m_Cursor = -1;
    Callback m_RemoveCallback = nullptr;
    void* m_RemoveArgument = nullptr;
    Callback m_PickupCallback = nullptr;
    void* m_PickupArgument = nullptr;
    ArchiveEntry m_Archives[kArchives];
    // Per slot: the registry entry and pool entry lent to its collectable, -1 none.
    int32_t m_LentEntry[kSlots];
    int32_t m_LentPool[kSlots];
};
