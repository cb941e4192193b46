#pragma once
// ParticleEmitter (entry type 56): a node that adds particles to one of the renderer's
// particle systems (an archive's type-55 entry) from its world position, along its y
// axis, while it is emitting. Record (224 bytes): the 176-byte node record, then
//   +176 interval (s)  +180 interval spread  +184 speed  +188 speed spread
//   +192 direction spread  +196 flags (EMITTER_*)  +200 particle system (ordinal among
//   the archive's type-55 entries, -1 none)  +204 start time  +208 stop time
//   +212 the particle vector (3 f32), handed to every particle as its acceleration.
// An emitter adds at most three particles a step and draws on a random stream of its
// own seeds.

#include "scene/T_NODE.h"

#include <cstdint>

struct ArchiveParticleSystem;

constexpr uint32_t EMITTER_RECORD_SIZE = 224;

constexpr uint32_t EMITTER_EMITTING = 1u << 0;
constexpr uint32_t EMITTER_INTERVAL_SPREAD = 1u << 1;
constexpr uint32_t EMITTER_SPEED_SPREAD = 1u << 2;
constexpr uint32_t EMITTER_DIRECTION_SPREAD = 1u << 3;
constexpr uint32_t EMITTER_RANDOM_SPIN = 1u << 4;
constexpr uint32_t EMITTER_TIMED = 1u << 5;

struct EmitterRecord : NodeRecord {
    float interval = 0.0f;
    float intervalSpread = 0.0f;
    float speed = 0.0f;
    float speedSpread = 0.0f;
    float directionSpread = 0.0f;
    uint32_t emitterFlags = 0;
    ArchiveParticleSystem* system = nullptr;
    float startTime = 0.0f;
    float stopTime = 0.0f;
    float vector[3] = {};
};

class ParticleEmitter : public T_NODE {
public:
    // The base step, then emitting (dt of 0 or more, emitting flag set, within the
    // start and stop times of a timed emitter).
    void AdvanceAnim(float dt) override;
    bool IsKeyframed() override { return true; }
    void Reset() override;
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<ParticleEmitter>(); }

    uint32_t GetRecordSize() const override { return EMITTER_RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new EmitterRecord; }
    void ReadRecord(const uint8_t* bytes, NodeRecord* record) const override;

    float GetEmitInterval() const { return Field(&EmitterRecord::interval); }
    void SetEmitInterval(float v) { SetField(&EmitterRecord::interval, v, 0); }
    float GetEmitIntervalSpread() const { return Field(&EmitterRecord::intervalSpread); }
    void SetEmitIntervalSpread(float v) { SetField(&EmitterRecord::intervalSpread, v, EMITTER_INTERVAL_SPREAD); }
    float GetEmitSpeed() const { return Field(&EmitterRecord::speed); }
    void SetEmitSpeed(float v) { SetField(&EmitterRecord::speed, v, 0); }
    float GetEmitSpeedSpread() const { return Field(&EmitterRecord::speedSpread); }
    void SetEmitSpeedSpread(float v) { SetField(&EmitterRecord::speedSpread, v, EMITTER_SPEED_SPREAD); }
    float GetEmitSpread() const { return Field(&EmitterRecord::directionSpread); }
    void SetEmitSpread(float v) { SetField(&EmitterRecord::directionSpread, v, EMITTER_DIRECTION_SPREAD); }
    // The system's index among the renderer's particle systems (-1 none).
    int32_t GetParticleHandle() const;
    bool IsEmitting() const { return HasFlag(EMITTER_EMITTING); }
    void StartEmitting() { SetFlag(EMITTER_EMITTING, true); }
    void StopEmitting() { SetFlag(EMITTER_EMITTING, false); }
    // Starts afresh: the live particles of its system are cleared, its age and countdown
    // go back to 0 (a timed emitter's window opens again) and it emits.
    void Restart();
    bool HasRandomSpin() const { return HasFlag(EMITTER_RANDOM_SPIN); }
    void SetRandomSpin() { SetFlag(EMITTER_RANDOM_SPIN, true); }
    void ClearRandomSpin() { SetFlag(EMITTER_RANDOM_SPIN, false); }
    void SetEmitPosition(float x, float y, float z);
    void GetEmitPosition(Vec3* out) const;
    ArchiveParticleSystem* GetParticleSystem() const { return Emitter() ? Emitter()->system : nullptr; }
    void SetParticleSystem(ArchiveParticleSystem* system);
    void SetTimed() { SetFlag(EMITTER_TIMED, true); }
    void ClearTimed() { SetFlag(EMITTER_TIMED, false); }
    bool IsTimed() const { return HasFlag(EMITTER_TIMED); }
    void ResetAge() { m_Age = 0.0f; }
    void SetStartTime(float t) { SetField(&EmitterRecord::startTime, t, 0); }
    float GetStartTime() const { return Field(&EmitterRecord::startTime); }
    void SetStopTime(float t) { SetField(&EmitterRecord::stopTime, t, 0); }
    float GetStopTime() const { return Field(&EmitterRecord::stopTime); }

    float GetAge() const { return m_Age; }
    float GetCountdown() const { return m_Countdown; }

private:
    EmitterRecord* Emitter() const { return static_cast<EmitterRecord*>(m_Record); }
    float Field(float EmitterRecord::*field) const { return Emitter() ? Emitter()->*field : 0.0f; }
    // Stores the value; a spread's flag bit is set for a value above 0, else cleared.
    void SetField(float EmitterRecord::*field, float v, uint32_t spreadBit);
    bool HasFlag(uint32_t bit) const { return Emitter() && (Emitter()->emitterFlags & bit) != 0; }
    void SetFlag(uint32_t bit, bool on);
    // One countdown step: the interval plus its random extra.
    float NextInterval() const;
    void EmitOne(const float* world);

    float m_Age = 0.0f;
    float m_Countdown = 0.0f;
    uint32_t m_Seeds[2] = {0, 0};
};
