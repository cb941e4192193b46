#include "core/DataBanks.h"

T_ARCBANK* g_StaticDataBank = nullptr;
T_ARCBANK* g_DataBank = nullptr;
