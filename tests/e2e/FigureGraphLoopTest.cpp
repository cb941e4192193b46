// The demo figure in the running game is the level's walker, a character: a test state
// under the top state loads the demo level as the in-game state does, wakes the walker
// once land block 0 is in and runs the in-game update's order each step, so that the
// character's move network and animation graph pose it; each frame the state draws the
// figure from straight above. The network starts on its standing move (the idle, whose
// spine sways by at most 3 degrees), takes its look move while its action is held (the
// neck turns 30 degrees to the figure's left over the look's second) and goes back to
// standing when the action is let go. The frames read back show the head's red nose
// where each move puts it.

#include "GameLoop.h"
#include "LevelRun.h"
#include "TopView.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/MoveMan.h"
#include "platform/win32/Window.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/movers/Character.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace figure_graph_loop_test {

namespace {

struct Seen {
    bool loaded = false;
    bool walker = false;
    bool hasNetwork = false;
    std::vector<int> moves; // the network's current move, each change
    int currentMove = -1;
    int stepsInMove = 0;
    float ground = 0.0f;
    bool done = false;
};

constexpr int kFrom = 150; // block 0 is in by then
// Steps of 1/60 s: the figure stands for two seconds, holds its look for two, and
// stands again for two.
constexpr int kHold = kFrom + 120;
constexpr int kLetGo = kHold + 120;
constexpr int kUntil = kLetGo + 120;

class FigureRunState : public States::BaseState {
public:
    explicit FigureRunState(Seen* seen) : m_Seen(seen) { SetName("FigureRun"); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{64, 0, 128});
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        ++m_Step;
        if (m_Step == kFrom) Wake();
        if (m_Walker && m_Walker->GetMoveMan()) {
            MoveAction* action = m_Walker->GetMoveMan()->GetAction(0);
            if (action) action->value = m_Step >= kHold && m_Step < kLetGo ? 1.0f : 0.0f;
        }
        levelrun::InGameStep();
        if (m_Walker && m_Walker->GetMoveMan() && m_Walker->GetMoveMan()->GetCurrentNode()) {
            const int id = m_Walker->GetMoveMan()->GetCurrentNode()->GetId();
            if (id != m_Seen->currentMove) {
                m_Seen->moves.push_back(id);
                m_Seen->currentMove = id;
                m_Seen->stepsInMove = 0;
            } else {
                ++m_Seen->stepsInMove;
            }
        }
        if (m_Step >= kUntil) m_Seen->done = true;
        return -1;
    }

    // The figure from straight above, centred: screen x is world x, screen up is world
    // z, both at 2 clip units per world unit.
    void Draw() override {
        if (m_Walker == nullptr || m_Walker->m_Instance == nullptr) return;
        const Vec3 p = m_Walker->GetPosition();
        SetTopView(2.0f, -2.0f * p.x, -2.0f * p.z, p.y + 5.0f);
        GrSetAmbientColour(255, 255, 255);
        m_Walker->m_Instance->Draw();
    }

private:
    void Wake() {
        for (int32_t s = 0; s < World::MAX_MOVERS && m_Walker == nullptr; ++s) {
            Character* c = ObjectCast<Character>(g_World.GetMover(s));
            if (c && std::strcmp(c->GetName(), "WALKER") == 0) m_Walker = c;
        }
        m_Seen->walker = m_Walker != nullptr;
        if (m_Walker == nullptr) return;
        m_Seen->hasNetwork = m_Walker->GetMoveMan() != nullptr;
        m_Walker->Enable();
        // On block 0's grass, facing +z (its nose points ahead).
        LandContact probe;
        m_Seen->ground = probe.TestSegment(Vec3{120, 20, 140}, Vec3{120, -20, 140}) ? probe.GetHitPoint().y : 0.0f;
        m_Walker->SetPosition(Vec3{120, m_Seen->ground, 140});
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    Mover* m_Focus = nullptr;
    Character* m_Walker = nullptr;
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

TEST_F(FigureGraphLoop, TheWalkersMoveNetworkPosesTheFigureEachStep) {
    DrawPictures();
    Seen seen;
    bool spawned = false;
    TestImage idle, look, back;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new FigureRunState(&seen), false, false);
            spawned = true;
        }
        // The pose drawn last frame is the one the figure holds now; each is taken once
        // its move has run for well over the look's second.
        const bool settled = seen.stepsInMove > 80;
        if (idle.width == 0 && seen.moves.size() == 1 && settled) idle = Presented();
        if (look.width == 0 && seen.moves.size() == 2 && settled) look = Presented();
        if (back.width == 0 && seen.moves.size() == 3 && settled) back = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the exit released the level's archives";
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.walker) << log.text();
    ASSERT_TRUE(seen.hasNetwork);
    // Standing (move 1), looking while the action is held (2), standing again.
    ASSERT_EQ(seen.moves, (std::vector<int>{1, 2, 1}));

    ASSERT_NE(idle.width, 0);
    ASSERT_NE(look.width, 0);
    ASSERT_NE(back.width, 0);
    // Standing: the nose ahead (the spine's sway of at most 3 degrees stays within the
    // nose's width), not turned.
    for (const TestImage* standing : {&idle, &back}) {
        EXPECT_TRUE(NoseAt(*standing, 1.5f, 0.25f));
        EXPECT_TRUE(NoseAt(*standing, 1.5f, 0.42f));
        EXPECT_FALSE(NoseAt(*standing, 30.0f, 0.42f));
    }
    // Holding the look: the neck turned by the look's 30 degrees.
    EXPECT_TRUE(NoseAt(look, 30.0f, 0.25f));
    EXPECT_TRUE(NoseAt(look, 30.0f, 0.42f));
    EXPECT_FALSE(NoseAt(look, 0.0f, 0.42f));
}

} // namespace figure_graph_loop_test
