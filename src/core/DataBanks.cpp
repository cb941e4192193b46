#include "core/DataBanks.h"

T_ARCBANK* g_StaticDataBank = nullptr;
T_ARCBANK* g_DataBank = nullptr;
T_ARCBANK* g_StaticGraphicsBank = nullptr;
T_ARCBANK* g_GraphicsBank = nullptr;
T_ARCBANK* g_StaticSoundBank = nullptr;
