/*
 * Turns the truck's swing into fall and stumble messages, or into a drifting balance. Update
 * gathers the rate at which the sway changes into an energy that leaks away, and broadcasts when a
 * threshold is passed. UpdateBalance uses the same energy field as a signed value, which Update
 * would clamp at 0, so drive a trigger through one of them only.
 */
#include "actors/characters/GSFallTrigger.h"

#include "actors/vehicles/GSPlayerTruck.h"
#include "core/Maths.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "world/land/Land.h"

#include <cmath>

namespace {

bool PlayerTruckSway(Vec3* out) {
    GameStateLink* game = GameStateLink::GetRunning();
    auto* truck = ObjectCast<GSPlayerTruck>(game ? game->PlayerTruck() : nullptr);
    return truck != nullptr && truck->GetSwayReading(out);
}

GSFallTrigger::SwaySource g_SwaySource = &PlayerTruckSway;

} // namespace

void GSFallTrigger::SetSwaySource(SwaySource source) { g_SwaySource = source ? source : &PlayerTruckSway; }

bool GSFallTrigger::ReadSway(Vec3* out) { return g_SwaySource(out); }

// Keeps the name pointer, not a copy, so the string must outlive its use here. A threshold of 0 or
// less silences its message.
void GSFallTrigger::Arm(const char* name, float stumble, float fall) {
    stateName = name;
    stumbleThreshold = stumble;
    fallThreshold = fall;
}

void GSFallTrigger::Tell(const char* text) const {
    if (stateName == nullptr) return;
    if (States::BaseState* top = GetRootState()) top->Broadcast(stateName, text, 0);
}

void GSFallTrigger::Update() {
    if (!active) return;
    if (Land::FindActiveRegion(FALL_REGION_KIND, -1) != nullptr) {
        Tell("FALL:LEFT");
        return;
    }
    Vec3 reading{0.0f, 0.0f, 0.0f};
    if (!ReadSway(&reading)) return;
    // The length carries the sign opposite to x: (3, 4) gives -5 and (-3, 4) gives 5.
    float s = std::sqrt(reading.x * reading.x + reading.y * reading.y);
    if (reading.x > 0.0f) s = -s;
    sway = s;
    // A step below a millisecond (or a negative one) is taken as a millisecond for the
    // rate; the decay uses the true step, never a negative one.
    const float step = g_StepTime > 0.0f ? g_StepTime : 0.0f;
    const float dt = step > MIN_STEP ? step : MIN_STEP;
    rate = (s - previousSway) / dt;
    // A sway change of 1 within 0.02 s adds 50 here; the decay then takes off 17.
    energy += std::fabs(rate);
    if (energy > 0.0f) energy -= DECAY_PER_SECOND * step;
    if (energy < 0.0f) energy = 0.0f;
    if (fallThreshold > 0.0f && energy * 0.01f > fallThreshold) {
        Tell(reading.x < 0.0f ? "FALL:RIGHT" : "FALL:LEFT");
    } else if (stumbleThreshold > 0.0f && std::fabs(s) > stumbleThreshold &&
               !(std::fabs(previousSway) > stumbleThreshold)) {
        Tell(reading.x < 0.0f ? "STUMBLE:RIGHT" : "STUMBLE:LEFT");
    }
    previousSway = s;
}

float GSFallTrigger::UpdateBalance() {
    if (!active) return 0.0f;
    const float step = g_StepTime > 0.0f ? g_StepTime : 0.0f;
    energy += energy > 0.0f ? BALANCE_DRIFT * step : -BALANCE_DRIFT * step;
    Vec3 reading{0.0f, 0.0f, 0.0f};
    if (ReadSway(&reading)) {
        // From energy 10.5 with step 0.02, y = 20 gives 6.5, which is kept; y = -20 gives 14.5,
        // which is dropped.
        const float candidate = energy + step * reading.y * BALANCE_PULL;
        // The player's swerving can hold the balance back, never push it further out
        // or across zero.
        const bool sameSide = (candidate > 0.0f) == (energy > 0.0f) || candidate == 0.0f;
        if (std::fabs(candidate) < std::fabs(energy) && sameSide) energy = candidate;
    }
    return 0.0f;
}
