// The render passes: the order of a view's mesh items and world batches, the opaque
// and translucent passes of mesh items with their shaders and constants, world batches
// through the fixed vertex stage, screen batches with their stencil masks, and the
// passes that lay projected textures and shadows onto the scene. Every state goes
// through the command list; only clears and draws reach the device directly.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "platform/d3d9/d3dx9.h"
#include "scene/IndexBuffer.h"
#include "scene/PCMaterial.h"
#include "scene/Mesh.h"
#include "scene/VertexBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

// The class a walk starts from: entries of this class at the start of a list part are
// drawn whatever the limit.
constexpr int32_t kWalkStartClass = 22;
// A limit no class reaches: the walk draws every entry left.
constexpr int32_t kEveryClass = INT32_MAX;
// Bones start right after c31, which drawMeshItem fills with the render mode point, so neither
// range can grow without moving the other in the shaders too.
constexpr uint32_t kFirstBoneRegister = 32;
constexpr uint32_t kBoneRegisterEnd = 92;  // c32-c91: 20 bones of three registers

// A null result selects the fixed vertex stage when it reaches setVertexShader.
IDirect3DVertexShader9* ShaderOf(const VertexShaderEntry* entry) {
    return entry && entry->shader ? entry->shader->shader() : nullptr;
}

}  // namespace

// ---- A view ----

void GameRendererImpl::drawViewSegment(uint32_t index, bool draw3D) {
    // The view's counts and offsets cut its own ranges out of the shared lists, and the sorts work
    // in place on those ranges only. Sorting has to come first: the walks below stop at the first
    // entry whose class reaches a limit, and each later walk resumes at the index where the
    // earlier one stopped.
    const ViewSegment& view = m_ViewSegments[index];
    MeshRenderItem** main = m_MainList + view.firstMain;
    MeshRenderItem** second = m_SecondList + view.firstSecond;
    PrimitiveBatch** batches = m_WorldBatchList + view.firstWorldBatch;
    std::stable_sort(batches, batches + view.worldBatchCount, CompareBatches);
    std::stable_sort(main, main + view.mainCount, CompareMeshItems);
    std::stable_sort(second, second + view.secondCount, CompareMeshItems);

    // An inset view (priority 3) starts from a cleared picture: opaque black.
    if (view.drawPriority == 3 && view.mainCount > 0) {
        // The viewport is read from the first item after sorting. Clear fills only the current
        // viewport and goes straight to the device, so the pending viewport must be flushed before
        // it; otherwise another view's area would be wiped.
        const MatrixSet& set = m_MatrixSets[main[0]->matrixSet];
        m_D3D->setViewport({DWORD(set.viewport[0]), DWORD(set.viewport[1]), DWORD(set.viewport[2]),
                            DWORD(set.viewport[3]), set.minZ, set.maxZ});
        m_D3D->flushStates();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    }
    // With a limit of 1 only the sky class 0 is drawn. For classes 0, 0, 11, 20 the walk stops at
    // index 2, and the later call on this list starts there.
    uint32_t skyEnd = drawMeshList(main, view.mainCount, 0, 1);
    if (view.secondCount > 0) drawMeshList(second, view.secondCount, 0, 22);
    // World batches below class 10 go under the main meshes, the rest over them. The returned
    // index counts from the view's first batch, as does the start passed to the last call.
    uint32_t batchesEnd = drawWorldBatches(view.worldBatchCount, view.firstWorldBatch, 0, 10);
    if (view.mainCount > 0) drawMeshList(main, view.mainCount, skyEnd, 22);
    // Projectors run after the view's meshes because drawProjectorReceivers passes only pixels
    // whose depth equals what is already in the depth buffer.
    if (draw3D && m_ProjectorPass && view.mainCount > 0) m_ProjectorPass(main, view.mainCount, m_ProjectorPassContext);
    // Everything left, class 22 included: an opaque material's world batches carry class
    // 22, and a limit of 22 would leave them undrawn whenever a lower class was queued.
    drawWorldBatches(view.worldBatchCount, view.firstWorldBatch, batchesEnd, kEveryClass);
}

// ---- Mesh items ----

uint32_t GameRendererImpl::drawMeshList(MeshRenderItem** list, uint32_t count, uint32_t start, int32_t classLimit) {
    // No matrix set has this number, so the first item pushes its own. The value carries over into
    // the second loop, which begins with the item the first loop ended on and so needs no new
    // push.
    uint32_t applied = UINT32_MAX;
    int32_t previous = kWalkStartClass;
    uint32_t stop = start;
    for (; stop < count; ++stop) {
        MeshRenderItem* item = list[stop];
        // An entry of the same class as the one before it passes whatever the limit, so a run of
        // equal classes is not split. With limit 22 and classes 11, 21, 22 the walk stops at index
        // 2; with only class 22 entries it draws them all, because the previous class starts at
        // 22.
        if (item->itemClass != previous && item->itemClass >= classLimit) break;
        previous = item->itemClass;
        if (item->matrixSet != applied) {
            pushMatrixSet(m_MatrixSets[item->matrixSet]);
            applied = item->matrixSet;
        }
        drawMeshItem(item, false);
    }
    // Back to front for what the translucent groups add.
    for (uint32_t i = stop; i-- > start;) {
        MeshRenderItem* item = list[i];
        if (item->matrixSet != applied) {
            pushMatrixSet(m_MatrixSets[item->matrixSet]);
            applied = item->matrixSet;
        }
        m_D3D->setRenderState(D3DRS_ZWRITEENABLE, FALSE);
        drawMeshItem(item, true);
    }
    // Meshes leave no program or declaration bound, so the fixed vertex stage used by the batches
    // does not inherit them.
    m_D3D->setVertexShader(nullptr);
    m_D3D->setPixelShader(nullptr);
    m_D3D->setVertexDeclaration(nullptr);
    if (!m_D3D->softwareVertexProcessing()) m_D3D->setSoftwareVertexProcessing(FALSE);
    // The index of the first entry not drawn, or the count when the list ran out; the caller can
    // pass it back as the next start.
    return stop;
}

// Loads the constants that hold for the whole item, then picks the range of groups for the pass
// and leaves the drawing to drawGroups. A first translucent group of -1 means the mesh has none,
// so its translucent pass ends before any state is touched.
void GameRendererImpl::drawMeshItem(MeshRenderItem* item, bool translucent) {
    const Mesh* mesh = item->mesh;
    if (!mesh || (translucent && mesh->firstTranslucentGroup == -1)) return;
    // The weights go out for any morphing mesh, while the vertices are rewritten in drawGroups
    // only when there are more than three targets.
    if (mesh->morphTargetCount > 0) m_D3D->setVertexConstants(26, item->morphWeights, 1);
    // An unlit item leaves c9-c15 as an earlier item set them, so its shaders must not depend on
    // these registers.
    if (item->lit) {
        m_D3D->setVertexConstants(9, &item->lightDirections[0][0], 3);
        m_D3D->setVertexConstants(12, &item->lightColours[0][0], 3);
        m_D3D->setVertexConstants(15, item->ambient, 1);
    }
    m_RenderMode = item->renderMode;
    m_D3D->setVertexConstants(31, item->renderModePoint, 1);
    m_D3D->setRenderState(D3DRS_CLIPPING, item->needsClipping);
    // Assigned even when null, so that the map of the item drawn before does not stay in force for
    // this one.
    m_WorldMapObject = item->worldMap;
    if (item->worldMap) m_D3D->setVertexConstants(27, &item->worldMapMatrix.m[0][0], 4);

    uint32_t groups = mesh->groupCount;
    uint32_t first, end;
    // The first translucent group divides the mesh: with 5 groups and a first translucent group of
    // 3, the opaque pass takes groups 0 to 2 and the translucent pass 3 and 4. Without translucent
    // groups the opaque pass runs to the end, and a negative first opaque group counts as 0.
    if (translucent) {
        first = uint32_t(mesh->firstTranslucentGroup);
        end = groups;
    } else {
        first = mesh->firstOpaqueGroup < 0 ? 0 : uint32_t(mesh->firstOpaqueGroup);
        end = mesh->firstTranslucentGroup == -1 ? groups : uint32_t(mesh->firstTranslucentGroup);
    }
    // The minimum keeps a dividing index beyond the group count from reading past the group array.
    drawGroups(item, first, std::min(end, groups), true, 0, false);
}

// The group loop of the mesh passes (setUp: material, depth and cull from the group's
// material), of the projector pass (groups sharing a bit with the group mask, the
// projection programs) and of the shadow casters (caster: the plain programs).
void GameRendererImpl::drawGroups(MeshRenderItem* item, uint32_t first, uint32_t end, bool setUp, uint32_t groupMask,
                                  bool caster) {
    const Mesh* mesh = item->mesh;
    for (uint32_t g = first; g < end && mesh->groups; ++g) {
        const MeshPrimitiveGroup& group = mesh->groups[g];
        // An item's own material array replaces the mesh's materials as a whole: a null entry in
        // it skips the group and does not fall back to the group's material.
        const PCMaterial* material = item->groupMaterials ? item->groupMaterials[g] : group.material;
        if (!material || !material->IsShown() || !(material->record->flags & PCMaterial::FLAG_ENABLED) || group.drawRecordCount == 0) continue;
        // One shared bit is enough to pass, and a mask of 0 turns the filter off.
        if (groupMask && !(material->record->flags & groupMask)) continue;
        // Without setUp the textures, depth states and pixel shader stay as the caller set them;
        // the projector pass relies on this for its texture and its equal depth test.
        if (setUp) {
            applyMaterialTextures(material, item->materialParameter);
            setDepthWrite((material->record->flags & PCMaterial::FLAG_NO_DEPTH_WRITE) ||
                                  material->record->kind == PCMaterial::KIND_NO_DEPTH_WRITE
                              ? 0
                              : 1);
            setDepthTest((material->record->flags & PCMaterial::FLAG_NO_DEPTH_TEST) ? 0 : 1);
        }
        // Culling is set in every kind of pass, so a projector pass draws the same faces of a
        // group as the mesh pass did.
        m_D3D->setRenderState(D3DRS_CULLMODE,
                              (material->record->flags & PCMaterial::FLAG_TWO_SIDED) ? DWORD(D3DCULL_NONE) : item->cullMode);
        // The material's resolved shader is preferred; the search by id is for records that do not
        // hold one.
        const VertexShaderEntry* entry = material->record->vertexShader ? material->record->vertexShader
                                                                : GrFindVertexShader(material->record->vertexShaderId);
        // Must be read before the entry is replaced below, since it is the material's own program
        // that tells whether the group is skinned.
        bool skinned = entry->id == VS_SKINNED;
        if (groupMask) {
            entry = &VertexShaderTable[skinned ? VS_TEX_PROJECTION_SKINNED : VS_TEX_PROJECTION_SIMPLE];
        } else if (caster) {
            entry = &VertexShaderTable[skinned ? VS_SKINNED : VS_SIMPLE];
        }
        m_D3D->setVertexShader(ShaderOf(entry));
        m_D3D->setVertexDeclaration(entry->declaration);
        if (setUp) {
            const PixelShader* pixel = material->record->pixelShader ? material->record->pixelShader
                                                             : GrFindPixelShader(material->record->pixelShaderId);
            m_D3D->setPixelShader(pixel ? pixel->shader() : nullptr);
            // The new positions must be in the vertex buffer before the group's records are drawn.
            // With three targets or fewer the vertices are used as they are.
            if (mesh->morphTargetCount > 3 && mesh->morphTable) writeMorphTargets(item, group);
        }
        m_D3D->setIndices(group.indexBuffer ? group.indexBuffer->GetBuffer() : nullptr);
        VertexBuffer* vertices = group.vertexBuffer;
        m_D3D->setStreamSource(0, vertices ? vertices->GetBuffer() : nullptr, 0, vertices ? vertices->GetStride() : 0);
        drawGroupRecords(item, group);
    }
}

// Walks the records in order, which matters: a bone palette record loads the registers that the
// draws after it use. One group can therefore use more than 20 bones in total by placing a new
// palette between its draws.
void GameRendererImpl::drawGroupRecords(MeshRenderItem* item, const MeshPrimitiveGroup& group) {
    for (uint32_t r = 0; r < group.drawRecordCount && group.drawRecords; ++r) {
        const MeshDrawRecord* record = group.drawRecords[r];
        if (!record) continue;
        if (record->type == MESH_DRAW_BONE_PALETTE) {
            if (!item->boneMatrices || !record->bones) continue;
            // In a palette record startIndex holds the number of bones, not an index;
            // record->bones maps each register slot to a matrix of the item.
            for (uint32_t i = 0; i < record->startIndex; ++i) {
                uint32_t first = kFirstBoneRegister + 3 * i;
                // Slot 19 starts at c89 and ends at c91, so it still fits; slot 20 would start at
                // c92 and ends the loop.
                if (first + 3 > kBoneRegisterEnd) break;  // the registers hold 20 bones
                D3DMATRIX t;
                // The bone matrix is transposed so that each register holds one column. The three
                // registers sent carry columns 0 to 2, with the translation in their w parts; the
                // fourth column is not sent.
                const D3DMATRIX& bone = item->boneMatrices[record->bones[i]];
                for (int a = 0; a < 4; ++a)
                    for (int b = 0; b < 4; ++b) t.m[a][b] = bone.m[b][a];
                m_D3D->setVertexConstants(first, &t.m[0][0], 3);
            }
        } else if ((record->type == MESH_DRAW_TRIANGLE_LIST || record->type == MESH_DRAW_TRIANGLE_STRIP) &&
                   record->primitiveCount > 0) {
            // State changes wait in the command list, so they must be flushed before a draw that
            // goes straight to the device.
            m_D3D->flushStates();
            m_Device->DrawIndexedPrimitive(record->type == MESH_DRAW_TRIANGLE_LIST ? D3DPT_TRIANGLELIST
                                                                                   : D3DPT_TRIANGLESTRIP,
                                           0, record->minIndex, record->vertexCount, record->startIndex,
                                           record->primitiveCount);
        }
    }
}

// Writes the positions of the item's three active morph targets into the last 36 bytes
// of each of the group's vertices.
void GameRendererImpl::writeMorphTargets(MeshRenderItem* item, const MeshPrimitiveGroup& group) {
    // The vertex buffer belongs to the mesh, not to the item, so items that share a mesh overwrite
    // each other's positions. That is why this runs for each group directly before its draw.
    VertexBuffer* vertices = group.vertexBuffer;
    const Mesh* mesh = item->mesh;
    // Three positions of three floats take 36 bytes; with a smaller stride the write would begin
    // before the vertex itself.
    if (!vertices || vertices->GetStride() < 36) return;
    auto* data = static_cast<uint8_t*>(vertices->Lock(group.firstVertex, group.vertexCount, 0));
    if (!data) return;
    uint32_t targets = mesh->morphTargetCount;
    for (uint32_t v = 0; v < group.vertexCount; ++v) {
        // The table has one row per vertex with three floats for each target. With 5 targets,
        // morphRow 10 and v 2, the row starts at float 12 * 5 * 3 = 180, and target 4 lies 12
        // floats further on.
        const float* row = mesh->morphTable + size_t(group.morphRow + v) * targets * 3;
        // The locked data begins at the group's first vertex, so v counts from 0. With a stride of
        // 68, vertex 1 is written from byte 68 + 68 - 36 = 100.
        float* out = reinterpret_cast<float*>(data + size_t(v) * vertices->GetStride() + vertices->GetStride() - 36);
        for (int k = 0; k < 3; ++k) {
            // A target number outside the table falls back to target 0, which keeps the read
            // inside the row.
            uint32_t target = item->morphTargets[k] < targets ? item->morphTargets[k] : 0;
            std::memcpy(out + 3 * k, row + 3 * target, 3 * sizeof(float));
        }
    }
    vertices->Unlock();
}

// ---- World batches ----

uint32_t GameRendererImpl::drawWorldBatches(uint32_t count, uint32_t first, uint32_t start, int32_t classLimit) {
    // Set before the empty check, because drawMeshItem switches clipping item by item and may have
    // left it off.
    m_D3D->setRenderState(D3DRS_CLIPPING, TRUE);
    if (count == 0) return 0;
    if (!m_D3D->softwareVertexProcessing()) m_D3D->setSoftwareVertexProcessing(FALSE);
    // In Direct3D 9 the vertex declaration and the FVF replace each other, so the declaration is
    // cleared first and the FVF set last.
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setVertexShader(nullptr);
    m_D3D->setFVF(kPool32FVF);
    // Bound once for all batches: they share one vertex buffer, and each draw picks its part by
    // firstVertex.
    m_D3D->setStreamSource(0, m_Pool32.buffer(), 0, sizeof(PoolVertex32));
    PrimitiveBatch** batches = m_WorldBatchList + first;
    int32_t previous = kWalkStartClass;
    uint32_t i = start;
    for (; i < count; ++i) {
        PrimitiveBatch* batch = batches[i];
        // The same stopping rule as in drawMeshList, with the class made signed to compare with
        // the limit. For classes 3, 9, 22 and limit 10 the walk returns 2, and a second walk from
        // there draws the last batch.
        if (int32_t(batch->batchClass) != previous && int32_t(batch->batchClass) >= classLimit) break;
        previous = int32_t(batch->batchClass);
        // For world batches the layer field holds the depth write flag, not a sorting layer.
        m_D3D->setRenderState(D3DRS_ZWRITEENABLE, batch->layer);
        const MatrixSet& set = m_MatrixSets[batch->matrixSet];
        m_D3D->setViewport({DWORD(set.viewport[0]), DWORD(set.viewport[1]), DWORD(set.viewport[2]),
                            DWORD(set.viewport[3]), set.minZ, set.maxZ});
        // The fixed vertex stage takes the three matrices separately, so they are set as
        // transforms instead of through pushMatrixSet, which the mesh passes use.
        m_D3D->setTransform(D3DTS_WORLD, set.world);
        m_D3D->setTransform(D3DTS_VIEW, set.view);
        m_D3D->setTransform(D3DTS_PROJECTION, set.projection);
        if (batch->primitiveCount == 0) continue;
        applyBatchState(batch);
        // Cleared again after applyBatchState, so that the batch goes through the fixed vertex
        // stage whatever that call has set.
        m_D3D->setVertexShader(nullptr);
        m_D3D->flushStates();
        m_Device->DrawPrimitive(D3DPRIMITIVETYPE(batch->primitiveType), batch->firstVertex, batch->primitiveCount);
    }
    return i;
}

// ---- Screen batches ----

void GameRendererImpl::drawScreenBatches(uint32_t screenLayer) {
    // Must run before m_Matrix2D is read for the projection and for the constants below.
    compute2DMatrix();
    D3DMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_D3D->setTransform(D3DTS_WORLD, identity);
    m_D3D->setTransform(D3DTS_VIEW, identity);
    m_D3D->setTransform(D3DTS_PROJECTION, m_Matrix2D);
    // Rounding matters because the screen size is kept as a floating value: 1023.9998 gives 1024,
    // where a plain cast would lose a column or row.
    m_D3D->setViewport({0, 0, DWORD(std::lround(m_ScreenWidth)), DWORD(std::lround(m_ScreenHeight)), 0.0f, 1.0f});
    D3DMATRIX transposed;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) transposed.m[a][b] = m_Matrix2D.m[b][a];
    // World and view are identity here, so the 2D matrix alone is the whole product. It goes to
    // c1-c4, transposed, where shaders expect the combined matrix of a mesh.
    m_D3D->setVertexConstants(1, &transposed.m[0][0], 4);
    m_D3D->setStreamSource(0, m_Pool32.buffer(), 0, sizeof(PoolVertex32));
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setFVF(kPool32FVF);

    // Finds the layer's first segment. The drawing loop below ends at the first segment of another
    // layer, so the segments of one layer must lie next to each other in the list.
    uint32_t s = 0;
    while (s < m_BatchSegmentCount && m_BatchSegmentList[s]->screenLayer != screenLayer) ++s;
    if (s < m_BatchSegmentCount) {
        bool stencil = m_D3D->hasStencil();
        // The stencil reference restarts at 1 in each call, so marks left by layer 1 could match
        // the masks of layer 0; they are cleared when layer 0 follows layer 1.
        if (stencil && screenLayer == 0 && m_LastScreenLayerDrawn == 1) {
            m_D3D->flushStates();
            m_Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        }
        // Each masked drawing uses up one reference value. For mask modes 1, 2, 1, 2 the first
        // pair writes and tests 1, the second pair 2, so pixels marked only by the first mask fail
        // the second test without a clear in between. Several mask segments in a row share a value
        // and add up to one mask.
        DWORD reference = 1;
        for (; s < m_BatchSegmentCount && m_BatchSegmentList[s]->screenLayer == screenLayer; ++s) {
            const BatchSegment* segment = m_BatchSegmentList[s];
            bool masked = segment->maskMode == 1 || segment->maskMode == 2;
            // Without a stencil buffer both the mask and what it would confine are dropped, since
            // unmasked drawing would spill over its area. A skipped segment changes neither the
            // reference nor the last layer drawn.
            if ((!stencil && masked) || segment->batchCount == 0) continue;
            m_LastScreenLayerDrawn = screenLayer;
            PrimitiveBatch** batches = m_ScreenBatchList + segment->firstBatch;
            std::stable_sort(batches, batches + segment->batchCount, CompareScreenBatches);
            // The mask itself is invisible: colour writes are off, and each pixel that passes
            // stores the reference in the stencil buffer.
            if (segment->maskMode == 1) {
                m_D3D->setRenderState(D3DRS_COLORWRITEENABLE, 0);
                m_D3D->setRenderState(D3DRS_STENCILENABLE, TRUE);
                m_D3D->setRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
                m_D3D->setRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
                m_D3D->setRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
                m_D3D->setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
                m_D3D->setRenderState(D3DRS_STENCILREF, reference);
            } else if (segment->maskMode == 2) {
                m_D3D->setRenderState(D3DRS_COLORWRITEENABLE, 0xF);
                m_D3D->setRenderState(D3DRS_STENCILENABLE, TRUE);
                m_D3D->setRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
                m_D3D->setRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
                m_D3D->setRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
                m_D3D->setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
                m_D3D->setRenderState(D3DRS_STENCILREF, reference);
                ++reference;
            } else {
                m_D3D->setRenderState(D3DRS_STENCILENABLE, FALSE);
                m_D3D->setRenderState(D3DRS_COLORWRITEENABLE, 0xF);
            }
            for (uint32_t b = 0; b < segment->batchCount; ++b) {
                PrimitiveBatch* batch = batches[b];
                if (batch->primitiveCount == 0) continue;
                applyBatchState(batch);
                // Has to follow applyBatchState, which would otherwise have the last word on these
                // states. The depth test must pass because a depth failure keeps the old stencil
                // value, and alpha testing is off so that the whole shape marks the mask,
                // transparent texels included.
                if (segment->maskMode == 1) {
                    setDepthWrite(0);
                    m_D3D->setRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
                    m_D3D->setRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                    m_D3D->setRenderState(D3DRS_ALPHATESTENABLE, FALSE);
                }
                m_D3D->flushStates();
                // The query brackets this one draw, so it measures the batch alone; m_QueryIssued
                // records that a query has been issued.
                bool counted = batch->occlusionMeasured && m_OcclusionQuery;
                if (counted) m_OcclusionQuery->Issue(D3DISSUE_BEGIN);
                m_Device->DrawPrimitive(D3DPRIMITIVETYPE(batch->primitiveType), batch->firstVertex,
                                        batch->primitiveCount);
                if (counted) {
                    m_OcclusionQuery->Issue(D3DISSUE_END);
                    m_QueryIssued = 1;
                }
            }
        }
    }
    // Runs even when the layer has no segments, so a mask segment at the end cannot leave later
    // passes without colour or confined by the stencil.
    m_D3D->setRenderState(D3DRS_STENCILENABLE, FALSE);
    m_D3D->setRenderState(D3DRS_COLORWRITEENABLE, 0xF);
}

// ---- Projectors ----

void GameRendererImpl::renderProjector(Projector* projector, uint32_t groupMask) {
    if (!projector) return;
    int32_t shadowQuality = m_Options.shadowQuality;
    // Each kind has its own condition: texture projectors need a shadow quality above 0,
    // highlights need projector option 1, and shadows need quality 2 or more and a shadow mode
    // other than 0. Otherwise nothing is drawn and no state changes.
    if ((projector->kind == Projector::KIND_TEXTURE && shadowQuality > 0) ||
        (projector->kind == Projector::KIND_HIGHLIGHT && m_Options.projectorOption == 1)) {
        m_D3D->setSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
        setPixelShaderById(PS_PROJECTOR_SIMPLE);
        drawProjectorReceivers(projector, groupMask);
    } else if (projector->kind == Projector::KIND_SHADOW && shadowQuality >= 2 && m_ShadowMode != 0) {
        // Only the w part carries the strength; the colour parts are 0.
        const float strength[4] = {0.0f, 0.0f, 0.0f, projector->shadowStrength};
        m_D3D->setPixelConstants(0, strength, 1);
        // Mode 2 samples the depth texture, with a border of all ones, the far end of the depth
        // range; the other modes sample the colour texture with a border of zero.
        if (m_ShadowMode == 2) {
            m_D3D->setTexture(0, projector->depthTexture);
            m_D3D->setSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFFFFFFFFu);
            setPixelShaderById(PS_PROJECTOR_NV_SHADOW_RENDER);
        } else {
            m_D3D->setTexture(0, projector->colourTexture);
            m_D3D->setSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
            // Mode 3 picks no pixel shader here, so the one already set stays in place.
            if (m_ShadowMode != 3) setPixelShaderById(PS_PROJECTOR_LOW_SHADOW_RENDER);
        }
        drawProjectorReceivers(projector, groupMask);
    }
}

// Draws the receivers a second time with the projector's texture mapped onto them. Blending,
// addressing and constants common to all receivers are set once, then each receiver gets matrices
// that start from its own object space.
void GameRendererImpl::drawProjectorReceivers(Projector* projector, uint32_t groupMask) {
    if (!projector || projector->receiverCount <= 0) return;
    m_D3D->setTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
    setBlendMode(projector->blendMode);
    DWORD address = D3DTADDRESS_CLAMP;
    // Border addressing is used only for shadows and only where the device supports it; otherwise
    // the edge texels are stretched outwards and the border colour has no effect.
    if (projector->kind == Projector::KIND_SHADOW && (m_D3D->caps().TextureAddressCaps & D3DPTADDRESSCAPS_BORDER)) {
        address = D3DTADDRESS_BORDER;
    }
    m_D3D->setSamplerState(0, D3DSAMP_ADDRESSU, address);
    m_D3D->setSamplerState(0, D3DSAMP_ADDRESSV, address);
    m_D3D->setSamplerState(0, D3DSAMP_ADDRESSW, address);
    m_D3D->setRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // Only pixels at exactly the stored depth pass, so the projection lands on the visible surface
    // and not on what lies behind it. The receivers must already be in the depth buffer, drawn
    // with the same transforms.
    m_D3D->setRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setVertexShader(nullptr);
    // A projector without a texture of its own keeps what renderProjector bound to stage 0.
    if (projector->texture) m_D3D->setTexture(0, projector->texture->GetTexture());
    m_D3D->setVertexConstants(23, projector->colour, 1);
    m_D3D->setRenderState(D3DRS_CLIPPING, TRUE);
    // Laid out so that x + y * (depth - z) * w runs from the near to the far intensity. With clips
    // 1 and 11 and intensities 0.8 and 0.2 the constant is (0.8, -0.6, 1, 0.1), which gives 0.5 at
    // depth 6. An empty range sends 0 for w, avoiding a division by zero.
    float range = projector->farClip - projector->nearClip;
    const float intensities[4] = {projector->nearIntensity, projector->farIntensity - projector->nearIntensity,
                                  projector->nearClip, range != 0.0f ? 1.0f / range : 0.0f};
    m_D3D->setVertexConstants(22, intensities, 1);
    uint32_t applied = UINT32_MAX;
    for (int32_t r = 0; r < projector->receiverCount && r < Projector::kMaxReceivers; ++r) {
        MeshRenderItem* item = projector->receivers[r];
        if (!item) continue;
        const MatrixSet& set = m_MatrixSets[item->matrixSet];
        if (item->matrixSet != applied) {
            pushMatrixSet(set);
            applied = item->matrixSet;
        }
        D3DMATRIX t;
        // Takes a vertex from object space straight to the projector's texture coordinates:
        // c17-c20.
        D3DXMatrixMultiplyTranspose(&t, &set.world, &projector->textureMatrix);
        m_D3D->setVertexConstants(17, &t.m[0][0], 4);
        D3DXMatrixMultiplyTranspose(&t, &set.world, &projector->view);
        // Row 2 of the transposed product is the column that yields z, so one register, c21, is
        // enough to get a vertex's depth as the projector sees it.
        m_D3D->setVertexConstants(21, &t.m[2][0], 1);
        drawItemForProjector(item, groupMask);
    }
    m_D3D->setVertexShader(nullptr);
    m_D3D->setPixelShader(nullptr);
    m_D3D->setVertexDeclaration(nullptr);
    // The border colour and the projected coordinates are put back, since ordinary texturing on
    // stage 0 would otherwise divide its coordinates.
    m_D3D->setSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFFFFFFFFu);
    m_D3D->setTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
}

// A mask of 0 must end here: drawGroups would take it as no filter and draw every group with its
// plain material program instead of the projection one.
void GameRendererImpl::drawItemForProjector(MeshRenderItem* item, uint32_t groupMask) {
    if (!item || !item->mesh || groupMask == 0) return;
    drawGroups(item, 0, item->mesh->groupCount, false, groupMask, false);
}

// Draws all groups that are shown and enabled, translucent ones included, with the plain or
// skinned program; pixel shader, textures and depth states are the caller's.
void GameRendererImpl::drawItemAsCaster(MeshRenderItem* item) {
    if (!item || !item->mesh) return;
    drawGroups(item, 0, item->mesh->groupCount, false, 0, true);
}
