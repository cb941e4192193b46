#include "Headless.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

namespace {

// The game seeds its random numbers from the time of day; every test program gives it a
// fixed time instead, so that a run draws the same numbers on every machine and every run.
uint32_t FixedSeedClock() { return 20061217u; }

} // namespace

int main(int argc, char** argv) {
    GvHeadlessInit();
    RandNum::SetClockForTest(&FixedSeedClock);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
