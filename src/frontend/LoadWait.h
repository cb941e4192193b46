#pragma once
// The bounded wait of the front end's load and unload steps. A step that waits for an
// item polls it once per call; the wait ends when the item is done, when it reports
// that it failed (an archive in state 255, a stream that was refused, a text section
// whose file is missing or damaged), or after a backstop of 30 s of steps. A failed or
// timed-out wait is logged with the awaited item's name.

#include <cstdint>

class Archive;
class SoundArchive;

enum class WaitStatus : uint8_t { Busy, Done, Failed };

class LoadWait {
public:
    // 30 s of the fixed 1/60 s step.
    static constexpr int32_t BACKSTOP_STEPS = 1800;

    // One poll of the item `name` whose own state is `item`: Done or Failed end the
    // wait (Failed logged), Busy counts a step and turns into Failed (logged) once the
    // backstop has run out. The count starts again after a wait has ended.
    WaitStatus Poll(const char* name, WaitStatus item);
    void Reset() { m_Steps = 0; }
    int32_t GetSteps() const { return m_Steps; }

private:
    int32_t m_Steps = 0;
};

// An archive's state as a wait sees it: null (a refused stream) or state 255 failed,
// loaded done, anything else busy.
WaitStatus ArchiveWaitStatus(const Archive* archive);
// One poll of a text section's load (text::LoadSection).
WaitStatus TextSectionWaitStatus(int32_t section);
// A sample archive or speech bank: null or failed failed, loaded done, else busy.
WaitStatus SoundArchiveWaitStatus(SoundArchive* archive);
// The music player's playlist: loaded done; a playlist that was refused or failed to
// load (the player no longer loading it) failed; else busy.
WaitStatus PlaylistWaitStatus();
inline WaitStatus WaitStatusOf(bool done) { return done ? WaitStatus::Done : WaitStatus::Busy; }
