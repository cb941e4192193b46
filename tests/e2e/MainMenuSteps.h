#pragma once
// The steps that bring a scripted run to the front end's main menu with a career of
// TRUCKER1 (driver 32, as the character select and the name entry leave it), and small
// reads of the screens below it.

#include "FrontEndRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"

#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSMissionIntroState.h"
#include "frontend/GSMissionMenuState.h"
#include "frontend/GlobalTopState.h"
#include "states/menu/MenuButton.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <utility>

template <class T>
T* ChildAs(States::BaseState* state) {
    return state != nullptr ? dynamic_cast<T*>(state->GetChild()) : nullptr;
}

inline bool Focused(MenuButton* button) { return button != nullptr && button->GetControl().IsFocused(); }

// The career (of driver 32 unless another is given), the front end in the title's place,
// and its main menu opened.
inline void OpenMainMenuSteps(ScriptedRun& run, int32_t driver = 32) {
    run.Do("career", [driver] {
           // The driver's starting status (driver 32's is 803).
           const StartingStatus* status = g_GameWorld != nullptr ? g_GameWorld->FindStartingStatus(driver) : nullptr;
           g_PlayerProfile->StartCareer(status != nullptr ? status->m_NameId : 803);
           g_PlayerProfile->GetCareer().m_Character = driver;
           g_PlayerProfile->SetName("TRUCKER1");
           g_PlayerProfile->m_GameMode = 1;
           g_PlayerProfile->m_NameCheck = 1;
           GSTopState::Instance()->SpawnSubState(0, new GSFrontEndState(true, true), false, false);
       })
        .Wait([] { return Running(FrontEndMenu()) && FrontEndMenu()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "main menu", 900);
}

inline GSMissionMenuState* MissionMenu() { return ChildAs<GSMissionMenuState>(FrontEndMenu()); }
inline MissionCarousel* MissionMenuCarousel() { return MissionMenu() ? MissionMenu()->GetCarousel() : nullptr; }

// From the main menu: the second button opens the mission menu, its carousel at its size.
inline void OpenMissionMenuSteps(ScriptedRun& run, const char* name) {
    run.TapUntil(SDL_SCANCODE_DOWN, [] { return Focused(FrontEndMenu()->GetButton(1)); }, "missions focused")
        .Tap(SDL_SCANCODE_RETURN, name)
        .Wait([] { return Running(MissionMenu()) && MissionMenuCarousel() != nullptr &&
                          MissionMenuCarousel()->IsAtTargetSize(0.5f); },
              "mission menu", 900);
}

// From the open mission menu: the carousel turned to `index`, that mission chosen, its
// intro page accepted, and the wait until `inPlay` holds (the mission's first Play step).
inline void StartMissionSteps(ScriptedRun& run, int32_t index, ScriptedRun::Condition inPlay, const char* name) {
    run.TapUntil(SDL_SCANCODE_RIGHT, [index] { return MissionMenuCarousel()->GetIndex() == index; }, "to the mission")
        .Tap(SDL_SCANCODE_RETURN, "choose the mission")
        .Wait([] { return Running(ChildAs<GSMissionIntroState>(MissionMenu())); }, "intro page", 600)
        .Wait([] { return ChildAs<GSMissionIntroState>(MissionMenu())->IsShown(); }, "intro laid out", 120)
        .Tap(SDL_SCANCODE_RETURN, "accept")
        .Wait(std::move(inPlay), name, 2400);
}
