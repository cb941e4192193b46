/*
 * Holds the one definition of the bank pointers the program shares; constant initialisation makes
 * them null before any constructor runs.
 */
#include "core/DataBanks.h"

T_ARCBANK* g_StaticDataBank = nullptr;
T_ARCBANK* g_DataBank = nullptr;
T_ARCBANK* g_StaticGraphicsBank = nullptr;
T_ARCBANK* g_GraphicsBank = nullptr;
T_ARCBANK* g_StaticSoundBank = nullptr;
T_ARCBANK* g_SoundBank = nullptr;
T_ARCBANK* g_LandPhysicsBank = nullptr;
T_ARCBANK* g_LandGraphicsBank = nullptr;
T_ARCBANK* g_LandSoundBank = nullptr;
T_ARCBANK* g_LandAnimsBank = nullptr;
T_ARCBANK* g_FiddlerBank = nullptr;
