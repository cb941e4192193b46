// The differentials' splits and scopes, the Torsen's bias, and the axle kinematics.

#include "vehicle/Differential.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/Axle.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

// Shares an axle's drive torque among its wheels and works out wheel camber, toe and position from
// suspension travel. The splits compare the spins of wheels 0 and 1 and write into the caller's
// array, which needs room for every wheel counted on the axle. Torsen forms a loop over time: a
// split records its torque, Update turns that and the tyre forces into a bias, and the next split
// uses the bias. Kinematics measures every wheel of its axle first and applies angles and
// positions in a second pass.
constexpr float kDiffDegreesToRadians = 0.017453292f;
constexpr float kDiffPi = 3.1415927f;

// The words the ADTS scope knows that take one number.
const char* const kAdtsNumberWords[] = {"DIFFRATIO",        "DIFFEFFICENCY", "NULLBIASRANGE",       "CONVERSIONBIASRANGE",
                                        "MAXTORQUEBIASRATIO", "LOCKING-BIAS",  "REVERSE-BIAS",        "NULL-LOCKING-TORQUE",
                                        "ADTS-AYC-COUPLING"};

// Lets the Torsen scope accept the words of an ADTS scope; their numbers are read and dropped
// there.
bool IsAdtsNumberWord(const ScriptReader& reader) {
    for (const char* word : kAdtsNumberWords) {
        if (reader.TokenIs(word)) return true;
    }
    return false;
}

} // namespace

// ---- Open differential ---------------------------------------------------------------------------

Differential::Differential() {
    SetTag("DIFF");
    SetPriority(PRIORITY);
}

int32_t Differential::WheelCount() const {
    // The clamp bounds every loop over wheels and shares; without an axle the count is 0 and the
    // splits write nothing.
    return m_Axle ? std::clamp(m_Axle->m_WheelCount, 0, Axle::MAX_WHEELS) : 0;
}

void Differential::SpinRates(float* a, float* b) const {
    *a = *b = 0.0f;
    if (m_Axle == nullptr) return;
    const Wheel* w0 = m_Axle->m_Wheels[0];
    const Wheel* w1 = m_Axle->m_Wheels[1];
    // A missing wheel or tyre counts as standing still, which each Split handles with its own
    // low-speed rule.
    if (w0 && w0->m_Tyre) *a = w0->m_Tyre->m_SpinRate;
    if (w1 && w1->m_Tyre) *b = w1->m_Tyre->m_SpinRate;
}

void Differential::SplitTorque(float torque, float* shares, bool /*mode*/) {
    const int32_t n = WheelCount();
    // With no wheels the shares are left as the caller had them.
    if (n < 1) return;
    for (int32_t i = 0; i < n; ++i) shares[i] = torque / static_cast<float>(n);
}

// ---- ADTS ------------------------------------------------------------------------------------------

ADTSDifferential::ADTSDifferential(ScriptReader& reader) { ReadScript(reader); }

// The reader must already be past the opening brace, since a "{" is not a known word here. The
// first "}" ends the scope, and words left out keep their present values.
void ADTSDifferential::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: ADTSDifferential: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("TYPE")) {
            // The type's name is consumed so that it is not taken for a command on the next pass.
            reader.NextToken();
        } else if (reader.TokenIs("ADTS-FIXED")) {
        } else if (reader.TokenIs("VARIABLE-LOCKING")) {
            m_VariableLocking = true;
        } else if (reader.TokenIs("DIFFRATIO")) {
            m_DiffRatio = reader.ReadFloat();
        } else if (reader.TokenIs("DIFFEFFICENCY")) {
            m_DiffEfficiency = reader.ReadFloat();
        } else if (reader.TokenIs("NULLBIASRANGE")) {
            m_NullBiasRange = reader.ReadFloat();
        } else if (reader.TokenIs("CONVERSIONBIASRANGE")) {
            m_ConversionBiasRange = reader.ReadFloat();
        } else if (reader.TokenIs("MAXTORQUEBIASRATIO")) {
            m_MaxTorqueBiasRatio = reader.ReadFloat();
        } else if (reader.TokenIs("LOCKING-BIAS")) {
            m_LockingBias = reader.ReadFloat();
        } else if (reader.TokenIs("REVERSE-BIAS")) {
            m_ReverseBias = reader.ReadFloat();
        } else if (reader.TokenIs("NULL-LOCKING-TORQUE")) {
            m_NullLockingTorque = reader.ReadFloat();
        } else if (reader.TokenIs("ADTS-AYC-COUPLING")) {
            m_AycCoupling = reader.ReadFloat();
        } else {
            DebugPrint("VEH-ERROR: ADTSDifferential: Unknown command %s\n", reader.GetToken());
        }
    }
}

// Works out two values, m and k, from the relative spin difference. Fixed locking with bias 2,
// torque 100 and spins 10 and 8 gives x = 0.28, c = 0.98, m = 49 and k = 38.7. Equal spins give x
// = 0 and c = 1, so both wheels get m, half the torque.
void ADTSDifferential::Split(float t, float a, float b, float* shares) const {
    shares[0] = shares[1] = t / 2.0f;
    float bias = m_LockingBias;
    if (m_VariableLocking && t < 0.0f) bias += m_ReverseBias;
    float s = 0.5f;
    // With variable locking the effect grows with the root of the torque; a null locking torque of
    // 0 switches it off instead of dividing by zero.
    if (m_VariableLocking) s = m_NullLockingTorque != 0.0f ? std::fabs(t / (2.0f * m_NullLockingTorque)) : 0.0f;
    float hi = std::max(a, b), lo = std::min(a, b);
    // Spins smaller than 1 in size are raised to 1, because both lo / hi and hi / lo are formed
    // below.
    if (std::fabs(hi) < 1.0f) hi = 1.0f;
    if (std::fabs(lo) < 1.0f) lo = 1.0f;
    // c falls from 1 at x = 0 to 0 at pi; without the cap a larger angle would make it rise again.
    const float x = std::min(bias * (1.0f - lo / hi) * std::sqrt(s), kDiffPi);
    const float c = (1.0f + std::cos(x)) / 2.0f;
    const float m = t * c / 2.0f;
    float k = t - m * hi / lo;
    // The remainder may drop to 0 but must not take the opposite sign to the torque.
    if (t > 0.0f && k < 0.0f) k = 0.0f;
    if (t <= 0.0f && k > 0.0f) k = 0.0f;
    // Negative torque under variable locking swaps which wheel each comparison result goes to.
    const int32_t first = m_VariableLocking && t < 0.0f ? 1 : 0;
    const int32_t second = 1 - first;
    shares[first] = a < b ? k : m;
    shares[second] = a > b ? k : m;
}

void ADTSDifferential::SplitTorque(float torque, float* shares, bool /*mode*/) {
    const int32_t n = WheelCount();
    // Every share is written: an axle of more than two wheels gets 0 on the others, and
    // one of fewer than two the open split.
    if (n < 2) {
        Differential::SplitTorque(torque, shares, false);
        return;
    }
    float a, b;
    SpinRates(&a, &b);
    Split(torque, a, b, shares);
    for (int32_t i = 2; i < n; ++i) shares[i] = 0.0f;
}

// ---- Torsen -------------------------------------------------------------------------------------------

Torsen::Torsen() { SetPriority(PRIORITY); }

Torsen::Torsen(ScriptReader& reader) : Torsen() { ReadScript(reader); }

void Torsen::Reset() {
    ControllerComponent::Reset();
    m_LastTorque = 0.0f;
    // A bias of 1 treats both wheels alike until the first Update.
    m_Bias = 1.0f;
}

// Update reads the tyres through these cached pointers, so Setup has to run again after the axle's
// wheels or tyres change. SpinRates goes through the axle each time and needs no such care.
void Torsen::Setup() {
    ControllerComponent::Setup();
    m_Tyre0 = m_Tyre1 = nullptr;
    if (m_Axle == nullptr) return;
    if (m_Axle->m_Wheels[0]) m_Tyre0 = m_Axle->m_Wheels[0]->m_Tyre;
    if (m_Axle->m_Wheels[1]) m_Tyre1 = m_Axle->m_Wheels[1]->m_Tyre;
}

void Torsen::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: Torsen: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("TYPE")) {
            reader.NextToken();
        } else if (reader.TokenIs("ADTS-FIXED") || reader.TokenIs("VARIABLE-LOCKING")) {
        } else if (IsAdtsNumberWord(reader)) {
            // The number has to be consumed, or it would be reported as an unknown command.
            reader.ReadFloat();
        } else if (reader.TokenIs("PRELOAD")) {
            m_Preload = reader.ReadFloat();
        } else if (reader.TokenIs("BIAS-RATIO")) {
            m_BiasRatio = reader.ReadFloat();
        } else {
            DebugPrint("VEH-ERROR: Torsen: Unknown command %s\n", reader.GetToken());
        }
    }
}

void Torsen::Split(float t, float a, float b, float w, float* shares) {
    const float hi = std::max(a, b), lo = std::min(a, b);
    float s;
    if (hi < 1.0f || lo < 1.0f) {
        // At low speed the split needs no spin: bias 3 and torque 100 give s = 25 and u = 75, and
        // the slower wheel takes the 75.
        s = t / (m_Bias + 1.0f);
    } else {
        const float d = hi * m_Bias + lo;
        s = d != 0.0f ? t * w / d : 0.0f;
    }
    const float u = m_Bias * s;
    shares[0] = a < b ? u : s;
    shares[1] = a > b ? u : s;
    // Preload alone yields a bias of 1 + (ratio - 1) * preload / lock torque; the limit takes 1.2
    // times that excess and is at least 1.2. Ratio 3, preload 100 and lock torque 1000 give 1.24,
    // so m_Acted is set from a bias of 1.24 upwards.
    const float limit = std::max(1.0f + (m_BiasRatio - 1.0f) / m_LockTorque * m_Preload * 1.2f, 1.2f);
    m_Acted = limit <= m_Bias;
    // Negative torque is stored as 0, which leaves the preload as the sole source of bias in the
    // next Update.
    m_LastTorque = t >= 0.0f ? t : 0.0f;
}

void Torsen::SplitTorque(float torque, float* shares, bool mode) {
    const int32_t n = WheelCount();
    if (n < 2) {
        Differential::SplitTorque(torque, shares, mode);
        return;
    }
    if (!mode) {
        // This even split bypasses Split, so the recorded torque and m_Acted keep their earlier
        // values.
        shares[0] = shares[1] = torque / 2.0f;
    } else {
        float a, b;
        SpinRates(&a, &b);
        const VehicleMover* vehicle = GetVehicle();
        const Gearbox* gearbox = Gearbox::Of(vehicle);
        // Undoes the division in GenericClutch::WheelSideRpm, giving the mean spin of the driven
        // wheels as of the clutch's last update.
        const float w = gearbox ? gearbox->m_WheelSpeed * gearbox->m_FinalRatio : 0.0f;
        Split(torque, a, b, w, shares);
    }
    for (int32_t i = 2; i < n; ++i) shares[i] = 0.0f;
}

// The tyre with the smaller forward force limits the bias. Forces 400 and 250, last torque 600,
// preload 100 and lock torque 1000 give v = 0.35, and a ratio of 3 makes the bias 1.7. v is capped
// at 1, where the bias equals the full ratio.
void Torsen::Update() {
    const float f0 = m_Tyre0 ? m_Tyre0->m_LastForceLong : 0.0f;
    const float f1 = m_Tyre1 ? m_Tyre1->m_LastForceLong : 0.0f;
    const float m = std::max(std::min(f0, f1), 0.0f);
    const float v = std::min((std::min(m_LastTorque, m) + m_Preload) / m_LockTorque, 1.0f);
    m_Bias = 1.0f + (m_BiasRatio - 1.0f) * v;
}

// ---- Kinematics -----------------------------------------------------------------------------------------

float (*Kinematics::s_CastorAngle)(const VehicleComponent* steering) = nullptr;

Kinematics::Kinematics() {
    SetTag("KINEM");
    SetPriority(PRIORITY);
}

void Kinematics::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: Kinematics: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("{") || reader.TokenIs("KINEMATICS") || reader.TokenIs("WHEEL-BASE-OFFSET")) continue;
        if (reader.TokenIs("CAMBER")) {
            // Scripts give angles in degrees, but everything after reading works in radians: 1.5
            // becomes 0.0262.
            m_Camber = reader.ReadFloat() * kDiffDegreesToRadians;
        } else if (reader.TokenIs("TOE")) {
            m_Toe = reader.ReadFloat() * kDiffDegreesToRadians;
        } else if (reader.TokenIs("SUSPENSION-TYPE")) {
            reader.NextToken();
            if (reader.TokenIs("BAR")) {
                m_SuspensionType = SUSPENSION_BAR;
            } else if (reader.TokenIs("INDEPENDENT")) {
                m_SuspensionType = SUSPENSION_INDEPENDENT;
            } else {
                DebugPrint("VEH-ERROR: Kinematics: Unknown suspension type.\n");
                reader.Error("Error in Kinematics: Unknown suspension type");
            }
        } else if (reader.TokenIs("DATA-TYPE")) {
            reader.NextToken();
            if (reader.TokenIs("POLYNOMIAL")) {
                m_DataType = DATA_POLYNOMIAL;
            } else if (reader.TokenIs("TABLE")) {
                m_DataType = DATA_TABLE;
            } else {
                DebugPrint("VEH-ERROR: Kinematics: Unknown data type.\n");
                reader.Error("Error in Kinematics: Unknown data type");
            }
        } else if (reader.TokenIs("DATA")) {
            // The data type decides how a row is handled, so DATA-TYPE has to come before the
            // first DATA.
            if (m_DataType == DATA_POLYNOMIAL) {
                Row row;
                // Each row holds the coefficients of one power of the travel, in file order from
                // the constant term up. All four numbers are read before the count is tested,
                // which keeps the reader in step when a row is dropped.
                row.lateral = reader.ReadFloat();
                row.longitudinal = reader.ReadFloat();
                row.camber = reader.ReadFloat() * kDiffDegreesToRadians;
                row.toe = reader.ReadFloat() * kDiffDegreesToRadians;
                if (m_RowCount >= MAX_POLY_ROWS) {
                    DebugPrint("Too many coeffs for poly data, maximum of 4 is allowed\n");
                    reader.Error("");
                }
                // Rows past the store are read and dropped; the count stays above four,
                // so no polynomial applies.
                if (m_RowCount < MAX_TABLE_ROWS) m_Rows[m_RowCount++] = row;
            } else if (m_DataType == DATA_TABLE) {
                if (m_RowCount >= MAX_TABLE_ROWS) {
                    DebugPrint("Too many coeffs for table data, maximum of %d is allowed\n", MAX_TABLE_ROWS);
                }
            } else {
                DebugPrint("Error in Kinematics: Unknown data type or data type not set!!!!\n");
                reader.Error("");
            }
        } else {
            DebugPrint("VEH-ERROR: Kimematics: Unknown command (%s)\n", reader.GetToken());
        }
    }
}

void Kinematics::Evaluate(float x, float out[4]) const {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    // With no usable polynomial the offsets stay 0, so camber and toe keep their static values.
    if (m_DataType != DATA_POLYNOMIAL || m_RowCount < 1 || m_RowCount > MAX_POLY_ROWS) return;
    // Horner's scheme, from the highest power down: lateral coefficients 0.01, 0.2 and 3 at x =
    // 0.1 run through 3 and 0.5 to 0.06.
    for (int32_t k = m_RowCount - 1; k >= 0; --k) {
        const Row& r = m_Rows[k];
        out[0] = out[0] * x + r.lateral;
        out[1] = out[1] * x + r.longitudinal;
        out[2] = out[2] * x + r.camber;
        out[3] = out[3] * x + r.toe;
    }
}

void Kinematics::Update() {
    VehicleMover* vehicle = GetVehicle();
    Axle* axle = m_Axle;
    if (vehicle == nullptr || axle == nullptr) return;
    const int32_t n = std::clamp(axle->m_WheelCount, 0, Axle::MAX_WHEELS);
    const Matrix4& m = vehicle->GetMatrix();
    const Vec3 X{m.m[0], m.m[1], m.m[2]}, Y{m.m[4], m.m[5], m.m[6]}, Z{m.m[8], m.m[9], m.m[10]};
    const Vec3 origin = vehicle->GetPosition();
    // Entries of missing wheels stay 0, so a bar's other wheel then sees a partner at rest height.
    float displacement[Axle::MAX_WHEELS] = {};
    axle->m_DisplacementSum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        Wheel* wheel = axle->m_Wheels[i];
        if (wheel == nullptr) continue;
        const Vec3 rel = wheel->GetPosition() - origin;
        // Height along the vehicle's own up axis, so body pitch and roll do not count as travel.
        // Positive means the wheel sits above its rest height.
        displacement[i] = rel.Dot(Y) - wheel->m_RestHeight;
        wheel->m_SuspensionTravel = displacement[i];
        axle->m_DisplacementSum += displacement[i];
    }
    const VehicleComponent* steering = vehicle->m_Steering;
    for (int32_t i = 0; i < n; ++i) {
        Wheel* wheel = axle->m_Wheels[i];
        if (wheel == nullptr) continue;
        float c = m_Camber, t = m_Toe;
        // Mirrors toe, castor camber and lateral shift between the sides: a toe of 0.01 turns one
        // wheel by 0.01 and the other by -0.01.
        const float g = wheel->m_LateralOffset > 0.0f ? 1.0f : -1.0f;
        if (m_SuspensionType == SUSPENSION_BAR && n == 2) {
            const float partner = displacement[1 - i];
            // A rigid bar tilts both wheels together. Travel 0.05 against 0 on a track of 1.5
            // gives -0.033 rad here and +0.033 on the partner. This is why all travel is measured
            // before this pass.
            c += std::atan2(partner - displacement[i], axle->m_TrackWidth);
        }
        float offsets[4];
        // The curves count travel from the static deflection, so their constant terms apply at
        // that height.
        Evaluate(displacement[i] - axle->m_StaticDeflection, offsets);
        c += offsets[2];
        t += offsets[3];
        wheel->m_CamberOffset = c;
        if (steering && axle->m_Steered) {
            // Toe is added to the steering angle already on the wheel, so that angle must be
            // written afresh between calls or the toe would pile up.
            wheel->m_SteerAngle += g * t;
            const float castor = s_CastorAngle ? s_CastorAngle(steering) : 0.0f;
            // Uses the angle with toe included, so it has to follow the addition above. Steering
            // 0.3 and castor 0.1 change the camber by about 0.03, with opposite signs on the two
            // sides.
            wheel->m_CamberOffset = c + std::sin(wheel->m_SteerAngle) * castor * g;
        } else {
            // Nothing else feeds the angle here, so it is assigned and cannot build up.
            wheel->m_SteerAngle = g * t;
        }
        // A wheel on its own body is held by its joint; the others are placed on
        // their suspension line.
        if (wheel->m_Body) continue;
        const float h = wheel->m_FirstStep ? axle->m_StaticDeflection : 0.0f;
        const float s = vehicle->m_Scale;
        // Puts the measured travel back along the vehicle's up axis and takes the sideways and
        // lengthwise place from the offsets. Multiplying by g makes a positive lateral offset move
        // either wheel outwards.
        const Vec3 local{(wheel->m_LateralOffset + g * offsets[0]) * s,
                         (wheel->m_RestHeight + displacement[i] + h) * s, (wheel->m_LongOffset + offsets[1]) * s};
        wheel->SetPosition(origin + X * local.x + Y * local.y + Z * local.z, false);
    }
}
