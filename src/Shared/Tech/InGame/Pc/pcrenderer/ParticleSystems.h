#pragma once
// Particle systems: a fixed ring of 650 particles shared by 50 systems. Emitters add
// particles to a system; the update ages them; the drawers turn each system's list
// into camera-facing quads (plain, motion streaks or motion-blur copies) in one world
// batch per system. Motion is evaluated in closed form from each particle's birth
// time, so the update only counts life down.
//
// The store lives inside the renderer; the `sp` functions reach it through the
// renderer accessor.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class PCMaterial;

struct ParticleSystem {
    PCMaterial* material;
    float vector[3];        // from the record; not read by the drawers
    int32_t colourRates[4]; // blue, green, red, alpha: half the per-second rate, truncated
    float rotationSpeed;    // radians per second
    float widthGrowth;      // per second
    float heightGrowth;     // per second
    float life;             // seconds
    uint8_t inUse;
    uint32_t flags;         // FLAG_*
    float startWidth;
    float startHeight;
    uint32_t colour;        // ARGB, full intensity
    uint32_t word;          // from the record; not read

    enum : uint32_t { FLAG_MOTION_BLUR = 1, FLAG_COLOUR_CHANGE = 2, FLAG_MOTION_STREAK = 4 };
};

struct Particle {
    float life;  // remaining seconds; 0: free
    float start[3];
    float velocity[3];
    float acceleration[3];
    uint32_t colour;  // ARGB with every channel halved (128 is full intensity)
    float startAngle;
    float startWidth;
    float startHeight;
    float birthTime;
    Particle* next;      // older particle of the same system
    Particle* previous;  // newer particle of the same system
    uint32_t system;
    float streakFactor;  // seconds of travel a motion streak covers
    uint32_t unused;
};

class GameRendererImpl;

class ParticleStore {
public:
    static constexpr int kParticleCount = 650;
    static constexpr int kSystemCount = 50;
    // Record flags of type 55 (bit 0 motion-blur copies, bit 1 motion streak).
    static constexpr uint32_t kRecordMotionBlur = 1, kRecordMotionStreak = 2;

    ParticleStore() { resetSystems(); }
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;

    int32_t createSystem(PCMaterial* material, const float vector[3], const float colourRates[4],
                         float rotationSpeed, float widthGrowth, float heightGrowth, float life,
                         uint32_t recordFlags, float startWidth, float startHeight, uint32_t colour, uint32_t word);
    void killSystem(int32_t index);
    // Frees the system's live particles at once (the system itself stays).
    void clearSystem(int32_t index);
    // Adds one particle (colour ARGB at full intensity); the oldest is taken over
    // when the ring is full.
    void add(int32_t system, const float position[3], const float velocity[3], const float acceleration[3],
             uint32_t colour, float startAngle, float startWidth, float startHeight, float streakFactor);
    void update(float dt);
    void render(GameRendererImpl* renderer);
    void resetParticles();
    void resetSystems();

    // The particle's position and velocity at the current clock.
    void positionAt(const Particle& p, float out[3]) const;
    void velocityAt(const Particle& p, float out[3]) const;
    // The colour a particle is drawn with (its alpha scaled by the opacity 0-128).
    uint32_t colourAt(const Particle& p, int32_t opacity) const;

    const ParticleSystem& system(int32_t n) const { return m_Systems[n >= 0 && n < kSystemCount ? n : 0]; }
    const Particle& particle(int32_t n) const { return m_Ring[n >= 0 && n < kParticleCount ? n : 0]; }
    const Particle* head(int32_t n) const { return n >= 0 && n < kSystemCount ? m_Heads[n] : nullptr; }
    int32_t count(int32_t n) const { return n >= 0 && n < kSystemCount ? m_Counts[n] : 0; }
    int32_t nextIndex() const { return m_Next; }
    float clock() const { return m_Clock; }

private:
    bool linked(const Particle* p) const;
    void unlink(Particle* p);
    void drawSimple(GameRendererImpl* r, int32_t n);
    void drawStreaks(GameRendererImpl* r, int32_t n);
    void drawBlurred(GameRendererImpl* r, int32_t n);
    // Opens the system's batch; false when it has no particles.
    bool openBatch(GameRendererImpl* r, const ParticleSystem& s, int32_t n);

    Particle m_Ring[kParticleCount];
    int32_t m_Next = 0;
    float m_Clock = 0.0f;
    ParticleSystem m_Systems[kSystemCount];
    Particle* m_Heads[kSystemCount];
    int32_t m_Counts[kSystemCount];
    D3DMATRIX m_WorldView{};
};

// The particle functions of the render API.
int32_t spCreateParticleSystem(PCMaterial* material, const float vector[3], const float colourRates[4],
                               float rotationSpeed, float widthGrowth, float heightGrowth, float life,
                               uint32_t recordFlags, float startWidth, float startHeight, uint32_t colour,
                               uint32_t word);
void spKillParticleSystem(int32_t index);
void spClearParticleSystem(int32_t index);
void spAddParticle(int32_t system, const float position[3], const float velocity[3], const float acceleration[3],
                   float startAngle);
void spAddParticleEx(int32_t system, const float position[3], const float velocity[3], const float acceleration[3],
                     uint32_t colour, float startAngle, float startWidth, float startHeight);
void spAddStreakParticle(int32_t system, const float position[3], const float velocity[3],
                         const float acceleration[3], float streakFactor, float extraWidth);
void spUpdateParticles(float dt);
void spRenderParticles();
void spResetParticles();
void spResetParticleSystems();
