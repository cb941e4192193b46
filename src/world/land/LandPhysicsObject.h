#pragma once
// LandPhysicsObject: an action point of the land that is something solid (a barrier, a
// crate stack, a gate post): an upright box along the world's axes around the point
// that the land hands the physics kit with the ground while the object is enabled, and
// nothing while it is disabled. Land blocks that come in several variants switch such
// objects with the variant: each carries a hide-with id (switched off while the variant
// of that id is in use) and a show-with id (switched on only while it is); ids of 0 and
// below name no variant.
//
// The user-data factory makes one of every record of type number 800 to 899 that
// carries the object's fields (layout 1, little-endian, after the plain 96 bytes):
//   96 layout u16 (1), 98 hide-with id i16, 100 show-with id i16, 102 physics material
//   u8, 103 u8 (0), 104 half sizes along x, y and z (3 x f32), 116 end.
// The box's centre is the record's position. A record of such a type that is too short
// or of another layout is a plain point (logged); one whose sizes are no box is an
// object with nothing solid (logged), which is still switched on and off.
//
// Game thread only.

#include "world/land/CollisionBox.h"
#include "world/movers/UserData.h"

#include <cstdint>

class LandPhysicsObject : public UserData {
public:
    GV_OBJECT_CLASS(LandPhysicsObject, UserData)

    static constexpr int16_t TYPE_FIRST = 800;
    static constexpr int16_t TYPE_LAST = 899;
    static constexpr int32_t RECORD_SIZE = 116;
    static constexpr uint16_t LAYOUT = 1;
    // The largest half size read (world units); a larger one is no box.
    static constexpr float MAX_HALF_SIZE = 1000.0f;

    static bool IsPhysicsObjectType(int16_t type) { return type >= TYPE_FIRST && type <= TYPE_LAST; }
    // Whether the record carries the object's fields (long enough, layout 1).
    static bool CarriesObject(const uint8_t* record, int32_t size);
    // The object of the record (built in the storage when it fits there); null when the
    // record does not read.
    static UserData* Create(const uint8_t* record, int32_t size, void* storage, int32_t storageSize);

    // Back to the base land's state: enabled, but disabled when it shows only with a
    // variant (a show-with id of 1 or more).
    void Reset() override;
    void Translate(const Vec3& offset) override;

    // Appends the box's triangles when the object is enabled and its box meets the
    // query box; see CollisionBox::Collect.
    int32_t CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                             const Vec3& boxMax, int32_t element) const;

    int16_t m_HideWithId = 0;
    int16_t m_ShowWithId = 0;
    CollisionBox m_Box;

private:
    bool ReadObject(const uint8_t* record, int32_t size);
};
