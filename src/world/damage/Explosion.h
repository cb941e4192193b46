#pragma once
// An explosion: the one kind of force. It plays "explode01", pushes the enabled movers
// within its range away from its centre, damages those very close to it (squared
// distance below range x 0.001), shakes the current camera, and finishes after 5 s.

#include "core/Maths.h"
#include "sound/Sound3d.h"
#include "world/damage/Force.h"

#include <cstddef>
#include <cstdint>

class Camera;
class SampleArchive;
class World;

// What the creator of an explosion fills in.
struct ExplosionDesc {
    uint32_t kind = 0;
    Vec3 position{0, 0, 0};
    Vec3 vectorA{0, 0, 0};
    Vec3 vectorB{0, 0, 0};
    float power = 0.0f;
    float strength = 0.0f;
    uint16_t range = 0;
    SampleArchive* samples = nullptr;
};

class Explosion : public Force {
public:
    GV_OBJECT_CLASS(Explosion, Force)

    enum State : uint32_t { START = 0, PUSHED = 1, SHAKEN = 2, WAITING = 3, FINISHING = 4, DONE = 5 };
    static constexpr float LIFE_SECONDS = 5.0f;

    // A new explosion in a block of the world's force pool; null (logged) when the pool
    // is exhausted.
    static Explosion* Create(World* world, const ExplosionDesc& desc);

    Explosion(World* world, const ExplosionDesc& desc);
    ~Explosion() override;

    void Reset() override;
    void Update() override;
    virtual void PushMovers();
    virtual void ShakeCamera();
    virtual bool IsHeld() const { return false; }
    virtual void Hook(int32_t /*a*/, int32_t /*b*/) {}

    // The shake of a camera at `eye` looking along `forward` (zero: none).
    static float ShakeAmplitude(const Vec3& explosion, const Vec3& eye, const Vec3& forward);
    uint32_t m_Kind;
    uint32_t m_State = START;
    Vec3 m_VectorB;
    float m_Power;
    uint16_t m_Range;
    float m_Damage = 0.0f;
    Vec3 m_VectorA;
    float m_Timer = 0.0f;
    Sound3d m_Sound;
    // The last shake handed to a camera (0 when none).
    float m_LastShake = 0.0f;
};

namespace ForcePool {
// The blocks are sized for the largest force.
constexpr size_t BLOCK_SIZE = (sizeof(Explosion) + 15) & ~static_cast<size_t>(15);
static_assert(BLOCK_SIZE >= 200, "force blocks hold at least 200 bytes");
} // namespace ForcePool
