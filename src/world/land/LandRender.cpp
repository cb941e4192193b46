// The land's drawing: the normal view and the mirror view.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "world/World.h"
#include "world/env/Sky.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandBlockExtra.h"
#include "world/land/LandState.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

namespace Land {

namespace {
constexpr float kBlockLodDistance = 511.0f;
constexpr float kSkyLodDistance = 5000.0f;

void RenderActionPoints(const PhysicsData& data) {
    for (UserData* point : data.actionPoints) {
        if (point) point->Render();
    }
}
} // namespace

void Render(Camera* /*camera*/) {
    State& s = TheLand();
    g_StreamerSystem.SetCurrentMirror(false);
    // The sun's flares (never switched on by the game).
    if (SunFlares::IsEnabled() && Sky::GetSet(0).model != nullptr) {
        float sun[3] = {0.0f, 1.0f, 0.0f};
        GrGetLightDir(sun);
        SunFlares::SetVisibility(1.0f);
        SunFlares::SetSunDirection(Vec3{sun[0], sun[1], sun[2]});
        SunFlares::Draw();
    }
    // A fallback for when the current block is not among the loaded ones. Otherwise the current
    // block's own distance replaces it, and that one value is in force as the drawing of all the
    // blocks starts.
    GrSetLodDistance(kBlockLodDistance);
    for (LandBlock* block : s.loaded) {
        if (block && block->m_BlockNumber == s.currentBlock) {
            GrSetLodDistance(static_cast<float>(block->m_DrawSettings[LandBlock::DRAW_DISTANCE]));
        }
    }
    for (LandBlock* block : s.loaded) {
        if (block == nullptr || !block->IsEnabled()) continue;
        if (block->m_Extra) block->m_Extra->PreRender();
        block->Render();
    }
    // The clouds go into layer 0; layer 1 must be back before the action points and particles are
    // drawn.
    GrSetRenderLayer(0);
    Sky::DrawClouds();
    GrSetRenderLayer(1);
    RenderActionPoints(s.global);
    RenderActionPoints(s.user);
    spRenderParticles();
}

bool IsReflectionPass() { return TheLand().reflectionPass; }

void RenderReflection() {
    State& s = TheLand();
    // The flag stops a nested call from starting a second mirror pass, and IsReflectionPass lets
    // other drawing code ask which view is under way.
    if (s.reflectionPass) return;
    g_StreamerSystem.SetCurrentMirror(true);
    GrSetMirrorView(1);
    s.reflectionPass = true;
    if (World* world = s.world) {
        for (int32_t slot = 0; slot < World::MAX_MOVERS; ++slot) {
            Mover* m = world->GetMover(slot);
            if (m && m->IsEnabled()) m->RenderReflection();
        }
    }
    GrSetLodDistance(kSkyLodDistance);
    GrSetRenderLayer(0);
    Sky::DrawModel();
    GrSetRenderLayer(1);
    GrSetLodDistance(kBlockLodDistance);
    for (LandBlock* block : s.loaded) {
        if (block == nullptr || !block->IsEnabled()) continue;
        // Unlike the normal view, each block is mirrored with its own second distance. Its normal
        // distance is then put back, so the last block drawn decides the value left behind.
        GrSetLodDistance(static_cast<float>(block->m_DrawSettings[LandBlock::DRAW_SECOND]));
        block->Render();
        GrSetLodDistance(static_cast<float>(block->m_DrawSettings[LandBlock::DRAW_DISTANCE]));
    }
    // All the mirror state must be undone here: a flag left set would make every later call return
    // at once.
    GrSetMirrorView(0);
    s.reflectionPass = false;
    g_StreamerSystem.SetCurrentMirror(false);
}

} // namespace Land
