// Written and spoken tips: choosing the tip and the two states that show it.
#include "frontend/TipStates.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/GameClock.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/TipControl.h"

#include <algorithm>

namespace {

// The state is kept in the tip itself, not in TipSpeech. Begin sets LOADING or NOTHING, Step moves
// LOADING on to SPEAKING or NOTHING, and End sets FINISHED.
enum SpeechState : int32_t { IDLE = 0, LOADING = 1, SPEAKING = 2, NOTHING = 3, FINISHED = 4 };

// The in-game state while it runs, else null.
States::BaseState* RunningGame() {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning ? game : nullptr;
}

} // namespace

// --- TipSpeech ---

void TipSpeech::Begin(Tip* t) {
    // The tip is only pointed at and must outlive the speech, while the bank is a counted
    // reference that Step or End gives back. With a null tip GetState answers NOTHING, so IsOver
    // is true at once.
    tip = t;
    bank = nullptr;
    wait.Reset();
    if (tip == nullptr) return;
    if (tip->m_SpeechBankName[0] == '\0') {
        tip->m_SpeechState = NOTHING;
        return;
    }
    bank = SpeechBank::Reference(tip->m_SpeechBankName);
    tip->m_SpeechBank = bank;
    tip->m_SpeechState = LOADING;
}

int32_t TipSpeech::GetState() const { return tip != nullptr ? tip->m_SpeechState : NOTHING; }

void TipSpeech::Step() {
    // Acts only while the bank loads, so it can be called on every update and queues the line just
    // once.
    if (tip == nullptr || tip->m_SpeechState != LOADING) return;
    const WaitStatus status = wait.Poll(tip->m_SpeechBankName, SoundArchiveWaitStatus(bank));
    if (status == WaitStatus::Busy) return;
    if (status == WaitStatus::Failed) {
        DebugPrint("WARNING: tip %d: the speech bank %s is not there; the tip goes on without speech\n",
                   tip->TextId, tip->m_SpeechBankName);
        SoundArchive::Release(&bank);
        // The tip's own pointer goes together with the reference, so that it does not keep a bank
        // this speech no longer holds.
        tip->m_SpeechBank = nullptr;
        tip->m_SpeechState = NOTHING;
        return;
    }
    if (!bank->QueueLine(kLine, nullptr, nullptr, 1.0f)) {
        DebugPrint("WARNING: tip %d: the speech bank %s has no line %s\n", tip->TextId, tip->m_SpeechBankName, kLine);
        // The bank did load, so its reference stays held until End.
        tip->m_SpeechState = NOTHING;
        return;
    }
    tip->m_SpeechState = SPEAKING;
}

// A bank still loading is not over, so a spoken tip waits for it. While speaking, three things
// must all hold: no speech is busy, this bank is not the current one, and none of its lines is
// queued.
bool TipSpeech::IsOver() {
    const int32_t state = GetState();
    if (state == NOTHING || state == FINISHED) return true;
    if (state != SPEAKING) return false;
    if (bank == nullptr) return true;
    // Queued and not yet begun counts as speaking.
    return !speech::IsBusy() && !speech::IsCurrentBank(bank) && speech::FindQueued(bank, nullptr) < 0;
}

void TipSpeech::End() {
    if (bank != nullptr) {
        // The speech is stopped and the bank's lines leave the queue before the reference is given
        // up, so that nothing is left to play from a released bank.
        speech::Stop(false);
        speech::RemoveBank(bank, nullptr);
        SoundArchive::Release(&bank);
    }
    if (tip != nullptr) {
        tip->m_SpeechBank = nullptr;
        tip->m_SpeechState = FINISHED;
    }
}

// --- TipDialogState ---

TipDialogState::TipDialogState(TipControl* control, Tip* t, const char* text, bool codes)
    : owner(control), tip(t) {
    SetName(kStateName);
    SetTarget(kStateName, "TIP");
    // A given text replaces the tip's own one and is also handed to the owner; without it the body
    // is looked up by TextId.
    if (text != nullptr) {
        if (owner != nullptr) owner->m_Text.Set(text);
        // The characters live in the state's own copy.
        bodyChars = text;
        body = lstring(bodyChars.c_str(), codes);
    } else if (tip != nullptr) {
        body = text::Get(uint32_t(tip->TextId));
    }
    ConfirmDialogWindow& w = GetWindow();
    // The window gets pointers, not texts: body is a member so that it lives as long as the state.
    // Without a tip there is no title.
    w.Desc().title = tip != nullptr ? &text::Get(uint32_t(tip->TitleId)) : nullptr;
    w.Desc().body = &body;
    w.SetBodyLimit(kBodyLimit);
    w.SetDepth(kWindowDepth);
}

void TipDialogState::Setup() {
    GSConfirmDialogState::Setup();
    speech.Begin(tip);
    GameClock::Pause();
    // Remembers that this state holds a pause, so that Cleanup resumes the clock once, and not at
    // all if Setup never ran.
    clockPaused = true;
}

void TipDialogState::Scroll(bool up, bool down) {
    ConfirmDialogWindow& w = GetWindow();
    const float most = float(w.GetMaxBodyScroll());
    if (up) {
        scroll = std::clamp(scroll - speedUp, 0.0f, most);
        speedUp = std::min(kMaxSpeed, speedUp + kSpeedStep);
        speedDown = 1.0f;
    } else if (down) {
        scroll = std::clamp(scroll + speedDown, 0.0f, most);
        speedDown = std::min(kMaxSpeed, speedDown + kSpeedStep);
        speedUp = 1.0f;
    } else {
        speedUp = speedDown = 1.0f;
    }
    w.SetBodyScroll(scroll);
}

int32_t TipDialogState::Update() {
    speech.Step();
    const int32_t result = GSConfirmDialogState::Update();
    // Scrolls only while the dialog stays open (-1); once it has a result the text is left where
    // it is.
    if (result == -1) Scroll(MenuInput::AxisValue(24) > 0.0f, MenuInput::AxisValue(25) > 0.0f);
    return result;
}

void TipDialogState::Draw() {
    GSMenuGraphics::DrawGradient(kShadeColour, kShadeColour, kShadeDepth);
    GSConfirmDialogState::Draw();
}

void TipDialogState::Cleanup() {
    if (clockPaused) GameClock::Resume();
    clockPaused = false;
    speech.End();
    GSConfirmDialogState::Cleanup();
    char state[TIP_NOTIFY_BYTES];
    char message[TIP_NOTIFY_BYTES];
    // Sent last, when the clock runs again and the speech has ended, so that the receivers meet
    // the game as it is after the tip. The request is copied into local buffers first.
    if (owner != nullptr && owner->TakeNotify(state, message)) {
        Broadcast(state, message, 0);
    }
}

// --- AudioTipState ---

AudioTipState::AudioTipState(Tip* t) : GSStagedState(0), tip(t) { SetName(kStateName); }

void AudioTipState::Setup() {
    // No stage machine: the state ends by its own update.
    States::BaseState::Setup();
    speech.Begin(tip);
}

int32_t AudioTipState::Update() {
    speech.Step();
    // Stays alive with -1 until the line has been heard; a tip with nothing to say ends in its
    // first update.
    if (!speech.IsOver()) return -1;
    speech.End();
    return 0;
}

void AudioTipState::Cleanup() {
    // Needed for a state that is removed before its line is over, where Update has not ended the
    // speech.
    speech.End();
    GSStagedState::Cleanup();
}

// --- TipControl's showing ---

bool TipControl::ShowTip(int32_t textId, const char* text, States::BaseState* parent) {
    return OpenTip(textId, text, false, parent);
}

bool TipControl::ShowTip(int32_t textId, const lstring& text, States::BaseState* parent) {
    char body[512];
    text.ToAscii(body, int32_t(sizeof body));
    // A formatted text keeps its codes: a button's glyph formatted in ("#@" and its code)
    // is drawn with the glyph font, not as the characters "#@".
    return OpenTip(textId, body, text.HasCodes(), parent);
}

// Both ShowTip forms come here. The answer is false when no tip has this text or no state can
// carry it, and in both cases the tip is not noted as shown. A given parent is preferred to the
// running game.
bool TipControl::OpenTip(int32_t textId, const char* text, bool codes, States::BaseState* parent) {
    const int32_t index = FindTipForText(textId);
    if (index < 0) return false;
    States::BaseState* host = parent != nullptr ? parent : RunningGame();
    if (host == nullptr) {
        // Nowhere to show it: it stays unshown for a later chance.
        DebugPrint("TipControl: tip %d has no state to show over; not shown\n", textId);
        return false;
    }
    // The dialog keeps a pointer into the tips array, so the entry must stay in place while the
    // tip is on screen.
    auto* dialog = new TipDialogState(this, &tips[index], text, codes);
    host->SpawnState(dialog, false, false);
    dialog->AddChoice(TipDialogState::kOkText, 'Y', true);
    NoteShown(index);
    return true;
}

// True means that a tip matches the name, not that it is heard: it is noted as shown first, and is
// spoken only while the in-game state runs.
bool TipControl::TriggerAudioTip(const char* audioName) {
    const int32_t index = FindTipForAudio(audioName);
    if (index < 0) return false;
    NoteShown(index);
    if (States::BaseState* game = RunningGame()) {
        game->SpawnSubState(AudioTipState::kSubStateId, new AudioTipState(&tips[index]), false, false);
    }
    return true;
}
