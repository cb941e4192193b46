/*
 * Turns a local message into a newly made encounter state. Register hands the two makers to
 * GSLocalStateManager, one for each message type; MakeChase then chooses by the payload's first
 * word and MakeLocalEncounter by the message's mode.
 */
#include "gameplay/encounters/EncounterMakers.h"

#include "core/DebugPrint.h"
#include "gameplay/encounters/GSBikerState.h"
#include "gameplay/encounters/GSCopState.h"
#include "gameplay/encounters/GSHoboState.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSPoliceHelicopterState.h"
#include "gameplay/encounters/GSPowerupTruckState.h"
#include "gameplay/encounters/GSRockFallState.h"
#include "gameplay/encounters/GSSubTraderState.h"
#include "gameplay/encounters/GSUFOState.h"
#include "gameplay/ingame/GSLocalStateManager.h"

namespace EncounterMakers {

// An unknown kind is logged and gives null, so the caller must cope with getting no state.
States::BaseState* MakeChase(const GSLocalMessage& message) {
    switch (message.PayloadWord(0)) {
    case 1: return new GSCopState;
    case 2: return new GSCopStateScripted;
    case 3: return new GSBikerState;
    default:
        DebugPrint("ERROR: a chase of kind %d is not known; the message is dropped\n", message.PayloadWord(0));
        return nullptr;
    }
}

States::BaseState* MakeLocalEncounter(const GSLocalMessage& message) {
    switch (message.mode) {
    case GSSubTraderState::kLocalMode: return GSSubTraderState::Make(message);
    case GSPowerupTruckState::kKind: return new GSPowerupTruckState(message.payload.params);
    case GSHoboState::kKind: return new GSHoboState(message.payload.params);
    case GSRockFallState::kKind: return new GSRockFallState(message.payload.params);
    case GSUFOState::kKind: return new GSUFOState(message.payload.params);
    case GSPoliceHelicopterState::kKind: return new GSPoliceHelicopterState(message.payload.params);
    // Parking takes every mode without a case above, not just its own, and nothing is logged here;
    // a new encounter needs its own case or it ends up as parking.
    default: return GSParkingState::Make(message);
    }
}

// The slot numbers are the message types, so each must stay paired with the maker that reads that
// type's payload.
void Register() {
    GSLocalStateManager::SetMaker(6, &MakeChase);
    GSLocalStateManager::SetMaker(7, &MakeLocalEncounter);
}

} // namespace EncounterMakers
