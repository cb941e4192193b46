#pragma once
// The tips: short help messages shown once (or every time) as a dialog or a spoken
// line. Their records are read from the world's text file as the member "TipControl"
// (its array "tips"); their shown flags travel with the saved progress.

#include "trading/world/ReflectedRecord.h"

#include <cstdint>

namespace States {
class BaseState;
}
class lstring;

constexpr int32_t TIP_COUNT = 53;
constexpr int32_t TIP_DEFAULT_TITLE = 472;
constexpr int32_t TIP_SPEECH_NAME_BYTES = 32; // 31 characters and the terminator
constexpr int32_t TIP_NOTIFY_BYTES = 64;

class Tip : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // Takes the audio name as the speech bank name; a name of 32 characters or more is
    // refused with a log and the tip has no speech.
    void OnRead() override;

    int32_t TitleId = TIP_DEFAULT_TITLE;
    int32_t TextId = 0;
    uint8_t m_Shown = 0;
    uint8_t Conditional = 0;   // shows again: the general calls leave it not shown
    int32_t m_SpeechState = 0; // 0 idle, 1 loading, 2 speaking, 3 nothing to say, 4 finished
    char m_SpeechBankName[TIP_SPEECH_NAME_BYTES] = {};
    void* m_SpeechBank = nullptr;
    // Room for names longer than the speech bank takes, so that those are seen and
    // refused rather than silently cut.
    char AudioName[48] = {};
};

// A text the tip control keeps for a caller's written tip (a heap copy it owns).
class TipText {
public:
    TipText() = default;
    TipText(const TipText& other);
    TipText& operator=(const TipText& other);
    ~TipText();
    // A copy of the text (null clears); false when memory is short (the text is then empty).
    bool Set(const char* text);
    void Clear();
    const char* Get() const { return m_Text ? m_Text : ""; }

private:
    char* m_Text = nullptr;
};

class TipControl : public ReflectedRecord {
public:
    TipControl() = default;
    TipControl(const TipControl&) = delete;
    TipControl& operator=(const TipControl&) = delete;
    const TypeDesc& GetTypeDesc() const override;

    // The mode, every tip field, the notify request and the text holder.
    void CopyFrom(const TipControl& other);
    // The first tip with that text id is marked shown.
    void MarkTipShown(int32_t textId);
    // Every tip with that text id that is not conditional is marked shown.
    void MarkTipShownUnlessConditional(int32_t textId);
    // Saves or loads the count (53) and each tip's shown flag.
    bool Serialize();

    // The tip a written tip of that text id (or a spoken tip of that audio name) would
    // show: the first match, in mode 1 only among those not shown; -1 when none, when
    // the id is 0 or the name empty, or when tips are off.
    int32_t FindTipForText(int32_t textId) const;
    int32_t FindTipForAudio(const char* audioName) const;
    // Marks a tip that has been shown (a conditional tip stays unshown).
    void NoteShown(int32_t index);
    // A message broadcast to the named state when the next tip dialog closes.
    void SetNotify(const char* stateName, const char* message);
    // The stored request, cleared; false when none was pending.
    bool TakeNotify(char* stateName, char* message);

    // A written tip in a dialog over the paused game, spawned under the parent (or the
    // running in-game state): true when shown. The caller's text replaces the tip's body,
    // drawn as it stands ('#' is no code). Built with the tip dialog (frontend/TipStates.cpp).
    bool ShowTip(int32_t textId, const char* text = nullptr, States::BaseState* parent = nullptr);
    // The same with a formatted text (its 8-bit form, up to 511 characters) as the body;
    // its codes (a button's glyph, a new line) are drawn as codes when it has them.
    bool ShowTip(int32_t textId, const lstring& text, States::BaseState* parent = nullptr);
    // A spoken tip as the in-game state's sub-state 16: true when triggered.
    bool TriggerAudioTip(const char* audioName);

    int32_t m_Mode = 1; // 0 tips off, 1 each tip once, 2 every time
    Tip tips[TIP_COUNT];
    char m_NotifyState[TIP_NOTIFY_BYTES] = {};
    char m_NotifyMessage[TIP_NOTIFY_BYTES] = {};
    uint8_t m_NotifyPending = 0;
    TipText m_Text;

private:
    // Both ShowTips: the caller's text (or none), read with or without its codes.
    bool OpenTip(int32_t textId, const char* text, bool codes, States::BaseState* parent);
};
