/*
 * Runs the transition overlay as a state machine stepped by Update: a raised g_TransitionZone
 * loads both movies, Start puts their dialogs on the HUD, RunStep advances them each step, and a
 * lowered flag unloads them. The Begin, Play and SetProgress calls take effect only in the running
 * state. They set the progress and hint states, which RunStep moves on as each movie range
 * finishes. While the progress movie draws, its tagged quads come back through Callback, which
 * prints the percentage.
 */
#include "states/flash/FlashTransition.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "states/StateServices.h"
#include "states/flash/GameplayServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

FlashTransition::FlashTransition() {
    m_ProgressDialog.SetVariableHandler(&m_Callback);
    m_PercentStyle.fixedPitch = 0;
    m_PercentStyle.spacing = static_cast<uint16_t>(-3);
    m_PercentStyle.flags = TextStyle::ALIGN_CENTRE;
    m_PercentStyle.scale = 1.0f;
    m_PercentStyle.colour = 0xFFFFFF00u;
    m_PercentStyle.shadowColour = 0xFF000000u;
}

FlashTransition::~FlashTransition() {
    // The HUD slots refer to these member dialogs, so both must be out of the slots before the
    // members are destroyed.
    HudRemoveDialog(&m_ProgressDialog);
    HudRemoveDialog(&m_HintDialog);
}

void FlashTransition::Update() {
    switch (m_State) {
    case 0:
        if (g_TransitionZone) {
            Load();
            m_State = 2;
        }
        break;
    case 2:
        // The request flag is not looked at while loading. If it drops meanwhile, the movies still
        // start, and the next Update moves on to unloading.
        if (IsLoaded()) {
            Start();
            m_State = 1;
            RunStep();
        }
        break;
    case 1:
        if (!g_TransitionZone) {
            m_State = 3;
        } else {
            RunStep();
        }
        break;
    case 3:
        // Stop is repeated each step until both movies report that they are unloaded; only then
        // can a new request start a load.
        if (Stop()) {
            m_State = 0;
        }
        break;
    default:
        break;
    }
}

void FlashTransition::Load() {
    GameStateLink* game = GameStateLink::GetRunning();
    // Outside a game, or before the state has made its local bank, the movies come from the global
    // graphics bank.
    T_ARCBANK* bank = (game != nullptr && game->GetLocalBank() != nullptr) ? game->GetLocalBank() : g_GraphicsBank;
    m_ProgressData.Load("transflash", bank, nullptr, nullptr, 1);
    m_HintData.Load("transhint", bank, nullptr, nullptr, 1);
}

bool FlashTransition::IsLoaded() {
    // Both are asked before the results are combined, so that && cannot skip the second poll.
    const bool progress = m_ProgressData.IsReady();
    const bool hint = m_HintData.IsReady();
    return progress && hint;
}

void FlashTransition::Start() {
    m_ProgressDialog.SetMovie(&m_ProgressData);
    m_ProgressDialog.Stop();
    m_HintDialog.SetMovie(&m_HintData);
    m_HintDialog.Stop();
    // The label times come from the movie, so they are read after SetMovie; HoldAtProgress
    // interpolates between them.
    m_MovementStart = m_ProgressDialog.LabelTime("movement_start");
    m_MovementEnd = m_ProgressDialog.LabelTime("movement_end");
    m_ProgressDialog.SetAlignment(1, 3);
    m_ProgressDialog.SetPosition(320, 51, true);
    m_ProgressDialog.SetDepth(kDialogDepth);
    m_HintDialog.SetAlignment(1, 4);
    m_HintDialog.SetPosition(320, 446, true);
    m_HintDialog.SetDepth(kDialogDepth);
    HudSetDialog(&m_ProgressDialog);
    HudSetDialog(&m_HintDialog);
}

bool FlashTransition::Stop() {
    m_ProgressState = 0;
    m_HintState = 0;
    m_ProgressDialog.Stop();
    m_ProgressDialog.Detach();
    m_HintDialog.Stop();
    m_HintDialog.Detach();
    HudRemoveDialog(&m_ProgressDialog);
    HudRemoveDialog(&m_HintDialog);
    // Both unloads are called on every poll, even while the first is still pending.
    const bool progress = m_ProgressData.Unload();
    const bool hint = m_HintData.Unload();
    return progress && hint;
}

void FlashTransition::BeginIntro() {
    if (m_State != 1) {
        return;
    }
    m_ProgressDialog.PlayRange("intro_start", "intro_end", true);
    m_ProgressState = 1;
    m_Timer = 0.0f;
    StartIntro();
}

void FlashTransition::BeginOutro() {
    if (m_State != 1) {
        return;
    }
    m_ProgressDialog.PlayRange("outro_start", "outro_end", false);
    // As after the intro, the end of this range leads to state 2, where the playhead follows the
    // progress.
    m_ProgressState = 1;
    m_Timer = 0.0f;
    StartIntro();
}

void FlashTransition::StartIntro() {
    // A hint that is already in its intro, loop or outro is left to go on undisturbed.
    if (m_HintState == 0 || m_HintState == 4) {
        m_HintState = 1;
        m_HintDialog.PlayRange("intro_start", "ambient_loop_start", true);
    }
}

void FlashTransition::HoldAtProgress() {
    // Before any progress is given (-1) the movie waits at its start.
    const float p = std::clamp(m_Progress, 0.0f, 1.0f);
    // With labels at 2.0 and 6.0 and a progress of 0.25, the playhead goes to 3.0.
    m_ProgressDialog.SeekTo(m_MovementStart + (m_MovementEnd - m_MovementStart) * p);
}

void FlashTransition::SetProgress(float fraction, int32_t percent) {
    if (m_State != 1) {
        return;
    }
    m_Progress = std::clamp(fraction, 0.0f, 1.0f);
    // During the intro the value is only stored; RunStep applies it when the range ends.
    if (m_ProgressState == 2) {
        HoldAtProgress();
    }
    m_Percent = percent;
}

void FlashTransition::PlayIntroThenFinish() {
    if (m_State != 1) {
        return;
    }
    m_ProgressDialog.PlayRange("intro_start", "intro_end", false);
    Finish();
}

void FlashTransition::PlayOutroThenFinish() {
    if (m_State != 1) {
        return;
    }
    m_ProgressDialog.PlayRange("outro_start", "outro_end", true);
    Finish();
}

void FlashTransition::Finish() {
    m_ProgressState = 3;
    m_Percent = 100;
    // A hint that is idle, leaving or done needs no outro.
    if (m_HintState == 1 || m_HintState == 2) {
        m_HintDialog.PlayRange("outro_start", "outro_end", true);
        m_HintState = 3;
    }
}

void FlashTransition::RunStep() {
    m_ProgressDialog.Update();
    if (m_ProgressDialog.IsFinished()) {
        if (m_ProgressState == 1) {
            m_ProgressState = 2;
            HoldAtProgress();
        } else if (m_ProgressState == 3) {
            m_ProgressDialog.Stop();
            m_ProgressState = 4;
        }
    }
    m_HintDialog.Update();
    if (m_HintDialog.IsFinished()) {
        // The end of the intro and the end of each ambient pass both land here, so replaying the
        // range makes the loop.
        if (m_HintState == 1 || m_HintState == 2) {
            m_HintState = 2;
            m_HintDialog.PlayRange("ambient_loop_start", "ambient_end", true);
        } else if (m_HintState == 3) {
            m_HintDialog.Stop();
            m_HintState = 4;
        }
    }
    if (m_ProgressState == 1 || m_ProgressState == 2) {
        m_Timer += States::GetStepTime();
        // This catches a Begin call made while the hint was in its outro, when StartIntro did
        // nothing: once the outro is done and the timer has passed kHintRepeat, the hint returns.
        if ((m_HintState == 0 || m_HintState == 4) && m_Timer > kHintRepeat) {
            StartIntro();
        }
    }
    if (m_ProgressState >= 1 && m_ProgressState <= 3) {
        // Outside a game there is no hold-off to keep up.
        if (GameStateLink* game = GameStateLink::GetRunning()) {
            // The count is renewed on each step, so the hold-off outlasts the progress movie by a
            // few steps and then runs out by itself.
            game->SetHoldOff(4);
        }
    }
}

void FlashTransition::DrawPercent(const PCMaterial::ScreenVertex* vertices) {
    // At least two digits are printed: 7 gives "07%" and 100 gives "100%".
    snprintf(m_PercentText, sizeof(m_PercentText), "%02i%%", m_Percent);
    const Rect rect{static_cast<int32_t>(vertices[0].x), static_cast<int32_t>(vertices[0].y),
                    static_cast<int32_t>(vertices[2].x - vertices[0].x),
                    static_cast<int32_t>(vertices[2].y - vertices[0].y)};
    OutlinedFont& font = OutlinedFont::Small();
    font.UseStyle(&m_PercentStyle);
    TextSize size{};
    font.Draw(&size, lstring(m_PercentText, false), rect, kPercentDepth);
    // The style is taken off again so that later users of this shared font do not draw with it.
    font.UseStyle(nullptr);
}

bool FlashTransition::Callback::OnVariable(const char* variable, const PCMaterial::ScreenVertex* vertices,
                                           PCMaterial*, PCMaterial*, uint32_t) {
    DebugPrint("Called back variable %s\n", variable ? variable : "");
    if (variable == nullptr) {
        return false;
    }
    if (strcmp(variable, "percent") == 0) {
        m_Owner->DrawPercent(vertices);
        return true;
    }
    // The "bar" quad is drawn as usual, while a quad with an unknown name is suppressed.
    return strcmp(variable, "bar") == 0;
}
