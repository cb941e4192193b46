/*
 * Builds a mover's collision shape out of physics-kit geometries, either from a script scope or
 * from a binary shape file, and destroys them again. Script boxes are made as they are read, then
 * stored alone or gathered into one aggregate. A shape file is first decoded from memory into
 * plain records with every size checked, and the loader creates kit objects once the whole decode
 * has succeeded. Both paths end in one placement matrix and up to two geometry slots, which the
 * object owns until Release. Matrices act on row vectors, with the translation in elements 12 to
 * 14.
 */
#include "world/movers/CollisionGeometry.h"

#include "core/Cfile.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "sound/CopyBaseName.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kMatrixBytes = 64;
// Starting value for inverted bounds: with the maximum at -kFar and the minimum at +kFar, the
// first point widened in replaces both.
constexpr float kFar = 1e12f;

// Assembles the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters. The caller must have checked that four bytes are there.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A finite value of at most a thousand kilometres (a length also above 0).
bool Usable(float v, bool length) { return std::isfinite(v) && std::fabs(v) <= 1e6f && (!length || v > 0.0f); }

float F32(const uint8_t* p) {
    const uint32_t bits = U32(p);
    float f;
    // Copies the bit pattern instead of casting the pointer, which would break the aliasing rules.
    memcpy(&f, &bits, sizeof(f));
    return f;
}

void ReadMatrix(const uint8_t* p, Matrix4* out) {
    for (int i = 0; i < 16; ++i) out->m[i] = F32(p + 4 * i);
}

// Multiplies p as a row vector with an implied w of 1. The fourth column is ignored, so the matrix
// is taken to be affine.
Vec3 Transform(const Vec3& p, const float* m) {
    return Vec3{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// A kit geometry for a decoded record (the box mesh's second box is made by the caller).
McdGeometry* MakeShape(McdFramework* framework, const CollisionGeometry::ShapeRecord& record) {
    if (record.tag == CollisionGeometry::TAG_SPHERE) return McdSphereCreate(framework, record.radius);
    return McdBoxCreate(framework, record.dimensions[0], record.dimensions[1], record.dimensions[2]);
}

} // namespace

CollisionGeometry::CollisionGeometry() { strcpy(m_Name, "NONE"); }

// Both slots share the one placement, so setting either slot replaces it for the other too. The
// previous pointer is overwritten without being destroyed; call Release first if the slot is
// filled.
void CollisionGeometry::SetGeometry(McdGeometry* geometry, const float placement[16], int32_t slot) {
    memcpy(m_Placement.m, placement, sizeof(m_Placement.m));
    if (slot == 0 || slot == 1) m_Geometry[slot] = geometry;
}

void CollisionGeometry::SetPlacement(const float placement[16]) {
    memcpy(m_Placement.m, placement, sizeof(m_Placement.m));
}

bool CollisionGeometry::ResizeBox(int32_t slot, float x, float y, float z) {
    McdGeometry* box = GetGeometry(slot);
    if (McdGeometryGetType(box) != kMcdBox) return false;
    McdBoxSetDimensions(box, x, y, z);
    return true;
}

void CollisionGeometry::RemoveRef() {
    // The count starts at 0 and stands for the owners beyond the first. With a mover and one clone
    // it is 1: the first call brings it to 0, the second to -1, and that one deletes the object.
    // Nothing may touch the object after that call.
    if (--m_References < 0) {
        Release();
        delete this;
    }
}

void CollisionGeometry::Release() {
    for (McdGeometry*& geometry : m_Geometry) {
        if (geometry == nullptr) continue;
        if (McdGeometryGetType(geometry) == kMcdAggregate) {
            const int32_t count = McdAggregateGetElementCount(geometry);
            for (int32_t i = 0; i < count; ++i) {
                // The element is fetched before it is taken out, because its index is the way to
                // reach it. The count was read before the loop, so the indices must not shift as
                // elements go.
                McdGeometry* element = McdAggregateGetElementGeometry(geometry, i);
                McdAggregateRemoveElement(geometry, i);
                McdGeometryDestroy(element);
            }
        }
        McdGeometryDestroy(geometry);
        // Clearing the slot makes a second Release do nothing.
        geometry = nullptr;
    }
}

void CollisionGeometry::Widen(const Vec3& p) {
    m_BoundsMax = Vec3{std::fmax(m_BoundsMax.x, p.x), std::fmax(m_BoundsMax.y, p.y), std::fmax(m_BoundsMax.z, p.z)};
    m_BoundsMin = Vec3{std::fmin(m_BoundsMin.x, p.x), std::fmin(m_BoundsMin.y, p.y), std::fmin(m_BoundsMin.z, p.z)};
}

void CollisionGeometry::WidenByBox(const float d[3], const float* m) {
    // Each bit of the counter picks the sign on one axis. For d = (2, 4, 6), corner 5 (binary 101)
    // is (1, -2, 3) before the placement is applied.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local{(corner & 1 ? 0.5f : -0.5f) * d[0], (corner & 2 ? 0.5f : -0.5f) * d[1],
                         (corner & 4 ? 0.5f : -0.5f) * d[2]};
        Widen(Transform(local, m));
    }
}

// ---- Shape scope -----------------------------------------------------------------------

Vec3 ReadVector(ScriptReader& reader) {
    Vec3 v;
    // Each read consumes the next number of the script, so the order of these statements is the
    // order of the input.
    v.x = reader.ReadFloat();
    v.y = reader.ReadFloat();
    v.z = reader.ReadFloat();
    return v;
}

Vec3 ReadVectorZYX(ScriptReader& reader) {
    Vec3 v;
    v.z = reader.ReadFloat();
    v.y = reader.ReadFloat();
    v.x = reader.ReadFloat();
    return v;
}

void ReadTransform(ScriptReader& reader, Matrix4* out) {
    const Vec3 a = ReadVector(reader);
    // The translation comes z first: the numbers 3 2 1 give x = 1, y = 2, z = 3.
    const Vec3 p = ReadVectorZYX(reader);
    Matrix4 rx, ry, rz;
    Matrix4AxisRotations(a.x, a.y, a.z, &rx, &ry, &rz);
    const Matrix4 t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1}};
    Matrix4 xy, xyz;
    MatrixMultiplyFPU(rx.m, ry.m, xy.m);
    MatrixMultiplyFPU(xy.m, rz.m, xyz.m);
    // The translation is multiplied in last, so the rotations turn the box in place and do not
    // swing its offset.
    MatrixMultiplyFPU(xyz.m, t.m, out->m);
}

// Fills slot 0 and the placement but leaves the bounds and the name as they were. Tokens that are
// not recognised are passed over, as is INSTANCE-AUTO without an instance.
void CollisionGeometry::ReadScope(ScriptReader& reader, World* world, T_INSTANCE* instance) {
    McdFramework* framework = world ? world->GetFramework() : nullptr;
    McdGeometry* boxes[MAX_SCOPE_BOXES];
    Matrix4 matrices[MAX_SCOPE_BOXES];
    int32_t count = 0;
    // A box of full dimensions d placed by m; an eleventh and later are refused.
    auto add = [&](const float d[3], const Matrix4& m) {
        if (count >= MAX_SCOPE_BOXES) {
            reader.ErrorFormat("more than %d boxes in a collision shape; the box is left out", MAX_SCOPE_BOXES);
            return;
        }
        boxes[count] = McdBoxCreate(framework, d[0], d[1], d[2]);
        matrices[count] = m;
        ++count;
    };
    // An empty token is the end of the input: a scope cut short ends there.
    for (const char* token = reader.NextToken(); token && token[0] && !StrEqual(token, "}");
         token = reader.NextToken()) {
        if (StrEqual(token, "BOX")) {
            float d[3];
            for (float& v : d) v = reader.ReadFloat();
            Matrix4 m;
            ReadTransform(reader, &m);
            // The box's numbers have all been read by now, so a refused box still leaves the
            // reader at the next token.
            add(d, m);
        } else if (StrEqual(token, "INSTANCE-AUTO") && instance) {
            const int32_t children = instance->GetChildCount();
            for (int32_t i = 0; i < children; ++i) {
                T_INSTANCE* child = instance->GetChild(i);
                const char* name = child ? child->GetName() : nullptr;
                // The match may be anywhere in the name and is case-sensitive: "physicsbox01"
                // counts, "PhysicsBox" does not.
                if (name == nullptr || strstr(name, "physicsbox") == nullptr) continue;
                Matrix4 m;
                child->GetWorldMatrix(m.m);
                Vec3 lo{0, 0, 0}, hi{0, 0, 0};
                child->GetBounds(&lo, &hi);
                child->SetDrawChildren(false);
                const float d[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
                add(d, m);
            }
        }
    }
    const Matrix4 identity = Matrix4::Identity();
    if (count == 0) {
        // An empty scope still yields a shape, a unit box at the mover's origin.
        SetGeometry(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), identity.m, 0);
    } else if (count == 1) {
        SetGeometry(boxes[0], matrices[0].m, 0);
    } else {
        McdGeometry* aggregate = McdAggregateCreate(framework, count);
        // Each box keeps its own matrix inside the aggregate, which is why the aggregate itself is
        // placed by the identity.
        for (int32_t i = 0; i < count; ++i) McdAggregateInsertElement(aggregate, boxes[i], matrices[i].m);
        SetGeometry(aggregate, identity.m, 0);
    }
}

// ---- Shape file ------------------------------------------------------------------------

bool CollisionGeometry::DecodeShapeFile(const uint8_t* bytes, size_t size, std::vector<ShapeRecord>* records,
                                        const char** reason) {
    records->clear();
    if (bytes == nullptr || size < kHeaderBytes) {
        *reason = "no header";
        return false;
    }
    if (U32(bytes) != TAG_FILE) {
        *reason = "not a shape file (the first tag is not 30)";
        return false;
    }
    if (size < kHeaderBytes + 4) {
        *reason = "no shape count";
        return false;
    }
    const uint32_t count = U32(bytes + kHeaderBytes);
    if (count == 0) {
        *reason = "no shapes";
        return false;
    }
    size_t at = kHeaderBytes + 4;
    uint32_t read = 0;
    // Here at never exceeds size, so the unsigned subtraction below cannot wrap. Every pass moves
    // at forward by at least the 16 header bytes, so a file of nothing but skipped tags ends in
    // the error below.
    while (read < count) {
        if (size - at < kHeaderBytes) {
            *reason = "the file ends before its count of shapes";
            return false;
        }
        const uint32_t tag = U32(bytes + at);
        const size_t body = U32(bytes + at + 8);
        const uint8_t* p = bytes + at + kHeaderBytes;
        // Compared by subtraction, since adding a huge body to at could overflow. The check above
        // ensured that the 16 bytes taken off are there.
        if (body > size - at - kHeaderBytes) {
            *reason = "a record runs past the end of the file";
            return false;
        }
        // Moved on before the tag is looked at, so skipped records are stepped over as well. From
        // here on p, not at, points to this record's body.
        at += kHeaderBytes + body;
        if (tag != TAG_BOX && tag != TAG_SPHERE && tag != TAG_BOX_MESH) continue;
        ++read;
        // Smallest body in bytes: 68 for a sphere, 76 for a box, 80 for a box mesh with its vertex
        // count. A longer body is accepted.
        const size_t need = kMatrixBytes + (tag == TAG_SPHERE ? 4 : (tag == TAG_BOX ? 12 : 16));
        if (body < need) {
            *reason = "a record is shorter than its shape";
            return false;
        }
        ShapeRecord record;
        record.tag = tag;
        ReadMatrix(p, &record.placement);
        if (tag == TAG_SPHERE) {
            record.radius = F32(p + kMatrixBytes);
        } else {
            for (int i = 0; i < 3; ++i) record.dimensions[i] = F32(p + kMatrixBytes + 4 * i);
        }
        bool usable = tag == TAG_SPHERE ? Usable(record.radius, true) : true;
        for (int i = 0; i < 3 && tag != TAG_SPHERE; ++i) usable = usable && Usable(record.dimensions[i], true);
        for (float v : record.placement.m) usable = usable && Usable(v, false);
        if (!usable) {
            *reason = "a shape's sizes or placement are not usable numbers";
            return false;
        }
        if (tag == TAG_BOX_MESH) {
            const uint32_t vertices = U32(p + kMatrixBytes + 12);
            // Dividing the space left avoids the overflow that vertices * 12 could cause. A body
            // of 104 bytes leaves 24 after the fixed 80, so 2 vertices pass and 3 are refused. The
            // vertices themselves are not decoded.
            if (vertices > (body - need) / 12) {
                *reason = "a box mesh's vertices run past its record";
                return false;
            }
        }
        if (static_cast<int>(records->size()) >= MAX_FILE_SHAPES) {
            DebugPrint("WARNING: CollisionGeometry: more than %d shapes in a shape file; shape %u is left out\n",
                       MAX_FILE_SHAPES, read);
        } else {
            records->push_back(record);
        }
        if (tag == TAG_BOX_MESH) break;
    }
    // True means at least one record was kept, which LoadShapeFile relies on. After a false result
    // the list may still hold the records decoded before the error.
    return true;
}

CollisionGeometry* CollisionGeometry::LoadShapeFile(const char* fileName, Cfile& stream, World* world) {
    const int32_t size = stream.GetSize() - stream.Tell();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0u);
    // A short read empties the buffer, so it is reported through the decoder as a missing header.
    if (!bytes.empty() && stream.Read(bytes.data(), size) != size) bytes.clear();
    std::vector<ShapeRecord> records;
    const char* reason = "";
    if (!DecodeShapeFile(bytes.data(), bytes.size(), &records, &reason)) {
        DebugPrint("ERROR: CollisionGeometry::LoadShapeFile %s: %s\n", fileName ? fileName : "(null)", reason);
        return nullptr;
    }
    McdFramework* framework = world ? world->GetFramework() : nullptr;
    // Returned with a count of 0, so the caller is already the first owner and calls AddRef for
    // further ones only.
    CollisionGeometry* g = new CollisionGeometry;
    if (fileName) CopyBaseName(g->m_Name, sizeof(g->m_Name), fileName);
    g->m_BoundsMax = Vec3{-kFar, -kFar, -kFar};
    g->m_BoundsMin = Vec3{kFar, kFar, kFar};
    // A box mesh ends the file: the shapes before it only widen the bounds.
    const bool mesh = records.back().tag == TAG_BOX_MESH;
    McdGeometry* shapes[MAX_FILE_SHAPES];
    const int32_t count = static_cast<int32_t>(records.size());
    for (int32_t i = 0; i < count; ++i) {
        const ShapeRecord& r = records[static_cast<size_t>(i)];
        if (r.tag == TAG_BOX_MESH) {
            // Turned by pi about x (y and z change sign); both slots get a box of its size.
            Matrix4 m = r.placement;
            // Negating columns 1 and 2 applies the half turn after the placement, so the offset
            // turns too: a translation of (1, 2, 3) becomes (1, -2, -3).
            for (int row = 0; row < 4; ++row) {
                m.m[row * 4 + 1] = -m.m[row * 4 + 1];
                m.m[row * 4 + 2] = -m.m[row * 4 + 2];
            }
            g->m_Placement = m;
            g->WidenByBox(r.dimensions, m.m);
            g->m_Geometry[0] = MakeShape(framework, r);
            // A separate geometry, so ResizeBox can change one slot without altering the other.
            g->m_Geometry[1] = MakeShape(framework, r);
            return g;
        }
        if (r.tag == TAG_SPHERE) {
            g->Widen(Vec3{r.radius, r.radius, r.radius});
            g->Widen(Vec3{-r.radius, -r.radius, -r.radius});
        } else {
            g->WidenByBox(r.dimensions, r.placement.m);
        }
        // With a box mesh at the end no kit object is made for the earlier shapes, since nothing
        // would own it. The loop then returns at the mesh, so the code below runs only when every
        // entry of shapes has been filled.
        if (!mesh) shapes[i] = MakeShape(framework, r);
    }
    if (count == 1) {
        g->SetGeometry(shapes[0], records[0].placement.m, 0);
    } else {
        McdGeometry* aggregate = McdAggregateCreate(framework, count);
        for (int32_t i = 0; i < count; ++i) {
            McdAggregateInsertElement(aggregate, shapes[i], records[static_cast<size_t>(i)].placement.m);
        }
        g->SetGeometry(aggregate, Matrix4::Identity().m, 0);
    }
    return g;
}
