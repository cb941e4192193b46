#pragma once
// The drive into the first town as the runs that trade play it: from the title, a begun
// career of driver 32 (who starts in TOWND on the journey to TOWNA) starts on the road
// with the journey's chase suppressed; after the count-down the truck is driven east into
// TOWNA's region, braked beside the parking box so that it does not park, the parking
// clock runs out, select closes the arrival summary, and the trading post auto-saves and
// opens its menu. The steps stop once the post's menu has settled and the save is done.

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "VirtualPad.h"

#include "frontend/GSSummaryMenuState.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "states/StateHooks.h"
#include "states/menu/MenuSlider.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace arrival {

// What the drive saw on its way.
struct Seen {
    Location* destination = nullptr; // the journey's, once driving
    bool heldBeforeGo = false;       // the truck parked until the count-down's "go"
    int yellowBefore = -1, yellowDuringParking = -1;
    bool boxLaidOut = false;
    int parkingPhaseAtEnd = -1;
    bool summaryShown = false;
};

// Yellow pixels (the parking box's paint) in the frame's middle, where the road ahead of
// the truck lies.
inline int YellowPixels(const TestImage& image) {
    int n = 0;
    for (int y = image.height / 3; y < image.height * 5 / 6; ++y) {
        for (int x = image.width / 6; x < image.width * 5 / 6; ++x) {
            const int r = Channel(image, x, y, 16), g = Channel(image, x, y, 8), b = Channel(image, x, y, 0);
            n += r > 180 && g > 150 && b < 90 && r - b > 120;
        }
    }
    return n;
}

// Adds the steps to `run`. `presented` reads the frame last shown (the fixture's);
// `stepsPerFrame` is the fixed steps the run's fake clock makes in a frame (1 or 3): the
// waits' frame limits are for three and grow for fewer.
inline ScriptedRun& DriveIntoTown(ScriptedRun& run, Seen& seen, const char* name, TestImage (*presented)(),
                                  uint32_t stepsPerFrame = 3) {
    const uint32_t scale = stepsPerFrame >= 3 ? 1 : 3;
    auto truck = [] { return GSGameState::GetPlayerTruck(); };
    auto running = [](const States::BaseState* s) {
        return s != nullptr && s->GetPhase() == States::BaseState::PhaseRunning;
    };
    return run.Wait([] { return levelrun::TitleUp() && g_PlayerProfile != nullptr; }, "title", 900 * scale)
        .Do("career",
            [name] {
                ASSERT_TRUE(levelrun::StartCareerGame(32, name));
                // No journey's chase: the run times the drive into the parking box.
                g_PlayerProfile->m_ChaseSuppressed = 1;
            })
        .Wait(
            [&seen, truck] {
                GSDrivingState* d = levelrun::Driving();
                if (d != nullptr && truck() != nullptr && !d->IsGoSeen()) {
                    seen.heldBeforeGo = truck()->m_ControlMode == VehicleMover::CONTROL_PARKED;
                }
                return d != nullptr && d->GetLoadStep() > 6 && GSGameState::GetInstance()->GetChild() == nullptr;
            },
            "countdown", 1500 * scale)
        .Do("throttle",
            [&seen, presented] {
                seen.destination = g_PlayerProfile->m_JourneyDestination;
                seen.yellowBefore = YellowPixels(presented());
                PushKey(SDL_SCANCODE_UP, true);
            })
        // Off the throttle well before the town; braked near the parking box (its point is at
        // x 225), so that it stops beside the box, on the town's ground, with the box's frame
        // in view behind the truck. Stopped a little off the box, it does not park.
        .Wait([truck] { return truck() != nullptr && truck()->GetPosition().x > 100.0f; }, "to the town", 900 * scale)
        .Do("coast", [] { PushKey(SDL_SCANCODE_UP, false); })
        .Wait([truck] { return Find<GSParkingState>() != nullptr && truck()->GetPosition().x > 203.0f; }, "parking",
              600 * scale)
        .Do("brake", [] { PushKey(SDL_SCANCODE_DOWN, true); })
        // Let go as soon as it stands: held longer, the brake reverses it out of the town.
        .Wait([truck] { return truck()->m_Speed < 0.5f; }, "stopped", 600 * scale)
        .Do("let go", [] { PushKey(SDL_SCANCODE_DOWN, false); })
        .Frames(10)
        .Do("the box",
            [&seen, presented] {
                GSParkingState* parking = Find<GSParkingState>();
                seen.boxLaidOut = parking != nullptr && parking->GetParkingPoint() != nullptr;
                seen.yellowDuringParking = YellowPixels(presented());
            })
        // The clock runs out: the bonus shrinks to nothing and "Park_Failed" shows.
        .Wait(
            [&seen] {
                if (GSParkingState* parking = Find<GSParkingState>()) seen.parkingPhaseAtEnd = parking->GetPhase();
                return Find<GSSummaryMenuState>() != nullptr;
            },
            "summary", 1200 * scale)
        .Do("summary", [&seen] { seen.summaryShown = true; })
        // Select counts the lines at once, then closes the summary.
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSTradingPost>() != nullptr; }, "summary closed", 40)
        // The post's auto-save, its cut-scene and its menu.
        .Wait(
            [running] {
                auto* menu = Find<GSTradingPostMenuState>();
                return running(menu) && menu->GetSlider() != nullptr && menu->GetSlider()->IsSettled() &&
                       !IsAutoSaveBusy();
            },
            "post menu", 1500 * scale);
}

} // namespace arrival
