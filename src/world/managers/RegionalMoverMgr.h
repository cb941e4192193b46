#pragma once
// A regional mover manager: the vehicle types a region may use (entries), named sets of
// them with their instance counts (groups, read from a level script's GROUP-DATA), and
// an inner mover manager with a fixed number of type slots. The current group's entries
// are added to the inner manager as slots allow; entries of a group that is left are
// released; single entries may be requested, evicting an idle entry when no slot is free.

#include <cstdint>

class MoverMgr;
class ScriptReader;
struct MoverMgrDesc;

struct RegionalPair {
    int32_t entryId = -1;
    int32_t instances = 0;
};

struct RegionalGroup {
    RegionalPair* pairs = nullptr;
    int32_t capacity = 0;
    uint8_t vehicleCount = 0;
    uint8_t spawnLimit = 10;
    uint8_t ownsPairs = 0;
    char name[33] = "NONE";

    RegionalGroup() = default;
    ~RegionalGroup() { FreePairs(); }
    RegionalGroup(const RegionalGroup&) = delete;
    RegionalGroup& operator=(const RegionalGroup&) = delete;
    void FreePairs();
};

struct RegionalEntry {
    enum Flag : uint16_t {
        APOINT = 0x0001,
        HAS_SOUND = 0x0002,
        HAS_PHYSICS = 0x0004,
        HAS_ANIMATION = 0x0008,
        USE_ARC_ID = 0x0010,
        ADD_DISABLED = 0x0020,
        PRIORITY = 0x0040,
        IN_USE = 0x0080,
        WANTED = 0x0100,
        ADDED = 0x0200,
        LEAVING = 0x0400,
        UNLOADING = 0x0800,
        SEEN_ENABLED = 0x1000,
        REQUESTED = 0x2000,
    };
    int32_t typeId = -1;
    int32_t entryId = -1;
    char name[32] = {};
    char sharedSoundName[32] = {};
    uint16_t flags = HAS_SOUND | HAS_PHYSICS;
    uint8_t instancesPerAdd = 1;
    uint8_t pendingRequests = 0;

    bool Has(uint16_t flag) const { return (flags & flag) != 0; }
    void Set(uint16_t flag, bool on) { flags = static_cast<uint16_t>(on ? (flags | flag) : (flags & ~flag)); }
};

class RegionalMoverMgr {
public:
    enum State : uint8_t { STATE_ACTIVE = 1, STATE_RELEASE = 2, STATE_RELEASED = 3 };

    RegionalMoverMgr() = default;
    virtual ~RegionalMoverMgr();
    RegionalMoverMgr(const RegionalMoverMgr&) = delete;
    RegionalMoverMgr& operator=(const RegionalMoverMgr&) = delete;

    void Init(const MoverMgrDesc& desc, bool noInnerManager);
    // Reads a GROUP-DATA scope (the reader stands on the manager's name).
    void ReadGroupData(ScriptReader& reader);
    void SetGroup(int32_t group, int32_t flag = 0);
    void ClearGroup();
    bool RequestByName(const char* name, bool onlyWhenNonePending);
    bool RequestByIndex(int32_t index, bool onlyWhenNonePending);
    int32_t PendingRequests() const;
    int32_t FindEntry(int32_t entryId) const;
    bool IsSettled() const;
    // Entries of the current group are still being added or their movers made.
    bool IsBringingIn() const;
    bool IsInnerReleased() const;
    // Once per frame.
    void Update();

    const char* GetName() const { return m_Name; }
    MoverMgr* GetInner() const { return m_Inner; }
    uint8_t GetState() const { return m_State; }
    void SetState(uint8_t state) { m_State = state; }
    int32_t GetCurrentGroup() const { return m_CurrentGroup; }
    int32_t GetGroupCount() const { return m_GroupCount; }
    int32_t GetEntryCount() const { return m_EntryCount; }
    int32_t GetGroupsRead() const { return m_GroupsRead; }
    int32_t GetEntriesRead() const { return m_EntriesRead; }
    int32_t GetFreeTypeSlots() const { return m_FreeTypeSlots; }
    RegionalGroup* GetGroup(int32_t i) { return i >= 0 && i < m_GroupCount ? &m_Groups[i] : nullptr; }
    RegionalEntry* GetEntry(int32_t i) { return i >= 0 && i < m_EntryCount ? &m_Entries[i] : nullptr; }
    int32_t GetGlobalVehicleCount() const { return m_GlobalCount; }
    int32_t GetGlobalVehicle(int32_t i) const { return i >= 0 && i < m_GlobalCount ? m_GlobalVehicles[i].entryId : -1; }

private:
    void ReadGroup(ScriptReader& reader);
    void ReadEntry(ScriptReader& reader, int32_t entryId);
    void ReadGlobalVehicles(ScriptReader& reader);
    int32_t FirstEntryWithId(int32_t entryId) const;
    void AddEntry(RegionalEntry& entry);
    void EvictOne();
    void RerequestGroup();
    void ReleaseStep();
    void FreeLists();

    char m_Name[32] = {};
    MoverMgr* m_Inner = nullptr;
    RegionalGroup* m_Groups = nullptr;
    int32_t m_GroupCount = 0;
    RegionalEntry* m_Entries = nullptr;
    int32_t m_EntryCount = 0;
    uint8_t m_State = STATE_ACTIVE;
    int8_t m_CurrentGroup = -1;
    RegionalPair* m_GlobalVehicles = nullptr;
    int32_t m_GlobalCount = 0;
    uint8_t m_GlobalAsRead = 0;
    uint8_t m_GroupsRead = 0;
    uint8_t m_EntriesRead = 0;
    uint8_t m_FreeTypeSlots = 0;
    uint8_t m_HardRelease = 0;
};
