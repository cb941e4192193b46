#pragma once
// The save of changed settings (volumes, bindings) through the auto-save, for the option
// screens that leave once it has ended. An auto-save that runs already keeps the request
// out: it is asked for again once that one has ended, and the screen waits for it.

namespace States {
class BaseState;
}

class SettingsSave {
public:
    // Asks the launcher for the auto-save (mode 10) with the screen as caller; a refusal
    // leaves it pending.
    void Request(States::BaseState* screen);
    // Polled while the screen leaves: false while an auto-save runs or a pending one has
    // just been started; true once the screen may end.
    bool Finished(States::BaseState* screen);
    bool IsPending() const { return pending; }

private:
    bool pending = false;
};
