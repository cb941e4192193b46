#pragma once
// What the flash overlay needs of the in-game state: the transition request flag, the
// running in-game state (none outside a game) with its "LOCAL" bank and its hold-off
// counter; and the HUD's twelve dialog slots, which the HUD fills in.

#include <cstdint>

class Camera;
class GUIElement;
class Mover;
class PositionedObject;
class T_ARCBANK;
class VehicleMover;

// Set while the player is being moved between places (the transition overlay runs).
extern bool g_TransitionZone;

// What the layers below the gameplay reach of the running in-game state (GSGameState,
// which registers itself while it exists).
class GameStateLink {
public:
    // The running in-game state, or null outside a game.
    static GameStateLink* GetRunning() { return s_Running; }
    static void SetRunning(GameStateLink* link) { s_Running = link; }

    // The archive bank "LOCAL"; null until the state has made it.
    virtual T_ARCBANK* GetLocalBank() const = 0;
    // Steps left during which the game holds off; counted down by one per step.
    virtual int32_t GetHoldOff() const = 0;
    virtual void SetHoldOff(int32_t steps) = 0;
    // The traffic pool of the game's route tracker: a road vehicle of the game joins it
    // when it is made and leaves it when it is destroyed. Nothing without a tracker.
    virtual void TrackVehicle(Mover* vehicle) { (void)vehicle; }
    virtual void UntrackVehicle(Mover* vehicle) { (void)vehicle; }
    // The player's truck and trailer; null when there are none.
    virtual VehicleMover* PlayerTruck() const { return nullptr; }
    virtual VehicleMover* PlayerTrailer() const { return nullptr; }
    // Whether a local state (sub-state) of that type code runs (6: a police or biker
    // chase); none without a local-state manager.
    virtual bool IsLocalStateRunning(int32_t type) const {
        (void)type;
        return false;
    }
    // The camera the game draws through now; null when there is none.
    virtual Camera* CurrentCamera() const { return nullptr; }
    // A spoken tip of the trading world by its audio name; false when none was triggered.
    virtual bool TriggerAudioTip(const char* audioName) {
        (void)audioName;
        return false;
    }

protected:
    ~GameStateLink() = default;

private:
    static GameStateLink* s_Running;
};

// The HUD's twelve dialog slots as the layers below the gameplay reach them: the HUD
// (g_Hud) installs itself when it is built and leaves when it is destroyed. Without a
// HUD a registration is refused (logged) and a removal does nothing.
class HudDialogSlots {
public:
    // Registers the element in the first free slot; true when it was already there or was
    // added, false when every slot is taken.
    virtual bool SetHudDialog(GUIElement* element) = 0;
    // Clears every slot that holds the element.
    virtual void RemoveHudDialog(GUIElement* element) = 0;

protected:
    ~HudDialogSlots() = default;
};

void SetHudDialogSlots(HudDialogSlots* slots);
HudDialogSlots* GetHudDialogSlots();
bool HudSetDialog(GUIElement* element);
void HudRemoveDialog(GUIElement* element);

// The HUD's map icons as the layers below the gameplay reach them: the HUD (g_Hud)
// installs itself when it is built and leaves when it is destroyed. Without a HUD the
// calls do nothing.
class HudMapIcons {
public:
    // Adds a map icon of the kind (the HUD's icon kinds) that follows the object.
    virtual void AddMapIconFor(PositionedObject* object, int32_t kind) = 0;
    // Removes every map icon that follows the object.
    virtual void RemoveMapIconsOf(const PositionedObject* object) = 0;

protected:
    ~HudMapIcons() = default;
};

void SetHudMapIcons(HudMapIcons* icons);
HudMapIcons* GetHudMapIcons();
void HudAddMapIcon(PositionedObject* object, int32_t kind);
void HudRemoveMapIcons(const PositionedObject* object);
