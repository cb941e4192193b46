/*
 * Builds by hand the materials and meshes that the renderer tests draw, in the records the
 * renderer reads. Those records hold raw pointers into vectors kept by the doubles, so a mesh
 * renews its pointers through Relink after every change. A material carries only shader ids until
 * Resolve looks them up, which has to wait until the renderer has opened. Each double frees what
 * it was given or made when it is destroyed.
 */
#include "SceneDoubles.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"

#include <cstring>

TestTexture::~TestTexture() {
    if (m_Texture) m_Texture->Release();
}

TestMaterial::TestMaterial(uint32_t vertexShaderId, uint32_t pixelShaderId, std::vector<TestElement*> stages,
                           uint16_t materialFlags) {
    record->flags = materialFlags;
    record->vertexShaderId = vertexShaderId;
    record->pixelShaderId = pixelShaderId;
    for (TestElement* e : stages) {
        owned.emplace_back(e);
        list.push_back(e);
    }
    // The record points into list, so list must not grow after this.
    record->stageCount = uint32_t(list.size());
    record->elements = list.empty() ? nullptr : list.data();
}

// The elements belong to the test, not to the material's own record.
TestMaterial::~TestMaterial() {
    ownRecord.stageCount = 0;
    ownRecord.elements = nullptr;
}

void TestMaterial::Resolve() {
    record->vertexShader = GrFindVertexShader(record->vertexShaderId);
    record->pixelShader = GrFindPixelShader(record->pixelShaderId);
}

TestMesh::~TestMesh() {
    for (auto& g : owned) {
        if (g->indices) g->indices->Release();
        delete g->vertices;
    }
}

bool TestMesh::AddGroup(PCMaterial* material, const void* vertices, uint32_t vertexCount, uint32_t stride,
                        const std::vector<uint16_t>& indices) {
    auto g = std::make_unique<Group>();
    g->indices = IndexBuffer::Create(uint32_t(indices.size()), D3DPOOL_MANAGED, false);
    g->vertices = new VertexBuffer(vertexCount, stride, nullptr, D3DPOOL_MANAGED, false);
    // A vertex buffer object can exist without its Direct3D buffer, so both are checked. The
    // failed group never reaches owned, so its parts are freed here and not by the destructor.
    if (!g->indices || !g->vertices->GetBuffer()) {
        if (g->indices) g->indices->Release();
        delete g->vertices;
        return false;
    }
    uint16_t* out = g->indices->Append(uint32_t(indices.size()));
    if (out) std::memcpy(out, indices.data(), indices.size() * 2);
    g->indices->Unlock();
    void* v = g->vertices->Lock(0, vertexCount, 0);
    if (v) std::memcpy(v, vertices, size_t(vertexCount) * stride);
    g->vertices->Unlock();
    // Three indices make a triangle: 6 indices give a count of 2.
    auto record = std::make_unique<MeshDrawRecord>();
    *record = {MESH_DRAW_TRIANGLE_LIST, 0, nullptr, 0, vertexCount, uint32_t(indices.size() / 3)};
    g->records.push_back(std::move(record));
    owned.push_back(std::move(g));
    MeshPrimitiveGroup group{};
    group.material = material;
    group.vertexCount = vertexCount;
    list.push_back(group);
    Relink();
    return true;
}

void TestMesh::AddBonePalette(uint32_t group, std::vector<uint32_t> bones) {
    Group& g = *owned[group];
    g.bones = std::move(bones);
    // The record points at the bones, so they are moved into the group before their address is
    // taken. It goes in front because the palette must be set before the draw that uses it.
    auto record = std::make_unique<MeshDrawRecord>();
    *record = {MESH_DRAW_BONE_PALETTE, uint32_t(g.bones.size()), g.bones.data(), 0, 0, 0};
    g.records.insert(g.records.begin(), std::move(record));
    Relink();
}

// Entry i of owned and entry i of list describe the same group. Adding a group or record can move
// the vectors' storage, so the pointers are all taken again.
void TestMesh::Relink() {
    for (size_t i = 0; i < owned.size(); ++i) {
        Group& g = *owned[i];
        g.pointers.clear();
        for (auto& r : g.records) g.pointers.push_back(r.get());
        MeshPrimitiveGroup& p = list[i];
        p.indexBuffer = g.indices;
        p.vertexBuffer = g.vertices;
        p.drawRecordCount = uint32_t(g.pointers.size());
        p.drawRecords = g.pointers.data();
    }
    groupCount = uint32_t(list.size());
    groups = list.data();
}
