#pragma once
// The speech player: streams one take (a byte range of a bank's ".spd" file) at a
// time through a memory-mode sound stream, driven by a ring of 20 commands that its
// update carries out one at a time. It never runs two streams: the old one is stopped,
// waited for and destroyed before the next is made. A get-or-create singleton.

#include "sound/CommandRing.h"

#include <cstdint>

class SoundStream;

class SpeechStreamBase {
public:
    virtual ~SpeechStreamBase() = default;
};

class SpeechStream : public SpeechStreamBase {
public:
    static constexpr int kRingSize = 20;
    static constexpr int NAME_LENGTH = 40;

    enum Command : int32_t {
        CMD_NONE = 0,
        CMD_START = 2,
        CMD_PAUSE_TOGGLE = 3,
        CMD_STOP = 4,
    };
    enum State : int32_t {
        STATE_PLAYING = 0,
        STATE_STOPPED = 1,
        STATE_PAUSED = 2,
    };

    static SpeechStream* GetInstance();
    // Deletes the one object at exit, when it was made (the next GetInstance makes a new one).
    static void DestroyInstance();
    static bool Exists();

    SpeechStream();
    ~SpeechStream() override;
    SpeechStream(const SpeechStream&) = delete;
    SpeechStream& operator=(const SpeechStream&) = delete;

    // Plays bytes [firstByte, lastByte] of "<bank name>.spd": the running stream is
    // stopped and destroyed, then the start is posted.
    void Start(const char* bankName, uint32_t firstByte, uint32_t lastByte, int32_t volume);
    void PostRestart();
    void PostPauseToggle();
    void PostStop();
    // Stops and destroys the running stream at once and drops the waiting commands;
    // state 1.
    void StopNow();
    // A stream exists and has played to its end (not one that could not play).
    bool IsFinished();
    bool IsBusy() const { return m_Busy != 0; }
    void Update();

    int32_t GetState() const { return m_State; }
    SoundStream* GetStream() const { return m_Stream; }
    const char* GetFileName() const { return m_FileName; }
    int32_t GetWaitingCommands() const { return m_Ring.Count(); }

private:
    void DestroyStream();

    int32_t m_State;
    SoundStream* m_Stream;
    uint8_t m_StartRecorded;
    uint8_t m_Busy;
    CommandRing<kRingSize> m_Ring;
    int32_t m_CurrentCommand;
    char m_FileName[NAME_LENGTH];
    uint32_t m_FirstByte;
    uint32_t m_LastByte;
    int32_t m_Volume;
};
