#pragma once
// The render API: the flat `Gr` functions through which the game places the camera,
// sets matrices, lights and the state that queued items record, draws immediate
// primitives, the sky models and the sun's lens flare, and asks about texture formats.
// Every function works on the one renderer object (g_GrRenderer) on the main thread.
//
// Matrices are row-vector (translation in row 3); colours are ARGB words; the 2D
// functions work on the 640 x 480 virtual screen with depths 0-65535 (larger is nearer).
//
// GrApi.cpp: device, camera, matrices, projection, lights, queued-item state, switches
// and the hooks; GrPrimitives.cpp: the immediate primitives and the format queries;
// GrSkyAndFlare.cpp: the sky models, the lens flare and the pointer sprite.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

class Mesh;
class MeshGenerator;
class Sprite2D;
class T_INSTANCE;
struct WorldMap;

// ---- Device ----

// Opens the renderer on the window (`windowed` 0: full screen); on success the near
// and far clip become 1.0 and 65535.0.
void GrOpen(int32_t windowed, HWND window);
// Releases the renderer's device resources and the device.
void GrClose();
bool GrIsOpen();

// ---- Camera, matrices and projection ----

// The viewport in virtual-screen units (scaled to the display unless an off-screen
// target is current); opens a new view of the render lists.
void GrSetViewport(float x, float y, float width, float height, float minZ, float maxZ);
// The six values last given to GrSetViewport: x, y, width, height, min and max depth.
const float* GrGetLastViewport();
// Rows 0-3 with the fourth column forced to (0, 0, 0, 1).
void GrSetWorldMatrix(const D3DMATRIX& world);
// The world matrix with the fourth column cleared.
void GrGetWorldMatrix(D3DMATRIX* world);
void GrSetCameraPosition(float x, float y, float z);
const float* GrGetCameraPosition();
// Three rows of four floats; columns 0, 1 and 2 of the first three are the camera's
// left, up and forward axes.
void GrSetCameraOrientation(const float orientation[12]);
const float* GrGetCameraOrientation();
// Orientation from rows 0-2, position from row 3; sets the camera's grid cell.
void GrSetCameraMatrices(const D3DMATRIX& camera);
// The 16 x 16 world-unit cell the camera stands in (floor of x / 16 and z / 16) and a
// flag byte the mesh drawing uses; GrSetCameraMatrices sets the cell and clears the flag.
struct GrCameraGrid {
    int32_t x;
    int32_t z;
    uint8_t flag;
};
GrCameraGrid& GrCameraGridCell();
// (Two further values some callers pass are not read.)
void GrSetFieldOfView(float degrees, float unusedA = 0.0f, float unusedB = 0.0f);
float GrGetFieldOfView();
void GrSetNearClip(float distance);
float GrGetNearClip();
void GrSetFarClip(float distance);
float GrGetFarClip();
// The reference level-of-detail distance (the land passes 5000 for the sky, 511 for
// land blocks); a field of view narrower than 75 degrees stretches it.
void GrSetLodDistance(float distance);
float GrGetLodDistance();
// tan(0.6545) / tan(field of view / 2): read by the glow drawing.
float GrGetLodScale();
// The world point on the virtual screen: x, y and a depth 0-65535; true when the
// point lies inside the clip volume (the outputs are written either way).
bool GrProjectToScreen(const float point[3], int32_t out[3]);
// The same mapping; false when the clip w is 0, else whether z / w is not negative.
bool GrProjectToScreenFront(const float point[3], int32_t out[3]);
// Projects with the given matrix; false (outputs untouched) outside -w..w.
bool GrProjectPoint(const D3DMATRIX& matrix, const float point[3], int32_t out[3]);
// The inverse of a rotation-and-translation matrix.
void GrInverseRigidMatrix(const D3DMATRIX& source, D3DMATRIX* out);

// ---- Lights and colours (channels 0-255) ----

void GrSetLightColour(int32_t r, int32_t g, int32_t b);
void GrSetUserColour(int32_t r, int32_t g, int32_t b);
void GrSetUser2Colour(int32_t r, int32_t g, int32_t b);
void GrSetAmbientColour(int32_t r, int32_t g, int32_t b);
void GrGetLightColour(int32_t* r, int32_t* g, int32_t* b);
void GrGetUserColour(int32_t* r, int32_t* g, int32_t* b);
void GrGetUser2Colour(int32_t* r, int32_t* g, int32_t* b);
void GrGetAmbientColour(int32_t* r, int32_t* g, int32_t* b);
// Directions from a heading and an elevation in degrees:
// (sin h cos e, sin e, cos h cos e).
void GrSetSunAngle(float heading, float elevation);
void GrSetUserDir(float heading, float elevation);
void GrSetUser2Dir(float heading, float elevation);
void GrSetShadowDir(float heading, float elevation);
void GrSetLightDir(float x, float y, float z);
void GrSetUserDirVector(float x, float y, float z);
void GrSetUser2DirVector(float x, float y, float z);
void GrSetShadowDirVector(float x, float y, float z);
void GrGetLightDir(float out[3]);
void GrGetUserDir(float out[3]);
void GrGetUser2Dir(float out[3]);
void GrGetShadowDir(float out[3]);
// Lighting for the items queued next: on when the word is not 0 and lighting is allowed.
void GrSetLightingEnable(uint32_t word);
uint32_t GrGetLightingEnable();
// The world map whose lighting the lit items record (null: none).
void GrSetLightingObject(const WorldMap* map);
void GrSetSpecularBrightness(float brightness);
float GrGetSpecularBrightness();

// ---- State the next queued items record ----

// 1 clockwise, 2 counter-clockwise, anything else no culling.
void GrSetCullMode(int32_t code);
void GrSetRenderLayer(uint8_t layer);
// Meshes queued while the sky pass is on draw before the world's, whatever their depth.
void GrSetSkyPass(bool on);
// Set only while the land draws the mirror view.
void GrSetMirrorView(uint8_t on);
uint8_t GrGetMirrorView();
void GrSetDrawPriority(uint8_t priority);
void GrSetRenderMode(uint32_t mode);
void GrSetRenderModePoint(float x, float y, float z);
// The 2D blend mode: -1 off; 0 and 36 additive; 1 and 37 subtractive; 2 alpha blend;
// other codes leave the mode as it is.
void GrSetBlendMode(int32_t code);
void GrSetLandObjectPass(uint8_t on);
void GrSetShaderOverridePass(uint8_t on);
// A new 2D mask segment when the pair or the mode differs from the current one (mode
// 0 draws normally, 1 writes the stencil mask, 2 draws inside it).
void GrSetMaskSegment(uint32_t keyA, uint32_t keyB);
void GrSetMaskMode(uint32_t mode);

// ---- Off-screen and cube-map passes ----

// Clears the current target (black, depth 1.0), renders what is queued into it,
// begins a new frame and ends a cube-map face pass.
void GrFlushRenderTarget();
// Points the view from the camera position along the axes of cube face 0-5 (the
// face table of the environment cubes), writes the matching camera orientation, sets
// the cull mode to clockwise and starts a cube-map face pass, which lasts until
// GrFlushRenderTarget. The off-screen pass selects the face's target around it.
void GrSetCubeFaceView(int32_t face);
bool GrCubeFacePassActive();
// Makes face 0-5 of environment cube `target` the render target and points the view
// along it (as GrSetCubeFaceView).
void GrSetCubeMapFace(int32_t target, int32_t face);
// Bracket one off-screen pass: the end restores the render target, the field of view,
// the last viewport and counter-clockwise culling.
void GrBeginRenderToTexture();
void GrEndRenderToTexture();
void GrSetEnvMapPass(uint8_t on);
// The pending environment-map refresh (true once per request).
bool GrTakeEnvMapRequest();

// ---- Global switches ----

// While set, the renderer's animated effects hold still (the front end's root keeps it
// equal to the game's pause, except during a level load).
extern uint8_t g_RendererPaused;

// The brightness setting (the graphics menu shows it x 100); kept within the range
// where the gamma ramp is well defined.
void GrSetBrightness(float brightness);
float GrGetBrightness();
// Post-filter strength = the larger of the two.
void GrSetFilterStrength(float a, float b);
// Post-filter strength = min(factor x 1.1, 0.95); returns the factor given before.
float GrSetFilterStrengthScaled(float factor);
// Requests the full-screen filter of a request kind (1-11) for the next filter pass.
void GrRequestFilter(uint32_t kind);
// 0 makes the frame apply filter 8, 1 filter 9.
void GrSetPostFilterKind(uint32_t kind);
// The strength of filter 10.
void GrSetBlurStrength(float strength);
// The environment-map mode: up to 3 as it is, larger values as 6.
int32_t GrGetCapabilityClass();
// Always 2 ("_PAL" asset names).
int32_t GrGetTvSystem();
// While set, animated mesh instances queue extra items after their mesh.
void GrSetExtraPassFlag(uint8_t on);
bool GrGetExtraPassFlag();
// Stores the byte and returns the one stored before.
uint8_t GrExchangeStateFlag(uint8_t flag);
// The renderer's mode word: the front end sets 2 at start-up (0 before).
void GrSetRendererMode(uint32_t mode);
uint32_t GrGetRendererMode();
// The sprite drawn as the mouse pointer.
void GrSetPointerSprite(Sprite2D* sprite);
Sprite2D* GrGetPointerSprite();
// Draws the pointer sprite at (x, y) at depth 65535 while it moved within the last 180
// calls.
void GrDrawPointerSprite(int32_t x, int32_t y);
void GrSetReservedWord(uint32_t word);
// Switches the sun's lens flare on or off (on at start).
void GrSetLensFlareEnable(bool on);

// ---- Hooks the game calls at fixed points of its frame (they do nothing here) ----

void GrSetOptionalState(uint32_t state);
void GrSetOptionalStateParams(float a, float b, float c, float d);
void GrBeginStateDraw();
void GrEndStateDraw();
void GrBeginOverlayPhase();
void GrSetOverlayDepth(uint32_t depth);
void GrUpdateProjection();
void GrBeginSkyPass(float a, float b, float c, float d);
void GrSetShadowIntensity(float intensity);
void GrSetDrawWord(uint32_t word);

// Water: no water is drawn on this platform; no patch is ever made.
void WaterSetSettings(float a, float b);
void WaterSetFresnel(float a, float b);
int32_t WaterCreatePatch(const void* record, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void WaterReleasePatch(int32_t patch);
void WaterDraw();
void WaterShowBlock(uint32_t block);
void WaterHideBlock(uint32_t block);

// ---- Immediate primitives ----

// A vertex of the virtual screen as callers build them (24 bytes; the last 8 unread).
struct GrScreenVertex {
    float x;
    float y;
    uint32_t depth;
    uint32_t colour;
    uint32_t unused[2];
};
static_assert(sizeof(GrScreenVertex) == 24, "the screen vertex record");
// The wide form of the same vertex (32 bytes).
struct GrScreenVertexWide {
    float x;
    float y;
    uint32_t depth;
    uint32_t colour;
    uint32_t unused[4];
};
static_assert(sizeof(GrScreenVertexWide) == 32, "the wide screen vertex record");
// A vertex in world units (24 bytes; the last 8 unread).
struct GrWorldVertex {
    float x;
    float y;
    float z;
    uint32_t colour;
    uint32_t unused[2];
};
static_assert(sizeof(GrWorldVertex) == 24, "the world vertex record");

// Untextured screen primitives; nothing is drawn until the frame renders.
void GrDrawTriangle(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                    int32_t z2, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t unusedA = 0,
                    uint32_t unusedB = 0);
void GrDrawLine(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, uint32_t colour);
// Two triangles; nothing when the rectangle lies off the 640 x 480 screen.
void GrDrawFilledRect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                      uint32_t unused = 0);
void GrDrawFilledRectR(const Rect& rect, int32_t depth, uint32_t colour, uint32_t unused = 0);
// One fan per whole group of four vertices.
void GrDrawColouredQuads(const GrScreenVertex* vertices, int32_t count);
void GrDrawColouredQuadsWide(const GrScreenVertexWide* vertices, int32_t count);
// One triangle list of all vertices.
void GrDrawScreenTriangles(const GrScreenVertex* vertices, int32_t count);
// Untextured 2D vertices (x, y, depth, ARGB; the last two words are texture
// coordinates that the untextured batch does not read) as one triangle list on the
// batch of GrDrawTriangle. Only whole triangles are drawn: a count below 3 draws nothing.
void GrDrawTriangles(const GrScreenVertex* vertices, int32_t count);
// World triangles through the current world matrix and camera.
void GrDrawWorldTriangles(const GrWorldVertex* vertices, int32_t count);
// The same with no material or texture.
void GrDrawColouredTriangles3D(const GrWorldVertex* vertices, int32_t count);
// A new, empty tyre mesh generator, or null when memory is exhausted.
MeshGenerator* GrCreateMesh();

// ---- The standard palette ----

// The ten colours that menus and prompts draw their texts and marks in.
enum StandardColour : int32_t {
    kStdBlack = 0,
    kStdWhite,
    kStdRed,
    kStdGreen,
    kStdBlue,
    kStdYellow,
    kStdCyan,
    kStdMagenta,
    kStdGrey,
    kStdOrange,
    kStandardColourCount
};
// Sets the ten colours at an intensity of 0-255 (values outside are clamped): each colour
// channel is its full value x intensity / 255, alpha always 255. At 255 black is
// 0xFF000000, white 0xFFFFFFFF and yellow 0xFFFFFF00. The palette starts at 255.
void SetStandardPalette(int32_t intensity);
// A colour of the palette; black for an index outside 0-9.
uint32_t GrGetStandardColour(int32_t index);

// ---- Sky models and lens flare ----

// The sky's two models; either may be null.
struct SkyModelPair {
    T_INSTANCE* first;
    T_INSTANCE* second;
};
// What the sky drawing asks of a scene instance; the scene subsystem installs it.
struct SkyInstanceCalls {
    void (*setMatrix)(T_INSTANCE* instance, const D3DMATRIX& matrix);
    void (*setAlpha)(T_INSTANCE* instance, float alpha);
    void (*advanceAnimation)(T_INSTANCE* instance, float seconds);
    void (*draw)(T_INSTANCE* instance);
};
void GrSetSkyInstanceCalls(const SkyInstanceCalls* calls);
// Draws the models around the camera, turned by the two angles (radians) about the
// vertical axis; the first fades to 1 - blend when the second is there.
void GrDrawSkyModels(const SkyModelPair* models, float angle1, float angle2, float blend);

// One element of the sun's lens flare (16 bytes in the original's records).
struct LensFlareElement {
    float position;  // 1.0 at the sun, 0 at the screen centre
    float size;
    uint8_t red, green, blue, alpha;
    Sprite2D* sprite;
};
// Element 0 (or the first with a sprite) is the glow at the sun, the others ghosts
// along the line through the screen centre; their brightness follows how much of the
// glow the last counted frame showed.
void GrDrawLensFlare(const LensFlareElement* elements, int32_t count, int32_t depth, const float sunDirection[3]);
// Frames in which the flare faced the sun.
uint32_t GrGetFlareFrameCount();

// ---- Texture and depth formats ----

float GrGetFormatBytesPerPixel(uint32_t format);
bool GrIsCompressedFormat(uint32_t format);
// Bytes per row (per row of 4 x 4 blocks for the compressed formats).
uint32_t GrGetFormatPitch(uint32_t format, uint32_t width);
uint32_t GrGetBitsPerPixel(uint32_t displayFormat);
uint32_t GrGetDepthBits(uint32_t depthFormat);
bool GrHasStencil(uint32_t depthFormat);
// Splits a pixel of formats 21-25 into 8-bit channels; other formats write nothing.
void GrDecodePixel(uint32_t format, uint32_t value, uint8_t* red, uint8_t* green, uint8_t* blue);
