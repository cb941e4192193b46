/*
 * Flies the helicopter through its encounter and dresses the flight with attitude, rotor and
 * sound. GSFlyingMover does the moving and raises m_Arrived, m_Held and m_Climbed; StepPhases
 * reads those flags and orders the next flight mode, letting the officer drop between the two
 * hovers. UpdateAttitude then builds the rotation from the velocity and the trailer's axes, and
 * places the rotor with it. The flight's output becomes the mover's position in SyncFromBody,
 * where the road limit is applied last.
 */
#include "actors/characters/GSPoliceHelicopter.h"

#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/ScopeReading.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Rows (three of four) turned about their own z axis, x axis or y axis by an angle.
void TurnAboutZ(float r[12], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 3; ++k) {
        // Both old values are taken before either row is written, since each new row needs the two
        // of them. At a quarter turn the x row becomes the old y row and the y row the old x row
        // negated.
        const float x = r[k], y = r[4 + k];
        r[k] = c * x + s * y;
        r[4 + k] = -s * x + c * y;
    }
}

void TurnAboutX(float r[12], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 3; ++k) {
        const float y = r[4 + k], z = r[8 + k];
        r[4 + k] = c * y + s * z;
        r[8 + k] = -s * y + c * z;
    }
}

void TurnAboutY(const float in[12], float angle, float out[12]) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 3; ++k) {
        out[k] = c * in[k] - s * in[8 + k];
        out[4 + k] = in[4 + k];
        out[8 + k] = s * in[k] + c * in[8 + k];
    }
    out[3] = out[7] = out[11] = 0.0f;
}

Vec3 Horizontal(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }

} // namespace

GSPoliceHelicopter::GSPoliceHelicopter() {
    BindVoice();
    DisableLandCollisions();
}

GSPoliceHelicopter::~GSPoliceHelicopter() { m_ChopperVoice.Release(); }

void GSPoliceHelicopter::BindVoice() {
    // Does nothing once a sample is set, so it can be called from the constructor and again after
    // the script has been read.
    if (m_ChopperVoice.GetSample() == nullptr && m_SampleArchive != nullptr) {
        m_ChopperVoice.SetSample(m_SampleArchive, "chopper", false);
    }
}

Mover* GSPoliceHelicopter::PlayerTrailer() {
    GameStateLink* game = GameStateLink::GetRunning();
    return game ? game->PlayerTrailer() : nullptr;
}

void GSPoliceHelicopter::SetOfficer(GSPoliceCharacter* officer) { m_Officer.Set(officer); }

GSPoliceCharacter* GSPoliceHelicopter::GetOfficer() const {
    return static_cast<GSPoliceCharacter*>(m_Officer.Get());
}

void GSPoliceHelicopter::Reset() {
    Mover::Reset();
    m_Bank = m_Pitch = 0.0f;
}

void GSPoliceHelicopter::ReadScript(ScriptReader& reader) {
    Mover::ReadScript(reader);
    if (CharacterScope::Open(reader, "GSPOLICEHELICOPTER", nullptr, nullptr)) {
        CharacterScope::ReadWords(reader, [this](ScriptReader& r) {
            if (!r.TokenIs("ROPEATTACH_INSTANCE")) return;
            // The name is taken from the reader before the instance is tested, so a helicopter
            // without a scene still steps past the word.
            const char* name = r.NextToken();
            if (m_Instance == nullptr) return;
            m_RopeNode = m_Instance->FindChild(name);
            if (m_RopeNode == nullptr) DebugPrint("WARNING: %s: no rope node %s; the officer hangs nowhere\n", m_Name, name);
        });
    }
    m_Rotor = m_GraphicsArchive ? static_cast<T_INSTANCE*>(m_GraphicsArchive->GetInstance("ROTORS", false)) : nullptr;
    if (m_Rotor == nullptr) DebugPrint("WARNING: %s: no ROTORS in its graphics archive; it flies without a rotor\n", m_Name);
    // The sample archive may have come with the script.
    BindVoice();
}

void GSPoliceHelicopter::FollowPlayerTrailer() {
    Follow(PlayerTrailer(), FOLLOW_X, FOLLOW_Y, FOLLOW_Z, FOLLOW_TIME, FOLLOW_MIN_HORIZON, FOLLOW_MAX_HORIZON,
           FOLLOW_DIVISOR);
    m_Phase = FOLLOWING;
}

void GSPoliceHelicopter::StepPhases() {
    // At most one phase is passed per update, because each order to the flight needs its own end
    // flag before the next. The phase is FOLLOWING from construction, so nothing happens here
    // until m_Arrived is set.
    switch (m_Phase) {
    case FOLLOWING:
        if (!m_Arrived) return;
        Hold(PlayerTrailer(), HOVER_X, HOVER_Y, HOVER_Z, HOVER_TIME);
        m_Phase = FIRST_HOVER;
        break;
    case FIRST_HOVER:
        if (!m_Held) return;
        // The drop is requested once, on leaving the first hover. Without an officer the flight
        // goes on the same way.
        if (GSPoliceCharacter* officer = GetOfficer()) officer->StartDrop();
        Hold(PlayerTrailer(), HOVER_X, HOVER_Y, HOVER_Z, HOVER_TIME);
        m_Phase = SECOND_HOVER;
        break;
    case SECOND_HOVER:
        if (!m_Held) return;
        Climb(0.0f, 0.0f, 0.0f, CLIMB_TIME);
        m_Phase = CLIMBING;
        break;
    case CLIMBING:
        if (m_Climbed) m_Phase = DONE;
        break;
    default: break;
    }
}

void GSPoliceHelicopter::Update() {
    // The flight step has to run first: it sets the flags that StepPhases reads and the velocity
    // that UpdateAttitude leans on.
    GSFlyingMover::Update();
    StepPhases();
    if (m_Rotor) m_Rotor->SetPosition(GetPosition());
    UpdateAttitude();
}

void GSPoliceHelicopter::UpdateSound() {
    if (m_Muted || !m_ChopperVoice.AcquireSlot()) return;
    m_ChopperVoice.SetVolume(VOLUME);
    m_ChopperVoice.SetPosition(GetPosition());
    m_ChopperVoice.SetVelocity(m_Velocity);
    m_ChopperVoice.SetOrientation(Vec3{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]});
    m_ChopperVoice.Play();
}

float GSPoliceHelicopter::BankTarget(float dz, float localX) {
    // The bank is twice the angle off the trailer's line: a dz of COS_10 means 10 degrees and so
    // 20 degrees of bank, given in radians. The clamp keeps a dz that rounding has pushed just
    // past 1 from making acos return NaN.
    const float target = 2.0f * std::acos(std::clamp(dz, -1.0f, 1.0f));
    return localX < 0.0f ? -target : target;
}

float GSPoliceHelicopter::PitchTarget(float horizontalSpeed, float localZ) {
    // A speed of 22.5 gives half of MAX_PITCH, 0.175; a speed of 90 would give 0.7 and is cut to
    // 0.35.
    float target = horizontalSpeed * (1.0f / FULL_PITCH_SPEED) * MAX_PITCH;
    if (localZ < 0.0f) target = -target;
    return std::clamp(target, -MAX_PITCH, MAX_PITCH);
}

void GSPoliceHelicopter::LimitHeading(float* dx, float* dz) {
    *dz = std::fabs(*dz);
    // The pair is replaced together so that it stays a unit vector. A direction of (0.6, -0.8) is
    // first mirrored to (0.6, 0.8), then cut to (0.173648, 0.984808).
    if (*dx < -SIN_10) {
        *dx = -SIN_10;
        *dz = COS_10;
    } else if (*dx > SIN_10) {
        *dx = SIN_10;
        *dz = COS_10;
    } else if (*dx == 0.0f && *dz == 0.0f) {
        // No horizontal motion: straight along the trailer.
        *dz = 1.0f;
    }
}

void GSPoliceHelicopter::UpdateAttitude() {
    const float dt = g_StepTime;
    // The velocity is read in the axes left by the previous step, before this step's rotation is
    // set.
    const Vec3 local = WorldToLocal(this, m_Velocity);
    const float h = std::sqrt(local.x * local.x + local.z * local.z);
    float rows[12];
    Mover* trailer = PlayerTrailer();
    if (trailer != nullptr) {
        const Vec3 d = Horizontal(WorldToLocal(trailer, m_Velocity)).Normalised();
        float dx = d.x, dz = d.z;
        LimitHeading(&dx, &dz);
        Vec3 forward = Horizontal(trailer->ToWorld(Vec3{dx, 0.0f, dz})).Normalised();
        if (forward.LengthSquared() == 0.0f) forward = Vec3{0.0f, 0.0f, 1.0f};
        const Vec3 up{0.0f, 1.0f, 0.0f};
        // With y up, up cross forward gives the right-hand row: a forward of (0, 0, 1) yields (1,
        // 0, 0).
        const Vec3 right = up.Cross(forward);
        const float base[12] = {right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f,
                                forward.x, forward.y, forward.z, 0.0f};
        std::memcpy(rows, base, sizeof(rows));
        // Moves a fraction dt x BANK_RATE of the way to the target: at a step of 0.02 s that is 2
        // percent of the gap, against 10 percent for the pitch below.
        m_Bank += (BankTarget(dz, local.x) - m_Bank) * dt * BANK_RATE;
    } else {
        // Without a trailer it keeps its heading.
        for (int i = 0; i < 12; ++i) rows[i] = (i % 4 == 3) ? 0.0f : m_Matrix.m[i];
        m_Bank += (0.0f - m_Bank) * dt * BANK_RATE;
    }
    TurnAboutZ(rows, m_Bank);
    m_Pitch += (PitchTarget(h, local.z) - m_Pitch) * dt * PITCH_RATE;
    TurnAboutX(rows, -m_Pitch);
    Mover::SetRotation(rows);
    // Taken after bank and pitch, so that the rotor spins about the tilted body's own y axis. The
    // angle grows by pi a second, half a turn.
    TurnAboutY(rows, m_RotorAngle, m_RotorRotation);
    m_RotorAngle += dt * std::numbers::pi_v<float>;
    if (m_Rotor) {
        Matrix4 placed = Matrix4::Identity();
        for (int i = 0; i < 12; ++i) placed.m[i] = m_RotorRotation[i];
        const Vec3 at = GetPosition();
        placed.m[12] = at.x;
        placed.m[13] = at.y;
        placed.m[14] = at.z;
        m_Rotor->SetMatrix(placed.m);
        // Its blades' world matrices follow at once.
        m_Rotor->AdvanceAnim(0.0f);
    }
}

bool GSPoliceHelicopter::Render() {
    const bool drawn = Mover::Render();
    if (m_RotorToggle && m_Rotor) m_Rotor->Draw();
    m_RotorToggle = m_RotorToggle ? 0 : 1;
    return drawn;
}

void GSPoliceHelicopter::SyncFromBody() {
    // Idle (not started yet) it stays where its encounter put it.
    if (m_Mode != IDLE) Mover::SetPosition(m_Output);
    Mover::SyncFromBody();
    Vec3 p = GetPosition();
    // The road limit comes after the base placement, so that it has the last word on the position.
    if (Land::SnapToRoadEdge(&p)) Mover::SetPosition(p);
}
