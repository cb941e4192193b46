// The demo model inside the real start-up and loop: streamed from the game tree's packed
// data file, handed out as the master and then as a copy, placed, its world matrices
// checked down the tree, and unloaded with a copy still out (ASan reports leaks).
#include "GameTree.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace scene_model_test {

namespace {

std::function<void(uint32_t)> g_OnFrame;
uint32_t g_Frames = 0;

void Hook(void*) {
    ++g_Frames;
    if (g_OnFrame) {
        g_OnFrame(g_Frames);
    }
    if (g_Frames > 3000) {
        g_QuitFlag = 1; // a safety net
    }
}

// Yaw about y (row vectors) then a move.
Matrix4 Placement(float degrees, float x, float y, float z) {
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    return Matrix4{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, y, z, 1}};
}

Vec3 WorldOf(T_INSTANCE* root, const char* name) {
    Vec3 at{-999, -999, -999};
    if (T_INSTANCE* n = root->FindChild(name)) {
        n->GetWorldPosition(&at);
    }
    return at;
}

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST(SceneModel, TheDemoModelStreamsIsHandedOutPlacedAndUnloaded) {
    namespace fs = std::filesystem;
    GameTree tree;
    // The front end's required files too (texts 0 and 5), so that its load never ends
    // the run, however far it gets before the model is done.
    for (const char* folder : {"/pc/data", "/lang"}) {
        fs::copy(std::string(GRAVONNE_GAME_TREE) + folder, tree.game() + folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    GameClock::ResetAll();
    g_QuitFlag = 0;
    g_FrameCounter = 0;
    g_Frames = 0;

    Archive* archive = nullptr;
    T_INSTANCE* master = nullptr;
    T_INSTANCE* copy = nullptr;
    uint32_t checkedAt = 0;
    bool released = false;
    bool gone = false;
    g_OnFrame = [&](uint32_t frame) {
        if (frame == 2) {
            archive = StreamArchive("DEMOMODEL", -1);
            ASSERT_NE(archive, nullptr);
        }
        if (archive && checkedAt == 0 && archive->GetState() == ARCHIVE_LOADED) {
            checkedAt = frame;
            master = static_cast<T_INSTANCE*>(archive->FindModelAfter("DEMOMODEL", true));
            copy = static_cast<T_INSTANCE*>(archive->FindModelAfter("DEMOMODEL", true));
            ASSERT_NE(master, nullptr);
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(copy, master);
            EXPECT_STREQ(master->GetName(), "TRUCK");
            EXPECT_TRUE(AsNode(master)->IsInUse());
            EXPECT_EQ(master->CountSubtree(), 9);
            EXPECT_EQ(copy->CountSubtree(), 9);

            // Place both and let the step refresh their trees.
            master->SetMatrix(Placement(0, 10, 0, 5).m);
            copy->SetMatrix(Placement(90, -20, 0, 0).m);
            master->AdvanceAnim(1.0f / 60.0f);
            copy->AdvanceAnim(1.0f / 60.0f);
            // The right front wheel sits at (1, 0.5, 1.8) in the truck's frame.
            ExpectNear(WorldOf(master, "WHEEL_FR"), Vec3{11, 0.5f, 6.8f});
            ExpectNear(WorldOf(copy, "WHEEL_FR"), Vec3{-20 + 1.8f, 0.5f, -1});
            // The left headlight: (-0.7, -0.3, 0.95) in the cab at (0, 1.2, 2).
            ExpectNear(WorldOf(master, "HEADLIGHT_L"), Vec3{10 - 0.7f, 0.9f, 5 + 2.95f});
            int32_t r = 0, g = 0, b = 0;
            master->FindChild("HEADLIGHT_L")->GetLightColour(&r, &g, &b);
            EXPECT_EQ(r, 255);
            EXPECT_NEAR(b, 178.5, 0.5); // 0.7 x 255, rounded
            EXPECT_EQ(master->FindChild("ENGINE")->GetSoundOuterRadius(), 60);
            // The shadow follows the truck.
            T_INSTANCE* shadow = master->SyncAttached();
            ASSERT_NE(shadow, nullptr);
            EXPECT_STREQ(shadow->GetName(), "TRUCKSHADOW");
            Vec3 at;
            shadow->GetWorldPosition(&at);
            ExpectNear(at, Vec3{10, 0, 5});
            ASSERT_NE(copy->SyncAttached(), nullptr);
            EXPECT_NE(copy->GetAttached(), shadow);

            // The truck's animation, played by a node from the game's node pool: a
            // quarter second is 7.5 frames, halfway up the rise to 0.1 at frame 15;
            // the root moves 0.1 a frame over frames 2 to 7 and half of frame 8.
            ArchiveAnimation* bob = archive->FindAnimation("TRUCKBOB");
            ASSERT_NE(bob, nullptr);
            SingleAnimNode* node = AnimNodePool::NewSingle();
            ASSERT_NE(node, nullptr);
            T_INSTANCE* bones[] = {copy};
            node->BindAnimation(bob, bones, 1);
            node->SetPlayMode(ANIM_FORWARD_LOOP);
            node->Update(0.25f);
            Vec3 rise{};
            EXPECT_TRUE(node->GetBoneTranslation(0, rise));
            EXPECT_NEAR(rise.y, 0.05f, 1e-5f);
            Vec3 moved{};
            EXPECT_TRUE(node->GetRootMotion(moved));
            EXPECT_NEAR(moved.z, 0.65f, 1e-5f);
            AnimNode::Destroy(node);

            // The master goes back; the copy stays out until the archive unloads.
            EXPECT_TRUE(static_cast<ArchivePC*>(archive)->ReturnModel(master));
            EXPECT_FALSE(AsNode(master)->IsInUse());
            ReleaseArchive(&archive);
            released = true;
        }
        if (released && !IsArchiveListed("DEMOMODEL")) {
            gone = true;
            g_QuitFlag = 1;
        }
    };
    SetPlatformFrameHook(Hook, nullptr);
    LogCapture log;
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    EXPECT_EQ(AfxWinMain(&app, 1, argv), 0);
    SetPlatformFrameHook(nullptr, nullptr);
    g_OnFrame = nullptr;
    g_QuitFlag = 0;

    EXPECT_NE(checkedAt, 0u) << log.text();
    EXPECT_TRUE(gone) << log.text();
    EXPECT_FALSE(log.contains("ERROR: archive DEMOMODEL")) << log.text();
}

} // namespace scene_model_test
