// The render API's device, camera, matrix, projection, light and switch functions, the
// state the next queued items record, and the hooks that do nothing on this platform.

#include "core/Maths.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kApiPi = 3.14159265358979323846f;

// Camera state kept by the API itself. The view matrix is always rebuilt from this position and
// the orientation together, so changing one must leave the other valid. The orientation is all
// zeros until a caller sets it, and the view has no usable axes before then.
float g_CameraPosition[3] = {};
float g_CameraOrientation[12] = {};
// Holds the values as callers gave them, in virtual-screen units, not the scaled ones the device
// may receive.
float g_LastViewport[6] = {};
// One slot for the viewport and one for the field of view, filled by GrBeginRenderToTexture and
// read by GrEndRenderToTexture. A second begin before the end would overwrite them, so the
// brackets must not nest.
float g_SavedViewport[6] = {};
float g_SavedFieldOfView = 90.0f;
GrCameraGrid g_CameraGrid = {};
// The distance the caller asked for, kept apart from the stretched one so that repeated updates
// start from the same base and do not compound.
float g_LodReference = 10000.0f;
float g_LodDistance = 10000.0f;
float g_LodScale = 1.0f;
float g_Brightness = 1.0f;
float g_SpecularBrightness = 0.0f;
uint32_t g_LightingEnable = 0;
uint8_t g_ExtraPassFlag = 0;
uint8_t g_StateFlag = 0;
// Set by GrSetCubeFaceView and cleared by GrFlushRenderTarget.
uint8_t g_CubeFacePass = 0;
uint8_t g_MirrorView = 0;
float g_FilterFactor = 0.0f;
float g_BlurStrength = 0.0f;
uint32_t g_ReservedWord = 0;
uint32_t g_RendererMode = 0;


// The tangent of half a 75-degree field of view, computed on first use.
float TanHalf75() {
    static const float value = std::tan(0.6545f);
    return value;
}

// The view matrix from an orientation (three rows of four; columns 0-2 are the left,
// up and forward axes) and a position: the left axis negated into the right one, the
// translation row minus the position along each axis.
void BuildView(const float orientation[12], const float position[3]) {
    D3DMATRIX view{};
    for (int i = 0; i < 3; ++i) {
        // Row i holds the world axis i component of each camera axis, which is the layout row
        // vectors need: a point times the matrix gives its right, up and forward distances.
        view.m[i][0] = -orientation[i * 4 + 0];
        view.m[i][1] = orientation[i * 4 + 1];
        view.m[i][2] = orientation[i * 4 + 2];
        view.m[i][3] = 0.0f;
    }
    // Must follow the rotation loop, because it reads the columns just filled in, including the
    // negated first one. With right, up and forward along x, y and z and the camera at (0, 0, 10),
    // row 3 becomes (0, 0, -10), and a point at z 15 lands 5 units ahead.
    for (int j = 0; j < 3; ++j) {
        view.m[3][j] = -(position[0] * view.m[0][j] + position[1] * view.m[1][j] + position[2] * view.m[2][j]);
    }
    view.m[3][3] = 1.0f;
    GrRenderer()->setViewMatrix(view);
}

// Recomputes the scale and the distance from the field of view the renderer holds, so it has to
// run after that or the reference changes. At 40 degrees the scale is about 0.767 / 0.364 = 2.11,
// and a reference of 5000 becomes roughly 10540.
void UpdateLod() {
    GameRendererImpl* r = GrRenderer();
    float half = std::tan(r->fieldOfView() * 0.5f);
    // A zero field of view would divide by zero; it counts as no stretching.
    g_LodScale = half != 0.0f ? TanHalf75() / half : 1.0f;
    // A wide view has a scale below 1 (about 0.77 at 90 degrees), but the distance never drops
    // below a positive reference. g_LodScale itself keeps the smaller value.
    g_LodDistance = std::max(g_LodReference * g_LodScale, g_LodReference);
    r->setLodDistance(g_LodDistance);
}

void ColourFromBytes(int32_t r, int32_t g, int32_t b, float out[4]) {
    const float k = 1.0f / 255.0f;
    out[0] = float(r) * k;
    out[1] = float(g) * k;
    out[2] = float(b) * k;
    out[3] = 1.0f;
}

void ColourToBytes(const float c[4], int32_t* r, int32_t* g, int32_t* b) {
    // Rounding, not truncating, lets a channel set as 0-255 come back as the same number after its
    // trip through a float. Null outputs are skipped, and nothing is clamped here.
    if (r) *r = RoundToInt(c[0] * 255.0f);
    if (g) *g = RoundToInt(c[1] * 255.0f);
    if (b) *b = RoundToInt(c[2] * 255.0f);
}

void SetLightColour(int index, int32_t r, int32_t g, int32_t b) {
    float colour[4];
    ColourFromBytes(r, g, b, colour);
    GrRenderer()->setLight(index, nullptr, colour);
}

void DirectionFromAngles(float heading, float elevation, float out[3]) {
    // Heading turns about the vertical y axis and elevation lifts from the horizontal plane.
    // Heading 0 with elevation 0 gives (0, 0, 1), heading 90 gives (1, 0, 0), and elevation 90
    // gives (0, 1, 0). The result has unit length.
    float h = heading * kApiPi / 180.0f, e = elevation * kApiPi / 180.0f;
    out[0] = std::sin(h) * std::cos(e);
    out[1] = std::sin(e);
    out[2] = std::cos(h) * std::cos(e);
}

// Light 0 is the sun, 1 and 2 the user lights; kShadow the shadow direction.
constexpr int kShadow = 3;

// Common end of the angle and vector setters. The vector is passed on at the length given; only
// the angle route produces unit length by itself.
void SetLightVector(int index, float x, float y, float z) {
    const float d[3] = {x, y, z};
    if (index == kShadow) {
        GrRenderer()->setShadowDirection(d);
    } else {
        GrRenderer()->setLight(index, d, nullptr);
    }
}

void SetLightAngles(int index, float heading, float elevation) {
    float d[3];
    DirectionFromAngles(heading, elevation, d);
    SetLightVector(index, d[0], d[1], d[2]);
}

void CopyDirection(const float* from, float out[3]) {
    if (out) std::memcpy(out, from, 3 * sizeof(float));
}

// The screen mapping of a clip-space point: x and y on the 640 x 480 screen, the depth
// 0-65535 with larger values nearer.
void ToScreen(const float c[4], int32_t out[3]) {
    // After the divide by w, x and y run from -1 to 1. The y factor is negative because clip y
    // points up and screen y down: (-1, 1) maps to the corner (0, 0) and (1, -1) to (640, 480).
    // Depth is inverted, so z / w of 0 gives 65535 and 1 gives 0.
    out[0] = RoundToInt(c[0] / c[3] * 320.0f + 320.0f);
    out[1] = RoundToInt(c[1] / c[3] * -240.0f + 240.0f);
    out[2] = RoundToInt((1.0f - c[2] / c[3]) * 65535.0f);
}

void Project(const D3DMATRIX& m, const float p[3], float c[4]) {
    // The point is a row vector with an implied w of 1, which is why row 3 is added unscaled.
    for (int j = 0; j < 4; ++j) c[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

// Right, up and forward axes of the six cube faces.
const float kCubeFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},   {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
};

}  // namespace

// ---- Device ----

void GrOpen(int32_t windowed, HWND window) {
    GameRendererImpl* r = GrRenderer();
    if (r->open(windowed != 0, window)) {
        // The projection is recomputed after each plane. When opening fails, neither the planes
        // nor the projection is touched.
        r->setNearClip(1.0f);
        r->computeProjection();
        r->setFarClip(65535.0f);
        r->computeProjection();
    }
}

void GrClose() { GrRenderer()->releaseDeviceResources(); }

bool GrIsOpen() { return GrRenderer()->isOpen(); }

// ---- Camera, matrices and projection ----

void GrSetViewport(float x, float y, float width, float height, float minZ, float maxZ) {
    GameRendererImpl* r = GrRenderer();
    // The seventh argument asks for scaling to the display, which applies only while no off-screen
    // target is current.
    r->setViewport(x, y, width, height, minZ, maxZ, !r->renderTargetActive(), true);
    const float last[6] = {x, y, width, height, minZ, maxZ};
    std::memcpy(g_LastViewport, last, sizeof g_LastViewport);
}

const float* GrGetLastViewport() { return g_LastViewport; }

void GrSetWorldMatrix(const D3DMATRIX& world) {
    D3DMATRIX m = world;
    // Overwriting the fourth column keeps the matrix affine even if the caller left other data
    // there.
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    m.m[3][3] = 1.0f;
    GrRenderer()->setWorldMatrix(m);
}

void GrGetWorldMatrix(D3DMATRIX* world) {
    if (!world) return;
    *world = GrRenderer()->worldMatrix();
    // The corner element is cleared too, so this is not a complete affine matrix: a point
    // multiplied by it gets w 0. GrSetWorldMatrix puts the 1 back when the matrix is handed to it
    // again.
    world->m[0][3] = world->m[1][3] = world->m[2][3] = world->m[3][3] = 0.0f;
}

// Rebuilds the view at once but leaves the grid cell alone, as GrSetCameraOrientation does; only
// GrSetCameraMatrices updates the cell.
void GrSetCameraPosition(float x, float y, float z) {
    g_CameraPosition[0] = x;
    g_CameraPosition[1] = y;
    g_CameraPosition[2] = z;
    BuildView(g_CameraOrientation, g_CameraPosition);
}

const float* GrGetCameraPosition() { return g_CameraPosition; }

void GrSetCameraOrientation(const float orientation[12]) {
    std::memcpy(g_CameraOrientation, orientation, sizeof g_CameraOrientation);
    BuildView(g_CameraOrientation, g_CameraPosition);
}

const float* GrGetCameraOrientation() { return g_CameraOrientation; }

void GrSetCameraMatrices(const D3DMATRIX& camera) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) g_CameraOrientation[i * 4 + j] = camera.m[i][j];
        g_CameraOrientation[i * 4 + 3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) g_CameraPosition[j] = camera.m[3][j];
    BuildView(g_CameraOrientation, g_CameraPosition);
    // Truncation rounds towards zero, so negative quotients are moved one down: 40 gives 2.5 and
    // cell 2, while -8 gives -0.5, truncates to 0 and becomes -1. Without this, positions just
    // either side of zero would share cell 0. The INT32_MIN test keeps the subtraction from
    // overflowing.
    auto cell = [](float v) {
        float q = v / 16.0f;
        int32_t c = TruncToInt(q);
        return q < 0.0f && c > INT32_MIN ? c - 1 : c;
    };
    g_CameraGrid.x = cell(g_CameraPosition[0]);
    g_CameraGrid.z = cell(g_CameraPosition[2]);
    g_CameraGrid.flag = 0;
}

// Returns a reference to the live state, so callers can set the flag in place; it stays until the
// next GrSetCameraMatrices.
GrCameraGrid& GrCameraGridCell() { return g_CameraGrid; }

void GrSetFieldOfView(float degrees, float, float) {
    GameRendererImpl* r = GrRenderer();
    float radians = degrees * kApiPi / 180.0f;
    r->setFieldOfView(radians);
    // Equals degrees / 60, so 90 degrees gives 1.5.
    r->setFieldOfViewRatio(radians * 3.0f / kApiPi);
    // Reads the field of view back from the renderer, so it must come after setFieldOfView.
    UpdateLod();
    r->computeProjection();
}

float GrGetFieldOfView() { return GrRenderer()->fieldOfView() * 180.0f / kApiPi; }

void GrSetNearClip(float distance) {
    GrRenderer()->setNearClip(distance);
    GrRenderer()->computeProjection();
}

float GrGetNearClip() { return GrRenderer()->nearClip(); }

void GrSetFarClip(float distance) {
    GrRenderer()->setFarClip(distance);
    GrRenderer()->computeProjection();
}

float GrGetFarClip() { return GrRenderer()->farClip(); }

void GrSetLodDistance(float distance) {
    g_LodReference = distance;
    UpdateLod();
}

// Returns the stretched distance in use, which can be larger than the one passed to
// GrSetLodDistance.
float GrGetLodDistance() { return GrRenderer()->lodDistance(); }

float GrGetLodScale() { return g_LodScale; }

bool GrProjectToScreen(const float point[3], int32_t out[3]) {
    GameRendererImpl* r = GrRenderer();
    // Both matrices are refreshed first, in this order, so the result reflects the latest camera,
    // clip and world settings rather than those of the last draw.
    r->computeProjection();
    r->computeWorldViewProjection();
    float c[4];
    Project(r->worldViewProjection(), point, c);
    ToScreen(c, out);
    // The limits are inclusive. A negative w fails every pair of tests, since no value is both at
    // least -w and at most w.
    return -c[3] <= c[0] && c[0] <= c[3] && -c[3] <= c[1] && c[1] <= c[3] && -c[3] <= c[2] && c[2] <= c[3];
}

bool GrProjectToScreenFront(const float point[3], int32_t out[3]) {
    GameRendererImpl* r = GrRenderer();
    r->computeProjection();
    r->computeWorldViewProjection();
    float c[4];
    Project(r->worldViewProjection(), point, c);
    ToScreen(c, out);
    if (c[3] == 0.0f) return false;
    // Only depth is judged; a point far off to the side of the screen still returns true.
    return c[2] / c[3] >= 0.0f;
}

bool GrProjectPoint(const D3DMATRIX& matrix, const float point[3], int32_t out[3]) {
    float c[4];
    Project(matrix, point, c);
    for (int i = 0; i < 3; ++i) {
        // Written as a negated range test so that a NaN coordinate is rejected as well.
        if (!(-c[3] <= c[i] && c[i] <= c[3])) return false;
    }
    ToScreen(c, out);
    return true;
}

void GrInverseRigidMatrix(const D3DMATRIX& source, D3DMATRIX* out) {
    if (!out) return;
    // Built in a local, so out may point to the source matrix itself.
    D3DMATRIX m{};
    for (int i = 0; i < 3; ++i) {
        // The transpose undoes a rotation only when the rows are perpendicular and of unit length;
        // a matrix with scaling is not inverted by this.
        for (int j = 0; j < 3; ++j) m.m[i][j] = source.m[j][i];
        m.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) {
        // The translation has to be turned into the inverse's axes: without rotation, (0, 0, 10)
        // becomes (0, 0, -10).
        m.m[3][j] =
            -(source.m[3][0] * source.m[j][0] + source.m[3][1] * source.m[j][1] + source.m[3][2] * source.m[j][2]);
    }
    // The corner is copied, so a matrix from GrGetWorldMatrix, whose corner is 0, gives an inverse
    // with 0 there too.
    m.m[3][3] = source.m[3][3];
    *out = m;
}

// ---- Lights and colours ----

void GrSetLightColour(int32_t r, int32_t g, int32_t b) { SetLightColour(0, r, g, b); }
void GrSetUserColour(int32_t r, int32_t g, int32_t b) { SetLightColour(1, r, g, b); }
void GrSetUser2Colour(int32_t r, int32_t g, int32_t b) { SetLightColour(2, r, g, b); }

void GrSetAmbientColour(int32_t r, int32_t g, int32_t b) {
    float colour[4];
    ColourFromBytes(r, g, b, colour);
    GrRenderer()->setAmbient(colour);
}

void GrGetLightColour(int32_t* r, int32_t* g, int32_t* b) { ColourToBytes(GrRenderer()->lightColour(0), r, g, b); }
void GrGetUserColour(int32_t* r, int32_t* g, int32_t* b) { ColourToBytes(GrRenderer()->lightColour(1), r, g, b); }
void GrGetUser2Colour(int32_t* r, int32_t* g, int32_t* b) { ColourToBytes(GrRenderer()->lightColour(2), r, g, b); }
void GrGetAmbientColour(int32_t* r, int32_t* g, int32_t* b) { ColourToBytes(GrRenderer()->ambient(), r, g, b); }

void GrSetSunAngle(float heading, float elevation) { SetLightAngles(0, heading, elevation); }
void GrSetUserDir(float heading, float elevation) { SetLightAngles(1, heading, elevation); }
void GrSetUser2Dir(float heading, float elevation) { SetLightAngles(2, heading, elevation); }
void GrSetShadowDir(float heading, float elevation) { SetLightAngles(kShadow, heading, elevation); }

void GrSetLightDir(float x, float y, float z) { SetLightVector(0, x, y, z); }
void GrSetUserDirVector(float x, float y, float z) { SetLightVector(1, x, y, z); }
void GrSetUser2DirVector(float x, float y, float z) { SetLightVector(2, x, y, z); }
void GrSetShadowDirVector(float x, float y, float z) { SetLightVector(kShadow, x, y, z); }

void GrGetLightDir(float out[3]) { CopyDirection(GrRenderer()->lightDirection(0), out); }
void GrGetUserDir(float out[3]) { CopyDirection(GrRenderer()->lightDirection(1), out); }
void GrGetUser2Dir(float out[3]) { CopyDirection(GrRenderer()->lightDirection(2), out); }
void GrGetShadowDir(float out[3]) { CopyDirection(GrRenderer()->shadowDirection(), out); }

void GrSetLightingEnable(uint32_t word) {
    // The requested word is kept even when lighting is not allowed, so the getter reports what was
    // asked for, not what the renderer applies. Permission is checked at the time of this call.
    g_LightingEnable = word;
    GameRendererImpl* r = GrRenderer();
    r->setLighting(r->lightingAllowed() ? uint8_t(word != 0) : 0);
}

uint32_t GrGetLightingEnable() { return g_LightingEnable; }

void GrSetLightingObject(const WorldMap* map) { GrRenderer()->setWorldMap(map); }

void GrSetSpecularBrightness(float brightness) { g_SpecularBrightness = brightness; }

float GrGetSpecularBrightness() { return g_SpecularBrightness; }

// ---- State the next queued items record ----

void GrSetCullMode(int32_t code) { GrRenderer()->setCullMode(code == 1 ? 2 : code == 2 ? 3 : 1); }

void GrSetRenderLayer(uint8_t layer) { GrRenderer()->m_Layer = layer; }
void GrSetSkyPass(bool on) { GrRenderer()->setSkyPass(on ? 1 : 0); }

void GrSetMirrorView(uint8_t on) { g_MirrorView = on ? 1 : 0; }

uint8_t GrGetMirrorView() { return g_MirrorView; }

// The byte is reinterpreted as signed, so values from 128 up become negative: 255 is priority -1.
void GrSetDrawPriority(uint8_t priority) { GrRenderer()->setDrawPriority(int8_t(priority)); }

void GrSetRenderMode(uint32_t mode) { GrRenderer()->setRenderMode(mode, nullptr); }

void GrSetRenderModePoint(float x, float y, float z) {
    GameRendererImpl* r = GrRenderer();
    const float point[4] = {x, y, z, 1.0f};
    // Passes the current mode back along with the point, so the mode has to be set before its
    // point.
    r->setRenderMode(r->renderMode(), point);
}

void GrSetBlendMode(int32_t code) {
    GameRendererImpl* r = GrRenderer();
    switch (code) {
    case -1: r->setBlendMode2D(-1); break;
    case 0:
    case 36: r->setBlendMode2D(0); break;
    case 1:
    case 37: r->setBlendMode2D(1); break;
    case 2: r->setBlendMode2D(2); break;
    default: break;
    }
}

void GrSetLandObjectPass(uint8_t on) { GrRenderer()->setLandObjectPass(on); }

void GrSetShaderOverridePass(uint8_t on) { GrRenderer()->setShaderOverridePass(on); }

void GrSetMaskSegment(uint32_t keyA, uint32_t keyB) { GrRenderer()->setScreenLayer(keyA, keyB); }

void GrSetMaskMode(uint32_t mode) { GrRenderer()->setMaskMode(mode); }

// ---- Off-screen and cube-map passes ----

void GrFlushRenderTarget() {
    GameRendererImpl* r = GrRenderer();
    // The target is cleared before the queued items are rendered into it, so none of its earlier
    // contents show through. Without a device only the clear is skipped.
    if (IDirect3DDevice9* device = r->device()) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    }
    r->renderFrame(false);
    r->beginFrame(0);
    g_CubeFacePass = 0;
}

void GrSetCubeFaceView(int32_t face) {
    static const float kNone[3][3] = {};
    // A face outside 0-5 uses all-zero axes, which gives a view without any rotation part instead
    // of reading past the table.
    const float(*axes)[3] = face >= 0 && face < 6 ? kCubeFaceAxes[face] : kNone;
    GrRenderer()->setCullMode(2);
    for (int i = 0; i < 3; ++i) {
        // The table holds right axes while the orientation stores left ones; BuildView negates the
        // column again. For face 4 the right axis (1, 0, 0) is stored as (-1, 0, 0) and returns to
        // (1, 0, 0) in the view. The caller's camera orientation is overwritten and must be set
        // again after the cube passes.
        g_CameraOrientation[i * 4 + 0] = -axes[0][i];
        g_CameraOrientation[i * 4 + 1] = axes[1][i];
        g_CameraOrientation[i * 4 + 2] = axes[2][i];
        g_CameraOrientation[i * 4 + 3] = 0.0f;
    }
    BuildView(g_CameraOrientation, g_CameraPosition);
    g_CubeFacePass = 1;
}

bool GrCubeFacePassActive() { return g_CubeFacePass != 0; }

void GrSetCubeMapFace(int32_t target, int32_t face) {
    GrRenderer()->setCullMode(2);
    // A negative target or face leaves the current render target selected, yet the view is still
    // set below.
    if (target >= 0 && face >= 0) GrRenderer()->selectEnvMapFace(uint32_t(target), uint32_t(face));
    GrSetCubeFaceView(face);
}

void GrBeginRenderToTexture() {
    GrRenderer()->beginRenderTarget();
    g_SavedFieldOfView = GrGetFieldOfView();
    std::memcpy(g_SavedViewport, g_LastViewport, sizeof g_SavedViewport);
}

void GrEndRenderToTexture() {
    GrRenderer()->endRenderTarget();
    // Goes through the public setter so that the level-of-detail distance and the projection are
    // rebuilt along with the angle. The camera position and orientation are not restored by this
    // bracket.
    GrSetFieldOfView(g_SavedFieldOfView);
    GrRenderer()->setCullMode(3);
    // Puts back the remembered values only, without a call to the renderer's setViewport.
    std::memcpy(g_LastViewport, g_SavedViewport, sizeof g_LastViewport);
}

void GrSetEnvMapPass(uint8_t on) { GrRenderer()->setEnvMapPass(on); }

bool GrTakeEnvMapRequest() { return GrRenderer()->takeEnvMapRefresh(); }

// ---- Global switches ----

void GrSetBrightness(float brightness) { g_Brightness = Direct3D::clampBrightness(brightness); }

float GrGetBrightness() { return g_Brightness; }

void GrSetFilterStrength(float a, float b) { GrRenderer()->setPostFilterStrength(std::max(a, b)); }

float GrSetFilterStrengthScaled(float factor) {
    // The unscaled factor is returned, so a caller can hand it back later to restore the earlier
    // setting. GrSetFilterStrength does not update it.
    float previous = g_FilterFactor;
    g_FilterFactor = factor;
    // A factor of 0.8 gives 0.88; 0.9 would give 0.99 and is held at 0.95.
    GrRenderer()->setPostFilterStrength(std::min(factor * 1.1f, 0.95f));
    return previous;
}

void GrRequestFilter(uint32_t kind) {
    // Maps a request kind to a filter number, with -1 for no filter. Several kinds share one: 2
    // and 8 both give filter 2, 9 and 10 both give filter 1.
    static constexpr int kFilterOfKind[12] = {-1, 8, 2, 3, 4, 5, 6, 7, 2, 1, 1, 10};
    // The range test must come first, since it guards the table index.
    if (kind >= 12 || kFilterOfKind[kind] < 0) return;
    GrRenderer()->enableFilterIfAllowed(uint32_t(kFilterOfKind[kind]));
}

void GrSetPostFilterKind(uint32_t kind) { GrRenderer()->setPostFilterKind(kind); }

void GrSetBlurStrength(float strength) {
    g_BlurStrength = strength;
    GrRenderer()->setSecondPostFilterStrength(strength);
}

int32_t GrGetCapabilityClass() {
    int32_t mode = GameRendererImpl::getEnvMapMode();
    // Modes 4 and 5 are also reported as 6, so callers never see those two values.
    return mode <= 3 ? mode : 6;
}

int32_t GrGetTvSystem() { return 2; }

void GrSetExtraPassFlag(uint8_t on) { g_ExtraPassFlag = on != 0; }

// Defined outside the unnamed namespace because the header declares it extern and other sources
// write it directly.
uint8_t g_RendererPaused = 0;

void GrSetRendererMode(uint32_t mode) { g_RendererMode = mode; }

uint32_t GrGetRendererMode() { return g_RendererMode; }

bool GrGetExtraPassFlag() { return g_ExtraPassFlag != 0; }

// Returning the old byte lets a caller change the flag for a while and then restore it with a
// second call.
uint8_t GrExchangeStateFlag(uint8_t flag) {
    uint8_t previous = g_StateFlag;
    g_StateFlag = flag;
    return previous;
}

void GrSetReservedWord(uint32_t word) { g_ReservedWord = word; }

// ---- Hooks that do nothing on this platform ----

void GrSetOptionalState(uint32_t) {}
// The parameters are unnamed because nothing reads them; the empty bodies let shared game code
// make these calls without testing for the platform.
void GrSetOptionalStateParams(float, float, float, float) {}
void GrBeginStateDraw() {}
void GrEndStateDraw() {}
void GrBeginOverlayPhase() {}
void GrSetOverlayDepth(uint32_t) {}
void GrUpdateProjection() {}
void GrBeginSkyPass(float, float, float, float) {}
void GrSetShadowIntensity(float) {}
void GrSetDrawWord(uint32_t) {}

void WaterSetSettings(float, float) {}
void WaterSetFresnel(float, float) {}
// Reports -1 for every request and never reads the record, so no patch exists for the other water
// calls to act on.
int32_t WaterCreatePatch(const void*, uint32_t, uint32_t, uint32_t, uint32_t) { return -1; }
void WaterReleasePatch(int32_t) {}
void WaterDraw() {}
void WaterShowBlock(uint32_t) {}
void WaterHideBlock(uint32_t) {}
