/*
 * Draws the surroundings into cube map faces. Render moves a target's face counter on and draws
 * the faces scheduled for it, sky first and then the enabled loaded blocks, while RenderSky fills
 * all the faces of target 2 with the sky model alone. Both open a render-to-texture bracket, set a
 * square view and flush after each face. The counters, the pending refresh and the draw counts
 * live in one static state; Render uses the position it is given, not the stored centre.
 */
#include "world/env/EnvironmentMap.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Object.h"
#include "scene/T_INSTANCE.h"
#include "world/env/Sky.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

namespace {

struct EnvMapState {
    Vec3 centre{0.0f, 0.0f, 0.0f};
    int32_t counters[EnvironmentMap::TARGETS] = {};
    bool refresh = false;
    int32_t drawn[EnvironmentMap::TARGETS][EnvironmentMap::FACES] = {};
    int32_t skyRenders = 0;
};

EnvMapState& EnvMapData() {
    static EnvMapState s;
    return s;
}

// The renderer's base draw priority.
constexpr uint8_t kBasePriority = 0;

void Square() {
    // A square viewport with a 90 degree view covers exactly one side of a cube, so neighbouring
    // faces meet at their edges.
    GrSetViewport(0.0f, 0.0f, EnvironmentMap::FACE_SIZE, EnvironmentMap::FACE_SIZE, 0.0f, 1.0f);
    GrSetFieldOfView(90.0f, -2.0f, -2.0f);
}

void Count(int32_t target, int32_t face) {
    if (target >= 0 && target < EnvironmentMap::TARGETS) ++EnvMapData().drawn[target][face];
}

// The sky and the loaded land blocks into one face.
void DrawFace(int32_t target, int32_t face) {
    GrSetCubeMapFace(target, face);
    Count(target, face);
    const SkySet& set = Sky::GetSet(Sky::GetCurrentSet());
    if (set.instance != nullptr) {
        // The pass is switched here only for the instance; DrawSkyModel switches it for itself.
        GrSetEnvMapPass(1);
        Sky::DrawInstance();
        GrSetEnvMapPass(0);
    } else {
        EnvironmentMap::DrawSkyModel(set.model);
    }
    GrSetLodDistance(EnvironmentMap::LAND_LOD_DISTANCE);
    GrSetDrawPriority(static_cast<uint8_t>(kBasePriority + 8));
    for (int32_t entry = 0; entry < Land::LOADED_ENTRIES; ++entry) {
        LandBlock* block = Land::GetLoadedBlock(entry);
        if (block == nullptr || !block->IsEnabled()) continue;
        if (block->m_EnvironmentInstance != nullptr) {
            block->m_EnvironmentInstance->Draw();
        } else {
            block->Render();
        }
    }
    GrSetDrawPriority(static_cast<uint8_t>(kBasePriority + 1));
}

} // namespace

namespace EnvironmentMap {

void SetPosition(const PositionedObject* object) {
    EnvMapData().centre = object ? object->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
    Sky::SetCentre(EnvMapData().centre);
}

const Vec3& GetPosition() { return EnvMapData().centre; }

bool IsFaceScheduled(int32_t capability, int32_t counter, int32_t face) {
    // Below class 6 a render draws three faces: 0, 2 and 4 on an even counter, 1, 2 and 5 on an
    // odd one.
    if (capability == 6) return true;
    switch (face) {
    case 2: return true;
    case 0:
    case 4: return counter % 2 == 0;
    case 1:
    case 5: return counter % 2 == 1;
    default: return false;
    }
}

void Render(const Vec3& position, int32_t target) {
    const int32_t capability = GrGetCapabilityClass();
    // Tested before the render-to-texture bracket opens, because only the bottom of the function
    // closes it.
    if (capability == 0 || target < 0 || target >= TARGETS) return;
    GrBeginRenderToTexture();
    GrSetCameraPosition(position.x, position.y, position.z);
    Square();
    GrSetOptionalState(0);
    GrSetRenderMode(2);
    const float lod = GrGetLodDistance();
    int32_t& c = EnvMapData().counters[target];
    // Runs 0 to 5 and wraps. The step from 5 to 0 still goes from odd to even, so the two groups
    // of faces keep alternating.
    c = c + 1 > 5 ? 0 : c + 1;
    for (int32_t face = 0; face < FACES; ++face) {
        if (!IsFaceScheduled(capability, c, face)) continue;
        DrawFace(target, face);
        // DrawFace leaves the land's LOD distance set, so the saved value is put back after each
        // face.
        GrSetLodDistance(lod);
        GrFlushRenderTarget();
    }
    GrSetOptionalState(1);
    GrEndRenderToTexture();
}

void RenderSky() {
    EnvMapState& s = EnvMapData();
    GrSetFarClip(SKY_FAR_CLIP);
    // A refresh stays pending through calls that return below for want of a sky model; it is
    // cleared only once the cube is about to be drawn.
    if (!s.refresh) s.refresh = GrTakeEnvMapRequest();
    const bool first = Sky::GetSet(0).model != nullptr, second = Sky::GetSet(1).model != nullptr;
    if (!((first && second) || (s.refresh && (first || second)))) return;
    s.refresh = false;
    ++s.skyRenders;
    GrBeginRenderToTexture();
    Square();
    GrSetOptionalState(0);
    for (int32_t face = 0; face < FACES; ++face) {
        GrSetCubeMapFace(2, face);
        Count(2, face);
        DrawSkyModel(Sky::GetSet(0).model);
        GrFlushRenderTarget();
    }
    GrSetOptionalState(1);
    GrEndRenderToTexture();
}

void RequestRefresh() { EnvMapData().refresh = true; }

void DrawSkyModel(T_INSTANCE* model) {
    if (model == nullptr) return;
    GrSetEnvMapPass(1);
    const float* camera = GrGetCameraPosition();
    // Moving the model to the camera keeps the sky equally far away wherever the view is taken
    // from.
    if (camera) model->SetPosition(Vec3{camera[0], camera[1], camera[2]});
    const uint32_t lighting = GrGetLightingEnable();
    GrSetLightingEnable(0);
    model->Draw();
    GrSetLightingEnable(lighting);
    if (SunFlares::IsEnabled() && Sky::GetSet(0).model != nullptr) SunFlares::Draw();
    GrSetEnvMapPass(0);
}

int32_t GetFaceCounter(int32_t target) { return target >= 0 && target < TARGETS ? EnvMapData().counters[target] : 0; }
int32_t GetFaceDrawCount(int32_t target, int32_t face) {
    return target >= 0 && target < TARGETS && face >= 0 && face < FACES ? EnvMapData().drawn[target][face] : 0;
}
int32_t GetSkyRenderCount() { return EnvMapData().skyRenders; }
void ResetCounts() {
    for (auto& t : EnvMapData().drawn) {
        for (int32_t& f : t) f = 0;
    }
    EnvMapData().skyRenders = 0;
}

} // namespace EnvironmentMap
