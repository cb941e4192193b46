#pragma once
// The front end's six interface sounds (cancel, select, rotate, alternative select,
// error and the cash register) in the voice of the current character. Each sound has
// a minimum interval: asked for again before it has run out, it is not played.
//
// The top state streams the bank in its load, counts the timers down each step and
// releases the bank at its end; menus play the sounds; the character screens switch the
// bank (LoadForCharacter). A bank that is missing or failed to load counts as not
// loaded: nothing plays. Program-wide state, main thread only.

#include <cstdint>

class SampleArchive;
class Sound;

namespace FESounds {

enum SoundId : int32_t {
    SOUND_CANCEL = 0,
    SOUND_SELECT = 1,
    SOUND_ROTATE = 2,
    SOUND_ALTSELECT = 3,
    SOUND_ERROR = 4,
    SOUND_KERCHING = 5,
    SOUND_COUNT = 6,
};

// A switch goes on without the old bank's memory after this many waiting calls.
constexpr int32_t kMaxSwitchWait = 120;

// The bank of a character: 29 "ZelvieFESounds", 30 "TornikFESounds", 31
// "WenkFESounds", 32 "AmbrelFESounds", any other "frontEndSounds".
const char* BankName(int32_t characterId);
// The sample name of a sound ("cancel" ... "kerching"); null outside 0..5.
const char* SampleName(int32_t sound);

// Streams the character's bank from the static sound bank; binding waits for Play or Bind.
void StreamBank(int32_t characterId);
// Once the bank has loaded: binds the six sounds and clears the timers; true.
bool Bind();
// Stops and unbinds the six sounds and releases the bank.
void Release();
// Lowers every running timer by the step time (once per step).
void TickTimers();
// Plays a sound unless it played less than its interval ago ("Sound not played due to
// MinTimeLimit"); its next interval is minInterval seconds.
void Play(int32_t sound, float minInterval);
// Polled switch to the character's bank; true once it is bound.
bool LoadForCharacter(int32_t characterId);

// State for the owner and the tests.
SampleArchive* GetBank();
const Sound* GetSound(int32_t sound);
bool NeedsBind();
float GetTimer(int32_t sound);
int32_t GetCurrentCharacter();
int32_t GetSwitchStep();
// Release, and the character, the switch and the timers back to the start (exit).
void Reset();

} // namespace FESounds
