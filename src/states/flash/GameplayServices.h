#pragma once
// What the flash overlay needs of the in-game states until they exist: the transition
// request flag, the in-game state (none outside a game) with its "LOCAL" bank and its
// hold-off counter, and the HUD's twelve dialog slots.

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

class GSHud {
public:
    static constexpr int kSlots = 12;
    // Registers a dialog in the first free slot; true when it is already there. False
    // (logged) when every slot is taken.
    static bool SetHudDialog(GUIElement* dialog);
    static void RemoveHudDialog(GUIElement* dialog);
    static GUIElement* GetHudDialog(int slot);
    // Draws the registered dialogs in slot order (the top state does while no HUD runs).
    static void DrawHudDialogs();
};
