/*
 * Keeps one static state: the streamed bank, a Sound and an interval timer for each interface
 * sound, and the progress of a bank switch. StreamBank only starts the load and sets needsBind;
 * Play or LoadForCharacter then calls Bind, which succeeds once the bank is loaded.
 * LoadForCharacter is polled and does one step per call: release, wait for memory, stream, bind.
 * TickTimers has to keep running, or a sound played with an interval stays blocked.
 */
#include "states/menu/FESounds.h"

#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "states/StateServices.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/SoundArcBank_c.h"

namespace FESounds {
namespace {

constexpr const char* kSampleNames[SOUND_COUNT] = {"cancel", "select", "rotate", "altselect", "error", "kerching"};
constexpr int32_t kPlayVolume = 16383;

struct State {
    SampleArchive* bank = nullptr;
    bool needsBind = false;
    Sound sounds[SOUND_COUNT];
    float timers[SOUND_COUNT] = {};
    int32_t switchStep = 0;
    int32_t freeSlotsBefore = 0;
    int32_t waited = 0;
    int32_t currentCharacter = -1;
};

State& S() {
    static State s;
    return s;
}

// Null, failed and still loading all give false, so Bind needs no other test before it touches the
// bank.
bool BankReady() {
    SampleArchive* bank = S().bank;
    return bank != nullptr && bank->GetState() != SoundArchive::STATE_FAILED && bank->IsLoaded();
}

int32_t FreeSoundSlots() { return g_StaticSoundBank != nullptr ? g_StaticSoundBank->CountFreeSlots() : 0; }

} // namespace

const char* BankName(int32_t characterId) {
    switch (characterId) {
    case 29: return "ZelvieFESounds";
    case 30: return "TornikFESounds";
    case 31: return "WenkFESounds";
    case 32: return "AmbrelFESounds";
    default: return "frontEndSounds";
    }
}

const char* SampleName(int32_t sound) { return (sound >= 0 && sound < SOUND_COUNT) ? kSampleNames[sound] : nullptr; }

void StreamBank(int32_t characterId) {
    const char* name = BankName(characterId);
    if (g_StaticSoundBank == nullptr) {
        DebugPrint("ERROR: FESounds: there is no static sound bank for %s\n", name);
    }
    S().bank = SoundArcBank_c::StreamArchive(g_StaticSoundBank, name, 1, -1);
    S().needsBind = true;
}

bool Bind() {
    State& s = S();
    if (!BankReady()) {
        return false;
    }
    for (int i = 0; i < SOUND_COUNT; ++i) {
        s.sounds[i].SetSample(s.bank, kSampleNames[i], true);
        s.timers[i] = 0.0f;
    }
    s.needsBind = false;
    s.switchStep = 0;
    return true;
}

void Release() {
    State& s = S();
    // The sounds are bound to samples of this bank, so they stop and drop them before it is
    // released.
    for (Sound& sound : s.sounds) {
        sound.Stop();
        sound.ClearSample();
    }
    SoundArchive::Release(&s.bank);
}

void TickTimers() {
    for (float& timer : S().timers) {
        // A timer may end a little below 0, which Play also takes as run out.
        if (timer > 0.0f) {
            timer -= States::GetStepTime();
        }
    }
}

void Play(int32_t sound, float minInterval) {
    State& s = S();
    if (sound < 0 || sound >= SOUND_COUNT) {
        return;
    }
    // The first Play after a stream binds the sounds itself; until the bank is ready it returns
    // here and leaves the timer as it was.
    if (s.needsBind && !Bind()) {
        return;
    }
    if (s.timers[sound] > 0.0f) {
        DebugPrint("Sound not played due to MinTimeLimit\n");
        return;
    }
    // Set before a slot is sought, so a request that gets no slot still holds back the next one
    // for minInterval seconds; an interval of 0 holds back nothing.
    s.timers[sound] = minInterval;
    if (s.sounds[sound].AcquireSlot()) {
        s.sounds[sound].SetVolume(kPlayVolume);
        s.sounds[sound].Play();
    }
}

bool LoadForCharacter(int32_t characterId) {
    State& s = S();
    if (s.currentCharacter == characterId) {
        return true;
    }
    switch (s.switchStep) {
    case 0: {
        // Read before Release, because step 1 waits for a count above this one.
        s.freeSlotsBefore = FreeSoundSlots();
        // Another holder keeps the old bank's memory: waiting for it would never end.
        const bool shared = s.bank != nullptr && s.bank->GetReferences() > 1;
        Release();
        s.waited = 0;
        s.switchStep = shared ? 2 : 1;
        return false;
    }
    case 1:
        // With 10 slots free before the release, 11 end the wait; without a gain the 120th waiting
        // call moves on anyway.
        if (FreeSoundSlots() > s.freeSlotsBefore) {
            s.switchStep = 2;
        } else if (++s.waited >= kMaxSwitchWait) {
            DebugPrint("WARNING: FESounds: the old sound bank's memory did not come back; loading %s anyway\n",
                       BankName(characterId));
            s.switchStep = 2;
        }
        return false;
    case 2:
        StreamBank(characterId);
        s.switchStep = 3;
        return false;
    default:
        // A successful Bind has already put switchStep back to 0, so only the character is left to
        // record.
        if (Bind()) {
            s.currentCharacter = characterId;
            return true;
        }
        if (s.bank == nullptr || s.bank->GetState() == SoundArchive::STATE_FAILED) {
            // Nothing will ever load: the switch ends and the menus play nothing.
            DebugPrint("ERROR: FESounds: the sound bank %s did not load; the menus are silent\n",
                       BankName(characterId));
            // Recording the character makes later calls for it return true at once instead of
            // starting the switch again. needsBind stays set, so Play keeps stopping at Bind.
            s.currentCharacter = characterId;
            s.switchStep = 0;
            return true;
        }
        return false;
    }
}

SampleArchive* GetBank() { return S().bank; }
const Sound* GetSound(int32_t sound) { return (sound >= 0 && sound < SOUND_COUNT) ? &S().sounds[sound] : nullptr; }
bool NeedsBind() { return S().needsBind; }
float GetTimer(int32_t sound) { return (sound >= 0 && sound < SOUND_COUNT) ? S().timers[sound] : 0.0f; }
int32_t GetCurrentCharacter() { return S().currentCharacter; }
int32_t GetSwitchStep() { return S().switchStep; }

void Reset() {
    Release();
    State& s = S();
    s.needsBind = false;
    s.switchStep = 0;
    s.waited = 0;
    s.currentCharacter = -1;
    for (float& timer : s.timers) {
        timer = 0.0f;
    }
}

} // namespace FESounds
