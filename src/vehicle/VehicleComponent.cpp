// The part base: its tag and its owners.

#include "vehicle/VehicleComponent.h"

#include "vehicle/VehicleMover.h"

#include <cstring>

VehicleComponent::VehicleComponent() {
    memset(m_Matrix.m, 0, sizeof(m_Matrix.m));
    SetTag("-UNSET-");
}

void VehicleComponent::SetTag(const char* tag) {
    strncpy(m_Tag, tag, TAG_LENGTH - 1);
    // strncpy writes no terminator when the tag fills the seven characters it may copy, as
    // "-UNSET-" does.
    m_Tag[TAG_LENGTH - 1] = '\0';
}

Chassis* VehicleComponent::SetOwner(Chassis* chassis, VehicleMover* vehicle) {
    if (m_Chassis == nullptr && m_Vehicle == nullptr) {
        m_Chassis = chassis;
        m_Vehicle = vehicle;
        return chassis;
    }
    if (m_Chassis) return m_Chassis;
    // Reached only with a vehicle and no chassis, so m_Vehicle is not null here.
    return m_Vehicle->m_Chassis;
}
