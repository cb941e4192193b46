/*
 * Fills a fixed number of entries from a level script, then steps their graphs once the animation
 * archive has loaded or failed. Init sizes the list, SetBank moves it from idle to waiting, and
 * Update walks the states from there. ReadScript appends through ReadAnimator, up to the capacity,
 * and the animator count doubles as the index of the entry being read. Clear empties the entries
 * but keeps them for reuse, whereas Free drops them too.
 */
#include "scene/anim/AnimatorList.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "shell/GameClock.h"

#include <cstring>

// Each entry sits on the heap by itself, so a pointer from GetGraph stays valid until Free. In an
// entry that has been read, a null instance means the graph was read against the scene root.
struct AnimatorList::Entry {
    AnimGraph graph;
    AnimNode* node = nullptr;
    bool active = true;
    T_INSTANCE* instance = nullptr;
};

AnimatorList::AnimatorList() { Clear(); }

AnimatorList::~AnimatorList() { Free(); }

void AnimatorList::Init(int32_t n) {
    Free();
    if (n < 0) {
        n = 0;
    }
    m_Entries.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        m_Entries.push_back(std::make_unique<Entry>());
    }
    // Free skips Clear when there were no entries, so Init ends with its own Clear to reset the
    // state and counts.
    m_Instances.assign(static_cast<size_t>(n), InstanceRecord{});
    Clear();
}

void AnimatorList::Clear() {
    m_State = STATE_IDLE;
    m_Read = false;
    m_SceneRoot = nullptr;
    for (auto& e : m_Entries) {
        e->graph.ReleaseNodes();
        e->node = nullptr;
        e->active = true;
        e->instance = nullptr;
    }
    for (InstanceRecord& r : m_Instances) {
        r = InstanceRecord{};
    }
    m_AnimatorCount = 0;
    m_InstanceCount = 0;
    // The alternative archive itself stays attached, so with the marks at 0 everything read from
    // now on counts as its own.
    m_AltFirstAnimator = 0;
    m_AltFirstInstance = 0;
    if (m_Loading) {
        m_Loading = false;
        m_AnimArchive = nullptr;
    }
    m_FailureLogged = false;
}

void AnimatorList::SetBank(T_ARCBANK* bank) {
    m_Bank = bank;
    m_Loading = true;
    m_State = STATE_WAITING;
}

void AnimatorList::ReadScript(ScriptReader& reader, T_INSTANCE* sceneRoot) {
    m_SceneRoot = sceneRoot;
    reader.NextToken(); // "{"
    for (;;) {
        const char* token = reader.NextToken();
        if (token[0] == '\0') {
            DebugPrint("ERROR: animator list ends without \"}\" (%s)\n", reader.GetFileName());
            break;
        }
        if (strcmp(token, "}") == 0) {
            break;
        }
        // An INSTANCE must come before the ANIMATOR it feeds, since ReadAnimator looks only at the
        // records read so far. A name that isn't found still takes a record, with a null instance.
        if (strcmp(token, "INSTANCE") == 0) {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof name);
            const int32_t number = reader.ReadInt();
            T_INSTANCE* instance = sceneRoot != nullptr ? sceneRoot->FindChild(name) : nullptr;
            if (instance != nullptr) {
                instance->SetKeyframedTree(true);
            }
            if (m_InstanceCount >= static_cast<int32_t>(m_Instances.size())) {
                DebugPrint("ERROR: animator list: INSTANCE %s beyond its %d records refused\n", name,
                           static_cast<int32_t>(m_Instances.size()));
                continue;
            }
            m_Instances[static_cast<size_t>(m_InstanceCount++)] = InstanceRecord{instance, number};
        } else if (strcmp(token, "ANIMATOR") == 0) {
            ReadAnimator(reader);
        }
    }
    m_Read = true;
}

void AnimatorList::ReadAnimator(ScriptReader& reader) {
    Archive* archive = m_AltArchive != nullptr ? m_AltArchive : m_AnimArchive;
    if (m_AnimatorCount >= GetCapacity()) {
        DebugPrint("ERROR: animator list: ANIMATOR %d beyond its %d entries refused\n", m_AnimatorCount, GetCapacity());
        AnimGraph scratch; // reads the entry's script past, then drops it
        // Left unread, the graph's tokens would reach ReadScript's loop, where a "}" among them
        // would end the list early.
        scratch.SetMainArchive(archive);
        scratch.Read(reader, m_SceneRoot);
        return;
    }
    Entry& e = *m_Entries[static_cast<size_t>(m_AnimatorCount)];
    T_INSTANCE* instance = nullptr;
    // The counts run on over several scripts: after three animators, an INSTANCE with number 3 in
    // the next script feeds that script's first ANIMATOR. With no break in the loop, the last of
    // several equal numbers wins.
    for (int32_t i = 0; i < m_InstanceCount; ++i) {
        if (m_Instances[static_cast<size_t>(i)].number == m_AnimatorCount) {
            instance = m_Instances[static_cast<size_t>(i)].instance;
        }
    }
    e.instance = instance;
    e.graph.SetMainArchive(archive);
    e.graph.SetSharedArchive(nullptr);
    if (instance == nullptr && m_SceneRoot != nullptr) {
        m_SceneRoot->SetKeyframedTree(true);
    }
    e.graph.Read(reader, instance != nullptr ? instance : m_SceneRoot);
    e.node = e.graph.FindNode(0);
    e.graph.SetRoot(e.node);
    e.active = true;
    // Must run before the increment, as StartCurrent takes the count as the index of this entry.
    StartCurrent();
    ++m_AnimatorCount;
}

void AnimatorList::StartCurrent() {
    if (m_AnimatorCount < 0 || m_AnimatorCount >= GetCapacity()) {
        return;
    }
    AnimNode* node = m_Entries[static_cast<size_t>(m_AnimatorCount)]->node;
    if (node != nullptr) {
        node->SetTime(0.0f);
        node->SetPlayMode(ANIM_FORWARD_LOOP);
    }
}

void AnimatorList::Update() {
    // One state is passed per call: if the archive is loaded at the first call, the second call
    // sets running and the third is the first to step the graphs. A null archive counts as loaded.
    switch (m_State) {
    case STATE_WAITING: {
        Archive* archive = m_AltArchive != nullptr ? m_AltArchive : m_AnimArchive;
        if (archive == nullptr || archive->IsLoaded()) {
            m_State = STATE_READY;
        } else if (archive->GetState() == ARCHIVE_FAILED) {
            // Nothing will come: run what the entries have rather than wait for ever.
            if (!m_FailureLogged) {
                DebugPrint("ERROR: animator archive %s failed to load; its animators stay still\n",
                           archive->GetFileName());
                m_FailureLogged = true;
            }
            m_State = STATE_READY;
        }
        break;
    }
    case STATE_READY:
        m_State = STATE_RUNNING;
        break;
    case STATE_RUNNING:
        for (int32_t i = 0; i < m_AnimatorCount; ++i) {
            Entry& e = *m_Entries[static_cast<size_t>(i)];
            if (!e.active) {
                continue;
            }
            e.graph.Update(g_StepTime);
            AnimNode* root = e.graph.GetRoot();
            if (root != nullptr && !root->IsPlaying()) {
                e.active = false;
            }
        }
        break;
    default:
        break;
    }
}

void AnimatorList::Free() {
    if (m_Entries.empty()) {
        return;
    }
    // Brings the counts to 0 before the entries go; Update indexes them up to the count without a
    // bounds check.
    Clear();
    m_Entries.clear();
    m_Instances.clear();
}

void AnimatorList::SetAlternativeArchive(Archive* archive) {
    // Giving the same archive again keeps the first marks, so entries read in between still count
    // as its own.
    if (archive != nullptr && m_AltArchive != archive) {
        m_AltFirstAnimator = m_AnimatorCount;
        m_AltFirstInstance = m_InstanceCount;
    }
    m_AltArchive = archive;
}

void AnimatorList::ReleaseAlternativeArchive(Archive* archive) {
    if (archive == nullptr || m_AltArchive != archive) {
        return;
    }
    m_AltArchive = nullptr;
    // Clear may have emptied the list since; nothing of the archive is left then.
    for (int32_t i = m_AltFirstAnimator; i < m_AnimatorCount; ++i) {
        // With 5 entries at the mark and 3 read since, entries 5 to 7 are emptied and the count
        // falls from 8 to 5, so the next ANIMATOR reuses entry 5.
        Entry& e = *m_Entries[static_cast<size_t>(i)];
        e.graph.ReleaseNodes();
        e.node = nullptr;
        e.active = true;
        e.instance = nullptr;
    }
    for (int32_t i = m_AltFirstInstance; i < m_InstanceCount; ++i) {
        m_Instances[static_cast<size_t>(i)] = InstanceRecord{};
    }
    if (m_AltFirstAnimator < m_AnimatorCount) {
        m_AnimatorCount = m_AltFirstAnimator;
    }
    if (m_AltFirstInstance < m_InstanceCount) {
        m_InstanceCount = m_AltFirstInstance;
    }
}

void AnimatorList::SetActive(int32_t i, bool active) {
    // The bound is the capacity, not the count, so an entry not yet read can be set too, but
    // reading it makes it active again.
    if (i >= 0 && i < GetCapacity()) {
        m_Entries[static_cast<size_t>(i)]->active = active;
    }
}

AnimGraph* AnimatorList::GetGraph(int32_t i) const {
    return (i >= 0 && i < GetCapacity()) ? &m_Entries[static_cast<size_t>(i)]->graph : nullptr;
}

AnimNode* AnimatorList::GetNode(int32_t i) const {
    return (i >= 0 && i < GetCapacity()) ? m_Entries[static_cast<size_t>(i)]->node : nullptr;
}

bool AnimatorList::IsActive(int32_t i) const { return i >= 0 && i < GetCapacity() && m_Entries[static_cast<size_t>(i)]->active; }

T_INSTANCE* AnimatorList::GetEntryInstance(int32_t i) const {
    return (i >= 0 && i < GetCapacity()) ? m_Entries[static_cast<size_t>(i)]->instance : nullptr;
}
