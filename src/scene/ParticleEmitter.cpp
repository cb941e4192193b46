/*
 * Turns elapsed time into particles: each AdvanceAnim step checks the emitting flag and the timed
 * window, runs a countdown, and passes every particle that falls due to the renderer through
 * spAddParticle. Settings, flags and the system pointer sit in the node's record, while age,
 * countdown and random seeds belong to the emitter object. A system must be resolved or set before
 * anything is emitted, and the setters and getters do nothing or fall back to a default while
 * there is no record.
 */
#include "scene/ParticleEmitter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/RandNum.h"
#include "scene/ChunkCursor.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int kMostParticlesPerStep = 3;

} // namespace

// The record must be an EmitterRecord, as NewRecord makes, because the cast is unchecked. The
// stored ordinal at +200 is not read here.
void ParticleEmitter::ReadRecord(const uint8_t* bytes, NodeRecord* record) const {
    DecodeNodeRecord(bytes, record);
    EmitterRecord* r = static_cast<EmitterRecord*>(record);
    r->interval = ReadLEFloat(bytes + 176);
    r->intervalSpread = ReadLEFloat(bytes + 180);
    r->speed = ReadLEFloat(bytes + 184);
    r->speedSpread = ReadLEFloat(bytes + 188);
    r->directionSpread = ReadLEFloat(bytes + 192);
    r->emitterFlags = ReadLE32(bytes + 196);
    r->system = nullptr; // resolved after linking
    r->startTime = ReadLEFloat(bytes + 204);
    r->stopTime = ReadLEFloat(bytes + 208);
    for (int i = 0; i < 3; ++i) {
        r->vector[i] = ReadLEFloat(bytes + 212 + 4 * i);
    }
}

void ParticleEmitter::Reset() {
    T_NODE::Reset();
    m_Age = 0.0f;
    m_Countdown = 0.0f;
    m_Seeds[0] = m_Seeds[1] = 0;
}

// The target must be a ParticleEmitter. Both emitters then feed the same particle system, but age,
// countdown and seeds are not copied here.
void ParticleEmitter::CopyInto(T_INSTANCE* target) {
    T_NODE::CopyInto(target);
    ParticleEmitter* copy = static_cast<ParticleEmitter*>(target);
    EmitterRecord* to = copy ? copy->Emitter() : nullptr;
    if (to == nullptr || Emitter() == nullptr) {
        return;
    }
    const EmitterRecord& from = *Emitter();
    to->interval = from.interval;
    to->intervalSpread = from.intervalSpread;
    to->speed = from.speed;
    to->speedSpread = from.speedSpread;
    to->directionSpread = from.directionSpread;
    to->emitterFlags = from.emitterFlags;
    to->system = from.system;
    to->startTime = from.startTime;
    to->stopTime = from.stopTime;
    for (int i = 0; i < 3; ++i) {
        to->vector[i] = from.vector[i];
    }
}

void ParticleEmitter::SetField(float EmitterRecord::*field, float v, uint32_t spreadBit) {
    if (Emitter() == nullptr) {
        return;
    }
    Emitter()->*field = v;
    // A spreadBit of 0 marks a plain field with no flag. Setting a spread to 0 clears its bit, so
    // the emit code skips that random draw altogether.
    if (spreadBit != 0) {
        SetFlag(spreadBit, v > 0.0f);
    }
}

void ParticleEmitter::SetFlag(uint32_t bit, bool on) {
    if (Emitter() != nullptr) {
        Emitter()->emitterFlags = on ? (Emitter()->emitterFlags | bit) : (Emitter()->emitterFlags & ~bit);
    }
}

int32_t ParticleEmitter::GetParticleHandle() const {
    const ArchiveParticleSystem* system = GetParticleSystem();
    return system ? system->system : -1;
}

// Unlike Reset, this keeps the seeds, so the random stream carries on. Emitting has to be switched
// on again because a timed emitter clears its own flag at the stop time.
void ParticleEmitter::Restart() {
    spClearParticleSystem(GetParticleHandle());
    m_Age = 0.0f;
    m_Countdown = 0.0f;
    StartEmitting();
}

void ParticleEmitter::SetParticleSystem(ArchiveParticleSystem* system) {
    if (Emitter() != nullptr) {
        Emitter()->system = system;
    }
}

void ParticleEmitter::SetEmitPosition(float x, float y, float z) {
    if (Emitter() != nullptr) {
        Emitter()->vector[0] = x;
        Emitter()->vector[1] = y;
        Emitter()->vector[2] = z;
    }
}

void ParticleEmitter::GetEmitPosition(Vec3* out) const {
    if (Emitter() != nullptr && out != nullptr) {
        *out = Vec3{Emitter()->vector[0], Emitter()->vector[1], Emitter()->vector[2]};
    }
}

float ParticleEmitter::NextInterval() const {
    float interval = Emitter()->interval;
    if (HasFlag(EMITTER_INTERVAL_SPREAD)) {
        interval += RandNum::RandFloatRange(0.0f, Emitter()->intervalSpread);
    }
    return interval;
}

// w is the 4 by 4 world matrix with its axes in rows: x at 0, y at 4, z at 8 and the position at
// 12. The caller has already checked the record and the system.
void ParticleEmitter::EmitOne(const float* w) {
    const EmitterRecord& e = *Emitter();
    Vec3 direction{w[4], w[5], w[6]};
    if (HasFlag(EMITTER_DIRECTION_SPREAD)) {
        const float r1 = RandNum::RandFloatRange(-e.directionSpread, e.directionSpread);
        const float r2 = RandNum::RandFloatRange(-e.directionSpread, e.directionSpread);
        // Tilts the y axis along z and x. With unit axes, r1 = 0.5 and r2 = 0 lean it by about 27
        // degrees; normalising then keeps the tilt from changing the speed.
        direction = direction + Vec3{w[8], w[9], w[10]} * r1 + Vec3{w[0], w[1], w[2]} * r2;
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        if (length > 0.0f) {
            direction = direction * (1.0f / length);
        }
    }
    float speed = e.speed;
    if (HasFlag(EMITTER_SPEED_SPREAD)) {
        speed += RandNum::RandFloatRange(0.0f, e.speedSpread);
    }
    const float velocity[3] = {direction.x * speed, direction.y * speed, direction.z * speed};
    const float angle = HasFlag(EMITTER_RANDOM_SPIN) ? RandNum::RandFloatRange(0.0f, kTwoPi) : 0.0f;
    spAddParticle(e.system->system, w + 12, velocity, e.vector, angle);
}

void ParticleEmitter::AdvanceAnim(float dt) {
    T_NODE::AdvanceAnim(dt);
    EmitterRecord* e = Emitter();
    if (e == nullptr || dt < 0.0f || !IsEmitting()) {
        return;
    }
    // Age grows only while emitting, and both ends of the window still emit.
    if (IsTimed()) {
        m_Age += dt;
        if (m_Age < e->startTime) {
            return;
        }
        if (m_Age > e->stopTime) {
            StopEmitting();
            return;
        }
    }
    m_Countdown -= dt;
    if (m_Countdown > 0.0f) {
        return;
    }
    // Without a particle system nothing is emitted (and the countdown does not run up
    // a debt of particles for a system set later).
    if (e->system == nullptr || e->system->system < 0) {
        m_Countdown = 0.0f;
        return;
    }
    const bool ownStream = RandNum::PushSeeds(m_Seeds[0], m_Seeds[1]);
    int emitted = 0;
    // With a fixed interval of 0.06, a countdown of 0 and a dt of 0.1, the countdown goes -0.1,
    // -0.04, 0.02: two particles, and the remainder carries over.
    while (m_Countdown <= 0.0f && emitted < kMostParticlesPerStep) {
        EmitOne(e->world);
        m_Countdown += NextInterval();
        ++emitted;
    }
    if (emitted == kMostParticlesPerStep) {
        m_Countdown = NextInterval(); // particles beyond three a step are dropped
    }
    // Pop only what was pushed; it stores the advanced seeds for the next step.
    if (ownStream) {
        RandNum::PopSeeds(&m_Seeds[0], &m_Seeds[1]);
    }
}
