// What a vehicle's wheels do on the ground, each step: the skid amount per wheel (the
// skid marks read it), spray and lumps (handed to the effects hook), the skid sound per
// axle, the player's rolling sound and the two force-feedback jolts (a surface jolt on
// ground material 8 and a landing jolt after time in the air).

#include "vehicle/VehicleMover.h"

#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleEffects.h"
#include "vehicle/Wheel.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"
#include "world/land/Land.h"

#include <cmath>

namespace {

// The skid-data values in their record order.
enum SkidData { RATIO_THRESHOLD = 0, RATIO_GAIN = 1, ANGLE_THRESHOLD = 2, ANGLE_GAIN = 3, VOLUME = 4,
                PITCH_LOW = 5, PITCH_HIGH = 6 };

constexpr int32_t kSurfaceMaterial = 8;

// Callers test HasHit first, so the material read here belongs to a real contact.
const LandMaterial* ProbeMaterial(const Wheel* wheel) {
    return &PhysicsMaterials::Get(wheel->m_GroundProbe.GetMaterial());
}

// Takes one row of the matrix as a vector: row 0 is used as right, 1 as up and 2 as forward.
Vec3 Axis(const Matrix4& m, int r) { return Vec3{m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2]}; }

} // namespace

// Turns slip, load and surface into an amount of 0 to 255. Without a tyre, with skids disabled, or
// with no wheel down last step, the amount stays 0; the last test also keeps the division by
// m_WheelsOnGroundPrev valid.
void VehicleMover::UpdateGroundEffects(Wheel* wheel, int32_t axle, int32_t index) {
    Tyre* t = wheel->m_Tyre;
    float amount = 0.0f;
    if (t && !m_DisableSkids && m_WheelsOnGroundPrev > 0) {
        const bool skidding = std::fabs(wheel->m_GroundSpeedLong) > 5.0f && t->m_InContact;
        const float distanceFactor = 1.0f + 0.0002f * m_Nearness;
        const float g = m_World ? m_World->GetGravityMagnitude() : 9.81f;
        const float modelMass = t->m_Model ? t->m_Model->m_Mass : 0.0f;
        // The load this wheel would carry at rest: an even part of the vehicle's weight plus the
        // tyre model's own. A wheel carrying exactly that gets a load factor of 64, and one
        // carrying twice that gets 128.
        const float share = g * m_Mass / static_cast<float>(m_WheelsOnGroundPrev) + g * modelMass;
        const float loadFactor = share > 0.0f ? wheel->m_Load / share * 64.0f : 0.0f;
        const float meanRatio = (t->m_LastSlipRatio + t->m_SlipRatio) * 0.5f;
        const float meanAngle = (t->m_LastSlipAngle + t->m_SlipAngle) * 0.5f;
        // Refreshed only in contact, so a wheel in the air keeps its last material, or null if it
        // never had one.
        if (wheel->m_GroundProbe.HasHit() && t->m_InContact) wheel->m_GroundMaterial = ProbeMaterial(wheel);
        const LandMaterial* m = wheel->m_GroundMaterial;
        float base = 0.0f;
        if (m && skidding) {
            // The sign of the ratio picks the peak it is measured against. With a mean of 0.3, a
            // threshold of 1 and a braking peak of 0.2, r is 0.1.
            const float r = meanRatio >= 0.0f ? meanRatio - m->skidData[RATIO_THRESHOLD] * t->m_PeakBrakingSlip
                                              : -meanRatio - m->skidData[RATIO_THRESHOLD] * t->m_PeakTractionSlip;
            // Either term may be negative, so a slip angle under its threshold cancels part of the
            // ratio's excess.
            base = r * m->skidData[RATIO_GAIN] +
                   (std::fabs(meanAngle) - m->skidData[ANGLE_THRESHOLD] * t->m_PeakSlipAngle) * m->skidData[ANGLE_GAIN];
        } else if (m) {
            const float spin = std::fabs(t->m_SpinRate);
            const float roll = std::fabs(t->m_WheelSpeedLong);
            base = (spin > 30.0f ? spin * 25.5f : 0.0f) + (roll > 5.0f ? roll * 25.5f : 0.0f);
        }
        amount = base * loadFactor * distanceFactor;
        // Written as a negated test so that a NaN also becomes 0 before the conversion to an
        // integer.
        if (!(amount > 0.0f)) amount = 0.0f;
        if (amount >= 255.0f) amount = 255.0f;
        const int32_t intensity = TruncToInt(amount);
        // Faint skids are dropped: 31.9 truncates to 31 and is stored as 0, while 32 is kept. The
        // unrounded amount still goes on to the spray strength.
        wheel->m_SkidIntensity = static_cast<uint8_t>(intensity < 32 ? 0 : intensity);
    } else {
        wheel->m_SkidIntensity = 0;
    }
    UpdateSurfaceEffects(wheel, axle, index, amount);
}

void VehicleMover::UpdateSurfaceEffects(Wheel* wheel, int32_t axle, int32_t index, float amount) {
    const LandMaterial* m = wheel->m_GroundMaterial;
    const Vec3 up = Axis(m_Matrix, 1);
    // Reads the intensity and material just set by UpdateGroundEffects, so it must run after them.
    // A negative extra means the material has no such particle.
    bool spray = !m_DisableSkids && m && m->tyreParticle.extra >= 0 && Land::GetCurrentBlock() >= 0 &&
                 static_cast<uint32_t>(wheel->m_SkidIntensity) >= m->tyreParticle.count;
    if (!spray) {
        // Any step without spray restarts the delay, so the conditions must hold without a break.
        wheel->m_SprayTimer = 0.0f;
    } else {
        // The timer stops growing once it reaches the delay, and spray is then handed over every
        // step. With a delay of 0.05 and steps of 0.02, the third step is the first to spray.
        if (wheel->m_SprayTimer < wheel->m_SprayDelay) wheel->m_SprayTimer += g_StepTime;
        if (wheel->m_SprayTimer >= wheel->m_SprayDelay) {
            // Adding the up axis gives a vehicle at rest a usable direction, straight up.
            const Vec3 direction = (m_LinearVelocity + up).Normalised();
            float strength = amount / 255.0f * m->tyreParticle.value;
            strength = strength < 0.0f ? 0.0f : strength > 0.75f ? 0.75f : strength;
            UpdateEffects(wheel->GetPosition(), direction, strength, &m->tyreParticle, axle, index);
        }
    }
    // Lumps depend on neither the skid intensity nor m_DisableSkids, only on material and speed.
    if (m == nullptr || m->lumpParticle.extra < 0) return;
    // The speed is truncated first: with a count of 5, a speed of 5.9 gives nothing and 6.0 throws
    // lumps.
    if (TruncToInt(wheel->m_GroundSpeedLong) <= static_cast<int32_t>(m->lumpParticle.count)) return;
    const Vec3 forward = Axis(m_Matrix, 2);
    const Vec3 right = Axis(m_Matrix, 0);
    const Vec3 sideways = wheel->m_Side == 1 ? right : right * -1.0f;
    const Vec3 direction = (up - forward * 2.0f + sideways).Normalised();
    float strength = std::fabs(wheel->m_GroundSpeedLong) * m->lumpParticle.value;
    strength = strength <= 0.0f ? 0.0f : strength >= 1.0f ? 1.0f : strength;
    UpdateEffects(wheel->m_GroundProbe.GetHitPoint(), direction, strength, &m->lumpParticle, axle, index);
}

// Returns the summed skid of the touching wheels. The centre comes back as a plain sum of wheel
// positions, which the caller must divide; contact and record describe the last touching wheel and
// are set together.
float VehicleMover::AxleSkidSum(const Axle* axle, Vec3* centre, Tyre** contact, const LandMaterial** record) {
    float sum = 0.0f;
    *centre = Vec3{0.0f, 0.0f, 0.0f};
    *contact = nullptr;
    *record = nullptr;
    for (int32_t w = 0; w < axle->m_WheelCount && w < Axle::MAX_WHEELS; ++w) {
        Wheel* wheel = axle->m_Wheels[w];
        if (wheel == nullptr) continue;
        *centre += wheel->GetPosition();
        Tyre* t = wheel->m_Tyre;
        if (t == nullptr || !wheel->m_GroundProbe.HasHit() || !t->m_InContact) continue;
        *contact = t;
        *record = ProbeMaterial(wheel);
        sum += SkidShare(std::fabs(m_Speed), t->m_SlipAngle, t->m_SlipRatio, t->m_SpinRate, t->m_WheelSpeedLong);
    }
    return sum;
}

float VehicleMover::SkidShare(float speed, float slipAngle, float slipRatio, float spinRate, float wheelSpeedLong) {
    float sum = 0.0f;
    if (speed > 10.0f) {
        const float over = std::fabs(slipAngle) - 0.0785398f;
        if (over > 0.0f) sum += over * 0.25f;
        const float r = slipRatio >= 0.0f ? (slipRatio - 1.0f) * 0.07f : (slipRatio + 0.1f) * -0.7f;
        if (r > 0.0f) sum += r;
    } else {
        if (std::fabs(spinRate) > 60.0f) sum += std::fabs(spinRate) * 0.01f;
        if (std::fabs(wheelSpeedLong) > 2.0f) sum += std::fabs(wheelSpeedLong) * 0.1f;
    }
    return sum;
}

void VehicleMover::UpdateSkidSounds() {
    for (int32_t i = 0; i < m_AxleCount && i < MAX_AXLES; ++i) {
        Axle* axle = m_Axles[i];
        if (axle == nullptr) continue;
        Vec3 centre;
        Tyre* contact = nullptr;
        const LandMaterial* record = nullptr;
        float sum = AxleSkidSum(axle, &centre, &contact, &record);
        // Done before the silence test, so the axle's sound follows the surface even while no skid
        // is heard.
        if (record) axle->m_SurfaceSound = record->skidSample;
        if (sum <= 0.05f) continue;
        if (axle->m_WheelCount > 0) centre = centre * (1.0f / static_cast<float>(axle->m_WheelCount));
        // Keeps the pitch below between PITCH_LOW and PITCH_HIGH.
        if (sum > 1.0f) sum = 1.0f;
        // A vehicle without a player sounds its skids from its last axle only.
        if (contact == nullptr || (m_PlayerLink == nullptr && i != m_AxleCount - 1)) continue;
        // Full volume is reached at a sum of 0.125, well before the pitch tops out. A sum of 0.1
        // with VOLUME 10000 gives about 8000, and 0.3 of that is played.
        const int32_t volume = TruncToInt(std::fmin(sum * 8.0f, 1.0f) * record->skidData[VOLUME]);
        // Pitch is in percent: 80 to 120 at a sum of 0.5 gives 100, a factor of 1.
        const int32_t pitch = TruncToInt((record->skidData[PITCH_HIGH] - record->skidData[PITCH_LOW]) * sum +
                                         record->skidData[PITCH_LOW]);
        VehicleVoiceCall call = VoiceCallHere(static_cast<float>(pitch) * 0.01f,
                                              TruncToInt(static_cast<float>(volume) * 0.3f));
        call.position = centre;
        PlayVehicleVoice(axle->m_SurfaceSound, call);
    }
    const int32_t now = static_cast<int32_t>(g_GameTimeMs);
    int32_t onSurface = 0;
    ForEachWheel([&](Wheel* wheel) {
        if (wheel->m_GroundMaterial && wheel->m_GroundMaterial->index == kSurfaceMaterial) ++onSurface;
    });
    const float joltStrength = std::fmin(m_Speed * 0.0333333f * 96.0f, 255.0f);
    // The sign of m_SurfaceRumbleTime records the state: positive on the surface, negative off it.
    // While the state holds, the test sees the time since the last step; on a change the two times
    // add up, so entering or leaving passes 50 at once and jolts.
    if (onSurface > 0) {
        if (now - m_SurfaceRumbleTime > 50) PlayCollisionEffect(Vec3{0.0f, 0.0f, joltStrength}, 1500.0f);
        m_SurfaceRumbleTime = now;
    } else {
        if (now + m_SurfaceRumbleTime > 50) PlayCollisionEffect(Vec3{0.0f, 0.0f, joltStrength}, 1500.0f);
        m_SurfaceRumbleTime = -now;
    }
    if (m_WheelsOnGround > 1) {
        // The time is renewed on each step with at least two wheels down, so the gap is the time
        // spent without them. A gap of 220 ms leaves 100 and a jolt of 80; gaps up to 120 ms give
        // none.
        const float t = static_cast<float>(now - m_LastGroundedTime) - 120.0f;
        if (t > 0.0f && m_Speed > 10.0f) PlayCollisionEffect(Vec3{0.0f, 0.0f, std::fmin(t * 0.8f, 255.0f)}, 1500.0f);
        m_LastGroundedTime = now;
    }
}

// The first wheel of the first axle stands for the whole vehicle. If it has no ground hit, nothing
// is played and the voice's loop time-out is not renewed.
void VehicleMover::UpdateRollingSound() {
    Axle* first = m_AxleCount > 0 ? m_Axles[0] : nullptr;
    Wheel* w = first && first->m_WheelCount >= 1 ? first->m_Wheels[0] : nullptr;
    if (w == nullptr || !w->m_GroundProbe.HasHit()) return;
    const LandMaterial* record = ProbeMaterial(w);
    if (m_ControlMode != CONTROL_PLAYER) return;
    m_SurfaceVoice = record->rollingSample;
    const TyreModel* model = w->m_Tyre ? w->m_Tyre->m_Model : nullptr;
    const float rollingVolume = model ? model->m_RollingVolume : 0.0f;
    const float rollingFreq = model ? model->m_RollingFreqScale : 0.0f;
    int32_t volume = TruncToInt(std::fabs(m_Speed) * 0.01f * rollingVolume * 4.0f * record->rollingSampleScale);
    if (volume > 16383) volume = 16383;
    // The pitch starts at half rate when standing and rises with speed: a frequency scale of 1 at
    // speed 50 gives 1.0. Without a tyre model the volume is 0, but the voice is still played.
    VehicleVoiceCall call = VoiceCallHere((rollingFreq * m_Speed + 50.0f) * 0.01f, volume);
    call.loopTimeout = 0.1f;
    PlayVehicleVoice(m_SurfaceVoice, call);
}
