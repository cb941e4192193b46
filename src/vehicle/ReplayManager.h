#pragma once
// The replay recorder: step by step it codes the values of control channels into one
// byte buffer and plays them back in the same order, and keeps per land block a table of
// visits (a time and a value each) that the land streaming stores while recording and
// gets back while playing.
//
// Buffer: the random source's two seeds (4 bytes each), then (value, repeat) byte pairs:
// a pair stands for 1 to 256 consecutive codings of one value on one channel; the pairs
// of all channels interleave in the order the channels claim them, which the drive step
// keeps fixed. Analog values are coded as trunc(v x 255) & 0xFF and come back as
// byte / 255.
//
// Modes: off -> record -> ended -> play -> ended -> off. During a game nothing starts
// it: it stays uninitialised and off, channel calls leave their values alone, visit
// calls answer 0.0 and the visit counter -1.
//
// Main thread only.

#include <cstdint>
#include <vector>

// One channel's coding state, made by its owner (the player-vehicle link holds 13). It
// joins the manager's list the first time it is coded while the mode is not off and
// leaves it when it is destroyed.
struct ReplayChannel {
    ReplayChannel();
    ~ReplayChannel();
    ReplayChannel(const ReplayChannel&) = delete;
    ReplayChannel& operator=(const ReplayChannel&) = delete;

    bool IsListed() const { return prev != this; }
    void Unlink();

    ReplayChannel* next;
    ReplayChannel* prev;
    ReplayChannel* owner;
    int32_t value = -1;
    int32_t valuePosition = -1;
    int32_t repeat = 0;
    int32_t repeatPosition = -1;
};

// One land block's visits as a save holds them: 30 f32, 30 i32, the visit index.
struct ReplayVisit {
    static constexpr int32_t MAX_VISITS = 30;
    static constexpr int32_t SAVED_SIZE = 244;
    float times[MAX_VISITS] = {};
    int32_t values[MAX_VISITS] = {};
    int8_t index = -1;
};

class ReplayManager {
public:
    enum Mode : int32_t { OFF = 0, RECORD = 1, ENDED = 2, PLAY = 3 };

    // ---- Control -------------------------------------------------------------------------
    // A buffer of `size` bytes (none for 0) and visit tables for the land's block records
    // (or `blocks`); mode off.
    static void Initialise(uint32_t size);
    static void Initialise(uint32_t size, int32_t blocks);
    static void Release();
    // Needs a buffer of at least 8 bytes (refused, logged, otherwise).
    static void StartRecording();
    static void End();
    static void Play();
    static void Off();
    // Saves or loads the recorder through the save serialiser. A load takes nothing
    // unless the save's buffer size and block count are the recorder's and its position
    // and visit indices are in range; otherwise it is logged and the recorder stays off.
    // False when the serialiser failed or the save was refused.
    static bool Serialise();
    static void Update(float gameTime);
    static void StartOverride();
    static void ClearOverrides(float gameTime);

    // ---- Channels ----------------------------------------------------------------------------
    static void CodeAnalog(ReplayChannel* channel, float* value);
    static void CodeBool(ReplayChannel* channel, bool* flag);
    static void CodeByte(uint8_t* byte, ReplayChannel* channel);

    // ---- Land visits ---------------------------------------------------------------------------
    static float BeginVisit(int32_t block, int32_t* visitNumber, int32_t* value);
    static void EndVisit(int32_t block, float time, int32_t value);
    static void CancelVisit(int32_t block, int32_t visitNumber);
    static int32_t GetVisitCounter();
    static void ResetVisits();

    // ---- State (the land streaming reads the mode and keeps the hold-up count) -------------------
    static int32_t s_Mode;
    static int32_t s_HoldUpCount;
    static int32_t GetPosition();
    static int32_t GetEnd();
    static uint32_t GetBufferSize();
    static const uint8_t* GetBuffer();
    static bool IsInitialised();
    static const ReplayVisit* GetVisit(int32_t block);
    static int32_t GetBlockCount();
    static uint32_t GetPlayCount();
    static bool IsOverrideActive();
    // The six land-block overrides of the land streaming that Update clears (-1 none).
    static int32_t s_LandBlockOverrides[6];
};
