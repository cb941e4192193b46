/*
 * Defines the storage for the flag the header declares extern.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/WideScreen.h"

uint8_t g_WideScreen = 0;
