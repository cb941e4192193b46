#pragma once
// The switch of the vehicles' reflection pass: while it is 0 no vehicle draws its
// reflection (the boot screens turn it off while they run).

#include <cstdint>

extern uint8_t g_VehicleReflections; // 1 at start
