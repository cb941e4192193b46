// Lip-sync: the playing take's phoneme timeline, walked at the game time since its
// stream started, sets the speaker's current and target phonemes and the blend
// between them.
#include <cstdint>
#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"

namespace {
constexpr int32_t kRest = -1;
constexpr int32_t kLastPhoneme = 10;

bool ValidPhoneme(int32_t phoneme) { return phoneme >= kRest && phoneme <= kLastPhoneme; }

void SetRest(LipSyncTarget* target) {
    target->currentPhoneme = kRest;
    target->targetPhoneme = kRest;
    target->blend = 1.0f;
}
} // namespace

void speech::UpdateLipSync() {
    SpeechRecord playing{};
    if (!GetCurrent(&playing)) {
        SetStartTime(-1);
        return;
    }
    LipSyncTarget* target = playing.target;
    const int take = GetLastTake();
    if (target == nullptr || playing.bank->GetPhonemeBytes() == 0 || take < 0) {
        return;
    }
    if (GetStartTime() < 0) {
        // The take's stream has not started yet: the mouth rests.
        SetRest(target);
        return;
    }
    const SpeechTake* record = playing.bank->GetTake(take);
    const int64_t t = static_cast<int64_t>(g_GameTimeMs) - GetStartTime();
    const uint32_t n = record != nullptr ? record->pairCount : 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t phoneme = 0;
        int32_t time = 0;
        int32_t nextPhoneme = 0;
        int32_t nextTime = 0;
        if (!playing.bank->GetPhonemePair(take, i, &phoneme, &time) ||
            !playing.bank->GetPhonemePair(take, i + 1, &nextPhoneme, &nextTime)) {
            break;
        }
        if (t < time) {
            target->currentPhoneme = kRest;
            target->blend = 1.0f;
            return;
        }
        if (t >= nextTime) {
            continue;
        }
        bool bad = false;
        if (!ValidPhoneme(phoneme)) {
            DebugPrint("i = %d, curr phon = %d\n", static_cast<int>(i), phoneme);
            DebugPrint("bad CURRENT state\n");
            phoneme = kRest;
            bad = true;
        }
        if (!ValidPhoneme(nextPhoneme)) {
            DebugPrint("i = %d, targ phon = %d\n", static_cast<int>(i), nextPhoneme);
            DebugPrint("bad TARGET state\n");
            nextPhoneme = kRest;
            bad = true;
        }
        target->currentPhoneme = phoneme;
        target->targetPhoneme = nextPhoneme;
        if (bad || phoneme == nextPhoneme) {
            target->blend = 1.0f;
        } else {
            // In 64 bits: times come from the bank's data and may be far apart.
            target->blend = static_cast<float>(static_cast<int64_t>(t) - time) /
                            static_cast<float>(static_cast<int64_t>(nextTime) - time);
        }
        return;
    }
    // Past the closing pair's time (or no counted pairs): the timeline has ended.
    SetRest(target);
    SetStartTime(-1);
}
