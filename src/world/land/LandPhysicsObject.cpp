/*
 * Turns a land record into an upright solid box, feeds it to the physics kit as triangles and
 * draws it. Create decides between the box and a plain point, and ReadObject fills the box only
 * once its record has passed the checks. The triangle and drawing paths both rebuild the same
 * corners and planes from the current position and half sizes, so a moved object needs no separate
 * update. The enabled state gates both paths, and switching it off also wakes resting bodies
 * nearby.
 */
#include "world/land/LandPhysicsObject.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// The box's faces: the axis of each face's normal and its side (-x, +x, -z, +z, top),
// and the four corners of each (bit 0 x, bit 1 y, bit 2 z set: the high side) in an
// order that turns anticlockwise seen from outside, so that (c1 - c0) x (c2 - c0)
// points out of the box.
struct Face {
    int axis;
    float side;
    int corners[4];
};
constexpr Face kFaces[5] = {
    {0, -1.0f, {0, 4, 6, 2}}, {0, 1.0f, {1, 3, 7, 5}}, {2, -1.0f, {0, 2, 3, 1}},
    {2, 1.0f, {4, 5, 7, 6}},  {1, 1.0f, {2, 6, 7, 3}},
};
// The drawn box's colour and the shade of each face (sides darker than the top).
constexpr uint32_t kColour = 0xFFD06020u;
constexpr float kShade[5] = {0.6f, 0.75f, 0.7f, 0.85f, 1.0f};

float Along(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Scales the three low bytes and keeps the top byte as it is. Fractions are cut off: 0xFFD06020 at
// shade 0.6 gives 208 to 124, 96 to 57 and 32 to 19, so 0xFF7C3913. A shade above 1 could carry a
// byte into its neighbour, so shades must stay within 0 to 1.
uint32_t Shaded(uint32_t colour, float shade) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float c = static_cast<float>((colour >> shift) & 0xFFu) * shade;
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

} // namespace

bool LandPhysicsObject::NamesLayout(const uint8_t* record, int32_t size) {
    return record != nullptr && size >= UserData::RECORD_SIZE + 2 && le::U16(record + UserData::RECORD_SIZE) == LAYOUT;
}

UserData* LandPhysicsObject::Create(int16_t type, const uint8_t* record, int32_t size, void* storage,
                                    int32_t storageSize) {
    if (NamesLayout(record, size)) {
        const bool inPlace = storage && storageSize >= static_cast<int32_t>(sizeof(LandPhysicsObject));
        LandPhysicsObject* object = inPlace ? new (storage) LandPhysicsObject : new (std::nothrow) LandPhysicsObject;
        if (object == nullptr) return nullptr;
        if (object->ReadObject(record, size)) return object;
        // The storage belongs to the caller, so an object built there is only destroyed, never
        // deleted. That must happen before CreatePoint below is given the same bytes.
        if (inPlace) {
            object->~LandPhysicsObject();
        } else {
            delete object;
        }
    } else if (record != nullptr && size >= UserData::RECORD_SIZE + 2 && le::U16(record + UserData::RECORD_SIZE) != 0) {
        DebugPrint("WARNING: LandPhysicsObject: the record of type %d names layout %u, not %u; it is a plain point\n",
                   type, static_cast<unsigned>(le::U16(record + UserData::RECORD_SIZE)), static_cast<unsigned>(LAYOUT));
    }
    return UserData::CreatePoint(record, size, storage, storageSize);
}

// The base record is read first, because the messages below use its index and type number. The
// object's own fields are set only after every check has passed.
bool LandPhysicsObject::ReadObject(const uint8_t* record, int32_t size) {
    if (!ReadRecord(record, size)) return false;
    if (size < RECORD_SIZE) {
        DebugPrint("ERROR: LandPhysicsObject: the record of object %d (type %d) has %d bytes, fewer than %d; it is a "
                   "plain point\n",
                   m_Index, m_TypeNumber, size, RECORD_SIZE);
        return false;
    }
    // Values that are not finite become a zero box, which the loop below refuses with the same
    // message as a bad size.
    const bool numbers = le::AllFinite(record + 104, 3);
    const Vec3 half = numbers ? Vec3{le::F32(record + 104), le::F32(record + 108), le::F32(record + 112)}
                              : Vec3{0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        const float h = Along(half, axis);
        if (!(h > 0.0f && h <= MAX_HALF_SIZE)) {
            DebugPrint("ERROR: LandPhysicsObject: object %d (type %d) has no box of half sizes above 0 and up to %g; "
                       "it is a plain point\n",
                       m_Index, m_TypeNumber, static_cast<double>(MAX_HALF_SIZE));
            return false;
        }
    }
    m_HideWithId = le::I16(record + 98);
    m_ShowWithId = le::I16(record + 100);
    m_Material = record[102];
    m_Half = half;
    // Reset has to come after the ids are read, since it decides by m_ShowWithId whether to enable
    // the object.
    Reset();
    return true;
}

void LandPhysicsObject::Reset() {
    UserData::Reset();
    if (m_ShowWithId < 1) Enable();
}

void LandPhysicsObject::Disable() {
    // Taken before the base class clears the state, so disabling an object that is already off
    // wakes nobody.
    const bool was = IsEnabled();
    UserData::Disable();
    World* world = Land::GetWorld();
    if (!was || world == nullptr) return;
    // Only a mover's position is tested, not its extent, hence the wide margin. With the centre at
    // x 100 and a half size of 2, positions from 90 to 110 count as near.
    const Vec3 low = BoxMin() - Vec3{WAKE_MARGIN, WAKE_MARGIN, WAKE_MARGIN};
    const Vec3 high = BoxMax() + Vec3{WAKE_MARGIN, WAKE_MARGIN, WAKE_MARGIN};
    for (int32_t slot = 0; slot < World::MAX_MOVERS; ++slot) {
        Mover* m = world->GetMover(slot);
        // Only a body at rest needs waking; one that starts frozen (placed scenery) or is
        // held frozen stays as it was placed.
        if (m == nullptr || m->m_Body == nullptr || !m->m_AtRest || !m->IsEnabled() || m->m_StartFrozen ||
            m->m_HeldFrozen) {
            continue;
        }
        const Vec3 p = m->GetPosition();
        bool near = true;
        for (int axis = 0; axis < 3; ++axis) {
            near = near && Along(p, axis) >= Along(low, axis) && Along(p, axis) <= Along(high, axis);
        }
        if (near) m->Unfreeze();
    }
}

Vec3 LandPhysicsObject::BoxMin() const { return GetPosition() - m_Half; }
Vec3 LandPhysicsObject::BoxMax() const { return GetPosition() + m_Half; }

void LandPhysicsObject::BuildBox() {
    const Vec3 low = BoxMin(), high = BoxMax();
    for (int c = 0; c < 8; ++c) {
        // The bits of the corner number choose low or high: corner 5 (bits 0 and 2) is high x, low
        // y, high z. kFaces relies on this numbering.
        m_Corners[c][0] = (c & 1) ? high.x : low.x;
        m_Corners[c][1] = (c & 2) ? high.y : low.y;
        m_Corners[c][2] = (c & 4) ? high.z : low.z;
    }
    const Vec3 centre = GetPosition();
    for (int f = 0; f < 5; ++f) {
        const Face& face = kFaces[f];
        float* plane = m_Planes[f];
        for (int axis = 0; axis < 3; ++axis) plane[axis] = axis == face.axis ? face.side : 0.0f;
        // The plane's distance from the origin along its normal.
        plane[3] = face.side * Along(centre, face.axis) + Along(m_Half, face.axis);
    }
}

int32_t LandPhysicsObject::CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity,
                                            const Vec3& boxMin, const Vec3& boxMax, int32_t element) {
    if (!IsEnabled()) return count;
    const Vec3 low = BoxMin(), high = BoxMax();
    for (int axis = 0; axis < 3; ++axis) {
        // Boxes that merely touch still count as meeting, since only a strict gap on some axis
        // rejects the object.
        if (Along(high, axis) < Along(boxMin, axis) || Along(boxMax, axis) < Along(low, axis)) return count;
    }
    BuildBox();
    // Every edge of the box is a corner of it: all three edges of a triangle are outer.
    const uint32_t flags = kMcdTriangleBase | kMcdTriangleOuterEdge1 | kMcdTriangleOuterEdge2 | kMcdTriangleOuterEdge3;
    for (int f = 0; f < 5 && count < capacity; ++f) {
        const int* q = kFaces[f].corners;
        for (int half = 0; half < 2 && count < capacity; ++half) {
            // Splits the face into the triangles q0 q1 q2 and q0 q2 q3, which keeps the outward
            // winding for both.
            const int b = half == 0 ? 1 : 2;
            // The element number comes from the face and half, not from the count, so a triangle
            // keeps its number between queries: the second half of the top is always element + 9.
            // When the buffer fills up, the remaining triangles are left out.
            buffer[count++] = McdUserTriangle{
                {m_Corners[q[0]], m_Corners[q[b]], m_Corners[q[b + 1]]}, m_Planes[f], element + 2 * f + half, this,
                flags};
        }
    }
    return count;
}

bool LandPhysicsObject::Render() {
    if (!IsEnabled()) return false;
    BuildBox();
    GrWorldVertex vertices[5 * 6];
    int32_t n = 0;
    for (int f = 0; f < 5; ++f) {
        const int* q = kFaces[f].corners;
        const uint32_t colour = Shaded(kColour, kShade[f]);
        for (int corner : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
            const float* c = m_Corners[corner];
            vertices[n++] = GrWorldVertex{c[0], c[1], c[2], colour, {0, 0}};
        }
    }
    D3DMATRIX identity;
    std::memcpy(identity.m, Matrix4::Identity().m, sizeof(identity.m));
    // The corners are already in world units, so a matrix left over from an earlier draw would
    // displace the box.
    GrSetWorldMatrix(identity);
    GrDrawColouredTriangles3D(vertices, n);
    return true;
}
