#pragma once
// What both sample handles (Sound, Sound3d) share: the bound record and archive, the
// voice while the handle sounds, the link on the archive's list of its handles, and
// the operations that only pass a value on to the voice. Defined for the two handles
// in SampleHandle.cpp.

#include <cstdint>

class SampleArchive;
struct SampleRecord;

template <class Handle, class Voice>
class SampleHandle {
public:
    // Binds to the named record (case ignored); false when absent (logged with warn)
    // or when the record is unusable.
    bool SetSample(SampleArchive* archive, const char* name, bool warn);
    bool IsLooping() const;
    const SampleRecord* GetSample() const { return m_Sample; }
    SampleArchive* GetArchive() const { return m_Archive; }
    Voice* GetSlot() const { return m_Slot; }

    // Start at the next update (or, for a loop, keep sounding for its time-out).
    void Play();
    // Stops at once and frees the voice.
    void Stop();
    // 0..16383; whole integers outside are clamped (with a warning), never wrapped.
    void SetVolume(int32_t volume);
    // The sample's rate times the factor, truncated.
    void SetPitch(float factor);
    void SetLoopTimeout(float seconds);
    void SetUserWord(uint16_t word);
    // A higher priority sorts the voice toward the back of its pool, a lower one
    // toward the front; an equal one changes nothing.
    void SetPriority(uint8_t priority);

protected:
    friend Voice;
    friend class SampleArchive;

    SampleHandle() = default;
    // The pool's front voice bound to this handle, unless that voice plays something
    // more important. False without a usable sample.
    bool AcquireFrontVoice();
    // Links the handle at the head of an archive's list; a handle that is bound
    // already is released first (linked twice, the list would lose handles). False
    // for a record that is not the archive's or not usable.
    bool LinkInto(Handle** head, SampleArchive* archive, const SampleRecord* record);
    // Takes the handle off the list; false (logged as corruption) when not on it.
    bool UnlinkFrom(Handle** head);

    const SampleRecord* m_Sample = nullptr;
    Voice* m_Slot = nullptr;
    Handle* m_Next = nullptr;
    SampleArchive* m_Archive = nullptr;
};
