// The speech queue: the speech state, queueing lines and conversations, ordering,
// starting, cutting and timing out lines, pausing, and the per-step update.
#include "sound/Speech.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "sound/SpeechBank.h"
#include "sound/pc/SoundStream.h"
#include "sound/pc/SpeechStream.h"

#include <cstring>

namespace speech {
// Null means nobody is told. Update calls it while record 0 still holds the finished line, so the
// bank and line passed are the ones that just played.
LineFinishedFunction s_LineFinished = nullptr;
} // namespace speech

namespace {

// Requests and results are kept apart here: setters only note a wish (volume, pause, resume) and
// Update carries it out.
struct SpeechState {
    int32_t volume = speech::kMaxVolume;
    int32_t appliedVolume = speech::kMaxVolume;
    // -1 means that the next entry has no volume of its own and follows the general one.
    int32_t nextLineVolume = -1;
    // Seconds summed from the update steps. It stands still while speech is paused, so minimum
    // intervals do not run out during a pause.
    float clock = 0.0f;
    int32_t currentSpeaker = 0;
    int32_t pendingSpeaker = 0;
    // Until Init takes the game's seeds; never zero, which would read the clock.
    uint32_t seedA = 0x2545F491u;
    uint32_t seedB = 0x9E3779B9u;
    bool paused = false;
    bool pauseRequest = false;
    bool resumeRequest = false;
    bool lineActive = false;
    bool volumeChanged = false;
    SpeechBank* lastBank = nullptr;
    SpeechLine* lastLine = nullptr;
    int lastTake = -1;
    // Game time in milliseconds at which the take's stream began, or -1 while there is none;
    // lip-sync rests the mouth until it is set.
    int64_t startTime = -1;
};

SpeechState g_State;
// Record 0 is the line playing, blank when there is none. Waiting records follow without gaps,
// best first.
SpeechRecord g_Queue[speech::kQueueRecords];
int g_Queued = 0; // records 1..g_Queued wait
speech::EmotionPlayFunction g_EmotionHook = nullptr;

bool HasLine(const SpeechRecord& r) { return r.bank != nullptr && r.line != nullptr; }

// Removes waiting record j (1..g_Queued); the queue closes up.
void RemoveAt(int j) {
    for (int k = j; k < g_Queued; ++k) {
        g_Queue[k] = g_Queue[k + 1];
    }
    g_Queue[g_Queued] = SpeechRecord{};
    --g_Queued;
}

// Whether record v should stand before record k.
bool StandsBefore(const SpeechRecord& v, const SpeechRecord& k) {
    // A filled record goes before a blank one, then higher priority wins, and at equal priority a
    // line that may interrupt. Full equals give false, which keeps them in order of arrival.
    if ((v.bank != nullptr && k.bank == nullptr) || (v.line != nullptr && k.line == nullptr)) {
        return true;
    }
    if (!HasLine(v) || !HasLine(k)) {
        return false;
    }
    if (v.line->priority != k.line->priority) {
        return v.line->priority > k.line->priority;
    }
    return v.line->mayInterrupt && !k.line->mayInterrupt;
}

// After every append: each record, from the last, moves ahead of the group before it
// when it should stand before that group's first part.
void SortQueue() {
    // One pass from the back is enough because only the newest record can be out of place. With
    // priorities 5, 3, 3 and a new 4, the 4 passes both 3s, stops behind the 5 and leaves 5, 4, 3,
    // 3.
    for (int v = g_Queued; v >= 2; --v) {
        int k = v - 1;
        // Steps back to the group's first part so that nothing is inserted in the middle of a
        // conversation. Stopping at 1 keeps the playing record out of the sorting.
        while (k > 1 && (g_Queue[k].flags & speech::kContinuation)) {
            --k;
        }
        if (StandsBefore(g_Queue[v], g_Queue[k])) {
            const SpeechRecord moved = g_Queue[v];
            for (int m = v; m > k; --m) {
                g_Queue[m] = g_Queue[m - 1];
            }
            g_Queue[k] = moved;
        }
    }
}

bool TryStart(int i) {
    // A copy, since record i is still needed after record 0 has been overwritten and the queue may
    // shift.
    const SpeechRecord r = g_Queue[i];
    if (!HasLine(r)) {
        return false;
    }
    // A line never played starts at once. Otherwise the interval must be exceeded: last played at
    // 5.0 with an interval of 10, it is refused at 15.0 and allowed just after.
    if (r.line->playCount != 0 && !(g_State.clock > r.line->lastPlayed + static_cast<float>(r.line->minInterval))) {
        return false;
    }
    if (HasLine(g_Queue[0])) {
        const SpeechLine* playing = g_Queue[0].line;
        // A playing line with more parts to come is never cut. This also keeps i valid: Stop
        // removes following parts from the queue only when that flag is set, so here no waiting
        // record moves.
        if (!playing->interruptible || !r.line->mayInterrupt || r.line->priority < playing->priority ||
            (g_Queue[0].flags & speech::kMoreParts)) {
            return false;
        }
        speech::Stop(false);
    }
    g_Queue[0] = r;
    r.bank->PlayEntry(r.line);
    r.line->lastPlayed = g_State.clock;
    // Only this record leaves the queue. Later parts of its conversation stay waiting, and record
    // 0 keeps the flag that tells Stop to drop them.
    speech::RemoveEntry(i, false);
    return true;
}

void RestTarget(LipSyncTarget* target) {
    if (target != nullptr) {
        target->currentPhoneme = -1;
        target->targetPhoneme = -1;
        target->blend = 1.0f;
    }
}

} // namespace

namespace speech {

void SetEmotionPlayHook(EmotionPlayFunction hook) { g_EmotionHook = hook; }
EmotionPlayFunction GetEmotionPlayHook() { return g_EmotionHook; }

// Resets state and queue but leaves the emotion hook and the line-finished function as they were.
void Init() {
    g_State = SpeechState{};
    for (SpeechRecord& r : g_Queue) {
        r = SpeechRecord{};
    }
    g_Queued = 0;
    RandNum::GetSeeds(&g_State.seedA, &g_State.seedB);
}

// Swaps the speech seeds in for one draw and stores the advanced pair again, so the next draw
// continues the speech stream. When the push fails nothing is popped and the answer is 0.
int32_t Rand(int32_t n) {
    if (!RandNum::PushSeeds(g_State.seedA, g_State.seedB)) {
        return 0;
    }
    const int32_t r = RandNum::Rand(n);
    RandNum::PopSeeds(&g_State.seedA, &g_State.seedB);
    return r;
}

float RandUnit() {
    if (!RandNum::PushSeeds(g_State.seedA, g_State.seedB)) {
        return 0.0f;
    }
    const float r = RandNum::RandUnit(0);
    RandNum::PopSeeds(&g_State.seedA, &g_State.seedB);
    return r;
}

// --- the queue ---------------------------------------------------------------------------------

void ForgetTarget(const LipSyncTarget* target) {
    if (target == nullptr) {
        return;
    }
    for (int k = 0; k <= g_Queued && k < kQueueRecords; ++k) {
        if (g_Queue[k].target == target) {
            g_Queue[k].target = nullptr;
        }
    }
}

bool QueueEntry(SpeechBank* bank, SpeechLine* line, LipSyncTarget* target, uint32_t flags) {
    // The line volume asked for goes with this entry only.
    const int32_t volume = g_State.nextLineVolume;
    // Cleared before any refusal below, so a volume meant for a refused line cannot pass to a
    // later one.
    g_State.nextLineVolume = -1;
    // With no flags, a line already waiting is not added twice: its wait starts again and it takes
    // the new volume, but it keeps its speaker and target, and the result is false.
    if (flags == 0) {
        const int queued = FindQueued(bank, line);
        if (queued >= 0) {
            g_Queue[queued].wait = 0.0f;
            g_Queue[queued].volume = volume;
            return false;
        }
    }
    if (g_Queued >= kMaxWaiting) {
        return false;
    }
    ++g_Queued;
    g_Queue[g_Queued] = SpeechRecord{bank, line, 0.0f, g_State.currentSpeaker, flags, target, volume};
    SortQueue();
    return true;
}

void RemoveEntry(int index, bool withGroup) {
    if (index < 0 || index > g_Queued) {
        return;
    }
    // The following parts are found by position, up to and including the first without the
    // more-parts flag. As the queue closes up, `next` stays put: removing record 2 of a group at 2
    // to 4 takes out record 3 twice, then record 2. Parts before `index` stay.
    if (g_Queue[index].bank != nullptr && withGroup && (g_Queue[index].flags & kMoreParts)) {
        const int next = index + 1;
        while (next <= g_Queued) {
            const uint32_t flags = g_Queue[next].flags;
            RemoveAt(next);
            if (!(flags & kMoreParts)) {
                break;
            }
        }
    }
    // Record 0 is blanked, not closed up, or the first waiting line would slide into the playing
    // place without being started.
    if (index == 0) {
        g_Queue[0] = SpeechRecord{};
    } else {
        RemoveAt(index);
    }
}

// A null line means every line of the bank. Record 0 is left alone; a playing line has to be ended
// through Stop.
void RemoveBank(SpeechBank* bank, SpeechLine* line) {
    for (int i = 1; i <= g_Queued;) {
        if (g_Queue[i].bank == bank && (line == nullptr || g_Queue[i].line == line)) {
            RemoveEntry(i, true);
        } else {
            ++i;
        }
    }
    if (g_State.lastBank == bank && (line == nullptr || g_State.lastLine == line)) {
        g_State.lastBank = nullptr;
        g_State.lastLine = nullptr;
        g_State.lastTake = -1;
    }
}

void ClearQueue() {
    for (int i = 1; i <= g_Queued; ++i) {
        g_Queue[i] = SpeechRecord{};
    }
    g_Queued = 0;
}

// Looks at waiting records only, so a line that is playing now can be queued again.
int FindQueued(SpeechBank* bank, SpeechLine* line) {
    for (int i = 1; i <= g_Queued; ++i) {
        if (g_Queue[i].bank == bank && g_Queue[i].line == line) {
            return i;
        }
    }
    return -1;
}

int GetFreeQueueSlots() { return kMaxWaiting - g_Queued; }
int GetQueuedCount() { return g_Queued; }
// The pointer is into the queue itself: after an append, a removal or a start it may show another
// record. GetCurrent gives a copy instead.
const SpeechRecord* GetRecord(int index) { return (index >= 0 && index <= g_Queued) ? &g_Queue[index] : nullptr; }

bool GetCurrent(SpeechRecord* out) {
    if (!HasLine(g_Queue[0])) {
        return false;
    }
    if (out != nullptr) {
        *out = g_Queue[0];
    }
    return true;
}

bool IsCurrentBank(const SpeechBank* bank) { return bank != nullptr && g_Queue[0].bank == bank; }

// While a line plays only its speaker counts; otherwise the first waiting record decides.
// Conversation parts are numbered from 1, and 0 is the answer for a speaker who has no part.
uint32_t GetSpeakerPart(int32_t speaker) {
    if (HasLine(g_Queue[0])) {
        return g_Queue[0].speaker == speaker ? (g_Queue[0].flags & kPartMask) : 0;
    }
    if (g_Queued > 0 && g_Queue[1].speaker == speaker) {
        return g_Queue[1].flags & kPartMask;
    }
    return 0;
}

bool IsBusy() { return g_State.lineActive || HasLine(g_Queue[0]) || g_Queued > 0; }

// --- control -----------------------------------------------------------------------------------

void Stop(bool clearQueue) {
    // Must come before the record is removed, which would lose the target and leave the mouth in
    // its last shape.
    RestTarget(g_Queue[0].target);
    g_State.startTime = -1;
    RemoveEntry(0, true);
    DebugPrint("STOP - speech::Stop()\n");
    SpeechStream* player = SpeechStream::GetInstance();
    // Silent at once (its worker stops the buffer on its next wake), even while no
    // update runs to carry out the stop (the window is not active).
    if (player->GetStream() != nullptr) {
        player->GetStream()->Stop();
    }
    player->PostStop();
    if (clearQueue) {
        ClearQueue();
    }
}

void SetVolume(int32_t volume) { g_State.volume = volume; }
int32_t GetVolume() { return g_State.volume; }
int32_t GetAppliedVolume() { return g_State.appliedVolume; }

void SetNextLineVolume(int32_t volume) {
    g_State.nextLineVolume = volume < 0 ? -1 : (volume > kMaxVolume ? kMaxVolume : volume);
}

int32_t GetPlayingVolume() {
    // A line volume of 0 counts as set and plays silent; only a negative one falls back to the
    // general volume.
    return HasLine(g_Queue[0]) && g_Queue[0].volume >= 0 ? g_Queue[0].volume : g_State.volume;
}

void Suspend() {
    if (!g_State.paused) {
        g_State.pauseRequest = true;
        g_State.resumeRequest = false;
    }
}

bool Resume() {
    // A pause not yet carried out is simply withdrawn. The resume request then has no effect while
    // not paused, and the next Suspend clears it.
    if (g_State.paused || g_State.pauseRequest) {
        g_State.pauseRequest = false;
        g_State.resumeRequest = true;
        return true;
    }
    return false;
}

bool IsPaused() { return g_State.paused; }

void Shutdown() { SpeechStream::GetInstance()->StopNow(); }

void SetSpeaker(int32_t speaker) { g_State.currentSpeaker = speaker; }
void SetPendingSpeaker(int32_t speaker) { g_State.pendingSpeaker = speaker; }

// Reading it resets it to 0, so a pending speaker serves one queueing call.
int32_t TakePendingSpeaker() {
    const int32_t speaker = g_State.pendingSpeaker;
    g_State.pendingSpeaker = 0;
    return speaker;
}

int32_t GetCurrentSpeaker() { return g_State.currentSpeaker; }
float GetClock() { return g_State.clock; }

void SetLastPlayed(SpeechBank* bank, SpeechLine* line, int take) {
    g_State.lastBank = bank;
    g_State.lastLine = line;
    g_State.lastTake = take;
}

int GetLastTake() { return g_State.lastTake; }
void SetLineActive(bool active) { g_State.lineActive = active; }
bool IsLineActive() { return g_State.lineActive; }
void SetStartTime(int64_t milliseconds) { g_State.startTime = milliseconds; }
int64_t GetStartTime() { return g_State.startTime; }

// --- the update --------------------------------------------------------------------------------

void UpdateQueue(float stepTime) {
    g_State.clock += stepTime;
    const int32_t playing = GetPlayingVolume();
    if (playing != g_State.appliedVolume) {
        g_State.appliedVolume = playing;
        g_State.volumeChanged = true;
    }
    // At most one line starts per step, the first in queue order that is able to.
    for (int i = 1; i <= g_Queued; ++i) {
        if (TryStart(i)) {
            break;
        }
    }
    for (int i = 1; i <= g_Queued;) {
        SpeechRecord& r = g_Queue[i];
        r.wait += stepTime;
        // Whole seconds are compared: with a maximum of 3 the line goes once its wait reaches 3.0.
        // Starting is tried first, so even a maximum of 0 gets one chance. Later parts do not time
        // out themselves; they go with their first part.
        if (r.line != nullptr && static_cast<int>(r.wait) >= r.line->maxWait && !(r.flags & kContinuation)) {
            RemoveEntry(i, true);
        } else {
            ++i;
        }
    }
}

void Update(float stepTime) {
    SpeechStream* player = SpeechStream::GetInstance();
    player->Update();
    if (!g_State.paused) {
        UpdateQueue(stepTime);
        UpdateLipSync();
    }
    // The line is over when the player is no longer busy. The callback and the mouth's rest need
    // record 0, so it is removed last.
    if (g_State.lineActive && !player->IsBusy()) {
        if (s_LineFinished != nullptr && HasLine(g_Queue[0])) {
            s_LineFinished(g_Queue[0].bank, g_Queue[0].line);
        }
        g_State.lineActive = false;
        if (HasLine(g_Queue[0])) {
            RestTarget(g_Queue[0].target);
        }
        // After a take played to its end only its own record goes and the next part can start;
        // after any other end the rest of the conversation goes too.
        RemoveEntry(0, !player->IsFinished());
    }
    // The player is sent a toggle, not a state, so `paused` must change with each one posted.
    // Suspend and Resume clear each other's request, so both blocks cannot run in one step.
    if (!g_State.paused && g_State.pauseRequest) {
        g_State.paused = true;
        g_State.pauseRequest = false;
        player->PostPauseToggle();
    }
    if (g_State.paused && g_State.resumeRequest) {
        g_State.paused = false;
        g_State.resumeRequest = false;
        player->PostPauseToggle();
    }
    if (g_State.volumeChanged) {
        if (player->GetStream() != nullptr) {
            player->GetStream()->SetVolume(g_State.appliedVolume);
        }
        g_State.volumeChanged = false;
    }
    SpeechBank::UpdateAll(stepTime);
}

} // namespace speech

// --- queueing through a bank -----------------------------------------------------------------

bool SpeechBank::QueueFoundLine(SpeechLine* line, LipSyncTarget* target, CharacterEmotions* emotions,
                                float probability) {
    // Taken before any refusal, so that a line not queued does not leave its speaker to the next
    // one.
    const int32_t speaker = speech::TakePendingSpeaker();
    // With a probability of 0.25, a draw of 0.3 refuses the line. The draw is made even for a
    // missing line, so it always advances the speech seeds.
    if (speech::RandUnit() > probability) {
        return false;
    }
    if (line == nullptr || !line->usable) {
        return false;
    }
    // A play limit of 0 means no limit; with a limit of 3 the line is refused once its count is 3.
    if ((line->playLimit != 0 && line->playCount >= line->playLimit) || speech::GetFreeQueueSlots() <= 0) {
        return false;
    }
    speech::SetSpeaker(speaker);
    speech::QueueEntry(this, line, target, speech::kSingleLine);
    if (emotions != nullptr && g_EmotionHook != nullptr) {
        g_EmotionHook(emotions, line->name, true);
    }
    return true;
}

bool SpeechBank::QueueLine(const char* name, LipSyncTarget* target, CharacterEmotions* emotions, float probability) {
    SpeechLine* line = nullptr;
    // Without a name, the bank's first usable line is taken.
    if (name != nullptr) {
        line = FindLine(name);
    } else {
        for (int i = 0; i < GetLineCount() && line == nullptr; ++i) {
            line = m_Lines[i].usable ? &m_Lines[i] : nullptr;
        }
    }
    return QueueFoundLine(line, target, emotions, probability);
}

bool SpeechBank::QueueLineByIndex(int index, LipSyncTarget* target, CharacterEmotions* emotions,
                                  float probability) {
    return QueueFoundLine(GetLine(index), target, emotions, probability);
}

bool SpeechBank::QueueConversation(const char* name, LipSyncTarget* targetA, LipSyncTarget* targetB,
                                   float probability) {
    const int32_t speaker = speech::TakePendingSpeaker();
    if (speech::RandUnit() > probability) {
        return false;
    }
    uint32_t totalPlays = 0;
    const int variant = PickLeastPlayedVariant(name, &totalPlays);
    if (variant < 0) {
        // No numbered conversation: the name is a single line, spoken by the same speaker.
        speech::SetPendingSpeaker(speaker);
        // The probability was already drawn above, so 1.0 keeps it from being applied twice.
        return QueueLine(name, targetA, nullptr, 1.0f);
    }
    SpeechLine* parts[kMaxParts];
    uint32_t partNumbers[kMaxParts];
    int count = 0;
    char partName[64];
    for (int k = 0; k < kMaxParts; ++k) {
        SpeechLine* line = nullptr;
        if (FormatNumberedName(partName, sizeof(partName), name, variant, 'A')) {
            partName[strlen(partName) - 1] = static_cast<char>('A' + k);
            line = FindLine(partName);
        }
        if (line != nullptr) {
            parts[count] = line;
            partNumbers[count] = static_cast<uint32_t>(k + 1);
            // A missing part A is passed over, as variants are recognised by their B part; any
            // later gap ends the conversation. Part numbers follow the letters: with only B and C
            // present they are 2 and 3.
            ++count;
        } else if (k > 0) {
            break;
        }
    }
    // Room for all parts is checked first, so a conversation is never queued in half.
    if (count == 0 || count > speech::GetFreeQueueSlots()) {
        return false;
    }
    // The first part's limit applies to all variants together: with a limit of 4 and plays of 2, 1
    // and 1, no variant is queued.
    if (parts[0]->playLimit != 0 && totalPlays >= parts[0]->playLimit) {
        return false;
    }
    // Three parts get 1 with more-parts, 2 with both flags and 3 with continuation. Sorting,
    // timing out and removal rely on these to keep the group together. Targets alternate by place
    // in the queue, not by letter.
    for (int p = 0; p < count; ++p) {
        uint32_t flags = partNumbers[p];
        if (p > 0) {
            flags |= speech::kContinuation;
        }
        if (p + 1 < count) {
            flags |= speech::kMoreParts;
        }
        speech::SetSpeaker(speaker);
        speech::QueueEntry(this, parts[p], (p % 2 == 0) ? targetA : targetB, flags);
    }
    return true;
}
