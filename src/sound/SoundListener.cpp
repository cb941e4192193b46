/*
 * Holds one listener's position, velocity and orientation, replacing unusable input so that NaN
 * does not spread into the sound calculations. A new position asks the 3D voices for a volume
 * refresh and a new velocity for a frequency refresh; an orientation asks for neither.
 */
#include "sound/SoundListener.h"

#include "sound/pc/Sound3dSlot.h"

#include <cmath>
#include <cstring>

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
constexpr float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
} // namespace

SoundListener::SoundListener() : m_Unused{} { Reset(); }

void SoundListener::Reset() {
    m_Position = Vec3{0, 0, 0};
    m_Velocity = Vec3{0, 0, 0};
    memcpy(m_Orientation, kIdentity, sizeof(m_Orientation));
}

void SoundListener::SetPosition(const Vec3& position) {
    m_Position = Finite(position) ? position : Vec3{0, 0, 0};
    Sound3dSlot::SetVolumeRefresh();
}

void SoundListener::SetVelocity(const Vec3& velocity) {
    m_Velocity = Finite(velocity) ? velocity : Vec3{0, 0, 0};
    Sound3dSlot::SetFrequencyRefresh();
}

void SoundListener::SetOrientation(const float rows[3][4]) {
    for (int r = 0; r < 3; ++r) {
        // Uses the first three floats only. One bad row discards all three, since mixing given and
        // identity rows could leave axes that do not fit together.
        const float squared = rows[r][0] * rows[r][0] + rows[r][1] * rows[r][1] + rows[r][2] * rows[r][2];
        // A row of no length (or not finite) cannot orient the listener.
        if (!(squared > 0.0f) || !std::isfinite(squared)) {
            memcpy(m_Orientation, kIdentity, sizeof(m_Orientation));
            return;
        }
    }
    memcpy(m_Orientation, rows, sizeof(m_Orientation));
}
