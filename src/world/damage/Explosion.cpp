/*
 * Runs a short blast as a force in a world. The constructor turns the given strength into damage,
 * and Update drives a state machine: from START it plays the sound, sets the timer and, if there
 * is power, pushes nearby movers and shakes the current camera. It then waits until IsHeld is
 * false and the timer has run out before marking itself finished. The states are tested one after
 * another, so a single call can pass through several.
 */
#include "world/damage/Explosion.h"

#include "camera/Camera.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <new>

Explosion* Explosion::Create(World* world, const ExplosionDesc& desc) {
    void* block = ForcePool::Alloc(sizeof(Explosion), world);
    if (block == nullptr) return nullptr;
    return new (block) Explosion(world, desc);
}

Explosion::Explosion(World* world, const ExplosionDesc& desc)
    : Force(world), m_Kind(desc.kind), m_VectorB(desc.vectorB), m_Power(desc.power), m_Range(desc.range),
      m_VectorA(desc.vectorA) {
    SetPosition(desc.position);
    if (desc.samples) m_Sound.SetSample(desc.samples, "explode01", true);
    float strength = desc.strength;
    // A NaN strength counts as 0. Kind 1 at strength 0.5 gives 100 damage.
    strength = strength > 1.0f ? 1.0f : (strength < 0.0f || strength != strength ? 0.0f : strength);
    // Kinds other than 0, 1 and 2 do no damage.
    const float scale[3] = {100.0f, 200.0f, 300.0f};
    m_Damage = m_Kind < 3 ? strength * scale[m_Kind] : 0.0f;
}

Explosion::~Explosion() { m_Sound.Release(); }

void Explosion::Reset() {
    m_Finished = 1;
    m_Timer = 0.0f;
}

void Explosion::Update() {
    if (m_Timer > 0.0f) m_Timer -= g_StepTime;
    if (m_State == START) {
        if (m_Sound.AcquireSlot()) {
            m_Sound.SetPosition(GetPosition());
            m_Sound.SetVelocity(Vec3{0, 0, 0});
            m_Sound.SetVolume(16383);
            m_Sound.Play();
        }
        m_Timer = LIFE_SECONDS;
        if (m_Power > 0.0f) {
            PushMovers();
            m_State = PUSHED;
        } else {
            m_State = WAITING;
        }
    }
    if (m_State == PUSHED) {
        ShakeCamera();
        m_State = SHAKEN;
    }
    if (m_State == SHAKEN) {
        if (!IsHeld()) m_State = WAITING;
    }
    if (m_State == WAITING) {
        // A timer that lands exactly on 0 ends the explosion too.
        if (m_Timer <= 0.0f) {
            m_Finished = 1;
            m_State = DONE;
        }
    } else if (m_State == FINISHING) {
        m_Finished = 1;
        m_State = DONE;
    }
}

void Explosion::PushMovers() {
    World* world = m_World;
    if (world == nullptr) return;
    const Vec3 centre = GetPosition();
    const float range = static_cast<float>(m_Range);
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        if (m == nullptr || !m->IsEnabled()) continue;
        Vec3 d = m->GetPosition() - centre;
        const float l = d.Length();
        // A mover exactly at the centre has no direction and gets no push, but can still be
        // damaged.
        if (l != 0.0f) d = d * (1.0f / l);
        const float l2 = l * l;
        // 1 / 0 counts as above the cap.
        const float f = l2 > 0.0f && 1.0f / l2 < 0.022f ? 1.0f / l2 : 0.022f;
        // The range is compared with the squared distance, so 400 reaches 20 units.
        if (range > l2) m->AddForce(d * (f * m_Power * 10000.0f));
        // Damage reaches far less: a range of 400 gives 0.4, about 0.63 units.
        if (l2 < range * 0.001f) {
            float g = f * m_Damage * 30.0f;
            if (g > m_Damage) g = m_Damage;
            m->TakeDamage(nullptr, nullptr, g, Vec3{0, 0, 0});
        }
    }
}

float Explosion::ShakeAmplitude(const Vec3& explosion, const Vec3& eye, const Vec3& forward) {
    const Vec3 d = explosion - eye;
    const float d2 = d.LengthSquared();
    if (!(d2 < 1000.0f)) return 0.0f;
    // The strength falls with the squared distance: 100 gives 0.15, and anything below about 8.3
    // gives the cap of 1.8.
    float a = d2 > 0.0f && 15.0f / d2 < 1.8f ? 15.0f / d2 : 1.8f;
    // An explosion ahead of the camera shakes it the other way.
    if (forward.Dot(d) > 0.0f) a = -a;
    return a;
}

void Explosion::ShakeCamera() {
    Camera* camera = m_World ? m_World->currentCamera : nullptr;
    if (camera == nullptr) return;
    const Vec3 eye = camera->GetPosition();
    const Vec3 forward = (camera->GetLookAt() - eye).Normalised();
    const float a = ShakeAmplitude(GetPosition(), eye, forward);
    if (a == 0.0f) return;
    m_LastShake = a;
    camera->AddShake(a, 0.25f);
}
