#pragma once
// The link between the player's controls and the vehicle the player drives. There is one,
// g_PlayerVehicleLink, for the whole run: the vehicle (a weak reference), where the
// player's controller pointer lives, the camera that was current when the vehicle was
// taken over, and the force-feedback state. While it holds a controller, its vehicle
// counts as player driven. It holds the 13 replay channels through which the drive step
// codes the player's controls, and once a step it works out the force-feedback values
// for the player's controller (steering load, surface, damper, rumble and jolts).

#include "core/Object.h"
#include "vehicle/ReplayManager.h"

#include <cstdint>

class Camera;
class Controller;
class VehicleMover;

class PlayerVehicleLink {
public:
    static constexpr int32_t CHANNELS = 13;

    PlayerVehicleLink() = default;
    // The vehicle let go, then the channels unlisted.
    virtual ~PlayerVehicleLink();
    PlayerVehicleLink(const PlayerVehicleLink&) = delete;
    PlayerVehicleLink& operator=(const PlayerVehicleLink&) = delete;

    // The level's start and end: the vehicle is let go (its own link stays), the jolt
    // time and the last speed cleared; the controller slot and the camera stay.
    virtual void Reset();
    // Hands the link to a vehicle (null: to none): the old one is released (its effects
    // stopped, its link cleared) and the new one linked. True when a vehicle was given.
    virtual bool Attach(VehicleMover* vehicle);
    void SetSlot(Camera* camera) { m_Camera = camera; }
    // Once a step for the player's vehicle: the controller's centring force, surface
    // effect, damper, rumble and jolts. Nothing without a vehicle or a controller, or
    // while the vehicle is not player driven (control mode 1).
    void UpdateForceFeedback();

    // The controller slot is set and points at a controller.
    bool HoldsController() const { return m_ControllerSlot != nullptr && *m_ControllerSlot != nullptr; }
    Controller* GetController() const { return HoldsController() ? *m_ControllerSlot : nullptr; }
    VehicleMover* GetVehicle() const;

    ReplayChannel m_Channels[CHANNELS];
    // Null, or the address of an entry of the controllers table.
    Controller** m_ControllerSlot = nullptr;
    ObjectRef m_VehicleRef;
    Camera* m_Camera = nullptr;
    uint32_t m_LastJoltTime = 0;
    float m_PreviousSpeed = 0.0f;
};

extern PlayerVehicleLink g_PlayerVehicleLink;
