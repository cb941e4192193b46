#pragma once
// The makers of the road's encounters by local message: type 6 the chases (the payload's
// first word: 1 the police, 2 the staged police chase, 3 the bikers) and type 7 the local
// encounters by mode (2 parking, 9 roadside sub-trader, 10 power-up truck, 13 UFO,
// 14 police helicopter, 15 hobo, 16 rock fall).

#include "gameplay/ingame/GSLocalMessage.h"

namespace States {
class BaseState;
}

namespace EncounterMakers {

States::BaseState* MakeChase(const GSLocalMessage& message);
States::BaseState* MakeLocalEncounter(const GSLocalMessage& message);
// Registers both with the local-state manager.
void Register();

} // namespace EncounterMakers
