#pragma once
// A mover's collision shape in the physics kit: one kit geometry (a box, a sphere or an
// aggregate of several) with its placement relative to the mover, an optional second
// box, a bounding box, a name and a reference count, so that a mover and its clones
// share one. Filled from the mover script's shape scope (boxes by numbers, or boxes
// fitted to the model's "physicsbox" parts) or from a shape file of the mover's
// physics archive.
//
// Shape file (little-endian; every chunk begins with a 16-byte header {tag u32, unused,
// size u32 = bytes after the header, unused}): a header of tag 30 and the shape count
// (u32), then the records: 35 box {placement 4x4 f32, full dimensions 3 f32}, 36 sphere
// {placement, radius f32}, 37 box mesh {placement, dimensions, vertex count u32, the
// vertices 3 f32 each; it ends the reading}; records of other tags are skipped by their
// size and not counted. The file is decoded and checked before any kit object is made.

#include "core/Maths.h"
#include "platform/physics/Kit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Cfile;
class ScriptReader;
class T_INSTANCE;
class World;

class CollisionGeometry {
public:
    static constexpr int NAME_LENGTH = 32;
    static constexpr int MAX_SCOPE_BOXES = 10;
    static constexpr int MAX_FILE_SHAPES = 9;
    enum : uint32_t { TAG_FILE = 30, TAG_BOX = 35, TAG_SPHERE = 36, TAG_BOX_MESH = 37 };

    // One record of a shape file, decoded.
    struct ShapeRecord {
        uint32_t tag = 0;
        Matrix4 placement = Matrix4::Identity();
        float dimensions[3] = {0.0f, 0.0f, 0.0f}; // boxes and the box mesh
        float radius = 0.0f;                      // spheres
    };

    CollisionGeometry();
    CollisionGeometry(const CollisionGeometry&) = delete;
    CollisionGeometry& operator=(const CollisionGeometry&) = delete;

    void SetGeometry(McdGeometry* geometry, const float placement[16], int32_t slot);
    void SetPlacement(const float placement[16]);
    // Sets the dimensions of the box in the slot; false when the slot holds no box.
    bool ResizeBox(int32_t slot, float x, float y, float z);
    void AddRef() { ++m_References; }
    // The last owner's call destroys the kit geometries and the object.
    void RemoveRef();
    // Destroys the kit geometries of both slots (an aggregate's elements first).
    void Release();

    // The collision-shape scope of a mover script up to its "}": "BOX sx sy sz" and a
    // transform, "INSTANCE-AUTO" (with an instance); at most 10 boxes (the others are
    // refused, logged).
    void ReadScope(ScriptReader& reader, World* world, T_INSTANCE* instance);
    // A new geometry from a shape file read through `stream`, named after the file name
    // without its folder; null (logged) for a damaged file.
    static CollisionGeometry* LoadShapeFile(const char* fileName, Cfile& stream, World* world);
    // The records of a shape file in memory, checked: false (with the reason) when a
    // header, the count or a record's size runs past the end, or the file has no shape.
    // At most MAX_FILE_SHAPES shapes are kept; the others are refused (logged).
    static bool DecodeShapeFile(const uint8_t* bytes, size_t size, std::vector<ShapeRecord>* records,
                                const char** reason);

    // The geometry of the current slot (the mover's model uses it).
    McdGeometry* GetCurrentGeometry() const { return m_Geometry[m_CurrentSlot]; }
    McdGeometry* GetGeometry(int32_t slot) const { return slot == 0 || slot == 1 ? m_Geometry[slot] : nullptr; }
    int32_t GetCurrentSlot() const { return m_CurrentSlot; }
    void SetCurrentSlot(int32_t slot) { m_CurrentSlot = slot == 1 ? 1 : 0; }
    int32_t GetReferences() const { return m_References; }
    const char* GetName() const { return m_Name; }
    const float* GetPlacement() const { return m_Placement.m; }
    const Vec3& GetBoundsMin() const { return m_BoundsMin; }
    const Vec3& GetBoundsMax() const { return m_BoundsMax; }
    void SetBounds(const Vec3& min, const Vec3& max) {
        m_BoundsMin = min;
        m_BoundsMax = max;
    }

private:
    ~CollisionGeometry() = default;
    void Widen(const Vec3& point);
    // The eight corners of a box of full dimensions d placed by m, into the bounds.
    void WidenByBox(const float d[3], const float* m);

    McdGeometry* m_Geometry[2] = {nullptr, nullptr};
    int32_t m_References = 0;
    char m_Name[NAME_LENGTH];
    Vec3 m_BoundsMax{0.0f, 0.0f, 0.0f};
    Vec3 m_BoundsMin{0.0f, 0.0f, 0.0f};
    Matrix4 m_Placement = Matrix4::Identity();
    int32_t m_CurrentSlot = 0;
};

// Three angles about x, y and z (radians), then a translation given as z, y, x; the
// result is Rx x Ry x Rz x T (row vectors).
void ReadTransform(ScriptReader& reader, Matrix4* out);
// Three reals of a script as x, y, z; and three given z first.
Vec3 ReadVector(ScriptReader& reader);
Vec3 ReadVectorZYX(ScriptReader& reader);
