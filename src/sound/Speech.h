#pragma once
// The speech queue, lip-sync and the speech state. Spoken lines are queued by name
// through their bank (SpeechBank::QueueLine, QueueConversation); the queue orders them
// by priority, lets an important line cut a less important one, drops lines that
// waited too long, and plays one line at a time through the speech player. While a
// line plays, its take's phoneme timeline drives the speaker's lip-sync target.
// Everything advances in speech::Update, the first step of Sound::Update. Main thread
// only (the take's decoding runs on its stream's worker).

#include <cstdint>

class CharacterEmotions;
class SpeechBank;
struct SpeechLine;

// Supplied by the speaker; the speech system writes the three fields after the first.
struct LipSyncTarget {
    void* owner;            // not touched
    float blend;            // 0..1 from the current phoneme to the target
    int32_t currentPhoneme; // -1 (mouth at rest) .. 10
    int32_t targetPhoneme;
};

// One queue record.
struct SpeechRecord {
    SpeechBank* bank;
    SpeechLine* line;
    float wait;      // seconds in the queue
    int32_t speaker; // the speaker id current when it was queued
    uint32_t flags;  // kPartMask part number, kContinuation, kMoreParts
    LipSyncTarget* target;
    int32_t volume = -1; // the line's own volume 0..16383, or -1: the speech volume
};

namespace speech {
constexpr int kQueueRecords = 20; // record 0 plays, at most 19 wait
constexpr int kMaxWaiting = kQueueRecords - 1;
constexpr uint32_t kPartMask = 0xFF;
constexpr uint32_t kContinuation = 0x200; // a later part of a group
constexpr uint32_t kMoreParts = 0x400;    // more parts of the group follow
constexpr uint32_t kSingleLine = 2;
constexpr int32_t kMaxVolume = 16383;

// Called with the bank and line of a line that has finished or was cut, when a line
// was playing; null (the default) for none. The cut-scene code sets it.
using LineFinishedFunction = void (*)(SpeechBank* bank, SpeechLine* line);
extern LineFinishedFunction s_LineFinished;

// Plays an emotion animation named like a queued line on the speaker's emotion set
// (the characters install it); null until then, and then nothing plays.
using EmotionPlayFunction = bool (*)(CharacterEmotions* emotions, const char* name, bool playing);
void SetEmotionPlayHook(EmotionPlayFunction hook);
EmotionPlayFunction GetEmotionPlayHook();

void Init();
void Update(float stepTime);
void UpdateQueue(float stepTime);
void UpdateLipSync();

// Appends a record; a record with flags 0 whose line is queued already only has its
// wait reset (false). False when 19 wait.
bool QueueEntry(SpeechBank* bank, SpeechLine* line, LipSyncTarget* target, uint32_t flags);
void RemoveEntry(int index, bool withGroup);
// Every waiting record of the bank (of one of its lines when `line` is given), with
// their groups.
void RemoveBank(SpeechBank* bank, SpeechLine* line);
void ClearQueue();
// Every record (the playing one too) that writes into the target writes into none from
// now on: a speaker that goes calls it, so no line writes into its freed target.
void ForgetTarget(const LipSyncTarget* target);
int FindQueued(SpeechBank* bank, SpeechLine* line);
int GetFreeQueueSlots();
int GetQueuedCount();
const SpeechRecord* GetRecord(int index);
bool GetCurrent(SpeechRecord* out);
bool IsCurrentBank(const SpeechBank* bank);
uint32_t GetSpeakerPart(int32_t speaker);
bool IsBusy();

// Cuts the line playing (its lip-sync target at rest) and stops the player; empties
// the queue too when asked.
void Stop(bool clearQueue);
void SetVolume(int32_t volume);
int32_t GetVolume();
int32_t GetAppliedVolume();
// The next line queued (only that one) plays at this volume (0..16383) instead of the
// speech volume, which stays as it is; -1 clears it.
void SetNextLineVolume(int32_t volume);
// The volume the playing line sounds at: its own when it has one, else the speech volume.
int32_t GetPlayingVolume();
void Suspend();
bool Resume();
bool IsPaused();
// Stops the speech player at once (the game's exit).
void Shutdown();

void SetSpeaker(int32_t speaker);
void SetPendingSpeaker(int32_t speaker);
int32_t TakePendingSpeaker();
int32_t GetCurrentSpeaker();
float GetClock();

// The speech seed pair's draws.
int32_t Rand(int32_t n);
float RandUnit();

// What PlayEntry records of the take it starts.
void SetLastPlayed(SpeechBank* bank, SpeechLine* line, int take);
int GetLastTake();
void SetLineActive(bool active);
bool IsLineActive();
// The game time in milliseconds when the playing take's stream started; -1 when none.
void SetStartTime(int64_t milliseconds);
int64_t GetStartTime();
} // namespace speech
