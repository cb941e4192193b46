// libFuzzer target for the archive loader: any bytes as an ".arc" file, streamed,
// created, mapped, looked up and unloaded through the archive manager, with the scene's
// entry types registered (no device: buffers come out null) and its models handed out,
// walked, copied and given back, and the rigid-body world's bodies made, mapped, stepped
// and released.

#include "core/Archive.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"
#include "gameplay/map/WorldMap.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string g_Folder;

void Setup() {
    char pattern[] = "/tmp/gravonne-fuzz-arc-XXXXXX";
    const char* folder = mkdtemp(pattern);
    g_Folder = folder ? folder : "/tmp";
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    // Images, fonts, glow lists and particle systems are decoded and made as in the
    // game, so that materials bind their images and meshes their materials.
    RegisterRendererArchiveTypes();
    RegisterMapArchiveTypes();
    RegisterRigidBodyArchiveTypes();
}

// Walks every scene object the archive made: the calls that follow links.
void ExerciseScene(ArchivePC* pc) {
    for (int32_t n = 0;; ++n) {
        if (pc->GetInstanceName(n) == nullptr) {
            break;
        }
        T_INSTANCE* node = static_cast<T_INSTANCE*>(pc->GetInstanceByIndex(n));
        if (node == nullptr) {
            continue;
        }
        node->CountSubtree();
        node->FindChild("WHEEL_FR");
        node->GetMaxAnimTime();
        int32_t r, g, b;
        node->GetLightColourAt(12.0f, &r, &g, &b);
        node->SyncAttached();
        if (node->GetParent() == nullptr) {
            node->AdvanceAnim(0.5f);
        }
    }
    T_INSTANCE* master = static_cast<T_INSTANCE*>(pc->FindModelAfter("DEMOMODEL", true, false));
    T_INSTANCE* copy = static_cast<T_INSTANCE*>(pc->FindModelAfter("DEMOMODEL", true, false));
    if (copy != nullptr && copy != master) {
        copy->AdvanceAnim(0.1f);
        pc->ReturnModel(copy);
    }
    if (master != nullptr) {
        // A copy left out goes with the archive.
        pc->FindModelAfter("DEMOMODEL", true, false);
        pc->ReturnModel(master);
    }
}
// Evaluates every track of an animation at a few times.
void ExerciseAnimation(ArchiveAnimation* animation) {
    if (animation == nullptr) {
        return;
    }
    for (int32_t i = -1; i <= animation->GetTrackCount(); ++i) {
        for (float t : {-1.0f, 0.0f, 2.5f, 1000.0f}) {
            Vec3 v{};
            Quat q = Quat::Identity();
            animation->GetTrackTranslation(i, t, v);
            animation->GetTrackRotation(i, t, q);
            animation->GetTrackScale(i, t, v);
            animation->GetTrackScaleAxis(i, t, q);
            animation->GetRootDisplacement(i, t, 1.5f, v);
        }
    }
    animation->GetAverageVelocityX();
    animation->GetAverageVelocityZ();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_Folder.empty()) {
        Setup();
    }
    const std::string path = g_Folder + "/FUZZ.arc";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // A leading "#" reads the file from disk without the data-file index.
    const std::string name = "#" + g_Folder + "/FUZZ";
    Archive* archive = StreamArchive(name.c_str(), -1);
    for (int i = 0; i < 4; ++i) {
        UpdateArchives();
    }
    if (archive && archive->IsLoaded()) {
        ArchivePC* pc = static_cast<ArchivePC*>(archive);
        ExerciseScene(pc);
        ExerciseAnimation(pc->GetTable("DEMOTABLE"));
        ExerciseAnimation(pc->FindAnimation("TRUCKBOB"));
        pc->GetImage("PCMOUSE", false);
        // The bodies near the viewer come in and take a few steps.
        for (int i = 0; i < 4; ++i) {
            g_PhysicsWorld.Update(1.0f / 60.0f);
        }
        int32_t fileSize = 0;
        archive->GetFile("README.TXT", &fileSize, false);
    }
    ReleaseArchive(&archive);
    UnloadAllArchives();
    return 0;
}
