// The player's link to the vehicle the player drives.

#include "vehicle/PlayerVehicleLink.h"

#include "input/Controller.h"
#include "vehicle/VehicleMover.h"

PlayerVehicleLink g_PlayerVehicleLink;

VehicleMover* PlayerVehicleLink::GetVehicle() const { return static_cast<VehicleMover*>(m_VehicleRef.Get()); }

void PlayerVehicleLink::Reset() {
    m_VehicleRef.Set(nullptr);
    m_LastJoltTime = 0;
    m_PreviousSpeed = 0.0f;
}

bool PlayerVehicleLink::Attach(VehicleMover* vehicle) {
    if (Controller* controller = GetController()) controller->StopEffects();
    if (VehicleMover* old = GetVehicle()) old->SetPlayerLink(nullptr);
    m_VehicleRef.Set(vehicle);
    if (vehicle == nullptr) return false;
    vehicle->SetPlayerLink(this);
    return true;
}
