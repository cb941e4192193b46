#pragma once
// The running in-game state as the layers below the gameplay see it (the flash overlay,
// the HUD's widgets): no "LOCAL" bank and a hold-off count the test reads.

#include "states/flash/GameplayServices.h"

#include <cstdint>

class FakeGameLink : public GameStateLink {
public:
    T_ARCBANK* GetLocalBank() const override { return nullptr; }
    int32_t GetHoldOff() const override { return m_HoldOff; }
    void SetHoldOff(int32_t steps) override { m_HoldOff = steps; }

private:
    int32_t m_HoldOff = 0;
};
