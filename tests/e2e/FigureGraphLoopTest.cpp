// The demo figure in the running game: the game streams DEMOFIGURE, reads its packed
// graph script and poses the figure by its graph every fixed step; a test state under
// the top state draws it from above each frame. The frames read back while the figure
// stands idle and while it holds its look show the head where the graph puts it: the
// head node turns the neck by its limit (40 degrees) and the head by its (30) towards
// the look target at the figure's left, on top of the animation's own neck turn (none
// in the idle, 30 degrees at the end of the look, where the target at 90 degrees is
// within reach).

#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/DemoAnimScene.h"
#include "scene/anim/DemoFigure.h"
#include "shell/FatalMessage.h"
#include "platform/win32/Window.h"
#include "shell/InGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Draws the demo figure seen from straight above: screen x is world x, screen up is
// world z, both at 2 clip units per world unit (no perspective).
class FigureProbeState : public States::BaseState {
public:
    FigureProbeState() { SetName("FigureProbe"); }
    int32_t Update() override { return -1; }
    void Draw() override {
        DemoFigure* figure = DemoAnimScene::GetFigure();
        if (figure == nullptr) return;
        GameRendererImpl* r = GameRendererImpl::getInstance();
        D3DMATRIX view{};
        view.m[0][0] = 1.0f;  // x stays x
        view.m[1][2] = -1.0f; // height becomes depth, the top nearest
        view.m[2][1] = 1.0f;  // z becomes screen up
        view.m[3][2] = 5.0f;
        view.m[3][3] = 1.0f;
        D3DMATRIX flat{};
        flat.m[0][0] = flat.m[1][1] = 2.0f;
        flat.m[2][2] = 0.01f;
        flat.m[3][3] = 1.0f;
        r->setViewMatrix(view);
        r->setProjectionMatrix(flat);
        GrSetAmbientColour(255, 255, 255);
        figure->GetModel()->Draw();
    }
};

struct FigureGraphLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 400;
    }
};

// Whether the red nose covers the point `r` world units from the head (which stays
// above the figure's origin) at `degrees` to the figure's left of straight ahead.
bool NoseAt(const TestImage& image, float degrees, float r) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float x = -r * std::sin(a), z = r * std::cos(a);
    const float clipX = 2.0f * x, clipY = 2.0f * z;
    const int px = int((clipX + 1.0f) * 0.5f * float(image.width));
    const int py = int((1.0f - clipY) * 0.5f * float(image.height));
    const uint32_t c = image.at(px, py);
    return ((c >> 16) & 0xFFu) > 150 && ((c >> 8) & 0xFFu) < 100;
}

} // namespace

TEST_F(FigureGraphLoop, TheGameDrivesTheFigureByItsGraphEachStep) {
    FigureProbeState* probe = nullptr;
    TestImage idle, look;
    float idleSpine = -1.0f;
    std::vector<int> phases;
    onFrame = [&](uint32_t at) {
        if (!probe && at >= 3 && GSTopState::Instance() != nullptr) {
            probe = new FigureProbeState;
            GSTopState::Instance()->SpawnState(probe, false, false);
        }
        DemoFigure* figure = DemoAnimScene::GetFigure();
        if (figure == nullptr) return;
        if (phases.empty() || phases.back() != figure->GetPhase()) phases.push_back(figure->GetPhase());
        // The pose drawn last frame is the one the figure holds now.
        if (idle.width == 0 && phases.size() == 1 && figure->GetPhaseTime() >= 0.6f) {
            idle = Presented();
            float m[16];
            figure->GetModel()->FindChild("SPINE")->GetMatrix(m);
            idleSpine = std::atan2(m[2], m[0]) * 180.0f / 3.14159265f;
        }
        if (look.width == 0 && figure->GetPhase() == DemoFigure::LOOK && figure->GetPhaseTime() >= 0.6f) {
            look = Presented();
        }
        if (look.width != 0 && phases.size() >= 5) g_QuitFlag = 1; // back to idle and round again
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the exit released the demo archives";
    ASSERT_GE(phases.size(), 5u);
    EXPECT_EQ(phases[0], DemoFigure::IDLE);
    EXPECT_EQ(phases[1], DemoFigure::TO_LOOK);
    EXPECT_EQ(phases[2], DemoFigure::LOOK);
    EXPECT_EQ(phases[3], DemoFigure::TO_IDLE);
    EXPECT_EQ(phases[4], DemoFigure::IDLE);

    ASSERT_NE(idle.width, 0);
    ASSERT_NE(look.width, 0);
    // Idle: the spine sways by at most 3 degrees; the neck (40) and head (30) stop at
    // their limits short of the target.
    EXPECT_GE(idleSpine, -0.1f);
    EXPECT_LE(idleSpine, 3.1f);
    const float idleYaw = 70.0f + idleSpine;
    EXPECT_TRUE(NoseAt(idle, idleYaw, 0.25f));
    EXPECT_TRUE(NoseAt(idle, idleYaw, 0.42f));
    EXPECT_FALSE(NoseAt(idle, 90.0f, 0.42f));
    EXPECT_FALSE(NoseAt(idle, 0.0f, 0.42f)) << "the head node turned the head";
    // Holding the look: the animation's 30 degrees and the joints' turn reach the target.
    EXPECT_TRUE(NoseAt(look, 90.0f, 0.25f));
    EXPECT_TRUE(NoseAt(look, 90.0f, 0.42f));
    EXPECT_FALSE(NoseAt(look, idleYaw, 0.42f));
}
