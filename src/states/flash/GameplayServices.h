#pragma once
// What the flash overlay needs of the in-game states until they exist: the transition
// request flag, the in-game state (none outside a game) with its "LOCAL" bank and its
// hold-off counter; and the HUD's twelve dialog slots, which the HUD fills in.

#include <cstdint>

class GUIElement;
class T_ARCBANK;

// Set while the player is being moved between places (the transition overlay runs).
extern bool g_TransitionZone;

class GSGameState {
public:
    // The running in-game state, or null outside a game.
    static GSGameState* GetInstance() { return s_Instance; }
    static void SetInstance(GSGameState* state) { s_Instance = state; }

    // The archive bank "LOCAL"; null until the state has made it.
    T_ARCBANK* GetLocalBank() const { return m_LocalBank; }
    void SetLocalBank(T_ARCBANK* bank) { m_LocalBank = bank; }
    // Steps left during which the game holds off; counted down by one per step.
    int32_t GetHoldOff() const { return m_HoldOff; }
    void SetHoldOff(int32_t steps) { m_HoldOff = steps; }
    void CountDownHoldOff() {
        if (m_HoldOff > 0) --m_HoldOff;
    }

private:
    static GSGameState* s_Instance;
    T_ARCBANK* m_LocalBank = nullptr;
    int32_t m_HoldOff = 0;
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
