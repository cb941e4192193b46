#pragma once
// GSParticleEmitter: a vehicle's record of one particle effect on a moving frame. It
// remembers the definition it shows, keeps a weak link to the live instance the particle
// manager made for it, and holds where the effect sits and how it is turned in the
// frame's own axes, so that each step the effect can be carried along with the frame.
//
// A record names a definition; the particle manager gives it a live instance
// (GSParticleManager::StartEmitter). While the instance shows the record's definition the
// record moves it; once the instance's strength has faded the record lets go of its
// definition until it is emitted again.

#include "actors/vehicles/GSParticles.h"
#include "core/Maths.h"

#include <cstdint>

class VehicleMover;

class GSParticleEmitter {
public:
    GSParticleEmitter() = default;
    GSParticleEmitter(const GSParticleEmitter&) = delete;
    GSParticleEmitter& operator=(const GSParticleEmitter&) = delete;

    // Records the definition at the point with the basis rows, all in the frame's axes;
    // a live instance of the same definition is started again there.
    void Place(int32_t definition, const Vec3& point, const Vec3 basis[3], const Matrix4& frame, uint32_t flags);
    // Place with a basis whose second row is the direction.
    void EmitAlong(int32_t definition, const Vec3& point, const Vec3& direction, const Matrix4& frame,
                   uint32_t flags);
    // One step: ages the record and carries a live instance of its definition along with
    // the frame; a faded instance (strength 0.01 or less) frees the record.
    void Follow(const Matrix4& frame);
    // Drops the definition and the instance link.
    void Clear();

    // The live instance when it shows the record's definition, else null.
    GSParticleInstance* LiveInstance() const;
    // The basis EmitAlong builds for a direction: rows a, d, b.
    static void BasisAlong(const Vec3& direction, Vec3 rows[3]);

    float age = 0.0f;
    int32_t definition = -1;
    GSParticleInstanceRef instance;
    Vec3 localOffset{0.0f, 0.0f, 0.0f};
    Vec3 localRotation[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

// A wheel position's pair of records with the vehicle that owns them.
struct GSWheelEmitterGroup {
    VehicleMover* owner = nullptr;
    GSParticleEmitter emitters[2];

    // The record that shows the definition, else the first free one, else null.
    GSParticleEmitter* FindInGroup(int32_t definition);
    // Both records follow the owner's matrix.
    void FollowGroup();
};
