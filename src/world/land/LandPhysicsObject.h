#pragma once
// LandPhysicsObject: an action point of the land that stands for something solid (a
// barrier, a post, a crate stack): an upright box along the world's axes, centred on the
// point, that the land hands the physics kit with its ground while the object is enabled
// and leaves out while it is disabled; it is drawn as a plain box while enabled.
//
// Land blocks that come in several variants switch such objects with the variant in use:
// each object carries a hide-with id (it goes while the variant of that id is in use and
// comes back when it goes out) and a show-with id (it is there only while the variant of
// that id is in use). Ids of 0 and below name no variant. The block-swap manager
// (gameplay/world/GSBlockSwapManager.h) does the switching.
//
// The user-data factory makes one of each record of type number 800 to 899 that carries
// the object's fields. The record is the plain 96-byte one, continued (little-endian):
//   96 layout u16 (1), 98 hide-with id i16, 100 show-with id i16, 102 physics material
//   u8, 103 u8 (0), 104 half sizes along x, y and z (3 x f32), 116 end.
// Records of these types written before the objects existed end at 96 bytes and carry
// no layout word: they stay plain points. A record that names layout 1 but is cut short,
// or whose half sizes are no box (not above 0, beyond MAX_HALF_SIZE or not numbers), is
// refused as an object (logged) and read as a plain point.
//
// Game thread only.

#include "platform/physics/Kit.h"
#include "world/movers/UserData.h"

#include <cstdint>

class LandPhysicsObject : public UserData {
public:
    GV_OBJECT_CLASS(LandPhysicsObject, UserData)

    static constexpr int16_t TYPE_FIRST = 800;
    static constexpr int16_t TYPE_LAST = 899;
    static constexpr int32_t RECORD_SIZE = 116;
    static constexpr uint16_t LAYOUT = 1;
    // The largest half size read (world units).
    static constexpr float MAX_HALF_SIZE = 1000.0f;
    // How far from the box a mover's position may be for its body to be woken when the
    // object goes (world units: a truck's half length and more).
    static constexpr float WAKE_MARGIN = 8.0f;
    // The kit triangles of one box: two for each of its four sides and its top.
    static constexpr int32_t TRIANGLES = 10;

    static bool IsPhysicsObjectType(int16_t type) { return type >= TYPE_FIRST && type <= TYPE_LAST; }
    // Whether the record has the layout word of an object (it may still be refused).
    static bool NamesLayout(const uint8_t* record, int32_t size);
    // The object of a record of type 800 to 899 (built in the storage when it fits
    // there). A record without the layout word, or one that is refused (logged), gives a
    // plain point; null only when not even that reads.
    static UserData* Create(int16_t type, const uint8_t* record, int32_t size, void* storage, int32_t storageSize);

    // Back to the base land's state: enabled, but disabled when it shows only with a
    // variant (a show-with id of 1 or more).
    void Reset() override;
    // Also wakes the movers by the box whose bodies the kit has put to rest (one resting
    // on or against it would otherwise stay where it is, held by nothing); movers that
    // start frozen or are held frozen stay so.
    void Disable() override;
    // Draws the box while the object is enabled; true when it drew.
    bool Render() override;

    // The box's corners (world units).
    Vec3 BoxMin() const;
    Vec3 BoxMax() const;
    // Appends the box's kit triangles after the `count` already in the buffer (room for
    // `capacity`) when the object is enabled and its box meets the query box; elements
    // `element` to `element` + TRIANGLES - 1. The new count. The triangles point into
    // this object, which must stay put while the kit reads them.
    int32_t CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                             const Vec3& boxMax, int32_t element);

    int16_t m_HideWithId = 0;
    int16_t m_ShowWithId = 0;
    uint8_t m_Material = 0;
    Vec3 m_Half{0.0f, 0.0f, 0.0f};

private:
    // The object's fields of a layout-1 record; false (logged) when it is refused.
    bool ReadObject(const uint8_t* record, int32_t size);
    // The corners and face planes around the current position.
    void BuildBox();

    float m_Corners[8][3] = {};
    float m_Planes[5][4] = {};
};
