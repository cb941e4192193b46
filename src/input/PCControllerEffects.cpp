// The PC controller's force feedback: a constant force for collisions and a periodic
// rumble, both on the force-feedback game controller, only while the player's option
// is on.
#include "input/PCController.h"

#include "input/DirectInputAdapter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {
// A constant force lasts 0.04 seconds unless it is requested again, while one rumble lasts a full
// second.
constexpr DWORD kConstantDuration = 40000;  // microseconds
constexpr DWORD kPeriodicDuration = 1000000; // microseconds
constexpr DWORD kCreatedPeriod = 50000;      // microseconds
constexpr DWORD kRumblePeriod = 40000;       // microseconds
// 9000 is a quarter of a cycle, 90 degrees.
constexpr DWORD kRumblePhase = 9000;         // hundredths of a degree
constexpr int32_t kMaxMagnitude = 10000;
// Weaker collisions are dropped rather than played; at the scale of 100 used below this is a
// vector length of 15.
constexpr int32_t kWeakestCollision = 1500;
} // namespace

// Can be called repeatedly: once started it returns at once. The effect objects are made on the
// first start that finds a usable device and again after ReleaseEffects.
void PCController::StartEffects() {
    if (m_EffectsStarted || !g_ForceFeedbackOption) {
        return;
    }
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    // The range tests must come first, since GetDeviceEntry is asked only for an index known to be
    // within the device list.
    if (m_ForceFeedbackDevice < DirectInputAdapter::FIRST_GAME_CONTROLLER ||
        m_ForceFeedbackDevice >= adapter->GetDeviceCount() ||
        adapter->GetDeviceEntry(m_ForceFeedbackDevice)->forceFeedbackAxes < 1) {
        return;
    }
    if (!m_EffectsCreated) {
        CreateEffects();
    }
    // Set even if an effect could not be created, so each request also tests its own effect
    // pointer.
    m_EffectsStarted = 1;
}

// Fills the two descriptions, which stay in members because later SetParameters calls pass them
// again. They point to the axis, direction and force members, so changing those members changes
// what the next request sends.
void PCController::CreateEffects() {
    const DirectInputAdapter::DeviceEntry* entry = DirectInputAdapter::GetInstance()->GetDeviceEntry(m_ForceFeedbackDevice);
    // With one axis DirectInput reads only the first element of the axis and direction arrays, so
    // the force acts along X alone.
    const DWORD axes = entry->forceFeedbackAxes > 1 ? 2 : 1;
    m_EffectAxes[0] = DIJOFS_X;
    m_EffectAxes[1] = DIJOFS_Y;
    m_EffectDirection[0] = 0;
    m_EffectDirection[1] = 0;

    m_ConstantForce.lMagnitude = 0;
    memset(&m_ConstantDescription, 0, sizeof(m_ConstantDescription));
    m_ConstantDescription.dwSize = sizeof(DIEFFECT);
    m_ConstantDescription.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    m_ConstantDescription.dwDuration = kConstantDuration;
    m_ConstantDescription.dwGain = DI_FFNOMINALMAX;
    m_ConstantDescription.dwTriggerButton = DIEB_NOTRIGGER;
    m_ConstantDescription.cAxes = axes;
    m_ConstantDescription.rgdwAxes = m_EffectAxes;
    m_ConstantDescription.rglDirection = m_EffectDirection;
    m_ConstantDescription.cbTypeSpecificParams = sizeof(DICONSTANTFORCE);
    m_ConstantDescription.lpvTypeSpecificParams = &m_ConstantForce;

    m_Periodic = DIPERIODIC{0, 0, 0, kCreatedPeriod};
    // Copied only after the constant description is complete; just the duration and the
    // type-specific part differ. Both descriptions therefore share the same axis and direction
    // arrays.
    m_PeriodicDescription = m_ConstantDescription;
    m_PeriodicDescription.dwDuration = kPeriodicDuration;
    m_PeriodicDescription.cbTypeSpecificParams = sizeof(DIPERIODIC);
    m_PeriodicDescription.lpvTypeSpecificParams = &m_Periodic;

    // A failed creation leaves that effect null; the requests then skip it.
    entry->device->CreateEffect(GUID_ConstantForce, &m_ConstantDescription, &m_ConstantEffect, nullptr);
    entry->device->CreateEffect(GUID_Triangle, &m_PeriodicDescription, &m_PeriodicEffect, nullptr);
    m_EffectsCreated = 1;
}

// Stops each effect before giving up its reference, then nulls the pointer so that requests skip
// it. Clearing the created flag makes the next StartEffects build both again.
void PCController::ReleaseEffects() {
    for (IDirectInputEffect** effect : {&m_ConstantEffect, &m_PeriodicEffect}) {
        if (*effect) {
            (*effect)->Stop();
            (*effect)->Release();
            *effect = nullptr;
        }
    }
    m_EffectsCreated = 0;
}

void PCController::StopEffects() {
    if (m_EffectsCreated && m_EffectsStarted && g_ForceFeedbackOption) {
        ReleaseEffects();
    }
    m_EffectsStarted = 0;
}

// Plays a short push whose strength is the vector's length times 100: (12, 0, 16) has length 20
// and gives 2000. The y part adds to the strength but not to the direction, which uses x and z
// only.
void PCController::SetConstantForce(float x, float y, float z, float, int32_t) {
    if (!m_EffectsStarted || !g_ForceFeedbackOption || !m_ConstantEffect) {
        return;
    }
    const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
    const double scaled = length * 100.0;
    // An infinite or NaN value has to be stopped here, because converting it to an integer is
    // undefined.
    if (!std::isfinite(scaled)) {
        return;
    }
    const int32_t magnitude = scaled >= kMaxMagnitude + 1 ? kMaxMagnitude : static_cast<int32_t>(scaled);
    if (magnitude < kWeakestCollision) {
        return;
    }
    m_EffectDirection[0] = static_cast<LONG>(x);
    m_EffectDirection[1] = static_cast<LONG>(z);
    m_ConstantForce.lMagnitude = magnitude;
    // Only the direction and the force are sent again; DIEP_START also starts the effect, or
    // restarts it if it is still playing.
    m_ConstantEffect->SetParameters(&m_ConstantDescription, DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_START);
}

void PCController::SetRumble(float strength) {
    if (!m_EffectsStarted || !g_ForceFeedbackOption || !m_PeriodicEffect) {
        return;
    }
    const double scaled = static_cast<double>(strength) * 20000.0;
    if (std::isnan(scaled)) {
        return;
    }
    // Full strength is reached at 0.5 (0.5 x 20000 = 10000) and 0.2 gives 4000. The limits are
    // applied before the conversion, so huge or infinite values cannot overflow it, and negative
    // ones become 0.
    const int32_t magnitude =
        scaled >= kMaxMagnitude ? kMaxMagnitude : (scaled <= 0.0 ? 0 : static_cast<int32_t>(scaled));
    if (magnitude == m_LastRumble) {
        return;
    }
    m_LastRumble = magnitude;
    DWORD status = 0;
    if (SUCCEEDED(m_PeriodicEffect->GetEffectStatus(&status)) && (status & DIEGES_PLAYING)) {
        return;
    }
    m_Periodic.dwMagnitude = magnitude > 0 ? static_cast<DWORD>(magnitude) : 0;
    m_Periodic.lOffset = 0;
    m_Periodic.dwPhase = kRumblePhase;
    m_Periodic.dwPeriod = kRumblePeriod;
    // The direction is not among the parts sent, so values SetConstantForce left in the shared
    // array do not reach the rumble.
    m_PeriodicEffect->SetParameters(&m_PeriodicDescription, DIEP_TYPESPECIFICPARAMS);
    m_PeriodicEffect->Start(1, 0);
}
