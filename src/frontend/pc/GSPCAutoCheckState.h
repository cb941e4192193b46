#pragma once
// The save check that runs when the player presses start, before the front end opens
// (state "GVXPCAutoCheck", started by the load/save launcher in mode 4).
//
// It first finishes what interrupted auto-saves left behind (a save whose lock is still
// there), then counts the saves and asks whether the save folder has room. With room it
// ends in its first update. Without, it shows an alert (text 0x0500004A, at least one
// second): select closes it and turns auto-saving off; back closes it and keeps
// auto-saving on.
//
// The two checks the auto-save also uses, verifyName and verifySpaceFunction, are the
// class's static functions.

#include "states/BaseState.h"

#include <cstdint>

class GSPCAutoCheckState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GVXPCAutoCheck";
    static constexpr uint32_t kNoSpaceText = 0x0500004A;
    static constexpr float kAlertMinimumTime = 1.0f;
    // The name of the message the alert sends when it closes.
    static constexpr const char* kAlertMessage = "AlertBoxState";

    // Counts the saves into the save count; false when the save folder's disk has too
    // little room for a few more saves.
    static bool verifySpaceFunction();
    // True when the name is free: a good save name with no save of that name (in any
    // case) in the save folder. A refused name is not free (logged). The wide name is
    // not used.
    static bool verifyName(const char* name, const char16_t* wideName);

    GSPCAutoCheckState();

    // Recovers interrupted saves, counts the saves, and shows the alert when there is
    // no room; done at once.
    int32_t Load() override;
    // Without the alert: ends. With it: back ends (auto-saving stays on); the alert's
    // own select ends it through its message.
    int32_t Update() override;
    // The alert closed by select: auto-saving off.
    void OnMessage(States::GSMessage* message) override;

    bool IsNoSpace() const { return noSpace != 0; }
    bool IsAnswered() const { return answered; }

private:
    uint8_t noSpace = 0;
    bool answered = false;
};
