#pragma once
// The link between the player's controls and the vehicle the player drives. There is one,
// g_PlayerVehicleLink, for the whole run: the vehicle (a weak reference), where the
// player's controller pointer lives, the camera that was current when the vehicle was
// taken over, and the force-feedback state. While it holds a controller, its vehicle
// counts as player driven. The replay channels and the force-feedback step come with the
// player's controls.

#include "core/Object.h"

#include <cstdint>

class Camera;
class Controller;
class VehicleMover;

class PlayerVehicleLink {
public:
    PlayerVehicleLink() = default;
    virtual ~PlayerVehicleLink() = default;
    PlayerVehicleLink(const PlayerVehicleLink&) = delete;
    PlayerVehicleLink& operator=(const PlayerVehicleLink&) = delete;

    // The level's start and end: the vehicle is let go (its own link stays), the jolt
    // time and the last speed cleared; the controller slot and the camera stay.
    virtual void Reset();
    // Hands the link to a vehicle (null: to none): the old one is released (its effects
    // stopped, its link cleared) and the new one linked. True when a vehicle was given.
    virtual bool Attach(VehicleMover* vehicle);
    void SetSlot(Camera* camera) { m_Camera = camera; }

    // The controller slot is set and points at a controller.
    bool HoldsController() const { return m_ControllerSlot != nullptr && *m_ControllerSlot != nullptr; }
    Controller* GetController() const { return HoldsController() ? *m_ControllerSlot : nullptr; }
    VehicleMover* GetVehicle() const;

    // Null, or the address of an entry of the controllers table.
    Controller** m_ControllerSlot = nullptr;
    ObjectRef m_VehicleRef;
    Camera* m_Camera = nullptr;
    uint32_t m_LastJoltTime = 0;
    float m_PreviousSpeed = 0.0f;
};

extern PlayerVehicleLink g_PlayerVehicleLink;
