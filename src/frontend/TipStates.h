#pragma once
// The tips' two ways of showing: TipDialogState, a written tip in a question box with
// one OK choice over the paused game (its spoken part plays alongside; a long text
// scrolls with the up and down directions), and AudioTipState, a spoken tip that plays
// while the game goes on (the in-game state's sub-state 16). Both take the tip's speech
// bank and play its line "TIP"; a tip without a bank, or whose bank is missing or
// damaged (logged), has nothing to say and goes on without speech.
//
// TipControl::ShowTip and TipControl::TriggerAudioTip, which choose the tip and spawn
// these states, are built here with them.

#include "core/LString.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/LoadWait.h"
#include "gameplay/ingame/GSStagedState.h"

#include <cstdint>
#include <string>

class SpeechBank;
class Tip;
class TipControl;

// The spoken part of a tip, shared by both states.
class TipSpeech {
public:
    static constexpr const char* kLine = "TIP";
    // Takes a reference to the tip's bank (speech state 1), or 3 without a bank name.
    void Begin(Tip* tip);
    // Queues the line once the bank has loaded (state 2); a bank that failed to load is
    // logged and let go (state 3).
    void Step();
    // The line has been heard (or there was none).
    bool IsOver();
    // Stops the speech and lets go of the bank (state 4).
    void End();
    int32_t GetState() const;

private:
    Tip* tip = nullptr;
    SpeechBank* bank = nullptr;
    LoadWait wait;
};

class TipDialogState : public GSConfirmDialogState {
public:
    static constexpr const char* kStateName = "TipDialogState";
    static constexpr uint32_t kOkText = 23;
    static constexpr int32_t kBodyLimit = 150;
    static constexpr uint32_t kWindowDepth = 0xFF9B;
    static constexpr uint32_t kShadeDepth = 0xFF94;
    static constexpr uint32_t kShadeColour = 0x80000000u;
    static constexpr float kSpeedStep = 0.2f;
    static constexpr float kMaxSpeed = 3.0f;

    // The title of the tip's TitleId, the body of its TextId or the given text (copied;
    // with `codes` its '#' codes are read, as a formatted text's are). The owner keeps the
    // text and the notify request.
    TipDialogState(TipControl* owner, Tip* tip, const char* text, bool codes = false);

    void Setup() override;
    int32_t Update() override;
    void Draw() override;
    void Cleanup() override;

    // One frame of the scroll: up and down are the directions' analogue values.
    void Scroll(bool up, bool down);
    float GetScroll() const { return scroll; }
    float GetScrollSpeed(int32_t direction) const { return direction == 0 ? speedUp : speedDown; }
    TipSpeech& Speech() { return speech; }

private:
    TipControl* owner;
    Tip* tip;
    std::string bodyChars;
    lstring body;
    TipSpeech speech;
    float scroll = 0.0f;
    float speedUp = 1.0f;
    float speedDown = 1.0f;
    bool clockPaused = false;
};

class AudioTipState : public GSStagedState {
public:
    static constexpr const char* kStateName = "AudioTipState";
    static constexpr int32_t kSubStateId = 16;

    explicit AudioTipState(Tip* tip);
    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    TipSpeech& Speech() { return speech; }

private:
    Tip* tip;
    TipSpeech speech;
};
