#pragma once
// The animated set pieces of a land block (doors, barriers, machinery): each entry is
// an AnimGraph played on a scene instance from its node 0, looping, stepped every
// frame while its root plays. A land block's level script fills the list:
//   { INSTANCE name number ... ANIMATOR <graph script> ... }
// where an INSTANCE's number is the index of the ANIMATOR entry it feeds.
//
// States: 0 idle, 1 waiting for the animation archive (after SetBank), 2 ready,
// 3 running. An attached archive that failed to load counts as done (logged).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AnimGraph;
class AnimNode;
class Archive;
class ScriptReader;
class T_ARCBANK;
class T_INSTANCE;

class AnimatorList {
public:
    enum State : int32_t { STATE_IDLE = 0, STATE_WAITING = 1, STATE_READY = 2, STATE_RUNNING = 3 };

    struct InstanceRecord {
        T_INSTANCE* instance = nullptr;
        int32_t number = -1;
    };

    AnimatorList();
    ~AnimatorList();
    AnimatorList(const AnimatorList&) = delete;
    AnimatorList& operator=(const AnimatorList&) = delete;

    // n animator entries (empty graphs, active) and n instance records; then Clear.
    void Init(int32_t n);
    // Idle, unread, every graph's nodes released, records cleared; a list that was
    // loading forgets its animation archive.
    void Clear();
    void SetBank(T_ARCBANK* bank);
    // Reads INSTANCE and ANIMATOR entries until "}" (or the end of the input).
    // Entries beyond the capacity are read and refused (logged).
    void ReadScript(ScriptReader& reader, T_INSTANCE* sceneRoot);
    // 1 -> 2 once the archive is there (or failed), 2 -> 3, and in 3 every active
    // entry's graph is stepped by g_StepTime; an entry whose root stopped playing
    // becomes inactive.
    void Update();
    // The entry being read: its node to time 0, looping.
    void StartCurrent();
    // Clears and frees the entries.
    void Free();

    void SetAnimArchive(Archive* archive) { m_AnimArchive = archive; }
    // Entries read from now on take their animations from this archive (a cut-scene's
    // land-block archive) instead of the block's own; the list marks where they start.
    void SetAlternativeArchive(Archive* archive);
    // Lets go of the alternative archive when it is that one: the entries and instance
    // records read since it was given are released (their animations come from it), so
    // the archive can go.
    void ReleaseAlternativeArchive(Archive* archive);
    Archive* GetAnimArchive() const { return m_AnimArchive; }
    Archive* GetAlternativeArchive() const { return m_AltArchive; }

    int32_t GetState() const { return m_State; }
    bool IsRead() const { return m_Read; }
    bool IsLoading() const { return m_Loading; }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_Entries.size()); }
    int32_t GetAnimatorCount() const { return m_AnimatorCount; }
    int32_t GetInstanceCount() const { return m_InstanceCount; }
    const InstanceRecord* GetInstanceRecord(int32_t i) const {
        return (i >= 0 && i < m_InstanceCount) ? &m_Instances[static_cast<size_t>(i)] : nullptr;
    }
    AnimGraph* GetGraph(int32_t i) const;
    AnimNode* GetNode(int32_t i) const;
    bool IsActive(int32_t i) const;
    // An entry's active flag (an inactive entry is not stepped); nothing for a bad index.
    void SetActive(int32_t i, bool active);
    // The instance an entry animates (null: the scene root's bones).
    T_INSTANCE* GetEntryInstance(int32_t i) const;

private:
    struct Entry;
    void ReadAnimator(ScriptReader& reader);

    bool m_Loading = false;
    T_ARCBANK* m_Bank = nullptr;
    int32_t m_AnimatorCount = 0;
    int32_t m_InstanceCount = 0;
    std::vector<std::unique_ptr<Entry>> m_Entries;
    std::vector<InstanceRecord> m_Instances;
    T_INSTANCE* m_SceneRoot = nullptr;
    bool m_Read = false;
    Archive* m_AnimArchive = nullptr;
    Archive* m_AltArchive = nullptr;
    // The counts when the alternative archive was given.
    int32_t m_AltFirstAnimator = 0;
    int32_t m_AltFirstInstance = 0;
    int32_t m_State = STATE_IDLE;
    bool m_FailureLogged = false;
};
