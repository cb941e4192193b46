#pragma once
// The environment cube map: what surrounds the focus object (the sky and the nearby land
// blocks) rendered into the renderer's cube target 0 each frame, its faces spread over
// frames; and the sky alone into cube target 2 when a new sky has come in or while both
// sky sets are set. The renderer owns the cube textures; this decides what is drawn into
// which face and when.
//
// Static state. Main thread only.

#include "core/Maths.h"

#include <cstdint>

class PositionedObject;
class T_INSTANCE;

namespace EnvironmentMap {
constexpr int32_t FACES = 6;
constexpr int32_t TARGETS = 3;
constexpr float FACE_SIZE = 128.0f;
constexpr float LAND_LOD_DISTANCE = 64.0f;
constexpr float SKY_FAR_CLIP = 5000.0f;

// The centre (and the sky's centre) becomes the object's position; (0, 0, 0) without one.
void SetPosition(const PositionedObject* object);
const Vec3& GetPosition();
// Renders the faces of target t scheduled for this render around the position; nothing
// at capability class 0.
void Render(const Vec3& position, int32_t target);
// Renders the sky cube (target 2) when both sky sets have a model, or after a refresh was
// asked for while one has.
void RenderSky();
void RequestRefresh();
void DrawSkyModel(T_INSTANCE* model);

// Whether face f is drawn at capability class `capability` for face counter c: every
// face at class 6; else face 2 always, faces 0 and 4 on even counters, 1 and 5 on odd
// ones, face 3 never.
bool IsFaceScheduled(int32_t capability, int32_t counter, int32_t face);
int32_t GetFaceCounter(int32_t target);
// Faces drawn into each target since the last ResetCounts (target 0 and 2 by face).
int32_t GetFaceDrawCount(int32_t target, int32_t face);
int32_t GetSkyRenderCount();
void ResetCounts();
} // namespace EnvironmentMap
