/*
 * Runs the truck the player drives: its script extras, cab view, impacts, trailer link and
 * upgrades. ReadScript loads the cab and animations; the cab instance then follows the truck's
 * position and rotation even while it is not shown. RegisterImpact and the flash flag leave
 * requests that the next Update consumes. Update also hands the engine and the trailer chassis
 * their values afresh on each step, because those are used once and cleared.
 */
#include "actors/vehicles/GSPlayerTruck.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "actors/ai/AIPlayerTruckBrain.h"
#include "camera/Camera.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"

#include <cstdio>
#include <cstring>

namespace {


bool OwnsUpgrade(int32_t id) {
    // Without a trading world or a profile nothing is owned.
    const CareerState* career = g_GameWorld ? PlayerProfile::GetCareerState() : nullptr;
    return career && career->HasUpgrade(id);
}

} // namespace

// Update sets the strengths again on each step, so this lasts only while no player truck is being
// updated.
void ClearScreenFilter() { GrSetFilterStrength(0.0f, 0.0f); }

GSPlayerTruck::GSPlayerTruck() : GSTruck(false) {
    cabScene.owner = this;
    auto* brain = new AIPlayerTruckBrain(this);
    SetBrain(brain);
    brain->reset();
    GSVehicle::SetControlMode(CONTROL_PLAYER);
}

GSPlayerTruck::~GSPlayerTruck() {
    animGraph.ReleaseNodes();
    cabScene.graph.ReleaseNodes();
    trailerChassisRef.Set(nullptr);
}

void GSPlayerTruck::Reset() {
    GSVehicle::Reset();
    GSParticleManager::RegisterVehicle(this);
}

// ---- Script ------------------------------------------------------------------------------------

void GSPlayerTruck::ReadScript(ScriptReader& reader) {
    // Cleared first, so a script without INCAB leaves the truck without a cab even if an earlier
    // one had it.
    hasCab = false;
    GSTruck::ReadScript(reader);
    if (OpenSection(reader, nullptr, "GSPlayerTruck")) {
        ReadSection(reader, "GSPlayerTruck", [this](ScriptReader& r) {
            if (r.TokenIs("INCAB")) {
                hasCab = true;
                cabScene.Read(r);
            } else if (r.TokenIs("ANIMATOR")) {
                animGraph.SetMainArchive(m_GraphicsArchive);
                animGraph.SetSharedArchive(nullptr);
                animGraph.Read(r, m_Instance);
            } else if (!r.TokenIs("EXH")) {
                return false;
            }
            return true;
        });
    }
    m_CabInteriors = hasCab ? 1 : 0;
    ApplyBullBars();
}

void GSPlayerTruck::ApplyBullBars() {
    T_INSTANCE* bars = m_Instance ? m_Instance->FindChild("upg_bullbars") : nullptr;
    if (OwnsUpgrade(UPGRADE_BULLBARS)) {
        // The flag keeps the halving to once per truck. This method runs after each script read,
        // and a second pass would turn a factor of 1.0 into 0.25 instead of 0.5.
        if (!bullBarsApplied) {
            bullBarsApplied = true;
            m_DamageTaken *= 0.5f;
        }
        if (bars) bars->Enable();
    } else if (bars) {
        bars->Disable();
    }
}

// Drops the last four characters of the file name, so "truck.veh" asks for "truckANIMS.veh" and
// "truck_ANM". A name of four characters or fewer, or null, gives an empty base. The truck is
// disabled first and, when the request is accepted, is still disabled on return.
void GSPlayerTruck::LoadAnimations(const char* vehicleFile) {
    Disable();
    char base[64] = "";
    if (vehicleFile) {
        const size_t n = strlen(vehicleFile);
        snprintf(base, sizeof(base), "%.*s", static_cast<int>(n > 4 ? n - 4 : 0), vehicleFile);
    }
    char script[80], archive[80];
    snprintf(script, sizeof(script), "%sANIMS.veh", base);
    snprintf(archive, sizeof(archive), "%s_ANM", base);
    // A missing set or a refused request would leave the truck disabled for good (the
    // scene set-up waits for it to be enabled again): it keeps the animations it has and
    // drives on.
    char scriptArchive[96];
    // The script is looked for under its name plus ".arc", while SetAnimation gets the name
    // without it.
    snprintf(scriptArchive, sizeof(scriptArchive), "%s.arc", script);
    if (GetArchiveFileSize(scriptArchive) < 0 || GetArchiveFileSize(archive) < 0) {
        DebugPrint("WARNING: GSPlayerTruck::LoadAnimations: %s or %s is missing; the truck keeps its own\n", script,
                   archive);
        Enable();
        return;
    }
    if (!SetAnimation(script, archive, nullptr, nullptr, false)) {
        DebugPrint("WARNING: GSPlayerTruck::LoadAnimations: %s from %s refused; the truck keeps its own\n", script,
                   archive);
        Enable();
    }
}

// ---- The cab ------------------------------------------------------------------------------------

void GSPlayerTruck::ToggleCabView() {
    // The cab is told on the way in, not on the way out; the toggle counter goes up both ways.
    if (!inCabView) cabScene.OnEnter();
    inCabView = !inCabView;
    ++m_CabToggles;
}

bool GSPlayerTruck::Render() {
    if (!inCabView || cabScene.cabInstance == nullptr) return GSVehicle::Render();
    // The interior in place of the truck, without the extra shadow pass; both are put
    // back afterwards.
    T_INSTANCE* own = m_Instance;
    const bool ownShadow = noOwnShadow;
    m_Instance = cabScene.cabInstance;
    noOwnShadow = false;
    const bool drawn = GSVehicle::Render();
    m_Instance = own;
    noOwnShadow = ownShadow;
    return drawn;
}

void GSPlayerTruck::UpdateAnimation() {
    GSTruck::UpdateAnimation();
    if (cabScene.cabInstance) cabScene.cabInstance->AdvanceAnim(g_StepTime);
}

void GSPlayerTruck::UpdateLandCell() {
    GSTruck::UpdateLandCell();
    if (cabScene.cabInstance) cabScene.cabInstance->SetPosition(GetPosition());
}

void GSPlayerTruck::UpdateInstanceMatrix() {
    GSTruck::UpdateInstanceMatrix();
    if (cabScene.cabInstance) cabScene.cabInstance->SetRotation(m_Matrix.m);
}

// ---- Impacts -------------------------------------------------------------------------------------

void GSPlayerTruck::RegisterImpact(const Vec3& point, const Vec3& direction, float duration, bool shake) {
    // Point and direction are kept in the truck's axes, so they stay right as it moves. Update
    // tests the timer only for being above zero, then clears it: a positive duration of any length
    // gives one push, and zero or less gives none.
    impactTimer = duration;
    const Vec3 rel = point - GetPosition();
    impactPoint = Vec3{rel.Dot(MatrixRow(m_Matrix, 0)), rel.Dot(MatrixRow(m_Matrix, 1)), rel.Dot(MatrixRow(m_Matrix, 2))};
    impactDirection =
        Vec3{direction.Dot(MatrixRow(m_Matrix, 0)), direction.Dot(MatrixRow(m_Matrix, 1)), direction.Dot(MatrixRow(m_Matrix, 2))};
    if (shake) {
        if (Camera* camera = m_PlayerLink ? m_PlayerLink->m_Camera : nullptr) camera->AddShake(2.0f, 1.0f);
        // The side of the hit sets the sign: x above 0 turns one way, 0 or less the other. Without
        // shake the torque is zero, so the push in Update adds nothing.
        impactTorque = impactPoint.x > 0.0f ? IMPACT_TORQUE : -IMPACT_TORQUE;
    } else {
        impactTorque = 0.0f;
    }
}

// A trailer is known by its chassis type; other joined vehicles are passed over, and with no
// trailer the result is null.
VehicleMover* GSPlayerTruck::JoinedTrailer() const {
    VehicleMover* trailer = nullptr;
    ForEachJoined([&](VehicleMover* other) {
        if (ObjectCast<TrailerChassis>(other->m_Chassis)) {
            trailer = other;
            return false;
        }
        return true;
    });
    return trailer;
}

void GSPlayerTruck::LinkTrailer(VehicleMover* trailer) {
    trailerChassisRef.Set(trailer ? ObjectCast<TrailerChassis>(trailer->m_Chassis) : nullptr);
    // Ownership is checked when the trailer is linked, so an upgrade bought later counts from the
    // next link.
    trailerBrakeShare = OwnsUpgrade(UPGRADE_TRAILER_BRAKES) ? 1.0f : 0.0f;
}

bool GSPlayerTruck::GetTrailerChassisPosition(Vec3* out) const {
    const auto* chassis = ObjectCast<TrailerChassis>(trailerChassisRef.Get());
    const VehicleMover* trailer = chassis ? chassis->GetVehicle() : nullptr;
    if (chassis == nullptr) return false;
    // A chassis without a vehicle still returns true, with a zero position; with no chassis the
    // result is false and out is untouched.
    if (out) *out = trailer ? trailer->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
    return true;
}

// ---- The step ----------------------------------------------------------------------------------------

bool GSPlayerTruck::GetSwayReading(Vec3* out) const {
    if (m_Body == nullptr) return false;
    if (out) *out = swayReading;
    return true;
}

// Throttle cut grows with damage: full health gives 0, half health 0.1 and no health 0.2. A cut
// still waiting to be consumed is not replaced.
void GSPlayerTruck::Update() {
    // The damage cap on the throttle, consumed by the next control filtering.
    if (throttleCut <= 0.0f) throttleCut = (1.0f - m_Health / 100.0f) * 0.2f;
    if (m_Body != nullptr) {
        // The change of velocity over the step, in the truck's axes (row 0 sideways, row 2
        // forward, row 1 up).
        const Vec3 v = m_LinearVelocity;
        // The first step with a body only stores the velocity, as there is nothing to compare it
        // with. Later, a forward speed that drops from 20 to 19.5 in 0.05 s gives -10 in the y
        // component, where the forward axis is put.
        if (swayMeasured && g_StepTime > 0.0f) {
            const Vec3 a = (v - swayVelocity) * (1.0f / g_StepTime);
            swayReading = Vec3{a.Dot(MatrixRow(m_Matrix, 0)), a.Dot(MatrixRow(m_Matrix, 2)), a.Dot(MatrixRow(m_Matrix, 1))};
        }
        swayVelocity = v;
        swayMeasured = true;
    } else {
        // Forgets the old velocity, so that a new body does not start with a false jump.
        swayMeasured = false;
        swayReading = Vec3{0.0f, 0.0f, 0.0f};
    }
    GSVehicle::Update();
    animGraph.Update(g_StepTime);
    if (controlLocks == 0) {
        const Gearbox* gearbox = Gearbox::Of(this);
        if (gearbox && gearbox->m_Gear == Gearbox::REVERSE) PlayReverseSound(100);
    }
    if (impactTimer > 0.0f) {
        impactTimer = 0.0f;
        // Mostly about the forward axis, so the truck rolls; the trailer gets the same torque and
        // leans with it.
        const Vec3 torque =
            (MatrixRow(m_Matrix, 0) * 0.1f + MatrixRow(m_Matrix, 1) * 0.1f + MatrixRow(m_Matrix, 2) * 0.8f) * impactTorque;
        AddTorque(torque);
        if (VehicleMover* trailer = JoinedTrailer()) trailer->AddTorque(torque);
    }
    if (inCabView && hasCab && cabScene.HasScene()) cabScene.Update(g_StepTime);
    float bonus = 0.0f;
    // The bonus lasts for this one step, while the timer fades the filter over the following ones.
    // At 0.5 the strengths are 0.15 and 0.475; at 0.1 and below both are 0.
    if (flashStart) {
        flashStart = false;
        flashTimer = 1.0f;
        bonus = engineAssistBase;
    } else {
        flashTimer -= g_StepTime;
    }
    GrSetFilterStrength(flashTimer > 0.1f ? 0.3f * flashTimer : 0.0f, flashTimer > 0.1f ? 0.95f * flashTimer : 0.0f);
    // What the next drive step's parts use once and clear: the engine's damage
    // compensation and the trailer's brake share.
    if (auto* engine = ObjectCast<TruckEngine>(Engine::Of(this))) {
        // With the upgrade and a base of 0.4 the boost is 0.6, and 1.0 on the flash step, where
        // the base cancels out. Without it the boost is 0, and 0.4 on the flash step.
        engine->m_Boost = OwnsUpgrade(UPGRADE_ENGINE_ASSIST) ? (1.0f - engineAssistBase) + bonus : bonus;
    }
    if (auto* chassis = ObjectCast<TrailerChassis>(trailerChassisRef.Get())) chassis->m_BrakeAssist = trailerBrakeShare;
}
