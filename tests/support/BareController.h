#pragma once
// A controller for tests that answers every query with nothing; tests derive from it
// to record or script what they need.

#include "input/Controller.h"

class BareController : public Controller {
public:
    void Update() override {}
    bool IsAnalog(int) override { return false; }
    bool IsReleased(int) override { return false; }
    bool IsPressed(int) override { return false; }
    float GetValue(int) override { return 0.0f; }
    void ClearInput() override {}
};
