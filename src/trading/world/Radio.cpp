/*
 * Starts the broadcast at a random clock time, drops the playing state on release, and saves the
 * station first, then the clock.
 */
#include "trading/world/Radio.h"

#include "core/GFS.h"
#include "core/RandNum.h"
#include "trading/world/SaveItems.h"

namespace {

constexpr float SAVE_VERSION = 0.071f;

} // namespace

Radio::Radio() : m_Clock(RandNum::RandUnit() * CLOCK_START_RANGE) {}

void Radio::Release() {
    m_Shown = 0;
    m_StateBits = 0;
}

bool Radio::Serialise() {
    return saveitem::Value(&m_Station, SAVE_VERSION) && saveitem::Float(&m_Clock, "radio clock", SAVE_VERSION);
}
