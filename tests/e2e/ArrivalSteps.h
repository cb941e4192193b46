#pragma once
// The drive into the first town as the runs that trade play it: from the title, a begun
// career of driver 32 (who starts in TOWND on the journey to TOWNA) starts on the road
// with the journey's chase suppressed; after the count-down the truck is driven east into
// TOWNA's region, braked beside the parking box so that it does not park, the parking
// clock runs out, select closes the arrival summary, and the trading post auto-saves and
// opens its menu. The steps stop once the post's menu has settled and the save is done.
// `LeavePost` then leaves a post whose menu has settled: its tips, the leave question,
// the journey planner's proposal (its tip closed) and tier 1 (its tip closed), up to the
// scene set-up of the next drive.

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "VirtualPad.h"

#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSSummaryMenuState.h"
#include "frontend/TipStates.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/SceneInitState.h"
#include "gameplay/map/GSSatNav.h"
#include "gameplay/map/GSSatNavMenus.h"
#include "states/menu/MenuButton.h"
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
    // Set by the caller: the throttle goes down as the summary comes up and stays held
    // until the summary has closed (a player still on the pedal when the truck stops).
    bool throttleIntoSummary = false;
    // While the throttle was held, frames on which the summary's focus was off its one
    // button (it has nothing else to select).
    int summaryFocusLost = 0;
};

// Yellow pixels (the parking box's paint) on the road round the truck. The truck stands in
// the box, and its box trailer hides the box's middle and front from the chase camera: the
// box shows as its long sides beside the trailer's rear wheels, down to the frame's foot.
// The band between the radar and the speedometer keeps the HUD's colours out.
inline int YellowPixels(const TestImage& image) {
    int n = 0;
    for (int y = image.height / 3; y < image.height; ++y) {
        for (int x = image.width / 3; x < image.width * 2 / 3; ++x) {
            const int r = Channel(image, x, y, 16), g = Channel(image, x, y, 8), b = Channel(image, x, y, 0);
            n += r > 180 && g > 150 && b < 90 && r - b > 120;
        }
    }
    return n;
}

// The post's menu is up and settled, and its auto-save done.
inline bool PostMenuSettled() {
    auto* menu = Find<GSTradingPostMenuState>();
    return menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning && menu->GetSlider() != nullptr &&
           menu->GetSlider()->IsSettled() && !IsAutoSaveBusy();
}

// Adds the steps to `run`. `presented` reads the frame last shown (the fixture's);
// `stepsPerFrame` is the fixed steps the run's fake clock makes in a frame (1 or 3): the
// waits' frame limits are for three and grow for fewer.
inline ScriptedRun& DriveIntoTown(ScriptedRun& run, Seen& seen, const char* name, TestImage (*presented)(),
                                  uint32_t stepsPerFrame = 3) {
    const uint32_t scale = stepsPerFrame >= 3 ? 1 : 3;
    auto truck = [] { return GSGameState::GetPlayerTruck(); };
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
        .Do("summary",
            [&seen] {
                seen.summaryShown = true;
                if (seen.throttleIntoSummary) PushKey(SDL_SCANCODE_UP, true);
            })
        .Wait(
            [&seen, n = 0]() mutable {
                if (!seen.throttleIntoSummary) return true;
                auto* summary = Find<GSSummaryMenuState>();
                const FocusControl* focused = summary ? summary->GetPanel().GetFocusGroup().GetFocused() : nullptr;
                if (focused != nullptr && !focused->IsSelectable()) ++seen.summaryFocusLost;
                return ++n > 90; // well past the first repeats of a held key
            },
            "throttle held", 200)
        // Select counts the lines at once, then closes the summary.
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSTradingPost>() != nullptr; }, "summary closed", 40)
        .Do("off the throttle", [] { PushKey(SDL_SCANCODE_UP, false); })
        // The post's auto-save, its cut-scene and its menu.
        .Wait(PostMenuSettled, "post menu", 1500 * scale);
}

// What leaving a post saw.
struct Leaving {
    int tipsBeforeConfirm = 0; // selects pressed on tips before the leave question
    bool askedToLeave = false;
    bool plannerShown = false;
};

// The yes/no question (a tip's dialog is one too, with its OK alone).
inline GSConfirmDialogState* Question() {
    auto* dialog = Find<GSConfirmDialogState>();
    return dynamic_cast<TipDialogState*>(dialog) != nullptr ? nullptr : dialog;
}

// Adds the steps that choose leave on a post's settled menu up to its question: right
// until leave has the focus, then select; the post's unseen tips closed by select as they
// come (tipsteps::TipCloser; the menu comes back at the entry last opened, and leave is
// chosen again until the question comes).
// `tipsClosed` (when given) counts the tips closed on the way.
inline ScriptedRun& ToTheLeaveQuestion(ScriptedRun& run, int* tipsClosed, uint32_t frames) {
    return run.Wait(
            [tipsClosed, closer = tipsteps::TipCloser(), keyDown = false, rest = 0]() mutable {
                if (Question() != nullptr) return true;
                // The menu's key comes up on the frame after it went down.
                if (keyDown) {
                    PushKey(SDL_SCANCODE_RETURN, false);
                    PushKey(SDL_SCANCODE_RIGHT, false);
                    keyDown = false;
                    rest = 1;
                    return false;
                }
                const bool tipUp = closer.Frame();
                if (tipsClosed != nullptr) *tipsClosed = closer.closed;
                if (tipUp) return false;
                if (rest > 0) {
                    --rest;
                    return false;
                }
                auto* menu = Find<GSTradingPostMenuState>();
                if (menu == nullptr || menu->GetPhase() != States::BaseState::PhaseRunning ||
                    menu->GetSlider() == nullptr || !menu->GetSlider()->IsSettled()) {
                    return false;
                }
                PushKey(menu->GetEntry() == GSTradingPostMenuState::LEAVE ? SDL_SCANCODE_RETURN : SDL_SCANCODE_RIGHT,
                        true);
                keyDown = true;
                return false;
            },
            "leave", frames);
}

// Adds the steps that leave a post whose menu has settled up to the journey planner's
// proposal: leave (ToTheLeaveQuestion); 'Y'; the planner shown. `scale` grows the waits
// for a run of fewer than three fixed steps a frame.
inline ScriptedRun& OpenPlanner(ScriptedRun& run, Leaving& seen, uint32_t scale = 1) {
    auto running = [](const States::BaseState* s) {
        return s != nullptr && s->GetPhase() == States::BaseState::PhaseRunning;
    };
    return ToTheLeaveQuestion(run, &seen.tipsBeforeConfirm, 900 * scale)
        .Wait([running] { return running(Question()); }, "question", 200 * scale)
        .Do("question", [&seen] { seen.askedToLeave = true; })
        .Frames(40 * scale) // the question opens
        // 'N' has the focus: left to 'Y', then select.
        .TapUntil(SDL_SCANCODE_LEFT,
                  [] {
                      auto* ask = Question();
                      return ask != nullptr && ask->GetChoiceButton(0) != nullptr &&
                             ask->GetChoiceButton(0)->IsFocused();
                  },
                  "to yes", 10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Question() == nullptr; }, "yes", 20)
        // The planner proposes the next town; confirm it, then tier 1.
        .Wait(
            [&seen, running] {
                seen.plannerShown = running(Find<GSSatNavMenuState>());
                return seen.plannerShown && Find<GSSatNav>() != nullptr &&
                       Find<GSSatNav>()->GetStage() == GSSatNav::SHOW;
            },
            "planner", 900 * scale);
}

// Adds the steps that leave a post whose menu has settled, up to the next drive's scene
// set-up: the planner opened (OpenPlanner), its proposed town confirmed and tier 1 taken.
inline ScriptedRun& LeavePost(ScriptedRun& run, Leaving& seen, uint32_t scale = 1) {
    auto running = [](const States::BaseState* s) {
        return s != nullptr && s->GetPhase() == States::BaseState::PhaseRunning;
    };
    OpenPlanner(run, seen, scale);
    // The planner's tip over its town list (the first time), read and closed.
    tipsteps::CloseTips(run, 30 * scale, "the planner's tip")
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSSatNavBonusMenuState>() != nullptr; }, "destination", 20)
        .Wait([running] { return running(Find<GSSatNavBonusMenuState>()); }, "tiers", 300 * scale);
    // The tiers' tip (the first time), read and closed.
    return tipsteps::CloseTips(run, 20 * scale, "the tiers' tip")
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return g_PlayerProfile->GetCareer().GetDelivery().m_Option == 1; }, "tier 1",
                  10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSSatNavBonusMenuState>() == nullptr; }, "confirm", 20)
        .Wait([] { return Find<SceneInitState>() != nullptr; }, "the next scene", 900 * scale);
}

} // namespace arrival
