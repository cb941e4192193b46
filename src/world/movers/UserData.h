#pragma once
// UserData: a small typed object that the land places (plain points, junctions, and
// later gates and point sounds): an object with a placement matrix and a row of 16-bit
// keys, made from its record in a land physics file. The record is the file's (96 bytes
// for a plain point, little-endian):
//   0 object header (ignored), 16 placement 4 x 4 f32 (position at 64, 68, 72),
//   80 type number i16, 82 index i16, 84 i16, 86 kind i16, 88 fourth key i16,
//   90 i16, 92 u32, 96 end; larger kinds continue after it.
// The record's bytes are read into the object; the file stays as it was.
//
// The land hands each record to the world's user-data factory by its type number, with
// a slot of its own storage to build the object in. The game installs Create, which
// chooses the class by the type number: -999 nothing, 110 a stop line and the other
// 100s focus gates (world/movers/TriggerUserData.h), the 400s path points, the 800s the
// land's physics objects (world/land/LandPhysicsObject.h), and any other number a plain
// point (the 500s, point sounds, are plain points allocated apart from the land's
// storage). CreatePlain makes the point sounds and physics objects too, and a plain
// point of every other record.

#include "core/Object.h"

#include <cstdint>
#include <cstring>

class UserData : public PositionedObject {
public:
    GV_OBJECT_CLASS(UserData, PositionedObject)

    static constexpr int32_t RECORD_SIZE = 96;
    // The type number for which the factory makes nothing.
    static constexpr int16_t TYPE_NONE = -999;

    UserData() = default;
    // Disables the object and clears its second flag.
    void Reset() override;
    // Refused (disabled, false) while a path override other than the object's own kind
    // holds, and (false) while locked; else enabled.
    bool Enable() override;

    // The matrix and keys of a record of at least RECORD_SIZE bytes; false (nothing
    // read) for a shorter one or a matrix that is not finite.
    bool ReadRecord(const uint8_t* record, int32_t size);

    // The plain factory: a point sound for type numbers 500 to 599, a physics object for
    // 800 to 899 (when the record carries one), a plain point for every other type
    // number but TYPE_NONE (null), and null for a record it cannot read; made in the
    // storage when it fits there.
    static UserData* CreatePlain(int16_t type, const uint8_t* record, int32_t size, void* storage = nullptr,
                                 int32_t storageSize = 0);
    // A plain point of the record whatever its type number; null when it does not read.
    static UserData* CreatePoint(const uint8_t* record, int32_t size, void* storage = nullptr,
                                 int32_t storageSize = 0);
    static void DestroyPlain(UserData* data, bool inPlace = false);
    // The factory by type number (the world's user-data hook): null for TYPE_NONE, a
    // record it cannot read, or a failed allocation. A record too short for its kind is
    // a plain point (logged).
    static UserData* Create(int16_t type, const uint8_t* record, int32_t size, void* storage = nullptr,
                            int32_t storageSize = 0);
    // The paired destroy hook: `inPlace` objects are destroyed in the land's storage,
    // others freed.
    static void Destroy(UserData* data, bool inPlace = false);

    int16_t m_TypeNumber = 0;
    int16_t m_Index = 0;
    int16_t m_Key84 = 0;
    int16_t m_Kind = 0;
    int16_t m_FourthKey = 0;
    int16_t m_Key90 = 0;
    uint32_t m_Word = 0;
    uint8_t m_SecondFlag = 0;
};

// A placed point of the 400s: the plain record and 16 bytes (96..111) that the actors'
// path states read.
class PathPointUserData : public UserData {
public:
    GV_OBJECT_CLASS(PathPointUserData, UserData)
    static constexpr int32_t RECORD_SIZE = 112;
    bool IsPathPoint() const { return true; }
    uint8_t m_Extra[16] = {};
};

// The path set the land's objects and the traffic follow; -1 for none. An object whose
// kind is not negative and differs from it cannot be enabled.
extern int32_t g_PathOverride;

// Little-endian fields of file records (no bounds check: the caller checks first).
namespace le {
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
inline float F32(const uint8_t* p) {
    const uint32_t bits = U32(p);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}
// Whether the f32 there is a number (not an infinity or a NaN: its exponent bits are
// not all set).
inline bool Finite(const uint8_t* p) { return (U32(p) & 0x7F800000u) != 0x7F800000u; }
// Whether the count f32s from there are all numbers. Each is tested without a branch of
// its own (files that pass are the rule), so that several are tested at once.
inline bool AllFinite(const uint8_t* p, int count) {
    uint32_t bad = 0;
    for (int i = 0; i < count; ++i) bad |= static_cast<uint32_t>(!Finite(p + 4 * i));
    return bad == 0;
}
} // namespace le
