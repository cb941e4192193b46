// libFuzzer target for the animation scripts: the input's first byte picks the reader
// ("L": an animator list, anything else: an animation graph) and the rest is the script,
// read over the demo figure and cut-scene archives (built from their manifests at
// start), then stepped, copied and transitioned.

#include "ArchiveWriter.h"
#include "core/ArchivePC.h"
#include "core/ScriptReader.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/AnimatorList.h"
#include "scene/anim/HeadAnimNode.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// Filled by Setup and shared by every later input; while it is null, LLVMFuzzerTestOneInput calls
// Setup before reading the script.
Archive* g_Archive = nullptr;
T_INSTANCE* g_Figure = nullptr;
T_INSTANCE* g_Level = nullptr; // the animator lists' scene

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Setup() {
    char pattern[] = "/tmp/gravonne-fuzz-anim-XXXXXX";
    // mkdtemp rewrites the X's of pattern in place and returns null on failure; the archive then
    // goes straight into /tmp.
    const char* folder = mkdtemp(pattern);
    const std::string dir = folder ? folder : "/tmp";
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    AnimNodePool::Init(160);
    const std::string archives = std::string(GV_SOURCE_DIR) + "/data/archives";
    std::vector<arcwriter::Entry> entries;
    std::string error;
    // All three manifests parse into the same entries vector, from which one archive is built. A
    // manifest that fails is only reported on stderr, and the loop goes on to the next.
    for (const char* name : {"DEMOFIGURE.manifest", "CUTSCENE01.manifest", "DEMOLEVEL.manifest"}) {
        if (!arcwriter::ParseManifest(ReadText(archives + "/" + name), archives, &entries, &error)) {
            std::fprintf(stderr, "manifest %s: %s\n", name, error.c_str());
        }
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    FILE* f = std::fopen((dir + "/ANIMS.arc").c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The leading "#" reads the file from disk without the data-file index, and the name is given
    // without the ".arc" under which the file was written.
    g_Archive = StreamArchive(("#" + dir + "/ANIMS").c_str(), -1);
    // Loading moves on only through UpdateArchives. The limit of eight rounds keeps a load that
    // never completes from hanging the run; g_Figure and g_Level then stay null.
    for (int i = 0; i < 8 && g_Archive != nullptr && !g_Archive->IsLoaded(); ++i) {
        UpdateArchives();
    }
    if (g_Archive != nullptr && g_Archive->IsLoaded()) {
        g_Figure = static_cast<T_INSTANCE*>(g_Archive->FindModelAfter("DEMOFIGURE", false, false));
        g_Level = static_cast<T_INSTANCE*>(g_Archive->FindModelAfter("DEMOLEVEL", false, false));
    }
}

// Makes each node the root in turn and updates it, then stacks transitions on a root, and last
// runs a copy after the source graph has released its nodes. The graph passed in is therefore left
// without them.
void ExerciseGraph(AnimGraph& graph) {
    AnimNode* first = nullptr;
    for (int32_t i = 0; i < graph.GetCapacity(); ++i) {
        AnimNode* node = graph.GetNodeAt(i);
        if (node == nullptr) {
            continue;
        }
        // Keeps the node with the lowest index as the pose source below and the target of the
        // transitions; for that node itself, SamplePose is given its own node.
        first = first ? first : node;
        node->SetPlayMode(ANIM_FORWARD_LOOP);
        graph.SetRoot(node);
        graph.Update(0.1f);
        Vec3 motion{};
        graph.GetRootMotion(motion);
        if (auto* bones = dynamic_cast<BoneHierarchyNode*>(node)) {
            bones->SamplePose(first);
            bones->AimAt(Vec3{1.0f, 0.5f, 2.0f});
            bones->SolveLock();
            bones->Update(0.1f);
            Quat q{};
            for (int32_t b = 0; b < graph.GetBoneCount(); ++b) {
                bones->GetBoneRotation(b, q);
            }
        }
    }
    // Falls back to the first node when no node answers to 0. In a graph without nodes both are
    // null, so the transitions are skipped.
    graph.SetRoot(graph.FindNode(0) ? graph.FindNode(0) : first);
    if (first != nullptr && graph.GetRoot() != nullptr) {
        // Each transition starts from the root the previous one returned, with no update between
        // them, so three are pending at once. The four updates below add up to 0.4 seconds, past
        // the 0.2 given to each.
        graph.SetRoot(graph.BeginTransition(0, 1, first, 0.2f));
        graph.SetRoot(graph.BeginTransition(1, 2, first, 0.2f));
        graph.SetRoot(graph.BeginTransition(2, 3, first, 0.2f));
        for (int i = 0; i < 4; ++i) {
            graph.Update(0.1f);
        }
    }
    AnimGraph copy;
    copy.CopyFrom(graph);
    // Released before the copy is updated, so that a copy still leaning on the source's nodes
    // would show.
    graph.ReleaseNodes();
    copy.BindInstance(g_Figure);
    copy.Update(0.1f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_Archive == nullptr) {
        Setup();
    }
    if (size == 0) {
        return 0;
    }
    const bool list = data[0] == 'L';
    ScriptReader reader;
    // The selector byte is left out of the script; an input of one byte gives an empty script of
    // length 0.
    reader.OpenBuffer(data + 1, static_cast<int>(size - 1), "fuzz.txt");
    if (list) {
        AnimatorList animators;
        animators.Init(3);
        animators.SetAnimArchive(g_Archive);
        animators.ReadScript(reader, g_Level);
        animators.SetBank(nullptr);
        for (int i = 0; i < 5; ++i) {
            animators.Update();
        }
        // The graphs are exercised only after the five updates, because ExerciseGraph releases
        // their nodes.
        for (int32_t i = 0; i < animators.GetAnimatorCount(); ++i) {
            ExerciseGraph(*animators.GetGraph(i));
        }
    } else {
        AnimGraph graph;
        graph.SetMainArchive(g_Archive);
        graph.SetSharedArchive(g_Archive);
        graph.Read(reader, g_Figure);
        ExerciseGraph(graph);
    }
    reader.CloseAll();
    return 0;
}
