// The tyre mesh generator: the mirrored cross-section and its texture coordinates and
// normals, the swept meshes and the "GENTYRE" level-of-detail instance.

#include "scene/MeshGenerator.h"

#include "core/DebugPrint.h"
#include "scene/IndexBuffer.h"
#include "scene/Mesh.h"
#include "scene/NodeRecord.h"
#include "scene/T_MESHINSTANCE.h"
#include "scene/VertexBuffer.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The groups and draw records of one generated mesh, freed with it.
struct TyreMeshParts {
    // The groups point at the pointers' arrays, and those point into records. Resizing records
    // after the pointers are collected, or growing a pointer list after its group is filled, would
    // leave dangling addresses, so BuildMesh sizes and fills them in that order.
    MeshPrimitiveGroup groups[2] = {};
    std::vector<MeshDrawRecord> records;
    std::vector<MeshDrawRecord*> pointers[2];
};

// Ties the parts' lifetime to the mesh. This destructor runs before the base class's, so by then
// the mesh's groups pointer refers to freed memory and base destruction must not read it.
class OwnedTyreMesh : public GenTyreMesh {
public:
    ~OwnedTyreMesh() override { delete parts; }
    TyreMeshParts* parts = nullptr;
};

} // namespace

TyreGenerator::~TyreGenerator() { FreeInstance(); }

// Deletes the instance and the meshes BuildInstance made, so pointers obtained from GetInstance
// die here. Members are nulled as they go, which makes a second call, or the destructor's,
// harmless. The settings and profile stay, so BuildInstance can run again.
void TyreGenerator::FreeInstance() {
    if (m_Instance) {
        // The table's meshes go first, each once, then the instance with its record.
        for (int32_t level = 0; level < 4; ++level) m_Instance->SetTableMesh(level, 0, nullptr);
        delete m_Instance;
        m_Instance = nullptr;
    }
    for (GenTyreMesh*& mesh : m_Meshes) {
        delete mesh;
        mesh = nullptr;
    }
}

// The colour is written into the vertices when a mesh is built. Like the other setters, this does
// not alter an instance that already exists; FreeInstance has to come first.
void TyreGenerator::SetColour(uint32_t argb) {
    colour = argb;
    flags |= COLOUR_SET;
}

void TyreGenerator::SetTreadMaterial(PCMaterial* material, float repeat) {
    treadMaterial = material;
    treadRepeat = repeat;
    flags |= TREAD_SET;
}

void TyreGenerator::SetSidewallMaterial(PCMaterial* material, float inner, float outer) {
    sidewallMaterial = material;
    sidewallInner = inner;
    sidewallOuter = outer;
    flags |= SIDEWALL_SET;
}

void TyreGenerator::SetSize(float widthMm, float aspectPercent, float rimInches) {
    width = widthMm * 0.001f;
    sidewallHeight = width * aspectPercent * 0.01f;
    radius = (2.0f * sidewallHeight + rimInches * 0.0254f) * 0.5f;
    flags |= SIZE_SET;
    if (flags & PROFILE_DONE) RebuildProfile();
}

void TyreGenerator::ClearProfile() {
    flags &= ~static_cast<uint32_t>(PROFILE_DONE);
    pointCount = 0;
}

// Points are fractions: x of half the width, y of the sidewall height measured inward from the
// outer radius. With width 0.205, radius 0.31595 and sidewall height 0.11275, (1, 1) lands at x =
// -0.1025, y = 0.2032. The sidewall flag belongs to the segment from this point to the next.
// RebuildProfile writes two entries per point, so MAX_ENTRIES must be at least twice MAX_POINTS.
bool TyreGenerator::AddProfilePoint(float x, float y, bool sidewall) {
    if (pointCount < 0 || pointCount >= MAX_POINTS) return false;
    points[pointCount++] = Point{x, y, sidewall ? 1 : 0};
    return true;
}

// Refusing an empty profile means PROFILE_DONE implies at least one point, which BuildMesh relies
// on when it computes 2 * pointCount - 1 strips.
bool TyreGenerator::FinishProfile() {
    if (pointCount <= 0) return false;
    flags |= PROFILE_DONE;
    if (flags & SIZE_SET) RebuildProfile();
    return true;
}

// Works the rim back out of the radius and returns its diameter in metres, not inches: 0.4064 for
// a 16 inch rim. Without a size the outputs are left untouched.
bool TyreGenerator::GetSize(float* outWidth, float* rimDiameter) const {
    if (!(flags & SIZE_SET)) return false;
    *outWidth = width;
    *rimDiameter = (radius - sidewallHeight) * 2.0f;
    return true;
}

T_INSTANCE* TyreGenerator::GetInstance() { return m_Instance; }

// The derived entries are copied along with the flags, so the clone needs no rebuild. A new
// setting must be added here too. The materials are shared pointers to the same objects, while
// meshes are left out because each generator deletes its own.
MeshGenerator* TyreGenerator::Clone() const {
    auto* copy = new (std::nothrow) TyreGenerator;
    if (copy == nullptr) return nullptr;
    copy->flags = flags;
    copy->colour = colour;
    copy->width = width;
    copy->sidewallHeight = sidewallHeight;
    copy->radius = radius;
    copy->treadMaterial = treadMaterial;
    copy->sidewallMaterial = sidewallMaterial;
    copy->sidewallInner = sidewallInner;
    copy->sidewallOuter = sidewallOuter;
    copy->treadRepeat = treadRepeat;
    copy->treadSegments = treadSegments;
    copy->sidewallSegments = sidewallSegments;
    copy->pointCount = pointCount;
    for (int32_t i = 0; i < MAX_ENTRIES; ++i) copy->entries[i] = entries[i];
    for (int32_t i = 0; i < MAX_POINTS; ++i) copy->points[i] = points[i];
    // The clone builds an instance of its own when asked.
    return copy;
}

// Entry k describes both a point and the segment from it to entry k + 1, so the last entry starts
// no segment. The passes depend on their order: mirrored points, lengths, texture coordinates,
// segment normals, then blended point normals.
void TyreGenerator::RebuildProfile() {
    const int32_t n = pointCount;
    if (n <= 0) return;
    const int32_t count = 2 * n;
    for (int32_t i = 0; i < n; ++i) {
        Entry& e = entries[i];
        e = Entry{};
        e.x = -(points[i].x * width * 0.5f);
        e.y = radius - points[i].y * sidewallHeight;
        e.sidewall = points[i].sidewall;
        // The mirror of entry i sits at count - 1 - i, so the outline runs on across the tyre.
        // With three points, entries 0, 1, 2 are mirrored by 5, 4, 3, and segment 2 bridges the
        // middle.
        Entry& m = entries[count - 1 - i];
        m = Entry{};
        m.x = -e.x;
        m.y = e.y;
    }
    // Segments mirror one place lower than points, because a segment is stored at its starting
    // entry: with three points, segment 0 (0 to 1) matches segment 4 (4 to 5).
    for (int32_t i = 0; i <= n - 2; ++i) entries[count - 2 - i].sidewall = entries[i].sidewall;
    entries[count - 1].sidewall = entries[0].sidewall;
    float treadTotal = 0.0f;
    treadSegments = sidewallSegments = 0;
    for (int32_t k = 0; k < count - 1; ++k) {
        const float dx = entries[k + 1].x - entries[k].x;
        const float dy = entries[k + 1].y - entries[k].y;
        entries[k].length = std::sqrt(dx * dx + dy * dy);
        if (entries[k].sidewall == 0) {
            ++treadSegments;
            treadTotal += entries[k].length;
        } else {
            ++sidewallSegments;
        }
    }
    // The tread coordinate runs from 0 to 1 by length over the tread segments alone. Lengths 0.05,
    // 0.1 and 0.05 give 0, 0.25, 0.75 and 1.
    float running = 0.0f;
    for (int32_t k = 0; k < count - 1; ++k) {
        if (entries[k].sidewall == 0) {
            entries[k].u = running;
            // A tread of no length keeps its coordinate at 0.
            if (treadTotal > 0.0f) running += entries[k].length / treadTotal;
            // The end is written as well, since the last tread segment's end entry may start a
            // sidewall segment, which sets only r.
            entries[k + 1].u = running;
        } else if (k <= n - 1) {
            // The two halves swap inner and outer so that mirrored entries get equal coordinates:
            // with three points and sidewalls at both ends, entries 0 and 5 take the outer value,
            // 1 and 4 the inner.
            entries[k].r = sidewallOuter;
            entries[k + 1].r = sidewallInner;
        } else {
            entries[k].r = sidewallInner;
            entries[k + 1].r = sidewallOuter;
        }
    }
    // Turns each segment's direction a quarter turn to point outward: a level segment running
    // towards positive x gets (0, 1).
    for (int32_t i = 0; i < n && i < count - 1; ++i) {
        const float dx = entries[i + 1].x - entries[i].x;
        const float dy = entries[i].y - entries[i + 1].y;
        const float length = entries[i].length;
        // A segment of no length has no direction: its normal is zero.
        entries[i].nx = length > 0.0f ? dy / length : 0.0f;
        entries[i].ny = length > 0.0f ? dx / length : 0.0f;
    }
    for (int32_t i = 0; i <= n - 2; ++i) {
        entries[count - 2 - i].nx = -entries[i].nx;
        entries[count - 2 - i].ny = entries[i].ny;
    }
    entries[count - 1].nx = -entries[0].nx;
    entries[count - 1].ny = entries[0].ny;
    // Blends neighbouring segment normals for smooth shading. The first and last entries have one
    // segment each and keep its normal. A zero sum stays zero instead of being divided by.
    for (int32_t i = 1; i <= count - 2; ++i) {
        const float sx = entries[i - 1].nx + entries[i].nx;
        const float sy = entries[i - 1].ny + entries[i].ny;
        const float length = std::sqrt(sx * sx + sy * sy);
        entries[i].nx = length > 0.0f ? sx / length : 0.0f;
        entries[i].ny = length > 0.0f ? sy / length : 0.0f;
    }
}

// Turns the outline about the x axis, one strip per segment. Neighbouring strips repeat their
// common entry's vertices, because tread and sidewall map the same point differently. Each strip
// has 2 * (segments + 1) vertices, 66 for 32 segments.
void TyreGenerator::SweepVertices(int32_t segments, std::vector<TyreVertex>* out) const {
    out->clear();
    const int32_t count = 2 * pointCount;
    if (pointCount <= 0 || segments <= 0) return;
    const int32_t ring = 2 * segments + 2;
    out->resize(static_cast<size_t>((count - 1) * ring));
    for (int32_t k = 0; k < count - 1; ++k) {
        const Entry* ends[2] = {&entries[k], &entries[k + 1]};
        const bool tread = entries[k].sidewall == 0;
        for (int32_t j = 0; j <= segments; ++j) {
            // The ring closes: the last step repeats the first.
            const int32_t step = j == segments ? 0 : j;
            const float a = static_cast<float>(step) * 6.2831853f / static_cast<float>(segments);
            const float c = std::cos(a), s = std::sin(a);
            for (int32_t e = 0; e < 2; ++e) {
                const Entry& entry = *ends[e];
                const float nl = std::sqrt(entry.nx * entry.nx + entry.ny * entry.ny);
                const float nx = nl > 0.0f ? entry.nx / nl : 0.0f;
                const float ny = nl > 0.0f ? entry.ny / nl : 0.0f;
                TyreVertex& v = (*out)[static_cast<size_t>(k * ring + 2 * j + e)];
                v.x = entry.x;
                v.y = entry.y * c;
                v.z = entry.y * s;
                v.nx = nx;
                v.ny = ny * c;
                v.nz = ny * s;
                v.colour = colour;
                if (tread) {
                    v.u = entry.u;
                    // Uses j rather than step, so the closing pair gets the full treadRepeat
                    // instead of 0; otherwise the whole texture run would be squeezed backwards
                    // into the last step.
                    v.v = static_cast<float>(j) * treadRepeat / static_cast<float>(segments);
                } else {
                    // Maps the sidewall as a disc around the texture's centre. With r = 1 the
                    // vertex at angle 0 gets (0.5, 1) and a quarter turn later (0, 0.5).
                    const float r = entry.r - 0.5f;
                    v.u = 0.5f - r * s;
                    v.v = 0.5f + r * c;
                }
            }
        }
    }
}

GenTyreMesh* TyreGenerator::BuildMesh(int32_t segments) const {
    std::vector<TyreVertex> vertices;
    SweepVertices(segments, &vertices);
    const int32_t count = 2 * pointCount;
    const uint32_t ring = static_cast<uint32_t>(2 * segments + 2);
    auto* mesh = new (std::nothrow) OwnedTyreMesh;
    if (mesh == nullptr) return nullptr;
    mesh->name = "GENTYRE";
    auto* parts = new TyreMeshParts;
    mesh->parts = parts;
    parts->records.resize(static_cast<size_t>(count - 1));
    for (int32_t k = 0; k < count - 1; ++k) {
        MeshDrawRecord& r = parts->records[static_cast<size_t>(k)];
        // Each strip uses one index per vertex, so vertex and index offsets are equal, and a strip
        // of ring vertices holds ring - 2 triangles.
        r = MeshDrawRecord{MESH_DRAW_TRIANGLE_STRIP, static_cast<uint32_t>(k) * ring, nullptr,
                           static_cast<uint32_t>(k) * ring, ring, ring - 2, ring};
        parts->pointers[entries[k].sidewall == 0 ? 0 : 1].push_back(&r);
    }
    mesh->ownVertexBuffer =
        new VertexBuffer(static_cast<uint32_t>(vertices.size()), sizeof(TyreVertex), nullptr, D3DPOOL_MANAGED, false);
    if (void* at = mesh->ownVertexBuffer->Lock(0, static_cast<uint32_t>(vertices.size()), 0)) {
        memcpy(at, vertices.data(), vertices.size() * sizeof(TyreVertex));
        mesh->ownVertexBuffer->Unlock();
    }
    const uint32_t indices = static_cast<uint32_t>(count - 1) * ring;
    mesh->ownIndexBuffer = IndexBuffer::Create(indices, D3DPOOL_MANAGED, false);
    if (mesh->ownIndexBuffer) {
        if (uint16_t* out = mesh->ownIndexBuffer->Append(indices)) {
            FillStripIndices(indices, out);
            mesh->ownIndexBuffer->Unlock();
        }
    }
    PCMaterial* materials[2] = {treadMaterial, sidewallMaterial};
    // Group 0 draws the tread strips and group 1 the sidewall strips, both from the same two
    // buffers.
    for (int g = 0; g < 2; ++g) {
        MeshPrimitiveGroup& group = parts->groups[g];
        group.material = materials[g];
        group.indexBuffer = mesh->ownIndexBuffer;
        group.vertexBuffer = mesh->ownVertexBuffer;
        group.firstVertex = 0;
        group.vertexCount = static_cast<uint32_t>(vertices.size());
        group.drawRecordCount = static_cast<uint32_t>(parts->pointers[g].size());
        group.drawRecords = parts->pointers[g].data();
        group.owner = mesh;
    }
    mesh->groups = parts->groups;
    mesh->groupCount = 2;
    return mesh;
}

// Swaps each pair: 0, 1, 2, 3 becomes 1, 0, 3, 2. Strips have an even length, so no swap crosses
// into the next one. Indices are 16 bits, which limits a mesh to 65536 vertices.
void TyreGenerator::FillStripIndices(uint32_t count, uint16_t* out) {
    // Each ring strip holds its vertices in pairs (start entry, end entry) at every angle
    // step. Taken in that order, the strip's first triangle (start, end, next start) turns
    // clockwise seen from the axle, so its front faces would look inward and the renderer
    // would cull the outside of the tyre. Each pair is taken end entry first instead: the
    // same triangles, turning clockwise seen from outside.
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(i ^ 1u);
}

T_INSTANCE* TyreGenerator::BuildInstance() {
    if (m_Instance) return m_Instance;
    // An exact comparison: every setting and a finished profile are required, and a new flag bit
    // must also join ALL_SET or no instance would be built.
    if (flags != ALL_SET) return nullptr;
    auto* instance = new (std::nothrow) T_LODINSTANCE;
    if (instance == nullptr || !instance->CreateRecord()) {
        DebugPrint("ERROR: TyreGenerator: no memory for the tyre's instance\n");
        delete instance;
        return nullptr;
    }
    // Reset clears the node's flags, so it has to precede SetDrawChildren.
    instance->Reset();
    instance->SetName("GENTYRE");
    instance->SetDrawChildren(true);
    const int32_t segments[3] = {32, 16, 8};
    for (int32_t level = 0; level < 3; ++level) {
        m_Meshes[level] = BuildMesh(segments[level]);
        instance->SetTableMesh(level, 0, m_Meshes[level]);
    }
    if (NodeRecord* record = instance->GetRecord()) {
        const float box[2][3] = {{-width * 0.5f, -radius, -radius}, {width * 0.5f, radius, radius}};
        for (int a = 0; a < 3; ++a) {
            record->boxMin[a] = box[0][a];
            record->boxMax[a] = box[1][a];
        }
    }
    instance->SetLODDistances(7.0f, 12.0f, 45.0f);
    instance->SetMinLOD(0);
    instance->SetLOD(0);
    // Stored only once complete, so a failed attempt leaves it null and a later call tries again.
    m_Instance = instance;
    return m_Instance;
}
