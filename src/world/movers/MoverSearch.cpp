// The mover's searches of the world around it.

#include "world/World.h"
#include "world/movers/Mover.h"

// Scans the world's mover slots and returns the first enabled vehicle, other than this mover, that
// lies nearer to the point than both radii plus the margin. Slot order decides, not distance; no
// match gives null.
Mover* Mover::FindOverlappingVehicle(const Vec3& point, float margin) const {
    const World* world = m_World;
    const uint32_t* vehicle = World::s_VehicleHooks.vehicleType;
    if (world == nullptr || vehicle == nullptr) return nullptr;
    for (int32_t slot = 0; slot < World::MAX_MOVERS; ++slot) {
        Mover* other = world->GetMover(slot);
        if (other == nullptr || other == this || !other->IsEnabled() || !other->IsA(vehicle)) continue;
        const float reach = other->m_BoundingRadius + m_BoundingRadius + margin;
        if ((other->GetPosition() - point).LengthSquared() < reach * reach) return other;
    }
    return nullptr;
}
