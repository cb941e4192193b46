#pragma once
// The archive's sound node (entry type 53): a node that sounds a sample of the land's
// sound list at its place. Its record carries, after the 176-byte node record:
//   +176 u16 volume (percent)   +180 f32 pitch   +184 u16 inner, +186 u16 outer radius
//   +188 f32 minimum, +192 f32 maximum interval (seconds)
//   +196 u8 a byte   +197 u8 flags (bit 0 continuous, 1 Doppler, 5 disabled; 2 and 3
//   carried)   +198 u8 a byte
// and the node itself a timer, the links of the block sound list and a positional sound
// handle. It fills the sound-node block of T_INSTANCE.

#include "scene/T_NODE.h"
#include "sound/Sound3d.h"

struct SoundNodeRecord : NodeRecord {
    uint16_t volume = 0;
    float pitch = 0.0f;
    uint16_t innerRadius = 0;
    uint16_t outerRadius = 0;
    float minInterval = 0.0f;
    float maxInterval = 0.0f;
    uint8_t byte0 = 0;
    uint8_t soundFlags = 0;
    uint8_t byte2 = 0;
};

class SoundNode : public T_NODE {
public:
    static constexpr uint32_t RECORD_SIZE = 199;
    enum SoundFlag : uint8_t { CONTINUOUS = 0x01, DOPPLER = 0x02, DISABLED = 0x20 };

    SoundNode() = default;
    // Releases the sound handle.
    ~SoundNode() override;

    T_INSTANCE* Clone() override;
    // Clears the timer and the list links.
    void Reset() override;
    // The node part, the record's sound fields, the timer and the sound handle (the
    // copy binds to the same sample with a voice of its own); the copy is in no list.
    void CopyInto(T_INSTANCE* target) override;

    void SetSoundVolume(uint16_t percent) override;
    uint16_t GetSoundVolume() override;
    void SetSoundPitch(float pitch) override;
    float GetSoundPitch() override;
    void SetSoundInnerRadius(uint16_t radius) override;
    uint16_t GetSoundInnerRadius() override;
    void SetSoundOuterRadius(uint16_t radius) override;
    uint16_t GetSoundOuterRadius() override;
    void SetSoundMinInterval(float seconds) override;
    float GetSoundMinInterval() override;
    void SetSoundMaxInterval(float seconds) override;
    float GetSoundMaxInterval() override;
    void SetSoundFlags(uint8_t flags) override;
    uint8_t GetSoundFlags() override;
    void SetSoundContinuous(bool on) override { SetFlag(CONTINUOUS, on); }
    bool IsSoundContinuous() override { return (GetSoundFlags() & CONTINUOUS) != 0; }
    void SetSoundDoppler(bool on) override { SetFlag(DOPPLER, on); }
    bool IsSoundDoppler() override { return (GetSoundFlags() & DOPPLER) != 0; }
    // Enabled while the disabled bit is clear.
    void SetSoundEnabled(bool on) override { SetFlag(DISABLED, !on); }
    bool IsSoundEnabled() override { return (GetSoundFlags() & DISABLED) == 0; }
    void SetSoundByte0(uint8_t value) override;
    uint8_t GetSoundByte0() override;
    void SetSoundByte2(uint8_t value) override;
    uint8_t GetSoundByte2() override;
    void SetSoundTimer(float seconds) override { m_Timer = seconds; }
    float GetSoundTimer() override { return m_Timer; }
    void SetSoundPrev(SoundNode* node) override { m_ListPrev = node; }
    SoundNode* GetSoundPrev() override { return m_ListPrev; }
    void SetSoundNext(SoundNode* node) override { m_ListNext = node; }
    SoundNode* GetSoundNext() override { return m_ListNext; }
    Sound3d* GetSound3d() override { return &m_Sound; }

    uint32_t GetRecordSize() const override { return RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new SoundNodeRecord; }
    void ReadRecord(const uint8_t* bytes, NodeRecord* record) const override;

private:
    SoundNodeRecord* Sound() const { return static_cast<SoundNodeRecord*>(m_Record); }
    void SetFlag(uint8_t flag, bool on);

    float m_Timer = 0.0f;
    SoundNode* m_ListPrev = nullptr;
    SoundNode* m_ListNext = nullptr;
    Sound3d m_Sound;
};
