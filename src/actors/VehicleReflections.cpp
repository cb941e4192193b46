/*
 * Defines the single reflection switch, on until something clears it.
 */
#include "actors/VehicleReflections.h"

uint8_t g_VehicleReflections = 1;
