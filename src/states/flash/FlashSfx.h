#pragma once
// The sound effects of one flash dialog: eight 2D voices playing samples "001", "002", ...
// (sound number + 1) of the movie's sample bank, the frame cursor of the movie's sound
// commands, and the lowering of sound category 0 while flash sounds play.

#include "sound/Sound.h"
#include "states/flash/FlashFile.h"

#include <cstdint>

class SampleArchive;

// The volume of sound category 0 while flash sounds play (1.0: not lowered).
extern float g_FlashSoundVolume;

class FlashSfx : public FlashSoundTarget {
public:
    static constexpr int kVoices = 8;

    FlashSfx();
    ~FlashSfx() override;
    FlashSfx(const FlashSfx&) = delete;
    FlashSfx& operator=(const FlashSfx&) = delete;

    // Plays sound n of the archive on the next free voice (the last one used when all
    // are busy). Nothing without an archive.
    void Play(SampleArchive* archive, int32_t n, bool loop);
    // Stops every voice playing sound n.
    void Stop(int32_t n);
    void StopAll();
    bool IsPlaying() const;

    // The bank that the movie's sound commands play from.
    void SetBank(SampleArchive* bank) { m_Bank = bank; }
    int32_t& FrameCursor() override { return m_FrameCursor; }
    // Puts category 0 back to full once every flash sound has ended.
    void BeginFrame() override;
    void Play(uint32_t sound, bool loop) override;
    void Stop(uint32_t sound) override;

    int32_t GetVoiceSound(int index) const { return m_Voices[index].sound; }
    int32_t GetNextVoice() const { return m_NextVoice; }
    bool HasPlayed() const { return m_Played; }

private:
    struct VoiceRecord {
        int32_t sound = -1;
        Sound handle;
    };
    bool m_Played = false;
    int32_t m_FrameCursor = 0;
    int32_t m_NextVoice = 0;
    VoiceRecord m_Voices[kVoices];
    SampleArchive* m_Bank = nullptr;
};
