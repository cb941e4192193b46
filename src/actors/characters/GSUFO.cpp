/*
 * Runs the saucer's attack on its target: it swoops in, opens its hatch, lowers its beam, holds
 * above the target and finally hovers or locks, then runs away. The encounter state starts modes
 * and Update hands each step to the matching Step method, which may itself switch the mode.
 * m_ModeTimer shapes the swoop and the hover, m_DistanceFactor measures how well the saucer sits
 * over its target, and m_DeployPhase tracks hatch and beam apart from the mode. After the motion,
 * Update copies the results into m_Beam, from which the beam and the light take their place.
 */
#include "actors/characters/GSUFO.h"

#include "actors/characters/GSCharacter.h"
#include "actors/characters/ScopeReading.h"
#include "actors/vehicles/GSVehicle.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "world/land/Land.h"
#include "world/movers/Lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr const char* kVoiceNames[GSUFO::VOICES] = {"beam", "loop", "beep", "tone"};
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// A picture entry (type 1) of the archive by name, case ignored: the sprite the
// renderer made of it, as the HUD reads it. The archive's instance lookup answers only
// for scene objects.
const Sprite2D* FindImage(Archive* archive, const char* name) {
    // A null archive ends the loop before its first pass and yields null. The type test must come
    // before the cast below, since the object pointer is untyped.
    for (int32_t i = 0; archive != nullptr && i < archive->GetEntryCount(); ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        if (e && e->type == 1 && e->name && StrEqualNoCase(e->name, name)) {
            return static_cast<const Sprite2D*>(e->object);
        }
    }
    return nullptr;
}

float HorizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

GSUFO::GSUFO() {
    Init(nullptr, nullptr, nullptr, nullptr);
    BindVoices();
    m_BeepVolume.rate = 1.0f;
    m_BeamSize.rate = 1.0f;
    m_DistanceFactor.rate = 1.0f;
    DisableLandCollisions();
    m_RegionId = -1;
    GSUFO::Reset();
    if (m_OwnDynamicLight == nullptr) {
        // The light is taken from a shared pool that can run out; a null m_Light is accepted here,
        // in PlaceLight and in the destructor.
        m_Light = Lights::AllocDynamicLight();
        m_OwnDynamicLight = m_Light;
        if (m_Light == nullptr) DebugPrint("WARNING: GSUFO: no dynamic light left; it shines on nothing\n");
    }
    m_HoverHeight = HOVER_HEIGHT;
    m_Captured = 0;
    m_Receiver = nullptr;
}

GSUFO::~GSUFO() {
    for (Sound3d& voice : m_Voices) voice.Release();
    if (m_Light) {
        Lights::FreeDynamicLight(m_Light);
        // The second pointer to the same light is cleared too, so that it does not outlive the
        // freed light.
        if (m_OwnDynamicLight == m_Light) m_OwnDynamicLight = nullptr;
        m_Light = nullptr;
    }
    ReleaseBeam();
    m_SecondProbe.Reset();
    m_Target.Set(nullptr);
    m_VehicleRef.Set(nullptr);
}

void GSUFO::BindVoices() {
    if (m_SampleArchive == nullptr) return;
    for (int32_t i = 0; i < VOICES; ++i) {
        // Voices that already have a sample are skipped, which lets the constructor and ReadScript
        // both call this.
        if (m_Voices[i].GetSample() == nullptr) m_Voices[i].SetSample(m_SampleArchive, kVoiceNames[i], false);
    }
}

void GSUFO::Reset() {
    Mover::Reset();
    m_SecondProbe.Reset();
    // The beam's rate stays 0 until UpdateDeploy sees the hatch open and sets BEAM_EXTEND_RATE.
    m_BeamSize.value = m_BeamSize.target = m_BeamSize.rate = 0.0f;
    m_DistanceFactor.value = m_DistanceFactor.target = 1.0f;
    m_DistanceFactor.rate = 0.5f;
    m_UfoMode = IDLE;
    m_BeepVolume.value = m_BeepVolume.target = 0.0f;
    m_BeepVolume.rate = 1.0f;
}

void GSUFO::ReadScript(ScriptReader& reader) {
    Mover::ReadScript(reader);
    if (CharacterScope::Open(reader, "GSUFO", nullptr, nullptr)) {
        CharacterScope::ReadWords(reader, [this](ScriptReader& r) {
            if (r.TokenIs("BEAMMAT")) {
                const char* name = r.NextToken();
                m_BeamObject = static_cast<PCMaterial*>(FindMaterial(name, false));
                if (m_BeamObject) {
                    m_BeamObject->SetSpriteOn(true);
                } else {
                    DebugPrint("WARNING: %s: no beam object %s; the beam has no sheet\n", m_Name, name);
                }
            } else if (r.TokenIs("BEAMOFFSET")) {
                m_BeamOffset.x = r.ReadFloat();
                m_BeamOffset.y = r.ReadFloat();
                m_BeamOffset.z = r.ReadFloat();
            }
        });
    }
    BindVoices();
    m_BeamImage = FindImage(m_GraphicsArchive, "BEAM_IMG");
    if (m_BeamImage == nullptr) DebugPrint("WARNING: %s: no BEAM_IMG; the beam throws no light\n", m_Name);
    // Replaces the nulls that the constructor passed to Init. It has to follow the scope, the
    // voice binding and the image search, which supply its arguments.
    Init(m_BeamImage, m_BeamObject, &m_Voices[VOICE_BEEP], &m_Voices[VOICE_BEAM]);
    FindLights(m_GraphicsArchive);
    SetLightMode(LIGHTS_CHASE);
}

// ---- What the encounter state calls --------------------------------------------------------

void GSUFO::StartAttack() {
    Mover* target = GetTarget();
    const float distance = target ? (target->GetPosition() - GetPosition()).Length() : 0.0f;
    DebugPrint("UFO Beginning attack mode: distance = %f!\n", static_cast<double>(distance));
    // Phase 0 makes UpdateDeploy start over, so an attack taken up again after a retreat opens the
    // hatch and extends the beam anew.
    m_DeployPhase = m_LastDeployed = 0;
    m_UfoMode = ATTACKING;
    m_ModeTimer = ATTACK_TIME;
    m_HoverHeight = HOVER_HEIGHT;
    m_AttackVelocity = m_AttackAcceleration = Vec3{0.0f, 0.0f, 0.0f};
}

void GSUFO::StartHover() {
    DebugPrint("UFO Beginning hover mode!\n");
    m_UfoMode = HOVERING;
    m_ModeTimer = HOVER_TIME;
    m_BeepVolume.target = 0.0f;
    // The message goes out while the target is not yet captured. A captured target takes the Lock
    // path in StepAttack instead.
    if (!m_Captured) {
        if (States::BaseState* top = GetRootState()) top->Broadcast("GSUFOState", "TAKESTOCK", 0);
    }
}

void GSUFO::Lock() {
    m_BeepVolume.target = 0.0f;
    m_UfoMode = LOCKED;
    TellReceiver("LOCK");
}

void GSUFO::StartRunAway(bool flee) {
    DebugPrint("UFO Beginning running away!\n");
    // A repeated call must not restart a run in progress, or m_RunTime would be set back to 0 on
    // each one. The exception is a plain retreat that turns into a flight for good.
    if (m_UfoMode != RUNNING_AWAY || (flee && !m_Fleeing)) {
        m_AttackVelocity = m_AttackAcceleration = Vec3{0.0f, 0.0f, 0.0f};
        m_RunStart = GetPosition();
        m_RunTime = 0.0f;
        m_Fleeing = flee ? 1 : 0;
        if (flee) {
            const float r = RandNum::RandUnit();
            // The two parts add up to 1 before scaling: r = 0.25 gives (0.25, 0, 0.75) x
            // FLEE_DISTANCE. The direction is in world axes, not the target's.
            m_FleeDirection = Vec3{r, 0.0f, 1.0f - r} * FLEE_DISTANCE;
        } else {
            m_FleeDirection = Vec3{0.0f, 0.0f, 0.0f};
        }
    }
    // Puts the beam out at once and ends the deployment, whichever of its phases was running.
    if (m_DeployPhase < 4) {
        m_BeamSize.value = m_BeamSize.target = 0.0f;
        m_DeployPhase = 4;
    }
    m_UfoMode = RUNNING_AWAY;
}

void GSUFO::Capture() {
    m_Captured = 1;
    // A target that is not a GSVehicle leaves the reference empty, though the saucer still counts
    // as captured.
    m_VehicleRef.Set(ObjectCast<GSVehicle>(GetTarget()));
}

float GSUFO::GetModeProgress() const {
    switch (m_UfoMode) {
    // The distance factor falls from 1 to 0 as the saucer settles over its target, so a factor of
    // 0.25 reads as a progress of 0.75.
    case ATTACKING: return 1.0f - m_DistanceFactor.value;
    case HOVERING:
    case LOCKED: return 1.0f;
    default: return 0.0f;
    }
}

void GSUFO::TellReceiver(const char* text) const {
    if (m_Receiver == nullptr) return;
    if (States::BaseState* top = GetRootState()) top->Broadcast(m_Receiver, text, 0);
}

// ---- The update ------------------------------------------------------------------------------

void GSUFO::Update() {
    GSFlyingMover::Update();
    switch (m_UfoMode) {
    case ATTACKING:
    case LOCKED: StepAttack(); break;
    case HOVERING: StepHover(); break;
    case RUNNING_AWAY: StepRunAway(); break;
    // Idle and gone, the saucer skips beam, sound and light altogether.
    default: return;
    }
    // The mode is tested again because StepAttack may just have changed it to hovering or running
    // away. The cut grows with the progress, and a vehicle whose throttleCut is already 0 or more
    // is left as it is.
    if (m_UfoMode == ATTACKING || m_UfoMode == LOCKED) {
        auto* vehicle = ObjectCast<GSVehicle>(GetVehicle());
        if (vehicle && vehicle->throttleCut < 0.0f) vehicle->SetThrottleCut(GetModeProgress() * MAX_THROTTLE_CUT);
    }
    m_BeepVolume.Update(g_StepTime);
    // Worked out after the step has moved and turned the saucer, so the beam and its light start
    // from the current place.
    m_Beam.position = GetPosition() + ToWorld(m_BeamOffset);
    RotationOf(m_Matrix, m_Beam.rotation);
    m_Beam.size = m_BeamSize.value;
    m_Beam.beepVolume = m_BeepVolume.value;
    m_Beam.distanceFactor = m_DistanceFactor.value;
    UpdateBeamPulse();
    AimBeam();
    PlayVoice(m_Voices[VOICE_LOOP], VOLUME);
    StepLightChase();
    PlaceLight();
}

void GSUFO::PlayVoice(Sound3d& voice, int32_t volume) {
    if (m_Muted || !voice.AcquireSlot()) return;
    voice.SetVolume(volume);
    voice.SetPosition(GetPosition());
    voice.SetVelocity(m_AttackVelocity);
    voice.SetOrientation(Vec3{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]});
    voice.Play();
}

void GSUFO::PlaceLight() {
    if (m_Light == nullptr) return;
    // A pale green light under the saucer while its beam is out.
    m_Light->kind = DynamicLight::OMNI;
    m_Light->position = m_Beam.position;
    // A squared distance, so the light reaches 20.
    m_Light->reachSquared = 400.0f;
    m_Light->colour = 0x60FF90u;
    m_Light->on = m_Beam.size >= MIN_BEAM_SIZE ? 1 : 0;
}

bool GSUFO::ClampToRoad(Vec3* position) const { return Land::SnapToRoadEdge(position); }

void GSUFO::StepAttack() {
    Mover* target = GetTarget();
    if (target == nullptr) return;
    const float dt = g_StepTime;
    const Vec3 t = target->GetPosition();
    // The timer scales height, lead and tilt alike. At 4 the height is twice HOVER_HEIGHT and the
    // full SWOOP_LEAD applies; at 2 it is 1.5 times with half the lead; at 0 the goal lies
    // straight above the target.
    const float a = m_ModeTimer * 0.25f;
    m_HoverHeight = (1.0f + a) * HOVER_HEIGHT;
    Vec3 goal = t + Vec3{0.0f, m_HoverHeight, 0.0f};
    if (m_ModeTimer > SWOOP_DONE) {
        goal += target->ToWorld(Vec3{0.0f, 0.0f, a * SWOOP_LEAD + target->m_Speed * SWOOP_SPEED_LEAD});
        m_ModeTimer -= dt;
        if (m_ModeTimer < DEPLOY_TIME) UpdateDeploy();
        if (m_ModeTimer <= SWOOP_DONE) {
            // Setting the timer to exactly 0 moves the following steps to the holding branch, so
            // Enter runs once per attack. It records the sway offset that HoldOverTarget starts
            // from.
            m_ModeTimer = 0.0f;
            Enter();
        }
        m_BeepVolume.value = m_BeepVolume.target = 0.0f;
        m_DistanceFactor.target = 1.0f;
        const float h = std::clamp(m_ModeTimer * 0.2f, MIN_SWOOP_HORIZON, MAX_SWOOP_HORIZON);
        const Vec3 here = GetPosition();
        // Solves goal - here = v x h + a x h x h / 2 for the acceleration that would reach the
        // goal in h seconds. With a distance of 10, a speed of 4 and h = 0.5 this is (10 - 2) x 8
        // = 64, and 4 x 0.5 + 64 x 0.125 is 10 again. It is solved afresh each step as the goal
        // moves.
        m_AttackAcceleration = ((goal - here) - m_AttackVelocity * h) * (2.0f / (h * h));
        m_AttackVelocity += m_AttackAcceleration * dt;
        // Height is set directly from the goal; the acceleration steers x and z alone.
        Vec3 next{here.x + dt * m_AttackVelocity.x, goal.y, here.z + dt * m_AttackVelocity.z};
        ClampToRoad(&next);
        SetPosition(next);
    } else {
        UpdateDeploy();
        const float d = HorizontalDistance(GetPosition(), goal);
        if (d >= FAR_DISTANCE) {
            m_BeepVolume.target = 0.0f;
            m_DistanceFactor.target = 1.0f;
        } else if (d >= NEAR_DISTANCE) {
            // A distance 1.5 beyond NEAR_DISTANCE gives a target factor of 0.5.
            m_DistanceFactor.target = (d - NEAR_DISTANCE) / 3.0f;
            m_BeepVolume.target = 1.0f;
        } else {
            m_DistanceFactor.target = 0.0f;
            // While the saucer is near, the countdown runs in steps where IsNear(0.01f) holds, and
            // a step where it does not refills it to LOCK_TIME. Passing over the target briefly is
            // thus not enough to hover or lock.
            if (!m_DistanceFactor.IsNear(0.01f)) {
                m_LockTimer = LOCK_TIME;
            } else {
                m_LockTimer -= dt;
                if (m_LockTimer < 0.0f) {
                    if (!m_Captured) {
                        StartHover();
                    } else if (m_UfoMode != LOCKED) {
                        Lock();
                    }
                }
            }
            m_BeepVolume.target = 1.0f;
        }
        HoldOverTarget(goal);
    }
    // The beam pulses faster the better the saucer is placed: 0.75 at a factor of 1, 3.125 at 0.5
    // and 5.5 at 0.
    m_Beam.pulse.rate = (1.0f - m_DistanceFactor.value) * 4.75f + 0.75f;
    m_DistanceFactor.Update(dt);
    UpdateSpin();
    // Checked last, so an active retreat region overrides a hover or lock begun in this same step.
    if (Land::FindActiveRegion(RETREAT_REGION_KIND, -1) != nullptr) StartRunAway(false);
}

void GSUFO::Enter() {
    Mover* target = GetTarget();
    if (target == nullptr) return;
    m_SwayAnchor = target->GetPosition() + Vec3{0.0f, m_HoverHeight, 0.0f};
    const Vec3 here = GetPosition();
    m_SwayOffset[0] = here.x - m_SwayAnchor.x;
    m_SwayOffset[1] = here.z - m_SwayAnchor.z;
    m_TargetPreviousVelocity = m_AttackVelocity;
    m_SwayVelocity[0] = m_SwayVelocity[1] = 0.0f;
    TellReceiver("ENTER");
}

void GSUFO::HoldOverTarget(const Vec3& anchor) {
    Mover* target = GetTarget();
    const float dt = g_StepTime;
    const float k = m_Captured ? CAPTURED_SPRING : SPRING;
    // The truck's change of speed throws the saucer about on its spring.
    m_TargetPreviousVelocity = m_AttackVelocity;
    // On the first holding step the previous value is still the swoop's own velocity, so the
    // difference between swoop and truck gives the first push. Later pushes come from the truck's
    // changes of speed; braking by 2 along x sends the saucer toward positive x.
    m_AttackVelocity = target ? target->m_LinearVelocity : m_AttackVelocity;
    const float dvx = m_AttackVelocity.x - m_TargetPreviousVelocity.x;
    const float dvz = m_AttackVelocity.z - m_TargetPreviousVelocity.z;
    m_SwayVelocity[0] += (-dvx * k - m_SwayOffset[0] * SWAY_PULL) * dt;
    m_SwayVelocity[1] += (-dvz * k - m_SwayOffset[1] * SWAY_PULL) * dt;
    m_SwayOffset[0] += dt * m_SwayVelocity[0];
    m_SwayOffset[1] += dt * m_SwayVelocity[1];
    Vec3 next = anchor + Vec3{m_SwayOffset[0], 0.0f, m_SwayOffset[1]};
    m_SwayVelocity[0] *= SWAY_DAMPING;
    m_SwayVelocity[1] *= SWAY_DAMPING;
    // Stopping the sway at the road's edge keeps it from building up speed against the limit.
    if (ClampToRoad(&next)) m_SwayVelocity[0] = m_SwayVelocity[1] = 0.0f;
    SetPosition(next);
}

void GSUFO::StepHover() {
    Mover* target = GetTarget();
    const float dt = g_StepTime;
    if (target) {
        const Vec3 p = target->GetPosition() + Vec3{0.0f, m_HoverHeight, 0.0f};
        // At a timer of 1 the saucer keeps half its offset from the point above the target, at 0.5
        // a quarter. Each step starts from the position just reached, so the cuts multiply. The
        // timer runs on even without a target.
        SetPosition(p + (GetPosition() - p) * (m_ModeTimer * 0.5f));
    }
    m_ModeTimer = std::max(0.0f, m_ModeTimer - dt);
    if (m_ModeTimer > SWOOP_DONE) {
        m_Beam.pulse.rate = m_ModeTimer * 0.5f * 4.75f + 0.75f;
        m_BeepVolume.target = 0.0f;
    } else {
        StartRunAway(true);
    }
}

void GSUFO::StepRunAway() {
    Mover* target = GetTarget();
    const Vec3 t = target ? target->GetPosition() : m_RunStart;
    Vec3 next;
    // The first second runs in a straight line from the start to PASS_HEIGHT above the target,
    // which may move meanwhile: at 0.5 s the saucer is halfway there.
    if (m_RunTime < 1.0f) {
        next = m_RunStart + ((t + Vec3{0.0f, PASS_HEIGHT, 0.0f}) - m_RunStart) * m_RunTime;
    } else {
        // Renewed each step, so both the waiting and the flight are measured from the target's
        // current place.
        m_RunStart = t + Vec3{0.0f, RETREAT_HEIGHT, 0.0f};
        if (!m_Fleeing) {
            next = m_RunStart;
            // A plain retreat waits above the target until no retreat region is active, then
            // attacks again.
            if (Land::FindActiveRegion(RETREAT_REGION_KIND, -1) == nullptr) StartAttack();
        } else {
            // At 1.5 s k is 0.5 and a quarter of the way is covered; from 2 s on it stays at half,
            // until GONE_TIME ends the run.
            const float k = std::min(m_RunTime - 1.0f, 1.0f);
            next = m_RunStart + ((t + m_FleeDirection) - m_RunStart) * (k * 0.5f);
            if (m_RunTime > GONE_TIME) m_UfoMode = GONE;
        }
    }
    m_RunTime += g_StepTime;
    SetPosition(next);
    UpdateDeploy();
}

void GSUFO::UpdateDeploy() {
    // Takes one step of the deployment per call: rewind the hatch animation, wait for it, extend
    // the beam, hold it. Phase 4 is entered from StartRunAway alone and keeps the beam in.
    switch (m_DeployPhase) {
    case 0:
        if (m_Instance) {
            m_Instance->SetAnimTimeTree(0.0f);
            m_Instance->SetAnimatedTree(true);
        }
        m_DeployPhase = 1;
        break;
    case 1: {
        // Without a hatch animation the hatch counts as open at once.
        const float length = m_Instance ? static_cast<float>(m_Instance->GetMaxChildAnimLength()) : 0.0f;
        if (m_Instance == nullptr || length <= 1.0f || m_Instance->GetMaxAnimTime() >= length - 1.0f) {
            if (m_Instance) m_Instance->SetAnimatedTree(false);
            m_LastDeployed = 1;
            m_BeamSize.value = m_BeamSize.target = 0.0f;
            m_BeamSize.rate = BEAM_EXTEND_RATE;
            m_DeployPhase = 2;
        }
        break;
    }
    case 2:
        m_BeamSize.target = BEAM_SIZE;
        m_BeamSize.Update(g_StepTime);
        PlayVoice(m_Voices[VOICE_BEAM], VOLUME);
        // The eased size is accepted within 0.01 and then set exactly, so the phase does not hang
        // on a float reaching BEAM_SIZE.
        if (std::fabs(m_BeamSize.value - BEAM_SIZE) <= 0.01f) {
            m_LastDeployed = 2;
            m_BeamSize.value = m_BeamSize.target = BEAM_SIZE;
            m_DeployPhase = 3;
        }
        break;
    case 3: PlayVoice(m_Voices[VOICE_BEAM], VOLUME); break;
    case 4: m_LastDeployed = 5; break;
    default: break;
    }
}

void GSUFO::UpdateSpin() {
    m_SpinAngle += g_StepTime * SPIN_RATE;
    // Wrapping at a full turn keeps the angle small, so that adding a short step to it loses no
    // precision over time.
    m_SpinAngle = std::fmod(m_SpinAngle, 360.0f);
    // The tilt fades with the swoop: half of MAX_TILT at a timer of 2, level once the timer is 0.
    const float tilt = m_UfoMode == ATTACKING ? m_ModeTimer * 0.25f * MAX_TILT : 0.0f;
    const float ct = std::cos(tilt * kDegrees), st = std::sin(tilt * kDegrees);
    const float cs = std::cos(m_SpinAngle * kDegrees), ss = std::sin(m_SpinAngle * kDegrees);
    // The tilt about x, then the spin about y (row vectors: Rx x Ry).
    const float tiltRows[9] = {1.0f, 0.0f, 0.0f, 0.0f, ct, st, 0.0f, -st, ct};
    const float spinRows[9] = {cs, 0.0f, -ss, 0.0f, 1.0f, 0.0f, ss, 0.0f, cs};
    float rows[12] = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += tiltRows[r * 3 + k] * spinRows[k * 3 + c];
            rows[r * 4 + c] = sum;
        }
    }
    SetRotation(rows);
}

bool GSUFO::Render() {
    const bool drawn = Mover::Render();
    // Drawn after the saucer and whatever its own drawing returned; the result still speaks for
    // the saucer alone.
    DrawBeam();
    return drawn;
}
