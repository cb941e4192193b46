// The frame: beginning a frame, the viewport, the projection, 2D and world-view-
// projection matrices, matrix sets, box visibility, the queue allocators and their
// reset, projector items, the list rendering, the frame render with present and the
// visible-pixel count, and the debug lines.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "platform/d3d9/d3dx9.h"
#include "scene/PCMaterial.h"
#include "scene/NotifyRecord.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Extra factor on the visible-pixel count after renderFrame has rescaled it to a 640x480 screen;
// with 0.5 a fully covered screen counts as 153600.
float s_VisiblePixelScale = 0.5f;

void FrameIdentity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

// Works through a local copy, so in and out may be the same matrix.
void Transpose(const D3DMATRIX& in, D3DMATRIX* out) {
    D3DMATRIX t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t.m[i][j] = in.m[j][i];
    *out = t;
}

}  // namespace

// ---- Refusals ----

bool GameRendererImpl::refuse(uint32_t store, const char* what, uint32_t capacity) {
    // Each store has one bit in m_RefusalsLogged, so a full queue prints a single line until
    // resetFrameLogs clears the bits. The store number is a shift count and must stay below 32.
    // The result is false in every case, so a caller can return it directly.
    if (!(m_RefusalsLogged & (1u << store))) {
        m_RefusalsLogged |= 1u << store;
        DebugPrint("GameRendererImpl: %s full (%u), further entries refused this frame\n", what, capacity);
    }
    return false;
}

// Runs after a present, not after each renderFrame: a pass with present false keeps the bits, and
// a store that was already reported stays quiet until the frame is shown.
void GameRendererImpl::resetFrameLogs() {
    m_RefusalsLogged = 0;
    if (m_D3D) m_D3D->newCommandFrame();
}

// ---- Frame ----

void GameRendererImpl::beginFrame(uint32_t) {
    // A device that could not be reset is tried again before the frame queues anything,
    // so that the frame's vertices have a pool to go to.
    if (m_ResetPending && m_Device) reset();
    // Matrix sets are handed out afresh each frame. The changed flag raised below goes with this:
    // without it the first item would refer to a set of the previous frame.
    m_MatrixSetCount = 0;
    m_CurrentMaterial = nullptr;
    m_CurrentTexture = nullptr;
    computeProjection();
    compute2DMatrix();
    // The same range as setSceneDepthRange; depths below 0.1 stay free for whatever is drawn after
    // setFullDepthRange.
    m_Viewport.MinZ = 0.1f;
    m_Viewport.MaxZ = 1.0f;
    m_MatricesChanged = 1;
    m_FrameOpen = 1;
}

// Draws what was queued and empties the queues. With present true it clears, draws 3D and screen
// batches, shows the frame and returns the result of the present; with present false it skips the
// clear, the screen batches and the present, and returns the result of EndScene. It returns -1
// when the device is missing or could not be reset.
int GameRendererImpl::renderFrame(bool present) {
    if (!m_Device) {
        // The queues are emptied even though nothing can be drawn, otherwise their counts would
        // carry over into the next frame.
        resetQueues(true);
        m_FrameOpen = 0;
        return -1;
    }
    if (m_ResetPending && (m_FrameOpen || !reset())) {
        // Nothing is drawn until the device is back (tried again here for frames that
        // did not begin); the queued frame is dropped.
        resetQueues(true);
        m_FrameOpen = 0;
        return -1;
    }
    m_Device->BeginScene();
    setFrameDefaults();
    // The shadow projectors draw their casters into their own targets first.
    if (present && m_ShadowMode != 0) ProjectorPool::GetInstance()->PrepareFrame();
    // Set a second time because the projector pass may leave other states and textures behind.
    setFrameDefaults();
    // The whole virtual screen, which setViewport scales to the real size. Asking for a new view
    // also closes the segment that was being filled.
    setViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, true, true);
    m_D3D->setViewport(m_Viewport);
    // The wrapper queues its state changes while Clear goes straight to the device, and Clear with
    // no rectangles covers the current viewport. Without this flush it would clear the area of an
    // older viewport.
    m_D3D->flushStates();
    if (present) {
        DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
        // Direct3D fails the whole Clear call when stencil is requested without a stencil buffer,
        // so the flag depends on the depth format.
        if (m_D3D->hasStencil()) flags |= D3DCLEAR_STENCIL;
        m_Device->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
    }
    renderLists(present);
    int result = int(m_Device->EndScene());
    if (present) {
        if (m_QueryIssued && m_OcclusionQuery) {
            DWORD count = 0;
            // GetData without the flush flag does not wait. While the result is not ready
            // m_QueryIssued stays set, and the next presented frame asks again; until then the
            // previous count remains in use.
            if (m_OcclusionQuery->GetData(&count, sizeof count, 0) == S_OK) {
                double area = double(m_ScreenWidth) * double(m_ScreenHeight);
                int64_t s = std::llround(area);
                int64_t c = int64_t(count);
                if (c > s) {
                    DebugPrint("Pixels drawn exceeds screen: %d\n", int(count));
                    c = s;
                }
                // Rescales the count to 640x480 (307200 pixels) so that it does not depend on the
                // resolution. At 1280x960 the area is 1228800, so 614400 pixels become 153600, and
                // the scale of 0.5 makes that 76800. A screen of size zero gives 0.
                m_VisiblePixelCount =
                    area > 0.0 ? int32_t(std::llround(307200.0 / area * double(c) * s_VisiblePixelScale)) : 0;
                m_QueryIssued = 0;
            }
        }
        result = m_D3D->present();
        m_Pool32.newFrame();
        resetFrameLogs();
        if (result < 0) {
            // A lost device is reset now, and again before each frame until it works.
            DebugPrint("GameRendererImpl::renderFrame: present failed, resetting the device\n");
            reset();
        }
    }
    // The world map holds for one renderFrame. Until it is set again, lighting stages fall back to
    // environmentTexture().
    m_WorldMapObject = nullptr;
    m_FrameOpen = 0;
    return result;
}

namespace {
constexpr float kBloomParameter = 0.45f;
}

// Draws the queued lists in a fixed order: screen layer 1, the view segments by priority, the
// filters, screen layer 0, then the debug lines. With draw3D false only the view segment loop
// draws anything. Whichever path is taken, the queues are reset at the end.
void GameRendererImpl::renderLists(bool draw3D) {
    GrFilterManager* filters = GrFilterManager::getInstance();
    if (m_BloomSwitch && m_Options.bloomOption) {
        if (GrFilter* bloom = filters->filter(0)) bloom->parameter = kBloomParameter;
        filters->enableFilter(0);
    }
    closeViewSegment();
    // While items are queued m_ViewSegmentCount is the index of the open segment. Raising it after
    // the close turns it into a count, so the loops below include the last segment.
    ++m_ViewSegmentCount;
    closeBatchSegment();
    if (m_WorldBatchCount == 0 && m_ScreenBatchCount == 0 && m_MainCount == 0) {
        if (draw3D) drawDebugLines();
    } else {
        // The stable sort keeps segments that compare equal in the order they were queued, which
        // matters for blended batches that overlap.
        std::stable_sort(m_BatchSegmentList, m_BatchSegmentList + m_BatchSegmentCount, CompareSegments);
        // While a video plays only its quad (a batch of screen layer 0) is drawn.
        if (draw3D && !m_VideoPlaying) drawScreenBatches(1);
        // One pass over the segments per priority, lowest first. Within a priority the segments
        // keep their queuing order, and a segment whose priority is kDrawPriorityCount or more is
        // not drawn.
        for (uint32_t priority = 0; priority < kDrawPriorityCount && !m_VideoPlaying; ++priority) {
            for (uint32_t v = 0; v < m_ViewSegmentCount; ++v) {
                const ViewSegment& view = m_ViewSegments[v];
                if (view.drawPriority != priority) continue;
                if (view.mainCount == 0 && view.secondCount == 0 && view.worldBatchCount == 0) continue;
                drawViewSegment(v, draw3D);
            }
        }
        if (draw3D && !m_VideoPlaying) {
            // The post filters, then the filter pass, before the last screen batches.
            if (m_Options.postFilterOption && m_PostFilterStrength > 0.0f && m_PostFilterKind <= 1) {
                // Kind 0 selects filter 8 and kind 1 filter 9; the test above keeps larger kinds
                // out. The strength is written before the filter is enabled for this frame.
                const uint32_t id = m_PostFilterKind == 0 ? 8 : 9;
                if (GrFilter* f = filters->filter(id)) f->parameter = m_PostFilterStrength;
                filters->enableFilter(id);
            }
            if (m_Options.postFilterOption && m_SecondPostFilterStrength > 0.0f) {
                if (GrFilter* f = filters->filter(10)) f->parameter = m_SecondPostFilterStrength;
                filters->enableFilter(10);
            }
            filters->applyFilters();
        }
        if (draw3D) {
            drawScreenBatches(0);
            drawDebugLines();
        }
    }
    // Drop the frame's bindings.
    m_D3D->setTexture(0, nullptr);
    m_D3D->setStreamSource(0, nullptr, 0, 0);
    m_D3D->setIndices(nullptr);
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setVertexShader(nullptr);
    if (draw3D) ProjectorPool::GetInstance()->EndFrame();
    // Comes after the unbinding because a full reset releases the held textures. With draw3D false
    // the screen batches and those textures are kept.
    resetQueues(draw3D);
}

// ---- Matrices ----

void GameRendererImpl::computeProjection() {
    // A left-handed projection for row vectors, with w taken from the view depth. The field of
    // view is the horizontal angle in radians, and the vertical scale follows from the aspect
    // ratio: at 90 degrees and 4:3 the scales are 1 and 1.333.
    float f = m_FieldOfView;
    std::memset(&m_Projection, 0, sizeof m_Projection);
    float m00 = 1.0f / std::tan(f * 0.5f);
    m_Projection.m[0][0] = m00;
    m_Projection.m[1][1] = m00 * m_AspectRatio;
    float range = m_FarClip - m_NearClip;
    // Equal clip distances would divide by zero, so the depth scale falls back to 1.
    m_Projection.m[2][2] = range != 0.0f ? m_FarClip / range : 1.0f;
    m_Projection.m[2][3] = 1.0f;
    // Puts the near plane at depth 0 and the far plane at 1. With near 1 and far 101 the scale is
    // 1.01 and this term -1.01: z = 1 gives 0, and z = 101 gives 101, which divided by w = 101 is
    // 1.
    m_Projection.m[3][2] = -(m_Projection.m[2][2] * m_NearClip);
    m_MatricesChanged = 1;
}

// Maps pixels to clip space with the origin at the centre of the screen, since x and y get no
// translation: at width 640, x = 320 lands on 1 and x = -320 on -1. A screen size that is not
// positive is taken as 640x480.
void GameRendererImpl::compute2DMatrix() {
    float w = m_ScreenWidth > 0.0f ? m_ScreenWidth : 640.0f;
    float h = m_ScreenHeight > 0.0f ? m_ScreenHeight : 480.0f;
    std::memset(&m_Matrix2D, 0, sizeof m_Matrix2D);
    m_Matrix2D.m[0][0] = 2.0f / w;
    m_Matrix2D.m[1][1] = 2.0f / h;
    m_Matrix2D.m[2][2] = 1.0f / (65535.0f - m_NearClip);
    m_Matrix2D.m[3][2] = m_Matrix2D.m[2][2] * m_NearClip;
    m_Matrix2D.m[3][3] = 1.0f;
    m_MatricesChanged = 1;
}

// Works on the renderer's current matrices, not on a queued matrix set. isBoxVisible calls it each
// time, so a change of world, view or projection needs no flag to reach the visibility test.
void GameRendererImpl::computeWorldViewProjection() {
    D3DMATRIX worldView;
    g_MatrixMultiply(&m_World.m[0][0], &m_View.m[0][0], &worldView.m[0][0]);
    g_MatrixMultiply(&worldView.m[0][0], &m_Projection.m[0][0], &m_WorldViewProjection.m[0][0]);
}

// Fills the two shader matrices of a set from its world, view and projection, which must be in
// place before the call. Both are stored transposed, so that each row fits one vertex constant
// register.
void GameRendererImpl::buildMatrixSet(MatrixSet* set) {
    D3DMATRIX t;
    g_MatrixMultiply(&set->world.m[0][0], &set->view.m[0][0], &t.m[0][0]);
    D3DXMatrixMultiplyTranspose(&set->worldViewProjT, &t, &set->projection);
    Transpose(set->world, &set->worldCameraT);
    // Row 4 of the rigid inverse of world x view: the camera in the object's space.
    for (int j = 0; j < 3; ++j) {
        // The transposed world leaves (0, 0, 0, 1) in this row, so it is free to carry the camera.
        // With an identity rotation and a translation of (0, 0, 5) the camera comes out at (0, 0,
        // -5). The shortcut needs a world x view made of rotation and translation, because it uses
        // the transpose in place of the inverse.
        set->worldCameraT.m[3][j] = -(t.m[3][0] * t.m[j][0] + t.m[3][1] * t.m[j][1] + t.m[3][2] * t.m[j][2]);
    }
    set->worldCameraT.m[3][3] = 1.0f;
}

// Takes the next matrix set when the matrices changed since the last one; false (the
// caller queues nothing) when the frame's sets are used up.
bool GameRendererImpl::takeMatrixSet() {
    if (!m_MatricesChanged) return true;
    MatrixSet* next = newMatrixSet();
    if (!next) return false;
    MatrixSet& set = *next;
    set.world = m_World;
    set.view = m_View;
    set.projection = m_Projection;
    set.viewport[0] = int32_t(m_Viewport.X);
    set.viewport[1] = int32_t(m_Viewport.Y);
    set.viewport[2] = int32_t(m_Viewport.Width);
    set.viewport[3] = int32_t(m_Viewport.Height);
    set.minZ = m_Viewport.MinZ;
    set.maxZ = m_Viewport.MaxZ;
    buildMatrixSet(&set);
    // Cleared only once a set was filled. When the sets run out the flag stays up, so later items
    // are refused too instead of being drawn with the matrices of an earlier one.
    m_MatricesChanged = 0;
    return true;
}

// The frame's next matrix set, or null (logged once a frame) when they are used up.
MatrixSet* GameRendererImpl::newMatrixSet() {
    // The count is raised before it is used as an index, so set 0 is not handed out and the usable
    // number is the capacity minus one, as logged.
    if (m_MatrixSetCount + 1 >= kMatrixSetCapacity) {
        refuse(STORE_MATRIX_SETS, "matrix sets", kMatrixSetCapacity - 1);
        return nullptr;
    }
    return &m_MatrixSets[++m_MatrixSetCount];
}

// ---- Viewport ----

void GameRendererImpl::setViewport(float x, float y, float w, float h, float minZ, float maxZ, bool isVirtual,
                                   bool newView) {
    // Written as a negated test so that NaN is refused along with zero and negative sizes. A
    // refused call leaves the viewport and the view segment untouched.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    // Virtual coordinates assume a 640x480 screen. On a 1280x960 screen both factors are 2, so x =
    // 320 becomes pixel 640.
    float sx = isVirtual ? m_ScreenWidth / 640.0f : 1.0f;
    float sy = isVirtual ? m_ScreenHeight / 480.0f : 1.0f;
    m_Viewport.X = DWORD(std::lround(sx * x));
    m_Viewport.Y = DWORD(std::lround(sy * y));
    m_Viewport.Width = DWORD(std::lround(sx * w));
    m_Viewport.Height = DWORD(std::lround(sy * h));
    m_Viewport.MinZ = minZ;
    m_Viewport.MaxZ = maxZ;
    // The ratio comes from the unscaled arguments, so a virtual 640x480 viewport counts as 4:3
    // whatever the shape of the real screen.
    if (w / h != m_AspectRatio) {
        m_AspectRatio = w / h;
        computeProjection();
        compute2DMatrix();
    }
    m_MatricesChanged = 1;
    if (newView) {
        closeViewSegment();
        const ViewSegment& current = m_ViewSegments[m_ViewSegmentCount];
        // An empty segment stays open and is used for the new view, so repeated viewport changes
        // do not use up the table.
        if (current.mainCount == 0 && current.secondCount == 0 && current.worldBatchCount == 0) return;
        if (m_ViewSegmentCount + 1 >= kViewSegmentCapacity) {
            // With the table full, new items keep going into the current segment; its counts are
            // worked out again at the next close.
            refuse(STORE_VIEW_SEGMENTS, "view segments", kViewSegmentCapacity);
            return;
        }
        ++m_ViewSegmentCount;
        openViewSegment();
    }
}

// Changes the renderer's own viewport and raises the flag. The range reaches the device through
// the matrix set that the next queued item takes, so items already queued keep theirs.
void GameRendererImpl::setFullDepthRange() {
    m_Viewport.MinZ = 0.0f;
    m_Viewport.MaxZ = 1.0f;
    m_MatricesChanged = 1;
}

void GameRendererImpl::setSceneDepthRange() {
    m_Viewport.MinZ = 0.1f;
    m_Viewport.MaxZ = 1.0f;
    m_MatricesChanged = 1;
}

// Counts are the running totals less the totals at opening: opened at 10 main items and closed at
// 25, the segment holds 15. Closing twice is harmless, as the counts are simply computed again.
void GameRendererImpl::closeViewSegment() {
    ViewSegment& v = m_ViewSegments[m_ViewSegmentCount];
    v.mainCount = m_MainCount - v.firstMain;
    v.secondCount = m_SecondCount - v.firstSecond;
    v.worldBatchCount = m_WorldBatchCount - v.firstWorldBatch;
}

// Starts the segment at the current totals, with the draw priority in force now. A later change of
// m_DrawPriority does not reach a segment that is already open.
void GameRendererImpl::openViewSegment() {
    ViewSegment& v = m_ViewSegments[m_ViewSegmentCount];
    v = {m_MainCount, 0, m_SecondCount, 0, m_WorldBatchCount, 0, uint8_t(m_DrawPriority)};
}

// ---- Visibility ----

bool GameRendererImpl::isBoxVisible(const float corners[8][3], float depths[2], uint32_t* clipFlags,
                                    uint32_t flags) {
    computeWorldViewProjection();
    const D3DMATRIX& m = m_WorldViewProjection;
    // "all" keeps the planes that every corner lies outside, "any" those that at least one corner
    // lies outside. The box is rejected when one plane has all eight corners outside, so a box
    // near a corner of the view may pass although no part of it shows.
    uint32_t all = 0x3F, any = 0;
    float nearest = FLT_MAX, farthest = -FLT_MAX;
    for (int i = 0; i < 8; ++i) {
        const float* p = corners[i];
        float c[4];
        for (int j = 0; j < 4; ++j) c[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
        uint32_t code = 0;
        if (c[0] > c[3]) code |= 0x1;
        if (c[0] < -c[3]) code |= 0x2;
        if (c[1] > c[3]) code |= 0x4;
        if (c[1] < -c[3]) code |= 0x8;
        // The near plane is tested here but not the far one; distance is handled by the LOD test
        // below.
        if (c[2] < 0.0f) code |= 0x10;
        all &= code;
        any |= code;
        // Depths are clip-space z before the division by w, and they turn negative in front of the
        // near plane.
        nearest = std::min(nearest, c[2]);
        farthest = std::max(farthest, c[2]);
    }
    depths[0] = nearest;
    depths[1] = farthest;
    // Flag 0x80 skips the distance limit. This exit leaves clipFlags unwritten while both depths
    // are set, so a caller may read clipFlags after a true result but not after every false one.
    if (!(flags & 0x80) && nearest * m_FieldOfViewRatio >= m_LodDistance) return false;
    *clipFlags = any;
    return all == 0;
}

bool GameRendererImpl::isAabbVisible(const float minimum[3], const float maximum[3], float depths[2],
                                     uint32_t* clipFlags, uint32_t flags) {
    // The corner buffer is static and shared by all calls, so calls must not overlap on different
    // threads.
    static float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the side on each axis: i = 5 takes maximum x, minimum y and maximum
        // z.
        corners[i][0] = (i & 1) ? maximum[0] : minimum[0];
        corners[i][1] = (i & 2) ? maximum[1] : minimum[1];
        corners[i][2] = (i & 4) ? maximum[2] : minimum[2];
    }
    return isBoxVisible(corners, depths, clipFlags, flags);
}

// ---- Allocators ----

MeshRenderItem* GameRendererImpl::newMainItem() {
    // Main, second and projector items come from one pool, so many items in one list leave fewer
    // for the others. The item still holds its old contents and the caller has to fill it. A full
    // pool gives null without a log line.
    if (m_ItemCount >= kRenderItemCapacity || m_MainCount >= kRenderItemCapacity) return nullptr;
    MeshRenderItem* item = &m_Items[m_ItemCount++];
    m_MainList[m_MainCount++] = item;
    return item;
}

MeshRenderItem* GameRendererImpl::newSecondItem() {
    if (m_ItemCount >= kRenderItemCapacity || m_SecondCount >= kRenderItemCapacity) return nullptr;
    MeshRenderItem* item = &m_Items[m_ItemCount++];
    m_SecondList[m_SecondCount++] = item;
    return item;
}

MeshRenderItem* GameRendererImpl::newProjectorItem() {
    if (m_ItemCount >= kRenderItemCapacity || m_ProjectorItemCount >= kRenderItemCapacity) return nullptr;
    MeshRenderItem* item = &m_Items[m_ItemCount++];
    m_ProjectorList[m_ProjectorItemCount++] = item;
    return item;
}

PrimitiveBatch* GameRendererImpl::newScreenBatch() {
    // While the side pool is on, batches go to an array of their own and are not entered in
    // m_ScreenBatchList.
    if (m_SidePoolOn) {
        if (m_SidePoolCount >= kSidePoolCapacity) {
            refuse(STORE_SIDE_POOL, "side pool of screen batches", kSidePoolCapacity);
            return nullptr;
        }
        return &m_SidePool[m_SidePoolCount++];
    }
    if (m_ScreenBatchCount >= kScreenBatchCapacity) {
        refuse(STORE_SCREEN_BATCHES, "screen batches", kScreenBatchCapacity);
        return nullptr;
    }
    PrimitiveBatch* batch = &m_ScreenBatches[m_ScreenBatchCount];
    m_ScreenBatchList[m_ScreenBatchCount++] = batch;
    return batch;
}

PrimitiveBatch* GameRendererImpl::newWorldBatch() {
    if (m_WorldBatchCount >= kWorldBatchCapacity) {
        refuse(STORE_WORLD_BATCHES, "world batches", kWorldBatchCapacity);
        return nullptr;
    }
    PrimitiveBatch* batch = &m_WorldBatches[m_WorldBatchCount];
    m_WorldBatchList[m_WorldBatchCount++] = batch;
    return batch;
}

BatchSegment* GameRendererImpl::newBatchSegment() {
    if (m_BatchSegmentCount >= kBatchSegmentCapacity) {
        refuse(STORE_BATCH_SEGMENTS, "batch segments", kBatchSegmentCapacity);
        return nullptr;
    }
    BatchSegment* segment = &m_BatchSegments[m_BatchSegmentCount];
    // The index records the queuing order. renderLists sorts the pointer list while the segments
    // themselves stay in place, so pointers to them remain valid.
    segment->index = m_BatchSegmentCount;
    m_BatchSegmentList[m_BatchSegmentCount++] = segment;
    return segment;
}

// Empties the queues by setting their counts to zero; the entries keep their old contents. Without
// includeScreen the screen batches, the side pool and the held textures survive.
void GameRendererImpl::resetQueues(bool includeScreen) {
    m_WorldBatchCount = 0;
    m_OpenWorldBatch = nullptr;
    if (includeScreen) {
        m_ScreenBatchCount = 0;
        m_SidePoolCount = 0;
        m_OpenScreenBatch = nullptr;
        releaseHeldTextures();
    }
    m_BatchSegmentCount = 0;
    m_ItemCount = 0;
    m_MainCount = m_SecondCount = m_ProjectorItemCount = 0;
    m_ViewSegmentCount = 0;
    m_ViewSegments[0] = {0, 0, 0, 0, 0, 0, 0};
    m_SegmentLayer = m_SegmentGroup = m_SegmentMaskMode = 0;
    // Must come last: it opens the first batch segment of the next round, after the counts, layer,
    // group and mask mode have returned to 0. View segment 0 is open again as well, so items can
    // be queued at once.
    openBatchSegment();
}

// ---- Projector items ----

void GameRendererImpl::addRenderItem(Projector* projector, Mesh* mesh, const NotifyRecord* notify,
                                     const void* bounds, const float depths[2], uint32_t instanceWord,
                                     uint8_t needsClipping, const D3DMATRIX* boneMatrices, uint32_t userData,
                                     uint8_t secondList, uint32_t materialParameter) {
    if (!projector) return;
    // The set gets the projector's view and projection instead of the renderer's. takeMatrixSet
    // shares this flag, so it has to be raised again when queuing moves between projectors or back
    // to the scene; otherwise items would use the wrong matrices.
    if (m_MatricesChanged) {
        MatrixSet* next = newMatrixSet();
        if (!next) return;
        MatrixSet& set = *next;
        set.world = m_World;
        set.view = projector->view;
        set.projection = projector->projection;
        // Starts at pixel 1 with a width of size minus 1, so it reaches the far edges and leaves
        // out the first row and column of the target.
        set.viewport[0] = 1;
        set.viewport[1] = 1;
        set.viewport[2] = int32_t(kProjectorTargetSize) - 1;
        set.viewport[3] = int32_t(kProjectorTargetSize) - 1;
        set.minZ = 0.499f;
        set.maxZ = 1.0f;
        buildMatrixSet(&set);
        m_MatricesChanged = 0;
    }
    MeshRenderItem* item = newProjectorItem();
    if (!item) return;
    fillItem(item, mesh, bounds, depths, instanceWord, needsClipping, boneMatrices, userData, secondList,
             materialParameter);
    // A projector draws at most 64 casters; the pool slot of a further one stays taken
    // until the frame ends.
    if (projector->casterCount < Projector::kMaxCasters) {
        projector->casters[projector->casterCount++] = item;
    }
    GrNotifyQueued(notify);
}

// Texture and material exclude each other: setting one clears the other, so the last call decides.
void GameRendererImpl::setTexture(TextureObject* texture) {
    m_CurrentTexture = texture;
    m_CurrentMaterial = nullptr;
}

void GameRendererImpl::holdForQueuedBatches(TextureObject* texture) {
    if (!texture) return;
    // One reference per texture is enough however many batches draw it.
    for (TextureObject* held : m_HeldTextures) {
        if (held == texture) return;
    }
    // Keeps the texture alive until resetQueues(true), in case its owner lets go before the
    // batches are drawn.
    texture->AddRef();
    m_HeldTextures.push_back(texture);
}

void GameRendererImpl::releaseHeldTextures() {
    // Taken out first: a release may delete a texture whose destructor reaches the renderer.
    std::vector<TextureObject*> held;
    held.swap(m_HeldTextures);
    for (TextureObject* texture : held) texture->Release();
}

void GameRendererImpl::setMaterial(PCMaterial* material) {
    m_CurrentMaterial = material;
    m_CurrentTexture = nullptr;
}

// ---- Queued-item state ----

void GameRendererImpl::setRenderMode(uint32_t mode, const float point[4]) {
    // An unknown mode becomes 0 because the mode selects an environment map. A null point keeps
    // the previous one.
    m_RenderMode = mode < kEnvMapCount ? mode : 0;
    if (point) std::memcpy(m_RenderModePoint, point, sizeof m_RenderModePoint);
}

// There are three lights, 0 to 2, and other indices are ignored. A null direction or colour keeps
// the stored value, so either can be changed alone.
void GameRendererImpl::setLight(int index, const float direction[3], const float colour[4]) {
    if (index < 0 || index > 2) return;
    if (direction) std::memcpy(m_LightDirections[index], direction, sizeof m_LightDirections[index]);
    if (colour) std::memcpy(m_LightColours[index], colour, sizeof m_LightColours[index]);
}

void GameRendererImpl::setAmbient(const float colour[4]) { std::memcpy(m_Ambient, colour, sizeof m_Ambient); }

void GameRendererImpl::setMorphState(const uint8_t targets[4], const float weights[4]) {
    std::memcpy(m_MorphTargets, targets, sizeof m_MorphTargets);
    std::memcpy(m_MorphWeights, weights, sizeof m_MorphWeights);
}

// ---- Debug lines ----

void GameRendererImpl::addDebugLine(const float a[3], uint32_t colourA, const float b[3], uint32_t colourB) {
    // A line is two consecutive entries, and the drawing relies on that pairing. Points are in
    // world space, since they are drawn with an identity world matrix.
    m_DebugLines.push_back({a[0], a[1], a[2], colourA, 0.0f, 0.0f, 0.0f, 0.0f});
    m_DebugLines.push_back({b[0], b[1], b[2], colourB, 0.0f, 0.0f, 0.0f, 0.0f});
}

void GameRendererImpl::drawDebugLines() {
    if (m_DebugLines.empty()) return;
    if (m_D3D && m_Pool32.buffer()) {
        m_D3D->setRenderState(D3DRS_ALPHABLENDENABLE, 0);
        m_D3D->setRenderState(D3DRS_ALPHATESTENABLE, 0);
        setDepthWrite(0);
        // With the depth test passing everywhere and depth writes off, the lines show on top of
        // the scene and leave its depth alone.
        m_D3D->setRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        m_D3D->setTexture(0, nullptr);
        D3DMATRIX identity;
        FrameIdentity(&identity);
        m_D3D->setTransform(D3DTS_WORLD, identity);
        m_D3D->setTransform(D3DTS_VIEW, m_View);
        m_D3D->setTransform(D3DTS_PROJECTION, m_Projection);
        // No shaders are bound, so the fixed pipeline draws the lines; the three transforms above
        // take effect only there.
        m_D3D->setPixelShader(nullptr);
        m_D3D->setVertexDeclaration(nullptr);
        m_D3D->setFVF(kPool32FVF);
        m_D3D->setVertexShader(nullptr);
        // Every batch of the frame is drawn by now, so the pool may start again at 0.
        m_Pool32.setNoWrapInFrame(false);
        size_t total = m_DebugLines.size() - m_DebugLines.size() % 2;
        for (size_t done = 0; done < total;) {
            // More lines than the pool can hold are drawn in several chunks. A chunk must be an
            // even number of vertices, or a line would be split, so this relies on an even pool
            // capacity.
            uint32_t chunk = uint32_t(std::min<size_t>(total - done, kPool32Capacity));
            void* room = m_Pool32.lock(chunk);
            if (!room) break;
            std::memcpy(room, &m_DebugLines[done], chunk * sizeof(PoolVertex32));
            m_Pool32.unlock();
            m_D3D->setStreamSource(0, m_Pool32.buffer(), 0, sizeof(PoolVertex32));
            // The draw call goes straight to the device, so the queued states and the stream have
            // to be sent first.
            m_D3D->flushStates();
            // The pool position already stands behind the new vertices. At position 100 after a
            // chunk of 40, drawing starts at vertex 60 with 20 lines.
            m_Device->DrawPrimitive(D3DPT_LINELIST, m_Pool32.position() - chunk, chunk / 2);
            done += chunk;
        }
        m_Pool32.setNoWrapInFrame(true);
    }
    // Lines last for one drawing; they are dropped even when there was no pool to draw them from.
    m_DebugLines.clear();
}
