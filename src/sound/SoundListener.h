#pragma once
// A sound listener: where the game hears from. Two exist (Sound::AllocListener); the
// DirectSound listener follows listener 0, and Sound3d::SetToListener copies the
// active one.

#include "core/Maths.h"

#include <cstdint>

class SoundListener {
public:
    SoundListener();
    // Back to zero position and velocity and the identity orientation.
    void Reset();
    // A vector with a component that is not finite is taken as zero.
    void SetPosition(const Vec3& position);
    void SetVelocity(const Vec3& velocity);
    // Three rows of four floats as the first rows of a Direct3D matrix: row 1 is up,
    // row 2 forward. A row of no length gives the identity orientation.
    void SetOrientation(const float rows[3][4]);

    const Vec3& GetPosition() const { return m_Position; }
    const Vec3& GetVelocity() const { return m_Velocity; }
    const float* GetRow(int row) const { return m_Orientation[row]; }

private:
    Vec3 m_Position;
    Vec3 m_Velocity;
    float m_Orientation[3][4];
    [[maybe_unused]] uint8_t m_Unused[8]; // keeps the record's size
};
