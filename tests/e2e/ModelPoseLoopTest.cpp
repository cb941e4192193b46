// The demo model in the running game: a small state under the top state streams
// DEMOMODEL from the game tree, binds the walk to its skinned figure, steps it by the
// game's step time and draws it every frame; frames read back early in the walk and
// near its tenth frame show the figure upright and then bent.

#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/Window.h"
#include "scene/SkinnedObject.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_pose_loop_test {

namespace {

class FigureProbeState : public States::BaseState {
public:
    FigureProbeState() { SetName("FigureProbe"); }
    void Setup() override { archive = StreamArchive("DEMOMODEL", -1); }
    int32_t Update() override {
        if (figure == nullptr && archive != nullptr && archive->GetState() == ARCHIVE_LOADED) {
            figure = static_cast<SkinnedObjectInstance*>(static_cast<ArchivePC*>(archive)->GetInstance("FIGURE"));
            ArchiveAnimation* walk = archive->FindAnimation("WALK");
            if (figure != nullptr && walk != nullptr) {
                walk->BindToSkin(figure);
                figure->SetAnimTimeTree(0.0f);
                // At depth 3, its feet a unit below the eye.
                const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 3, 1};
                figure->SetMatrix(at);
                figure->SetWorldMatrix(at);
            }
            return -1;
        }
        // The walk starts once the figure has been shown in its first pose.
        if (figure != nullptr && drawnAt >= 0.0f) {
            ++steps;
            figure->AdvanceAnim(g_StepTime);
        }
        return -1;
    }
    void Draw() override {
        if (figure == nullptr) return;
        // The camera at the origin looking along +z with a 90-degree view.
        GrSetFieldOfView(90.0f);
        D3DMATRIX identity{};
        identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
        GameRendererImpl::getInstance()->setViewMatrix(identity);
        GrSetAmbientColour(255, 255, 255);
        drawnAt = figure->GetAnimTime();
        figure->Draw();
    }
    // Gives the archive back; nothing is drawn any more.
    void Finish() {
        figure = nullptr;
        if (archive) ReleaseArchive(&archive);
    }

    Archive* archive = nullptr;
    SkinnedObjectInstance* figure = nullptr;
    int steps = 0;
    float drawnAt = -1.0f; // the walk's frame at the last draw
};

struct ModelPoseLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull);
        lastFrame = 300;
    }
};

bool Lit(uint32_t c) { return (c & 0x00FFFFFFu) != 0; }

struct Shot {
    TestImage image;
    float walkFrame;
};

}  // namespace

// Under the 90-degree view a unit at depth 3 is 106.7 pixels either way: the upright
// quad (x -0.5..0.5, y -1..1) covers pixels 267..373, rows 133..347. The walk runs 30
// frames a second, half a frame a step, from the figure's first showing. Near its tenth frame the hips have risen 0.09
// to 0.1 (the lower edge by 10 rows or more) and the spine has turned 27 to 30 degrees
// about z at y 0: the upper edge swings about 0.45 units to one side.
TEST_F(ModelPoseLoop, AStateUnderTheTopStateDrawsTheFigureInTwoPoses) {
    DrawPictures();
    FigureProbeState* probe = nullptr;
    std::vector<Shot> shots;
    uint32_t finishedAt = 0;
    int steps = 0; // the probe's, read before exit deletes it
    onFrame = [&](uint32_t at) {
        if (!probe && at >= 3 && GSTopState::Instance()) {
            probe = new FigureProbeState;
            GSTopState::Instance()->SpawnState(probe, false, false);
        }
        if (!probe || finishedAt) {
            if (finishedAt && at == finishedAt + 5) g_QuitFlag = 1;
            return;
        }
        const float t = probe->drawnAt;
        if (shots.empty() && t == 0.0f) shots.push_back({Presented(), t});
        if (shots.size() == 1 && t >= 9.0f && t <= 11.0f) shots.push_back({Presented(), t});
        if (shots.size() == 2) {
            steps = probe->steps;
            probe->Finish();
            finishedAt = at;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(probe, nullptr);
    EXPECT_GE(steps, 18) << "nine walk frames at half a frame a step";
    ASSERT_EQ(shots.size(), 2u) << "the walk was drawn early and near its tenth frame";
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the model's archive went at exit";

    const TestImage& upright = shots[0].image;
    ASSERT_EQ(upright.width, 640);
    EXPECT_TRUE(Lit(upright.at(320, 240)));
    EXPECT_TRUE(Lit(upright.at(272, 140)));
    EXPECT_TRUE(Lit(upright.at(368, 140)));
    EXPECT_TRUE(Lit(upright.at(320, 342)));
    EXPECT_TRUE(RegionIs(upright, 0, 0, 255, 480, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(upright, 385, 0, 640, 480, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(upright, 0, 0, 640, 120, 0xFF000000u, 0));

    const TestImage& bent = shots[1].image;
    EXPECT_TRUE(Lit(bent.at(320, 240)));
    EXPECT_FALSE(Lit(bent.at(320, 342))) << "the lower edge rose";
    // One upper corner has left its place and the upper edge reaches past that side.
    const bool left = !Lit(bent.at(368, 140)) && Lit(bent.at(250, 180));
    const bool right = !Lit(bent.at(272, 140)) && Lit(bent.at(390, 180));
    EXPECT_TRUE(left || right) << shots[1].walkFrame;
}

} // namespace model_pose_loop_test
