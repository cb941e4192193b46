#pragma once
// A mover's damage model, read from the DAMAGE2 scope of its mover script: a tree of
// damage parts (Damage2Bit), each tied to a scene instance of the mover's model. Hits
// the mover takes reach every part whose collision box holds the hit point; the parts'
// health drives their looks (swaps, window and scratch frames, lamps, wobbling, swinging,
// detaching). The model as a whole can uproot its mover (a countdown that hides or
// resets it, blinking for its last two seconds), disable it when its health runs out,
// and hold it to a limited number of unfrozen slots.

#include "core/Maths.h"
#include "core/Object.h"
#include "sound/Sound3d.h"

#include <cstdint>

class Damage2Bit;
class Mover;
class SampleArchive;
class ScriptReader;

class Damage2 : public Object {
public:
    GV_OBJECT_CLASS(Damage2, Object)

    static constexpr int32_t MAX_BITS = 50;
    static constexpr int16_t MAX_TIME_MS = 32767;

    explicit Damage2(Mover* mover = nullptr);
    ~Damage2() override;
    Damage2(const Damage2&) = delete;
    Damage2& operator=(const Damage2&) = delete;

    // Reads the DAMAGE2 scope ("{" ... "}").
    void ReadScript(ScriptReader& reader);
    // A model for a cloned mover: the parts and settings, not the sounds.
    Damage2* Clone(Mover* newMover) const;
    // A hit of `amount` (already scaled by the mover) at a point in the mover's frame.
    void TakeDamage(float amount, const Vec3& point);
    // Mean part health 0..100 (100 without parts); countAll counts parents with children.
    float GetHealth(int32_t countAll) const;
    void Reset() override;
    void Think() override;
    void Update() override;
    bool Enable() override;
    void Disable() override;
    // Every part's instance back to its undamaged look.
    void ResetBits();

    int32_t GetBitCount() const { return m_BitCount; }
    Damage2Bit* GetBit(int32_t i) const { return i >= 0 && i < m_BitCount ? m_Bits[i] : nullptr; }

    Damage2Bit** m_Bits = nullptr;
    int32_t m_BitCount = 0;
    Mover* m_Mover = nullptr;
    uint8_t m_DisableOnDeath = 0;
    uint8_t m_UnfreezeLimit = 0;
    int16_t m_UnfreezeSlot = -1;
    // Read by the world's mover contacts.
    int32_t minUprootMomentum = -1;
    int16_t m_MaxUprootTime = -1;
    int16_t m_BlinkTimer = 0;
    int16_t uprootCountdown = -1;
    uint8_t m_DisableAtUprootEnd = 1;
    SampleArchive* m_SoundArchive = nullptr;
    Sound3d m_SmashSound;
    Sound3d m_BreakSound;
    uint16_t m_SmashVolume = 16383;
    // Smash sounds played (once per death).
    int32_t m_SmashCount = 0;
    // The mover's acceleration over the last step (its velocity change), which the
    // wobbling parts follow.
    Vec3 m_Acceleration{0, 0, 0};
    Vec3 m_PreviousVelocity{0, 0, 0};

private:
    void StartUproot();
    void UpdateDeath();
    void UpdateUproot();
    void ThinkUnfreeze();
};
