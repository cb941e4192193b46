/*
 * Carries particle effects along with a moving vehicle by storing where they sit in the frame's
 * own axes. Place turns a world point and basis into frame axes, and Follow turns them back with
 * the current frame on each step. Both use dot products with the frame's rows, which is a true
 * inverse only while the rows are unit length and at right angles.
 */
#include "actors/vehicles/GSParticleEmitter.h"

#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"

namespace {


// The vector in the frame's axes (its dot products with the frame's three rows).
Vec3 InFrame(const Matrix4& m, const Vec3& v) { return Vec3{v.Dot(MatrixRow(m, 0)), v.Dot(MatrixRow(m, 1)), v.Dot(MatrixRow(m, 2))}; }

// A frame-local vector back in world axes.
Vec3 FromFrame(const Matrix4& m, const Vec3& v) { return MatrixRow(m, 0) * v.x + MatrixRow(m, 1) * v.y + MatrixRow(m, 2) * v.z; }

} // namespace

void GSParticleEmitter::BasisAlong(const Vec3& d, Vec3 rows[3]) {
    // The helper axis must not be parallel to the direction: straight up uses x, and so
    // does straight down, where the vertical helper would give a zero basis.
    const Vec3 h = (d.y >= 0.99f || d.y <= -0.99f) ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 a = d.Cross(h);
    // For straight up, with x as the helper, the rows come out as (0, 0, -1), (0, 1, 0) and (-1,
    // 0, 0).
    const Vec3 b = d.Cross(a);
    rows[0] = a;
    rows[1] = d;
    rows[2] = b;
}

// The link may still point to an instance that now shows another definition; that one must not be
// moved by this record.
GSParticleInstance* GSParticleEmitter::LiveInstance() const {
    GSParticleInstance* live = instance.Get();
    return live && live->GetDefinition() == definition ? live : nullptr;
}

void GSParticleEmitter::Place(int32_t def, const Vec3& point, const Vec3 basis[3], const Matrix4& frame,
                              uint32_t flags) {
    const Vec3 origin = MatrixRow(frame, 3);
    localOffset = InFrame(frame, point - origin);
    for (int i = 0; i < 3; ++i) localRotation[i] = InFrame(frame, basis[i]);
    GSParticleInstance* live = instance.Get();
    // Only a linked instance of the same definition starts here. Otherwise the record just holds
    // the definition until StartEmitter is called for it.
    if (live && live->GetDefinition() == def) live->Spawn(point, basis, flags);
    definition = def;
    age = 0.0f;
}

void GSParticleEmitter::EmitAlong(int32_t def, const Vec3& point, const Vec3& direction, const Matrix4& frame,
                                  uint32_t flags) {
    Vec3 basis[3];
    BasisAlong(direction, basis);
    Place(def, point, basis, frame, flags);
}

void GSParticleEmitter::Follow(const Matrix4& frame) {
    age += g_StepTime;
    GSParticleInstance* live = LiveInstance();
    if (live == nullptr) return;
    live->Continue();
    Vec3 rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = FromFrame(frame, localRotation[i]);
    live->SetPlacement(rows, FromFrame(frame, localOffset) + MatrixRow(frame, 3));
    // The link is kept, so Place can still restart this instance with the same definition.
    if (live->GetStrength() <= 0.01f) definition = -1;
}

void GSParticleEmitter::Clear() {
    definition = -1;
    instance.Clear();
}

// Two passes, so a record that already shows the definition wins over a free one: with -1 and 4
// held, asking for 4 gives the second.
GSParticleEmitter* GSWheelEmitterGroup::FindInGroup(int32_t def) {
    for (GSParticleEmitter& e : emitters) {
        if (e.definition == def) return &e;
    }
    for (GSParticleEmitter& e : emitters) {
        if (e.definition == -1) return &e;
    }
    return nullptr;
}

void GSWheelEmitterGroup::FollowGroup() {
    if (owner == nullptr) return;
    for (GSParticleEmitter& e : emitters) e.Follow(owner->GetMatrix());
}
