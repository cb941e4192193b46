// The axle: its AXLE scope, its torques to the wheels, its downforce and built-in roll
// bar; and the two stand-alone roll bars.

#include "vehicle/Axle.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Chassis.h"
#include "vehicle/Differential.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/KeywordTable.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads an axle's settings from its script, divides brake and drive torque among the wheels, and
// applies downforce and roll resistance to the vehicle's body. The reading constructor makes the
// kinematics first, then parses the scope, then adds a plain differential if the scope gave none.
// AddWheelTorques and AddDriveTorque add to totals kept in the wheels' tyres, while Update pushes
// straight on the vehicle. The two stand-alone bars look up their wheels in Setup, which therefore
// has to run once the axles and wheels are in their slots; their Update does nothing while either
// wheel is missing.
constexpr float kDegreesToRadians = 0.017453292f;

// A new word needs an entry before A_COUNT and a row in kAxleWords, since A_COUNT sizes both the
// word list and its index and ReadScript switches on these numbers.
enum AxleWord : uint32_t {
    A_MASS, A_WHEEL_BASE_OFFSET, A_TRACK_WIDTH, A_SPRING_STIFFNESS, A_SPRING_DAMPING, A_DAMPING_RATIO,
    A_REBOUND_DAMPING_RATIO, A_REAL_SPRING_STIFFNESS, A_REAL_SPRING_DAMPING, A_ROLL_BAR_STIFFNESS, A_ANTI_PITCH,
    A_ANTI_ROLL, A_RIDE_HEIGHT, A_SUSPENSION_TYPE, A_DRIVE_TORQUE_ENABLED, A_BRAKE_TORQUE_ENABLED,
    A_BRAKE_TORQUE_BIAS, A_DRIVE_TORQUE_BIAS, A_STEERING_ENABLED, A_BUMP_STOPS, A_NUMBER_OF_WHEELS, A_WHEEL,
    A_DOWNFORCE, A_CAMBER, A_TOE, A_KINEMATICS, A_DIFFERENTIAL, A_CALIPER_ANGLE, A_JOUNCE_LIMIT, A_OPEN, A_CLOSE,
    A_COUNT
};

const KeywordPair kAxleWords[A_COUNT] = {
    {A_MASS, "MASS"},
    {A_WHEEL_BASE_OFFSET, "WHEEL-BASE-OFFSET"},
    {A_TRACK_WIDTH, "TRACK-WIDTH"},
    {A_SPRING_STIFFNESS, "SPRING-STIFFNESS"},
    {A_SPRING_DAMPING, "SPRING-DAMPING"},
    {A_DAMPING_RATIO, "DAMPING-RATIO"},
    {A_REBOUND_DAMPING_RATIO, "REBOUND-DAMPING-RATIO"},
    {A_REAL_SPRING_STIFFNESS, "REAL-SPRING-STIFFNESS"},
    {A_REAL_SPRING_DAMPING, "REAL-SPRING-DAMPING"},
    {A_ROLL_BAR_STIFFNESS, "ROLL-BAR-STIFFNESS"},
    {A_ANTI_PITCH, "ANTI-PITCH"},
    {A_ANTI_ROLL, "ANTI-ROLL"},
    {A_RIDE_HEIGHT, "RIDE-HEIGHT"},
    {A_SUSPENSION_TYPE, "SUSPENSION-TYPE"},
    {A_DRIVE_TORQUE_ENABLED, "DRIVE-TORQUE-ENABLED"},
    {A_BRAKE_TORQUE_ENABLED, "BRAKE-TORQUE-ENABLED"},
    {A_BRAKE_TORQUE_BIAS, "BRAKE-TORQUE-BIAS"},
    {A_DRIVE_TORQUE_BIAS, "DRIVE-TORQUE-BIAS"},
    {A_STEERING_ENABLED, "STEERING-ENABLED"},
    {A_BUMP_STOPS, "BUMP-STOPS"},
    {A_NUMBER_OF_WHEELS, "NUMBER-OF-WHEELS"},
    {A_WHEEL, "WHEEL"},
    {A_DOWNFORCE, "DOWNFORCE"},
    {A_CAMBER, "CAMBER"},
    {A_TOE, "TOE"},
    {A_KINEMATICS, "KINEMATICS"},
    {A_DIFFERENTIAL, "DIFFERENTIAL"},
    {A_CALIPER_ANGLE, "CALIPER-ANGLE"},
    {A_JOUNCE_LIMIT, "JOUNCE-LIMIT"},
    {A_OPEN, "{"},
    {A_CLOSE, "}"},
};
const KeywordPair* g_AxleIndex[A_COUNT];

const KeywordTable& AxleTable() {
    // Built on the first call and kept until the program ends, so that the axles share one table
    // and its single index array.
    static const KeywordTable table(kAxleWords, A_COUNT, g_AxleIndex, "Axle::Setup");
    return table;
}

// The world's time scale that the script's masses and rates are read in.
float TimeScale() { return g_World.GetMassScale(); }

// The wheel's up force at its place on the vehicle's body.
void PushAt(VehicleMover* vehicle, const Wheel* wheel, float force) {
    // Elements 4 to 6 of the matrix are the body's own up axis, so the push leans with the vehicle
    // instead of following the world's vertical. A negative force pushes down.
    const Vec3 up{vehicle->GetMatrix().m[4], vehicle->GetMatrix().m[5], vehicle->GetMatrix().m[6]};
    vehicle->AddForceAtPosition(up * force, wheel->GetPosition());
}

// A word that is the start of the next part of a model definition: the axle's WHEEL
// defines its tyre model in place.
bool IsModelTypeWord(const ScriptReader& reader) {
    return reader.TokenIs("PACEJKA96") || reader.TokenIs("PACEJKA96FAST") || reader.TokenIs("STIREMOD");
}

} // namespace

// ---- Construction -----------------------------------------------------------------------

Axle::Axle() {
    SetTag("AXLE");
    SetPriority(PRIORITY);
}

Axle::Axle(ScriptReader& reader) : Axle() {
    // The kinematics must exist before the scope is read: SUSPENSION-TYPE, CAMBER and TOE hand
    // their values on to it, and KINEMATICS would otherwise be skipped.
    m_Kinematics = new Kinematics;
    m_Kinematics->SetAxle(this);
    Reset();
    ReadScript(reader);
    // An axle whose scope names no differential shares its torque evenly.
    if (m_Differential == nullptr) SetDifferential(new Differential);
}

void Axle::SetDifferential(Differential* differential) {
    // The axle owns its differential until m_PartsInChassis is set; after that the old one is not
    // deleted here. A scope with two valid DIFFERENTIAL words thus keeps the second and frees the
    // first. Null leaves the axle without one, and torque is then split evenly.
    if (m_Differential && !m_PartsInChassis) delete m_Differential;
    m_Differential = differential;
    if (differential) differential->SetAxle(this);
}

Axle::~Axle() {
    m_SurfaceSound.Release();
    VehicleMover* vehicle = GetVehicle();
    if (vehicle) {
        // The vehicle holds plain pointers to its axles, so the slot is cleared before the memory
        // goes; otherwise a walk over the slots, as in TrailerAntiRollBar::Setup, would reach a
        // dead axle.
        for (Axle*& slot : vehicle->m_Axles) {
            if (slot == this) slot = nullptr;
        }
    }
    // The wheels are parts of the chassis: they leave this axle's slots on their own.
    for (Wheel* wheel : m_Wheels) {
        if (wheel) wheel->m_Axle = nullptr;
    }
    if (!m_PartsInChassis) {
        delete m_Differential;
        delete m_Kinematics;
    } else {
        // These parts are not the axle's to delete and can outlive it, so they only lose their
        // pointer back to it.
        if (m_Differential) m_Differential->SetAxle(nullptr);
        if (m_Kinematics) m_Kinematics->SetAxle(nullptr);
    }
}

void Axle::Reset() {
    // Undoes a drive bias changed while driving. The brake bias has no second copy and is left as
    // it is.
    m_DriveBias = m_ScriptDriveBias;
    m_SteerAngle = m_BrakeHeat = m_BrakeHeatFraction = m_DisplacementSum = 0.0f;
    m_BrakeGlowLevel = 0;
    for (Wheel* wheel : m_Wheels) {
        if (wheel) wheel->Reset();
    }
}

// ---- The scope ------------------------------------------------------------------------------

void Axle::ReadScript(ScriptReader& reader) {
    const KeywordTable& table = AxleTable();
    // Stays false if the script runs out inside the scope, which tells a cut-off scope from a
    // complete one.
    m_ScopeClosed = false;
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("Axle: end of the script inside an AXLE scope");
            DebugPrint("VEH-ERROR: Axle: the script ends inside an AXLE scope\n");
            return;
        }
        const uint32_t word = table.Find(reader.GetToken());
        // Tested ahead of the switch because a break inside the switch would leave only the
        // switch, not the loop.
        if (word == A_CLOSE) break;
        switch (word) {
        case A_OPEN: break;
        case A_MASS: m_Mass = reader.ReadFloat() * TimeScale(); break;
        case A_WHEEL_BASE_OFFSET: m_WheelBaseOffset = reader.ReadFloat(); break;
        case A_TRACK_WIDTH: m_TrackWidth = reader.ReadFloat(); break;
        // Multiplied by the world's mass scale, unlike REAL-SPRING-STIFFNESS below, which stores
        // its number unchanged in the same member; the later word in the scope wins.
        case A_SPRING_STIFFNESS: m_SpringStiffness = reader.ReadFloat() * TimeScale(); break;
        case A_SPRING_DAMPING: m_SpringDamping = reader.ReadFloat() * TimeScale(); break;
        case A_DAMPING_RATIO: {
            const float ratio = reader.ReadFloat();
            // The root of the ratio goes into the member that SPRING-DAMPING also fills, so 0.25
            // gives 0.5 and again the later word wins. The test keeps a negative ratio from
            // turning into NaN.
            m_SpringDamping = ratio > 0.0f ? std::sqrt(ratio) : 0.0f;
            m_DampingRatio = ratio;
            break;
        }
        case A_REBOUND_DAMPING_RATIO: m_ReboundDampingRatio = reader.ReadFloat(); break;
        case A_REAL_SPRING_STIFFNESS: m_SpringStiffness = reader.ReadFloat(); break;
        case A_REAL_SPRING_DAMPING: m_SpringDamping = reader.ReadFloat(); break;
        case A_ROLL_BAR_STIFFNESS: m_RollBarStiffness = reader.ReadFloat() * TimeScale(); break;
        case A_ANTI_PITCH: m_AntiPitch = reader.ReadFloat(); break;
        case A_ANTI_ROLL: m_AntiRoll = reader.ReadFloat(); break;
        case A_RIDE_HEIGHT: SetScriptRideHeight(reader.ReadFloat()); break;
        case A_SUSPENSION_TYPE:
            reader.NextToken();
            if (reader.TokenIs("BAR")) {
                m_SuspensionType = 1;
            } else if (reader.TokenIs("INDEPENDENT")) {
                m_SuspensionType = 2;
            } else {
                DebugPrint("VEH-ERROR: Axle: Unknown suspension type : %s\n", reader.GetToken());
            }
            // The kinematics keeps its own copy, so the two have to be set together.
            if (m_Kinematics) m_Kinematics->m_SuspensionType = m_SuspensionType;
            break;
        case A_DRIVE_TORQUE_ENABLED:
            reader.NextToken();
            if (reader.TokenIs("YES")) {
                // Both copies are written, or the next Reset would put the former bias back.
                m_DriveBias = m_ScriptDriveBias = 1.0f;
            } else if (reader.TokenIs("NO")) {
                m_DriveBias = m_ScriptDriveBias = 0.0f;
            } else {
                DebugPrint("VEH-ERROR: Axle: Unknown drive torque parameter : %s\n", reader.GetToken());
            }
            break;
        case A_BRAKE_TORQUE_ENABLED:
            reader.NextToken();
            if (reader.TokenIs("YES")) {
                m_BrakeBias = 1.0f;
            } else if (reader.TokenIs("NO")) {
                m_BrakeBias = 0.0f;
            } else {
                // A misspelt value keeps the axle as it was.
                DebugPrint("VEH-ERROR: Axle: Unknown brake torque paremeter : %s\n", reader.GetToken());
            }
            break;
        case A_BRAKE_TORQUE_BIAS: m_BrakeBias = reader.ReadFloat(); break;
        case A_DRIVE_TORQUE_BIAS: m_DriveBias = m_ScriptDriveBias = reader.ReadFloat(); break;
        case A_STEERING_ENABLED:
            reader.NextToken();
            if (reader.TokenIs("YES")) {
                m_Steered = true;
            } else {
                if (!reader.TokenIs("NO")) {
                    DebugPrint("VEH-ERROR: Axle: Unknown steering paremeter : %s\n", reader.GetToken());
                }
                // Anything but YES turns steering off, a misspelt value included, whereas the two
                // torque switches above keep their state on an unknown value.
                m_Steered = false;
            }
            break;
        case A_BUMP_STOPS:
            m_BumpStops[0] = reader.ReadFloat();
            m_BumpStops[1] = reader.ReadFloat();
            break;
        case A_NUMBER_OF_WHEELS: {
            const int32_t count = reader.ReadInt();
            // The count is held between 0 and MAX_WHEELS because the loops below use it to index
            // m_Wheels. With 0 the torque methods return at once.
            if (count > MAX_WHEELS) {
                DebugPrint("VEH-ERROR: Axle: NUMBER-OF-WHEELS %d; an axle holds %d\n", count, MAX_WHEELS);
                m_WheelCount = MAX_WHEELS;
            } else if (count < 0) {
                DebugPrint("VEH-ERROR: Axle: NUMBER-OF-WHEELS %d refused\n", count);
                m_WheelCount = 0;
            } else {
                m_WheelCount = count;
            }
            break;
        }
        case A_WHEEL: {
            reader.NextToken();
            if (reader.TokenIs("{")) {
                // A scope without its model's name defines nothing: it is read and dropped.
                DebugPrint("VEH-ERROR: Axle: WHEEL needs a tyre model's name; its scope is skipped\n");
                reader.SkipScope(0);
                break;
            }
            if (IsModelTypeWord(reader)) {
                // A model defined in place ("PACEJKA96 name { ... }").
                reader.UngetToken();
                // The type word was handed back to the reader, so the definition is read from its
                // first word.
                m_TyreModel = ReadTyreModelDefinition(reader);
                if (m_TyreModel == nullptr) {
                    DebugPrint("VEH-ERROR: Axle: its tyre definition gives no model; the rest of the scope is skipped\n");
                    // The skip consumes the rest of the axle's own scope including its closing
                    // brace, so the scope counts as closed although its remaining words were never
                    // applied.
                    reader.SkipScope(0);
                    m_ScopeClosed = true;
                    return;
                }
                break;
            }
            TyreModel* model = FindTyreModel(reader.GetToken(), false);
            // A name that is not found falls back to the model called DEFAULT.
            m_TyreModel = model ? model : FindTyreModel("DEFAULT", true);
            break;
        }
        case A_DOWNFORCE: m_Downforce = reader.ReadFloat(); break;
        case A_CAMBER:
            // The script gives degrees and the axle keeps radians, so 2 becomes about 0.035. The
            // kinematics receives the converted angle.
            m_Camber = reader.ReadFloat() * kDegreesToRadians;
            if (m_Kinematics) m_Kinematics->m_Camber = m_Camber;
            break;
        case A_TOE:
            m_Toe = reader.ReadFloat() * kDegreesToRadians;
            if (m_Kinematics) m_Kinematics->m_Toe = m_Toe;
            break;
        case A_KINEMATICS:
            if (m_Kinematics) {
                m_Kinematics->ReadScript(reader);
            } else if (reader.ExpectToken("{")) {
                reader.SkipScope(0);
            }
            break;
        case A_DIFFERENTIAL:
            reader.NextToken();
            if (reader.TokenIs("{")) {
                SetDifferential(new ADTSDifferential(reader));
            } else if (reader.TokenIs("RACE-CAR")) {
                // Steps over the type word, so that the constructor starts at the same token as in
                // the branch above, where the scope opens directly.
                reader.NextToken();
                SetDifferential(new ADTSDifferential(reader));
            } else if (reader.TokenIs("TORSEN")) {
                reader.NextToken();
                SetDifferential(new Torsen(reader));
            } else {
                DebugPrint("VEH-ERROR: Axle: DIFFERENTIAL %s makes no differential\n", reader.GetToken());
            }
            break;
        case A_CALIPER_ANGLE: m_CaliperAngle = reader.ReadFloat() * kDegreesToRadians; break;
        case A_JOUNCE_LIMIT: m_JounceLimit = reader.ReadFloat(); break;
        default:
            // Reading goes on with the next token, so a number that follows an unknown word is
            // looked up as a word itself and reported too.
            reader.Error("Axle: Unknown command");
            DebugPrint("VEH-ERROR: Axle: Unknown command = %s\n", reader.GetToken());
            break;
        }
    }
    m_ScopeClosed = true;
}

// ---- Torques ----------------------------------------------------------------------------------

void Axle::AddWheelTorques(float torque, float inertia, bool throughDifferential) {
    const int32_t n = std::min(m_WheelCount, MAX_WHEELS);
    if (n <= 0) return;
    float shares[MAX_WHEELS];
    // The even split stands when there is no differential or the caller bypasses it: 900 over two
    // wheels gives 450 each.
    for (float& share : shares) share = torque / static_cast<float>(n);
    if (throughDifferential && m_Differential) {
        // The torque goes in with its sign turned and the shares are turned back afterwards, so
        // the tyres receive them in the caller's sense.
        m_Differential->SplitTorque(-torque, shares, false);
        for (int32_t i = 0; i < n; ++i) shares[i] = -shares[i];
    }
    for (int32_t i = 0; i < n; ++i) {
        Wheel* wheel = m_Wheels[i];
        if (wheel == nullptr || wheel->m_Tyre == nullptr) continue;
        // Added rather than assigned, so that several calls build up a sum. The share of a wheel
        // without a tyre is dropped, not passed to the others.
        wheel->m_Tyre->m_BrakeTorque += shares[i];
        wheel->m_Tyre->m_DrivelineInertia += inertia / static_cast<float>(n);
    }
    VehicleMover* vehicle = GetVehicle();
    // Brake heat follows only torque that bypasses the differential, and only on a vehicle with
    // m_DiskEffects set.
    if (throughDifferential || vehicle == nullptr || !vehicle->m_DiskEffects) return;
    const Wheel* last = m_Wheels[n - 1];
    if (last && last->m_Tyre && last->m_Tyre->m_SpinRate > 0.1f) {
        // With m_Brake at 1.0 and a speed above 5, each call adds 750 - 500 = 250, so a cold brake
        // reaches the cap of 40000 after 160 calls. With the brake released, or at lower speed,
        // each call takes off 500. While the last wheel's spin rate is 0.1 or less, the heat stays
        // where it was.
        const float x = vehicle->m_Speed > 5.0f ? vehicle->m_Brake * 750.0f : 0.0f;
        m_BrakeHeat += x - 500.0f;
    }
    m_BrakeHeat = std::clamp(m_BrakeHeat, 0.0f, 40000.0f);
    // The factor is 1/40000, which maps the clamped heat to the range 0 to 1; 10000 gives 0.25.
    m_BrakeHeatFraction = m_BrakeHeat * 0.000025f;
}

// Scales the torque by the drive bias before splitting it, so an axle with bias 0 passes none on.
// Without a differential, 300 at bias 0.5 over two wheels adds 75 to each tyre; with one,
// SplitTorque is given the array already holding that even split.
void Axle::AddDriveTorque(float torque) {
    const int32_t n = std::min(m_WheelCount, MAX_WHEELS);
    if (n <= 0) return;
    float shares[MAX_WHEELS];
    for (float& share : shares) share = torque * m_DriveBias / static_cast<float>(n);
    if (m_Differential) m_Differential->SplitTorque(torque * m_DriveBias, shares, true);
    for (int32_t i = 0; i < n; ++i) {
        Wheel* wheel = m_Wheels[i];
        if (wheel && wheel->m_Tyre) wheel->m_Tyre->m_DriveTorque += shares[i];
    }
}

// Shared by the axle's built-in bar and both stand-alone bars; a null wheel counts as zero travel.
float Axle::Displacement(const Wheel* wheel) { return wheel ? wheel->m_SuspensionTravel : 0.0f; }

// ---- The step ---------------------------------------------------------------------------------

void Axle::Update() {
    VehicleMover* vehicle = GetVehicle();
    // A vehicle at rest gets no forces, and m_LastDownforce then keeps the figure of the last
    // moving step.
    if (vehicle == nullptr || vehicle->m_AtRest) return;
    const int32_t n = std::min(m_WheelCount, MAX_WHEELS);
    // Downforce, about the vehicle's aerodynamic force point (its placed centre of mass).
    m_LastDownforce = 0.0f;
    // The distance along the vehicle between centre of mass and axle is the lever arm that the
    // force is divided by, so an axle exactly at the centre must be left out.
    const float d = std::fabs(vehicle->m_PlacedCentreOfMass.z - m_WheelBaseOffset);
    if (m_Downforce != 0.0f && d > 0.0f && n > 0 && m_Wheels[0] && m_Wheels[n - 1]) {
        const Vec3 at = (m_Wheels[0]->GetPosition() + m_Wheels[n - 1]->GetPosition()) * 0.5f;
        const float s = vehicle->m_LinearVelocity.LengthSquared();
        // Grows with the square of the speed: at speed 20, with m_Downforce 3 and an arm of 1.5,
        // the force is 400 * 3 / 1.5 = 800. It acts midway between the first and last wheel,
        // against the body's up axis.
        const float force = s * m_Downforce / d;
        m_LastDownforce = force;
        const Vec3 up{vehicle->GetMatrix().m[4], vehicle->GetMatrix().m[5], vehicle->GetMatrix().m[6]};
        vehicle->AddForceAtPosition(up * -force, at);
    }
    // The built-in roll bar: each wheel in turn pushes against the other.
    if (n == 2 && m_RollBarStiffness > 0.0f && m_TrackWidth != 0.0f && m_Wheels[0] && m_Wheels[1]) {
        for (int32_t i = 0; i < 2; ++i) {
            const Wheel* a = m_Wheels[i];
            const Wheel* b = m_Wheels[1 - i];
            // The second pass swaps the wheels and so repeats the same pair of pushes, which
            // doubles the effect. With travels 0.1 and 0, stiffness 1000 and track width 2, each
            // pass gives 25, so the first wheel gets 50 up and the second 50 down.
            const float force = (Displacement(a) - Displacement(b)) * m_RollBarStiffness / (m_TrackWidth * m_TrackWidth);
            PushAt(vehicle, a, force);
            PushAt(vehicle, b, -force);
        }
    }
}

// ---- The car's roll bar --------------------------------------------------------------------------

AntiRollBar::AntiRollBar(ScriptReader& reader) {
    SetTag("ANTROL");
    SetPriority(PRIORITY);
    ReadScript(reader);
}

void AntiRollBar::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: AntiRollBar: the script ends inside its scope\n");
            break;
        }
        if (reader.TokenIs("}")) break;
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("FRONT")) {
            m_End = END_FRONT;
        } else if (reader.TokenIs("REAR")) {
            m_End = END_REAR;
        } else if (reader.TokenIs("STIFFNESS")) {
            // Taken as written, without the mass scale that the axle's ROLL-BAR-STIFFNESS is
            // multiplied by.
            m_Stiffness = reader.ReadFloat();
        } else {
            DebugPrint("VEH-ERROR: AntiRollBar: Unknown command : %s\n", reader.GetToken());
        }
    }
    // Only logged: the bar is still made, but Setup finds no axle for it and Update then does
    // nothing.
    if (m_End == END_NONE) {
        DebugPrint("VEH-ERROR: You must choose which end you want your anti-roll bar, FRONT or REAR.\n");
    }
}

void AntiRollBar::Setup() {
    m_IsSetUp = true;
    // Cars and race cars only (the race-car chassis is a car chassis); the bar still
    // works on any other.
    if (ObjectCast<CarChassis>(GetChassis()) == nullptr) {
        DebugPrint("VEH-ERROR: AntiRollBar may only be fitted to a car chassis.\n");
    }
    VehicleMover* vehicle = GetVehicle();
    // Cleared first, so that a Setup that fails leaves the bar idle instead of acting on wheels
    // from an earlier one.
    m_WheelA = m_WheelB = nullptr;
    if (vehicle == nullptr) return;
    Axle* axle = nullptr;
    // The slot alone is not enough: the axle in slot 0 must lie ahead of the origin and the one in
    // slot 1 behind it. Offsets of 1.4 and -1.3 suit either end; if slot 1 also holds a positive
    // offset, a rear bar finds no axle.
    if (m_End == END_FRONT && vehicle->m_Axles[0] && vehicle->m_Axles[0]->m_WheelBaseOffset > 0.0f) {
        axle = vehicle->m_Axles[0];
    } else if (m_End == END_REAR && vehicle->m_Axles[1] && vehicle->m_Axles[1]->m_WheelBaseOffset < 0.0f) {
        axle = vehicle->m_Axles[1];
    }
    if (axle == nullptr) {
        DebugPrint("VEH-ERROR: Unable to associate anti-roll bar with an axle.\n");
        return;
    }
    // The bar does not own these wheels, so Setup has to run again if they are replaced.
    m_WheelA = axle->m_Wheels[0];
    m_WheelB = axle->m_Wheels[1];
}

void AntiRollBar::Update() {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || vehicle->m_AtRest || m_WheelA == nullptr || m_WheelB == nullptr) return;
    // The cap equals the force at a travel difference of 0.7. The absolute value keeps the lower
    // bound below the upper one for a negative stiffness, as std::clamp requires.
    const float limit = 0.7f * std::fabs(m_Stiffness);
    const float force = std::clamp((Axle::Displacement(m_WheelA) - Axle::Displacement(m_WheelB)) * m_Stiffness, -limit,
                                   limit);
    // Equal and opposite pushes add no net force, only a roll moment. With stiffness 20000 and a
    // difference of 0.1 each is 2000, well under the cap of 14000.
    PushAt(vehicle, m_WheelA, force);
    PushAt(vehicle, m_WheelB, -force);
}

// ---- The trailer's roll bar ------------------------------------------------------------------------

TrailerAntiRollBar::TrailerAntiRollBar(ScriptReader& reader) {
    SetTag("ANTROL");
    SetPriority(PRIORITY);
    ReadScript(reader);
}

void TrailerAntiRollBar::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: TrailerAntiRollBar: the script ends inside its scope\n");
            break;
        }
        if (reader.TokenIs("}")) break;
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("STIFFNESS")) {
            m_Stiffness = reader.ReadFloat();
        } else {
            DebugPrint("VEH-ERROR: TrailerAntiRollBar: Unknown command : %s\n", reader.GetToken());
        }
    }
}

void TrailerAntiRollBar::Setup() {
    m_IsSetUp = true;
    Chassis* chassis = GetChassis();
    // A wrong or absent chassis is only logged; the bar is fitted all the same if an axle is
    // found.
    if (chassis == nullptr || !chassis->IsTrailer()) {
        DebugPrint("VEH-ERROR: TrailerAntiRollBar may only be fitted to a trailer chassis.\n");
    }
    VehicleMover* vehicle = GetVehicle();
    Axle* last = nullptr;
    if (vehicle) {
        // Empty slots are passed over, so the bar ends up on the axle in the highest filled slot.
        for (Axle* axle : vehicle->m_Axles) {
            if (axle) last = axle;
        }
    }
    if (last == nullptr) {
        DebugPrint("VEH-ERROR: No axle in TrailerAntiRollBar.\n");
        m_WheelA = m_WheelB = nullptr;
        return;
    }
    m_WheelA = last->m_Wheels[0];
    m_WheelB = last->m_Wheels[1];
}

void TrailerAntiRollBar::Update() {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || vehicle->m_AtRest || m_WheelA == nullptr || m_WheelB == nullptr) return;
    // The offset shifts the balance point: the bar pulls towards the lean at which the travel
    // difference cancels m_RollOffset.
    float x = Axle::Displacement(m_WheelA) - Axle::Displacement(m_WheelB) + m_RollOffset;
    if (std::fabs(x) <= 0.01f) {
        // Within 0.01 of balance, ground contact decides instead: only the first wheel touching
        // gives 0.5, only the second gives -0.5, and both or neither gives 0, hence no torque.
        const float a = m_WheelA->m_Tyre && m_WheelA->m_Tyre->m_InContact ? 0.5f : 0.0f;
        const float b = m_WheelB->m_Tyre && m_WheelB->m_Tyre->m_InContact ? 0.5f : 0.0f;
        x = a - b;
    }
    // Works as a torque about the body's z axis instead of pushes at the wheels, and has no cap. A
    // stiffness of 1000 with x at 0.5 gives 500.
    vehicle->AddLocalTorque(Vec3{0.0f, 0.0f, x * m_Stiffness});
}
