#pragma once
// GSEnterCheatState: the cheat entry, opened by the main menu's button 30. The player
// types a code word (at most 20 characters, upper-cased as typed) and accepts it: a
// known word toggles its cheat (or applies a one-shot one), plays "select", says
// "CheatActivated" in the voice of the character whose front-end sounds are loaded when
// the cheat is now on, and shows for 1.5 s whether it is on or off (GSInformCheatState);
// an unknown word plays "error". Back leaves.
//
// The code words are in one table (kCheatWords), in the order they are tried.
//
// GSInformCheatState: the notice (a question box with no choices that back cannot
// close) for 1.5 s.

#include "frontend/pc/GSPCEnterStringState.h"
#include "core/LString.h"
#include "frontend/LoadWait.h"
#include "states/BaseState.h"

#include <cstdint>

class SpeechBank;

struct CheatWord {
    const char* word;
    int32_t cheat; // the CheatTable entry
};

class GSEnterCheatState : public GSPCEnterStringState {
public:
    static constexpr int32_t WORD_COUNT = 11;
    static const CheatWord kCheatWords[WORD_COUNT];
    static constexpr int32_t MAX_LENGTH = 20;
    static constexpr const char* kStateName = "GSEnterCheatState";
    static constexpr const char* kSpeechLine = "CheatActivated";

    GSEnterCheatState();
    ~GSEnterCheatState() override;

    // The text entry's set-up and the speech bank of the loaded front-end character.
    void Setup() override;
    // The speech bank (when there is one), then the menu's load.
    int32_t Load() override;
    void Stop() override;
    // -1 while the speech bank is still listed (bounded), then the menu's unload.
    int32_t Unload() override;
    // Accept runs CheckWord; back leaves.
    void Accept() override { CheckWord(); }
    void Cancel() override { LeaveState(); }

    // The entered text against the code words; the first match is applied, none plays
    // the error sound. The matched cheat, or -1.
    int32_t CheckWord();
    // Toggles and reports one cheat; whether it is now on (or was applied).
    bool Apply(int32_t cheat);
    // The cheat of a word, or -1 (exact, case-sensitive).
    static int32_t FindCheat(const char* word);
    // "CheatSpeech_" and the two-letter code of a character (29 to 32); null for others.
    static const char* SpeechBankName(int32_t character);
    SpeechBank* GetSpeechBank() const { return speechBank; }

private:
    SpeechBank* speechBank = nullptr;
    const char* speechBankName = nullptr;
    LoadWait wait;
    bool speechWaited = false;
};

class GSInformCheatState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSInformCheatState";
    static constexpr float SHOW_SECONDS = 1.5f;
    static constexpr uint32_t ON_TITLE = 386;
    static constexpr uint32_t OFF_TITLE = 387;
    static constexpr uint32_t ON_BODY = 382;
    static constexpr uint32_t OFF_BODY = 383;

    GSInformCheatState(int32_t cheat, bool on);
    // The notice box as this state's child.
    void Setup() override;
    // Done once 1.5 s have passed.
    int32_t Update() override;
    bool IsOn() const { return on; }
    int32_t GetCheat() const { return cheat; }
    const lstring& GetBody() const { return body; }

private:
    int32_t cheat;
    bool on;
    lstring body;
};
