#include "world/land/LandPhysicsObject.h"

#include "core/DebugPrint.h"

bool LandPhysicsObject::CarriesObject(const uint8_t* record, int32_t size) {
    return record != nullptr && size >= RECORD_SIZE && le::U16(record + 96) == LAYOUT;
}

UserData* LandPhysicsObject::Create(const uint8_t* record, int32_t size, void* storage, int32_t storageSize) {
    return BuildUserData<LandPhysicsObject>(storage, storageSize,
                                            [&](LandPhysicsObject& object) { return object.ReadObject(record, size); });
}

bool LandPhysicsObject::ReadObject(const uint8_t* record, int32_t size) {
    if (!CarriesObject(record, size) || !ReadRecord(record, size)) return false;
    m_HideWithId = le::I16(record + 98);
    m_ShowWithId = le::I16(record + 100);
    const uint8_t material = record[102];
    bool box = le::AllFinite(record + 104, 3);
    Vec3 half{0.0f, 0.0f, 0.0f};
    if (box) {
        half = Vec3{le::F32(record + 104), le::F32(record + 108), le::F32(record + 112)};
        box = half.x > 0.0f && half.y > 0.0f && half.z > 0.0f && half.x <= MAX_HALF_SIZE &&
              half.y <= MAX_HALF_SIZE && half.z <= MAX_HALF_SIZE;
    }
    const Vec3 centre = GetPosition();
    if (!box || !m_Box.Set(centre - half, centre + half, material)) {
        DebugPrint("ERROR: LandPhysicsObject: object %d (type %d) has no box of half sizes above 0 and up to %g; it "
                   "has nothing solid\n",
                   m_Index, m_TypeNumber, static_cast<double>(MAX_HALF_SIZE));
        m_Box.Clear();
    }
    Reset();
    return true;
}

void LandPhysicsObject::Reset() {
    UserData::Reset();
    if (m_ShowWithId < 1) Enable();
}

void LandPhysicsObject::Translate(const Vec3& offset) {
    UserData::Translate(offset);
    m_Box.Translate(offset);
}

int32_t LandPhysicsObject::CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity,
                                            const Vec3& boxMin, const Vec3& boxMax, int32_t element) const {
    if (!IsEnabled() || !m_Box.Meets(boxMin, boxMax)) return count;
    return m_Box.Collect(buffer, count, capacity, element);
}
