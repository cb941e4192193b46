// The cheat entry, its table of code words and the notice.
#include "frontend/GSEnterCheatState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/menu/FESounds.h"
#include "trading/world/CheatTable.h"

#include <cstring>

// Words must be in upper case, because the typed text is raised to upper case on accept and
// compared exactly. A row fewer than WORD_COUNT would leave a null word, which FindCheat would
// hand to strcmp.
const CheatWord GSEnterCheatState::kCheatWords[WORD_COUNT] = {
    {"QUENDRAX", CheatTable::MISSIONS},     {"ZUBO", CheatTable::CASH_BONUS},   {"PLOVEK", CheatTable::TRANSPORTER},
    {"WIXTERUN", CheatTable::SCENE},        {"GRAUMF", CheatTable::POLICE},     {"KQX", CheatTable::BAR},
    {"VB", CheatTable::PAY_JUROR},          {"WUY", CheatTable::PAY_ALL_JURORS}, {"JIRT", CheatTable::DRIVING_1},
    {"DOMFAL", CheatTable::DRIVING_2},      {"TESKUNI", CheatTable::GALLERY},
};

GSEnterCheatState::GSEnterCheatState() : GSPCEnterStringState(MAX_LENGTH + 1) {
    SetName(kStateName);
    SetLogoName("ENTERCHEATLOGO");
}

GSEnterCheatState::~GSEnterCheatState() { SoundArchive::Release(&speechBank); }

// Null for any other character: no bank is then requested, Load does not wait, and cheats are
// switched on without a spoken line.
const char* GSEnterCheatState::SpeechBankName(int32_t character) {
    // The characters of the front-end sound banks (FESounds::BankName).
    switch (character) {
    case 29: return "CheatSpeech_ZE";
    case 30: return "CheatSpeech_TO";
    case 31: return "CheatSpeech_WE";
    case 32: return "CheatSpeech_AM";
    default: return nullptr;
    }
}

int32_t GSEnterCheatState::FindCheat(const char* word) {
    if (word == nullptr) return -1;
    for (const CheatWord& entry : kCheatWords) {
        if (std::strcmp(entry.word, word) == 0) return entry.cheat;
    }
    return -1;
}

void GSEnterCheatState::Setup() {
    GSPCEnterStringState::Setup();
    SetUpperCaseOnAccept(true);
    // The name is kept apart from the bank pointer because Unload asks for it after Stop has
    // released the bank.
    speechBankName = SpeechBankName(FESounds::GetCurrentCharacter());
    if (speechBankName != nullptr) speechBank = SpeechBank::Reference(speechBankName);
}

// Polls the speech bank before the base's own load. A bank that failed is released and the entry
// goes on without speech.
int32_t GSEnterCheatState::Load() {
    if (!speechWaited && speechBank != nullptr) {
        const WaitStatus status = wait.Poll(speechBankName, SoundArchiveWaitStatus(speechBank));
        if (status == WaitStatus::Busy) return -1;
        if (status == WaitStatus::Failed) SoundArchive::Release(&speechBank);
        wait.Reset();
    }
    speechWaited = true;
    return GSPCEnterStringState::Load();
}

// Returns the cheat's id, or -1 after the error sound when the word is unknown.
int32_t GSEnterCheatState::CheckWord() {
    const int32_t cheat = FindCheat(GetText());
    if (cheat < 0) {
        PlayErrorSound();
        return -1;
    }
    Apply(cheat);
    return cheat;
}

// Entering the same word again switches the cheat off. The line is spoken only when it goes on,
// while the select sound and the notice come both times. The text is emptied for the next word.
bool GSEnterCheatState::Apply(int32_t cheat) {
    const bool on = CheatTable::Toggle(cheat);
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
    if (on && speechBank != nullptr) speechBank->QueueLine(kSpeechLine, nullptr, nullptr, 1.0f);
    SpawnState(new GSInformCheatState(cheat, on), false, false);
    ResetText();
    return on;
}

void GSEnterCheatState::Stop() {
    GSPCEnterStringState::Stop();
    if (speechBank != nullptr) {
        // Speech is stopped before the bank is released, since a queued line comes from that bank.
        speech::Stop(true);
        SoundArchive::Release(&speechBank);
    }
}

int32_t GSEnterCheatState::Unload() {
    if (speechBankName != nullptr && SpeechBank::Exists(speechBankName) &&
        wait.Poll(speechBankName, WaitStatus::Busy) == WaitStatus::Busy) {
        return -1;
    }
    return GSPCEnterStringState::Unload();
}

// The body is a member because Setup hands its address to the dialog.
GSInformCheatState::GSInformCheatState(int32_t cheat, bool on) : cheat(cheat), on(on) {
    SetName(kStateName);
    SetControlInhibitor(false);
    body.Format(text::Get(on ? ON_BODY : OFF_BODY), &text::Get(uint32_t(CheatTable::GetLabel(cheat))));
}

// With no choices and cancelling off, the player cannot close the box and no answer is ever
// posted, so the target and word have no effect. The notice ends by time in Update.
void GSInformCheatState::Setup() {
    auto* notice = new GSConfirmDialogState(&body, &text::Get(on ? ON_TITLE : OFF_TITLE), kStateName, "UNUSED");
    notice->SetNoCancel(true);
    for (int32_t option = 0; option < 5; ++option) notice->GetWindow().SetOption(option, 0);
    SpawnState(notice, false, false);
}

int32_t GSInformCheatState::Update() { return GetTimer() > SHOW_SECONDS ? 0 : -1; }
