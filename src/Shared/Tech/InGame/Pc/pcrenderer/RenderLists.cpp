// Queueing: meshes as render items, immediate-mode primitives as screen and world
// batches staged into the 32-byte vertex pool, the segments that divide the queues,
// and the sort orders.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "core/Maths.h"
#include "gameplay/map/WorldMap.h"
#include "scene/PCMaterial.h"
#include "scene/Mesh.h"
#include "scene/NotifyRecord.h"

#include <cmath>
#include <cstring>

namespace {

// (x, y, z, w) x m for a row-vector matrix.
void Transform(const float in[4], const D3DMATRIX& m, float out[4]) {
    for (int j = 0; j < 4; ++j) {
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
    }
}

// Depth differences under half a unit compare equal.
long DepthOrder(float first, float second) { return std::lround(second - first); }

}  // namespace

// ---- Sort orders ----

bool CompareMeshItems(const MeshRenderItem* a, const MeshRenderItem* b) {
    if (a->itemClass != b->itemClass) return a->itemClass < b->itemClass;
    return a->farDepth < b->farDepth;
}

bool CompareBatches(const PrimitiveBatch* a, const PrimitiveBatch* b) {
    if (a->batchClass != b->batchClass) return int32_t(a->batchClass) < int32_t(b->batchClass);
    return DepthOrder(a->depth, b->depth) < 0;
}

bool CompareScreenBatches(const PrimitiveBatch* a, const PrimitiveBatch* b) {
    if (a->occlusionMeasured != b->occlusionMeasured) return a->occlusionMeasured > b->occlusionMeasured;
    if (a->batchClass != b->batchClass) return int32_t(a->batchClass) < int32_t(b->batchClass);
    return DepthOrder(a->depth, b->depth) < 0;
}

bool CompareSegments(const BatchSegment* a, const BatchSegment* b) {
    if (a->screenLayer != b->screenLayer) return a->screenLayer < b->screenLayer;
    if (a->groupValue != b->groupValue) return a->groupValue < b->groupValue;
    return a->index < b->index;
}

// ---- Meshes ----

void GameRendererImpl::submitMesh(Mesh* mesh, const NotifyRecord* notify, const void* bounds, const float depths[2],
                                  uint32_t instanceWord, uint8_t needsClipping, const D3DMATRIX* boneMatrices,
                                  uint32_t userData, const void* instance, uint32_t materialParameter,
                                  PCMaterial* const* groupMaterials) {
    if (!mesh || !takeMatrixSet()) return;
    MeshRenderItem* item = m_LandObjectPass ? newSecondItem() : newMainItem();
    if (!item) return;  // a full pool or list drops the mesh

    D3DMATRIX inverseWorld = m_World;
    Matrix4Invert(&inverseWorld.m[0][0]);
    fillItem(item, mesh, bounds, depths, instanceWord, needsClipping, boneMatrices, userData, m_LandObjectPass,
             materialParameter);
    for (int i = 0; i < 3; ++i) {
        const float towards[4] = {-m_LightDirections[i][0], -m_LightDirections[i][1], -m_LightDirections[i][2], 0.0f};
        Transform(towards, inverseWorld, item->lightDirections[i]);
        item->lightDirections[i][3] = 1.0f;
        std::memcpy(item->lightColours[i], m_LightColours[i], sizeof item->lightColours[i]);
    }
    const float point[4] = {m_RenderModePoint[0], m_RenderModePoint[1], m_RenderModePoint[2], 1.0f};
    Transform(point, inverseWorld, item->renderModePoint);
    item->renderModePoint[3] = 1.0f;
    item->itemClass = m_SkyPass              ? ITEM_CLASS_SKY
                      : m_ShaderOverridePass ? ITEM_CLASS_SHADER_OVERRIDE
                      : m_EnvMapPass         ? ITEM_CLASS_ENV_MAP
                                             : ITEM_CLASS_WORLD;
    std::memcpy(item->morphTargets, m_MorphTargets, sizeof m_MorphTargets);
    std::memcpy(item->morphWeights, m_MorphWeights, sizeof m_MorphWeights);
    item->groupMaterials = groupMaterials;

    // The world-map projection of lit items: the world matrix with the map's corner
    // (moved by its offset) and scales in its spare elements, transposed for c27-c30.
    if (item->lit && m_WorldMapObject) {
        const WorldMap* map = m_WorldMapObject;
        D3DMATRIX w = m_World;
        float* e = &w.m[0][0];
        e[1] = map->minX + map->offset[0];
        e[9] = map->minZ + map->offset[2];
        e[3] = map->xScale;
        e[11] = map->zScale;
        e[5] = 0.0f;
        e[7] = 0.0f;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) item->worldMapMatrix.m[i][j] = w.m[j][i];
        item->worldMap = map;
    }

    m_LastSortKey = (uint32_t(uint8_t(m_DrawPriority)) << 12) | ((uint32_t(uintptr_t(instance) >> 4)) & 0xFFFu);
    // The mesh's glows: always for the main list, for the second list only at a glow
    // quality above 1.
    if (mesh->glowList) {
        if (!m_LandObjectPass) {
            mesh->glowList->draw(16, m_LastSortKey << 16);
        } else if (m_Options.glowQuality > 1) {
            mesh->glowList->draw(1, m_LastSortKey << 16);
        }
    }
    GrNotifyQueued(notify);
}

// The fields mesh items and projector items share.
void GameRendererImpl::fillItem(MeshRenderItem* item, Mesh* mesh, const void* bounds, const float depths[2],
                                uint32_t instanceWord, uint8_t needsClipping, const D3DMATRIX* boneMatrices,
                                uint32_t userData, uint8_t secondList, uint32_t materialParameter) {
    std::memset(item, 0, sizeof *item);
    item->matrixSet = m_MatrixSetCount;
    item->instanceWord = instanceWord;
    item->nearDepth = depths ? depths[0] : 0.0f;
    item->farDepth = depths ? depths[1] : 0.0f;
    item->bounds = bounds;
    item->layer = float(m_Layer);
    item->lit = m_LightingOn;
    std::memcpy(item->ambient, m_Ambient, sizeof m_Ambient);
    item->itemFactor = m_ItemFactor;
    item->needsClipping = needsClipping;
    item->boneMatrices = boneMatrices;
    item->userData = userData;
    item->secondList = secondList;
    item->mesh = mesh;
    item->materialParameter = materialParameter;
    item->renderMode = m_RenderMode;
    item->cullMode = uint32_t(m_CullMode);
}

// ---- Batches ----

void GameRendererImpl::fillBatch(PrimitiveBatch* batch, uint32_t primitiveType) {
    batch->matrixSet = m_MatrixSetCount;
    batch->vertexCount = 0;
    batch->primitiveCount = 0;
    batch->depth = 0.0f;
    batch->primitiveType = primitiveType;
    batch->firstVertex = m_Pool32.position();
    batch->pool = &m_Pool32;
    batch->layer = m_Layer;
    batch->blendMode = m_BlendMode2D;
    batch->wrap = m_TextureWrap;
    batch->renderMode = m_RenderMode;
    batch->occlusionMeasured = m_CountNextBatch;
    batch->unused = 0;
    batch->elementState = 0;
    std::memset(batch->stages, 0, sizeof batch->stages);
    clearStaging();
    batch->material = m_CurrentMaterial;
    if (m_CurrentMaterial) {
        uint32_t stages = m_CurrentMaterial->record->stageCount < 4 ? m_CurrentMaterial->record->stageCount : 4;
        for (uint32_t u = 0; u < stages; ++u) {
            const MaterialElement* e = m_CurrentMaterial->record->elements ? m_CurrentMaterial->record->elements[u] : nullptr;
            if (!e) continue;
            batch->stages[u].addressU = e->GetAddressU();
            batch->stages[u].addressV = e->GetAddressV();
            batch->stages[u].texture = e->GetTexture();
        }
        if (stages > 0 && m_CurrentMaterial->record->elements && m_CurrentMaterial->record->elements[0]) {
            batch->elementState = m_CurrentMaterial->record->elements[0]->GetState();
        }
    } else if (m_CurrentTexture) {
        batch->stages[0].texture = m_CurrentTexture;
        batch->stages[0].addressU = batch->stages[0].addressV = m_TextureWrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    }
}

void GameRendererImpl::finishBatch(PrimitiveBatch* batch) {
    uint32_t n = m_StagingCount;
    batch->vertexCount = n;
    batch->depth = m_StagingDepthSum / float(n);
    void* room = m_Pool32.lock(n);
    if (!room) {
        // The pool holds no more vertices this frame (logged by the pool): drawn as nothing.
        batch->primitiveCount = 0;
        return;
    }
    std::memcpy(room, m_Staging, size_t(n) * sizeof(PoolVertex32));
    m_Pool32.unlock();
    batch->firstVertex = m_Pool32.position() - n;
    switch (batch->primitiveType) {
    case D3DPT_LINELIST: batch->primitiveCount = n / 2; break;
    case D3DPT_TRIANGLELIST: batch->primitiveCount = n / 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: batch->primitiveCount = n >= 2 ? n - 2 : 0; break;
    default: batch->primitiveCount = 0; break;
    }
}

void GameRendererImpl::beginPrimitive(uint32_t primitiveType, uint32_t batchClass) {
    PrimitiveBatch* batch = newScreenBatch();
    m_OpenScreenBatch = batch;
    clearStaging();
    if (!batch) return;
    if (batchClass == kScreenBatchClassAuto) {
        batchClass = m_BlendMode2D == -1 ? kScreenBatchClassOpaque : kScreenBatchClassBlended;
    }
    batch->batchClass = batchClass;
    fillBatch(batch, primitiveType);
    // The next screen batch queued is the one the occlusion query counts.
    m_CountNextBatch = 0;
}

void GameRendererImpl::endPrimitive() {
    PrimitiveBatch* batch = m_OpenScreenBatch;
    m_OpenScreenBatch = nullptr;
    if (!batch) return;
    if (m_StagingCount == 0) {
        // Nothing was added: the slot goes back.
        if (batch >= m_SidePool && batch < m_SidePool + kSidePoolCapacity) {
            --m_SidePoolCount;
        } else {
            --m_ScreenBatchCount;
        }
        return;
    }
    finishBatch(batch);
    clearStaging();
}

void GameRendererImpl::beginPrimitive3D(uint32_t primitiveType, uint32_t batchClass) {
    m_OpenWorldBatch = nullptr;
    clearStaging();
    if (!takeMatrixSet()) return;
    PrimitiveBatch* batch = newWorldBatch();
    if (!batch) return;
    batch->batchClass = batchClass;
    fillBatch(batch, primitiveType);
    m_OpenWorldBatch = batch;
}

void GameRendererImpl::endPrimitive3D() {
    PrimitiveBatch* batch = m_OpenWorldBatch;
    m_OpenWorldBatch = nullptr;
    if (!batch) return;
    if (m_StagingCount == 0) {
        --m_WorldBatchCount;
        return;
    }
    finishBatch(batch);
    clearStaging();
}

// ---- Segments ----

void GameRendererImpl::closeBatchSegment() {
    if (m_BatchSegmentCount == 0) return;
    BatchSegment* current = m_BatchSegmentList[m_BatchSegmentCount - 1];
    current->batchCount = m_ScreenBatchCount - current->firstBatch;
}

void GameRendererImpl::openBatchSegment() {
    BatchSegment* segment = newBatchSegment();
    if (!segment) return;
    segment->screenLayer = m_SegmentLayer;
    segment->groupValue = m_SegmentGroup;
    segment->maskMode = m_SegmentMaskMode;
    // Segment 0 starts at batch 0: after a reset that keeps the screen batches (an
    // off-screen flush), it covers the batches queued before it, which the screen pass
    // reaches only through a segment.
    segment->firstBatch = segment->index == 0 ? 0 : m_ScreenBatchCount;
    segment->batchCount = 0;
}

void GameRendererImpl::setScreenLayer(uint32_t screenLayer, uint32_t groupValue) {
    if (screenLayer == m_SegmentLayer && groupValue == m_SegmentGroup) return;
    closeBatchSegment();
    m_SegmentLayer = screenLayer;
    m_SegmentGroup = groupValue;
    openBatchSegment();
}

void GameRendererImpl::setMaskMode(uint32_t maskMode) {
    if (maskMode == m_SegmentMaskMode) return;
    closeBatchSegment();
    m_SegmentMaskMode = maskMode;
    openBatchSegment();
}

// ---- Staged vertices ----

void GameRendererImpl::clearStaging() {
    m_StagingCount = 0;
    m_StagingDepthSum = 0.0f;
}

// Screen y runs down and the centred coordinates up, so the half pixel that puts texel
// centres on pixel centres is taken off x and added to y: either way the vertex moves
// half a pixel towards the screen's top left.
void GameRendererImpl::addScreenVertex(const ScreenVertex& v) {
    float w = m_ScreenWidth, h = m_ScreenHeight;
    addWorldVertex({(v.x / 640.0f - 0.5f) * w - 0.5f, -((v.y / 480.0f - 0.5f) * h) + 0.5f, 65535.0f - v.z, v.colour,
                    v.u0, v.v0, v.u1, v.v1});
}

void GameRendererImpl::addWorldVertex(const PoolVertex32& v) {
    if (m_StagingCount >= kStagingCapacity) {
        refuse(STORE_STAGING, "staging area of the open batch", kStagingCapacity);
        return;
    }
    m_Staging[m_StagingCount++] = v;
    m_StagingDepthSum += v.z;
}
