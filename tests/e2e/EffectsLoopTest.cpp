// The game started from the assembled game tree: open makes the projector pool's 32
// targets, the demo archive loaded through the game's loader makes its particle systems
// (and kills them when it goes), and particles added to them show in the presented
// frame, aged by the land's update each step and drawn by the land's draw (as the
// in-game state has them) from a state under the top state once the boot has finished.
#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"
#include "frontend/GlobalTopState.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/land/Land.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace effects_loop_test {

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// The land's per-step update and its draw, as the in-game state runs them.
class LandParticlesState : public States::BaseState {
public:
    LandParticlesState() { SetName("LandParticles"); }
    int32_t Update() override {
        Land::Update();
        return -1;
    }
    void Draw() override { Land::Render(nullptr); }
};

struct EffectsLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end's required files too (texts 0 and 5): the boot runs to the end.
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
    }
};

}  // namespace

TEST_F(EffectsLoop, DemoParticleSystemsDrawInThePresentedFrame) {
    DrawPictures();
    int targets = 0, shadowMode = -1;
    std::map<std::string, int32_t> systems;
    bool killed = false, glowsRead = false;
    TestImage frame;
    Archive* demo = nullptr;
    OnFramesAfterBoot([&](uint32_t n) {
        GameRendererImpl* r = GameRendererImpl::getInstance();
        if (n == 2) {
            GSTopState::Instance()->SpawnState(new LandParticlesState, false, false);
            shadowMode = r->shadowMode();
            for (int i = 0; i < ProjectorPool::kProjectorCount; ++i) {
                const Projector& p = ProjectorPool::GetInstance()->projector(i);
                targets += p.colourTexture && p.depthSurface ? 1 : 0;
            }
            demo = LoadArchive("DEMO");
            ASSERT_NE(demo, nullptr);
            ASSERT_TRUE(demo->IsLoaded());
            for (int32_t i = 0; i < demo->GetEntryCount(); ++i) {
                const ArchiveEntry* e = demo->GetEntry(i);
                if (e->type == ARCHIVE_TYPE_PARTICLE_SYSTEM && e->object) {
                    systems[e->name] = static_cast<const ArchiveParticleSystem*>(e->object)->system;
                }
                if (e->type == ARCHIVE_TYPE_GLOW_LIST && e->object) {
                    glowsRead = static_cast<const GlowList*>(e->object)->groupCount == 2;
                }
            }
        }
        if (n >= 2 && n <= 4) {
            // The camera at the origin looking along +z (nothing else places one yet).
            GrSetFieldOfView(90.0f);
            r->setViewMatrix(Identity());
        }
        if (n == 3 && systems.count("DEMOSMOKE")) {
            const float zero[3] = {0, 0, 0}, at[3] = {0, 0, 10};
            spAddParticleEx(systems["DEMOSMOKE"], at, zero, zero, 0xFFFFFFFFu, 0.0f, 4.0f, 4.0f);
        }
        if (n == 5) {
            frame = TestImage();
            GameRendererImpl* renderer = GameRendererImpl::getInstance();
            EXPECT_TRUE(ReadFrontBuffer(renderer->device(), int(renderer->screenWidth()), int(renderer->screenHeight()),
                                        &frame));
            ReleaseArchive(&demo);
        }
        if (n == 10) {
            // The archive is unloaded a few frames after its last reference went.
            killed = true;
            for (const auto& s : systems) killed = killed && !r->particles().system(s.second).inUse;
            g_QuitFlag = 1;
        }
    });
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    EXPECT_EQ(shadowMode, 1);
    EXPECT_EQ(targets, 32);
    ASSERT_EQ(systems.size(), 3u);
    for (const auto& s : systems) EXPECT_GE(s.second, 0) << s.first;
    EXPECT_TRUE(glowsRead);
    EXPECT_TRUE(killed);
    // A 4 x 4 quad at depth 10 under a 90-degree view: the middle fifth of the width
    // (it turns at one radian a second, so its corners reach a little further).
    ASSERT_GT(frame.width, 0);
    const int w = frame.width, h = frame.height;
    const int cx = w / 2, cy = h / 2, half = w / 10;
    int lit = 0;
    for (int y = cy - half / 2; y < cy + half / 2; ++y)
        for (int x = cx - half / 2; x < cx + half / 2; ++x) lit += (frame.at(x, y) & 0xFF) > 60 ? 1 : 0;
    EXPECT_GT(lit, half * half * 9 / 10);
    EXPECT_TRUE(RegionIs(frame, 0, 0, cx - half * 3 / 2, h, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(frame, cx + half * 3 / 2, 0, w, h, 0xFF000000u, 0));
}

} // namespace effects_loop_test
