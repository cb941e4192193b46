// The UFO's beam (the pulse and its beep, the aim of the camera-facing sheet, the ground
// projection and the sheet's drawing) and its 4 x 4 rim lights with their chase.
#include "actors/characters/GSUFO.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "camera/Camera.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "scene/PCMaterial.h"
#include "shell/GameClock.h"
#include "states/flash/GameplayServices.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kBeamDegrees = std::numbers::pi_v<float> / 180.0f;
// Equals the starting value of UFOBeam::length, so until the probe first hits land the sheet
// reaches as far down as the probe does.
constexpr float kProbeReach = 100.0f;
// The projector's fixed settings: blend mode, kind, near and far clip, strengths.
constexpr int32_t kBeamBlendMode = 0;
constexpr uint8_t kBeamKind = 2;
constexpr float kBeamNear = 1.0f, kBeamFar = 60.0f;
constexpr float kColourStrength = 0.6f;

// Packs a grey with full alpha, clamping the strength first so that a value outside 0 to 1 cannot
// spill into the neighbouring channels. A strength of 0.6 gives 153, so 0xFF999999.
uint32_t Grey(float strength) {
    const float s = strength < 0.0f ? 0.0f : (strength > 1.0f ? 1.0f : strength);
    const uint32_t b = static_cast<uint32_t>(s * 255.0f + 0.5f);
    return 0xFF000000u | (b << 16) | (b << 8) | b;
}

} // namespace

// ---- The beam ----------------------------------------------------------------------------

void GSUFO::Init(const Sprite2D* image, PCMaterial* object, Sound3d* beepVoice, Sound3d* beamVoice) {
    // A projector already held is kept, so calling this again does not take a second one from the
    // pool. With none left the beam still works: DrawBeam skips the ground projection and can
    // still draw the sheet.
    if (m_Beam.projector == nullptr) {
        m_Beam.projector = GrAllocProjector();
        if (m_Beam.projector == nullptr) DebugPrint("[GSUFO::Init] No Projectors left \n");
    }
    m_Beam.image = image;
    m_Beam.object = object;
    m_Beam.beepVoice = beepVoice;
    m_Beam.beamVoice = beamVoice;
    m_Beam.pulse = UFOBeamPulse{};
}

// Clearing the pointer makes a second call harmless and lets a later Init take a projector again.
// The image, object and voices stay set.
void GSUFO::ReleaseBeam() {
    if (m_Beam.projector) GrFreeProjector(m_Beam.projector);
    m_Beam.projector = nullptr;
    m_Beam.probe.Reset();
}

// The phase counts seconds, not cycles. A looping pulse advances on each call, while a one-shot
// rests at value 0 until its phase is set above 0.001.
void GSUFO::UpdateBeamPulse() {
    UFOBeamPulse& p = m_Beam.pulse;
    if (p.phase > 0.001f || !p.oneShot) {
        p.phase += g_StepTime;
        const float period = p.rate > 0.0f ? 1.0f / p.rate : 0.0f;
        if (period > 0.0f && p.phase >= period) {
            // The remainder is carried over so the rhythm does not drift: at rate 2 the period is
            // 0.5 s, and a phase of 0.52 becomes 0.02. A one-shot drops to 0 instead, which ends
            // it.
            p.phase = p.oneShot ? 0.0f : std::fmod(p.phase, period);
        }
        p.value = (p.phase > 0.0f || !p.oneShot) ? (std::sin(p.phase * p.rate * kTwoPi) + 1.0f) * 0.5f : 0.0f;
    } else {
        p.value = 0.0f;
    }
    // A peak: the value falls after a rise.
    p.peak = (p.value < p.previous && p.previous > p.beforePrevious) ? 1 : 0;
    // The older sample must be shifted first or it would be lost. The peak shows one update late:
    // with values 0.8, 1.0, 0.9 it is flagged at 0.9.
    p.beforePrevious = p.previous;
    p.previous = p.value;
    if (!p.peak || m_Beam.beepVoice == nullptr) return;
    // The cast truncates, so a beep volume of 0.5 gives 8191 and a very small one gives 0, which
    // counts as silent below.
    const int32_t volume = static_cast<int32_t>(m_Beam.beepVolume * static_cast<float>(VOLUME));
    if (volume <= 0 || m_Muted) return;
    // Counted before a slot is sought, so a beep that finds no free slot is included.
    ++m_Beam.beeps;
    Sound3d& beep = *m_Beam.beepVoice;
    if (!beep.AcquireSlot()) return;
    beep.SetVolume(volume);
    beep.SetPosition(m_Beam.position);
    beep.SetVelocity(Vec3{0.0f, 0.0f, 0.0f});
    beep.SetOrientation(Vec3{m_Beam.rotation[8], m_Beam.rotation[9], m_Beam.rotation[10]});
    // Higher as the saucer centres over the truck.
    beep.SetPitch(2.0f - m_Beam.distanceFactor);
    beep.Play();
}

// Needs the beam's position, rotation, size and distance factor to be current, and must have
// succeeded once before BuildBeamSheet gives anything. Without a running game or camera the last
// aim stays in force.
void GSUFO::AimBeam() {
    GameStateLink* game = GameStateLink::GetRunning();
    Camera* camera = game ? game->CurrentCamera() : nullptr;
    if (camera == nullptr) return;
    const Vec3 facing = (camera->GetLookAt() - camera->GetPosition()).Normalised();
    const Vec3 below = m_Beam.position - Vec3{0.0f, kProbeReach, 0.0f};
    if (m_Beam.probe.TestSegment(m_Beam.position, below)) {
        // The extra 1 carries an upright sheet just below the land: a beam at height 30 over
        // ground at 10 gets length 21. A miss keeps the previous length.
        m_Beam.length = m_Beam.position.y - m_Beam.probe.GetHitPoint().y + 1.0f;
    }
    const Vec3 axis{m_Beam.rotation[4], m_Beam.rotation[5], m_Beam.rotation[6]};
    // Perpendicular to both the view direction and the beam's axis, so the sheet turns about that
    // axis to face the camera. Its length varies with the view angle, hence the normalising in
    // BuildBeamSheet.
    m_Beam.side = facing.Cross(axis);
    m_Beam.axis = axis;
    // With size 55, a distance factor of 1 gives a 55 degree cone and a tangent of about 0.52; a
    // factor of 0 gives 22 degrees and about 0.19.
    m_Beam.halfAngleTan = std::tan(m_Beam.Cone() * kBeamDegrees * 0.5f);
    m_Beam.aimed = 1;
}

// The buffer must hold six PCMaterial::WorldVertex; it is left untouched when the result is false.
bool GSUFO::BuildBeamSheet(void* out) const {
    if (!m_Beam.aimed) return false;
    auto* v = static_cast<PCMaterial::WorldVertex*>(out);
    const Vec3 side = m_Beam.side.Normalised();
    const Vec3 top = m_Beam.position;
    const Vec3 bottom = top - m_Beam.axis * m_Beam.length;
    // As wide as the cone: the half-angle's tangent at one unit below the source and at
    // the beam's length.
    const Vec3 topHalf = side * m_Beam.halfAngleTan;
    const Vec3 bottomHalf = side * (m_Beam.halfAngleTan * m_Beam.length);
    const uint32_t solid = 0xFFFFFFFFu, faint = 0x80FFFFFFu;
    const auto make = [](const Vec3& p, uint32_t colour, float u, float vv) {
        return PCMaterial::WorldVertex{p.x, p.y, p.z, colour, u, vv};
    };
    const PCMaterial::WorldVertex tl = make(top - topHalf, solid, 0.0f, 0.0f);
    const PCMaterial::WorldVertex tr = make(top + topHalf, solid, 1.0f, 0.0f);
    const PCMaterial::WorldVertex br = make(bottom + bottomHalf, faint, 1.0f, 1.0f);
    const PCMaterial::WorldVertex bl = make(bottom - bottomHalf, faint, 0.0f, 1.0f);
    // Two triangles sharing the diagonal from top left to bottom right, both wound the same way.
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = tl;
    v[4] = br;
    v[5] = bl;
    return true;
}

void GSUFO::DrawBeam() {
    if (m_Beam.size < MIN_BEAM_SIZE || m_Beam.image == nullptr) return;
    if (Projector* p = m_Beam.projector) {
        p->SetBlendMode(kBeamBlendMode);
        p->SetKind(kBeamKind);
        p->SetNearClip(kBeamNear);
        p->SetFarClip(kBeamFar);
        p->SetNearIntensity(1.0f);
        p->SetFarIntensity(1.0f);
        p->shadowStrength = 1.0f;
        // The projection darkens as the saucer centres: grey 153 at distance factor 1, black at 0.
        p->SetColour(Grey(kColourStrength * m_Beam.distanceFactor));
        p->SetFieldOfView(m_Beam.Cone());
        p->SetTexture(m_Beam.image);
        p->SetPosition(m_Beam.position.x, m_Beam.position.y, m_Beam.position.z);
        // The beam's frame turned a quarter about its x axis: the projector looks down.
        const float* r = m_Beam.rotation;
        // The third row becomes the beam's negated up axis, and the old third row moves to the
        // second. Negating one row along with the swap keeps the frame's handedness.
        const float rows[12] = {r[0], r[1], r[2], 0.0f, r[8], r[9], r[10], 0.0f, -r[4], -r[5], -r[6], 0.0f};
        p->SetOrientation(rows);
        p->Activate();
    }
    PCMaterial::WorldVertex sheet[6];
    if (m_Beam.object != nullptr && BuildBeamSheet(sheet)) {
        // The sheet's vertices are in world space, and it is seen from either side.
        static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        // The world matrix is not put back afterwards, so whatever draws next must set its own.
        GrSetWorldMatrix(kIdentity);
        GrSetCullMode(0);
        m_Beam.object->DrawTriangles3D(sheet, 6);
        // Sets mode 2 outright instead of restoring the mode found on entry.
        GrSetCullMode(2);
    }
}

// ---- The rim lights --------------------------------------------------------------------------

void GSUFO::FindLights(Archive* archive) {
    // Each of the 16 entries is overwritten, with null where no material is found; the switching
    // methods skip null entries. A null archive leaves all 16 empty.
    int32_t missing = 0;
    for (int32_t row = 0; row < UFOLightGrid::ROWS; ++row) {
        for (int32_t column = 0; column < UFOLightGrid::COLUMNS; ++column) {
            char name[32];
            std::snprintf(name, sizeof(name), "GlowHeadLt%d-%d", static_cast<int>(row), static_cast<int>(column));
            PCMaterial* light = archive ? static_cast<PCMaterial*>(FindMaterial(name, false)) : nullptr;
            m_Lights.lights[row][column] = light;
            if (light == nullptr) ++missing;
        }
    }
    if (missing > 0) DebugPrint("WARNING: %s: %d of its 16 rim lights are missing\n", m_Name, static_cast<int>(missing));
}

// A negative index matches every row or column, while one past the grid matches none.
void GSUFO::SwitchLights(int32_t row, int32_t column, bool on) {
    for (int32_t r = 0; r < UFOLightGrid::ROWS; ++r) {
        if (row >= 0 && r != row) continue;
        for (int32_t c = 0; c < UFOLightGrid::COLUMNS; ++c) {
            if (column >= 0 && c != column) continue;
            if (PCMaterial* light = m_Lights.lights[r][c]) light->SetSpriteOn(on);
        }
    }
}

// Unlike SwitchLights, -1 is no wildcard here: an index outside the grid gives false.
bool GSUFO::IsLightOn(int32_t row, int32_t column) const {
    if (row < 0 || row >= UFOLightGrid::ROWS || column < 0 || column >= UFOLightGrid::COLUMNS) return false;
    const PCMaterial* light = m_Lights.lights[row][column];
    return light != nullptr && light->IsSpriteOn();
}

// Each light flips by its own state, so a mixed pattern is inverted, not made uniform.
void GSUFO::ToggleLights(int32_t row, int32_t column) {
    for (int32_t r = 0; r < UFOLightGrid::ROWS; ++r) {
        if (row >= 0 && r != row) continue;
        for (int32_t c = 0; c < UFOLightGrid::COLUMNS; ++c) {
            if (column >= 0 && c != column) continue;
            if (PCMaterial* light = m_Lights.lights[r][c]) light->SetSpriteOn(!light->IsSpriteOn());
        }
    }
}

void GSUFO::SetLightMode(int32_t mode) {
    m_Lights.mode = mode;
    if (mode == LIGHTS_OUT) SwitchLights(-1, -1, false);
    if (mode == LIGHTS_ON) SwitchLights(-1, -1, true);
    if (mode == LIGHTS_CHASE) ResetLightChase();
}

// Column 0 is lit while the chase column starts at 1, so the first steps have a lit column to put
// out.
void GSUFO::ResetLightChase() {
    m_Lights.column = 1;
    m_Lights.step = 0;
    m_Lights.timer = 0.0f;
    SwitchLights(-1, -1, false);
    SwitchLights(-1, 0, true);
}

void GSUFO::StepLightChase() {
    if (m_Lights.mode != LIGHTS_CHASE) return;
    m_Lights.timer += g_StepTime;
    if (m_Lights.timer < CHASE_STEP_TIME) return;
    // Subtracting keeps the surplus: 0.27 leaves 0.02 towards the next step. One call makes at
    // most one step, so a long frame is caught up over later calls.
    m_Lights.timer -= CHASE_STEP_TIME;
    // Two lights at a time: rows step and step + 2 of one column, the column before
    // going out.
    const int32_t columns = UFOLightGrid::COLUMNS;
    // Adding the column count before the remainder keeps the index from going negative: column 0
    // gives 3.
    const int32_t previous = (m_Lights.column + columns - 1) % columns;
    const int32_t step = m_Lights.step;
    // After a reset, the first step moves rows 0 and 2 from column 0 to column 1 and the second
    // moves rows 1 and 3; then column 2 is next. A full round takes 8 steps, or 2 s.
    SwitchLights(step, previous, false);
    SwitchLights(step + 2, previous, false);
    SwitchLights(step, m_Lights.column, true);
    SwitchLights(step + 2, m_Lights.column, true);
    if (++m_Lights.step > 1) {
        m_Lights.step = 0;
        m_Lights.column = (m_Lights.column + 1) % columns;
    }
}
