#include "trading/world/GameLaunchInfo.h"

void GameLaunchInfo::Reset() {
    *this = GameLaunchInfo();
}
