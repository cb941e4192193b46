// The wheels as drawn: each wheel visual record's display instance placed from its
// physics wheel (position, steering, camber, spin) over the node's rest pose, the
// generated tyre given the same matrix, the caliper held still against the spin and the
// wheel material's blur frame; and the release of the shared vehicle definitions.

#include "vehicle/Wheel.h"

#include "camera/Camera.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/Upgrades.h"
#include "vehicle/VehicleMover.h"

#include <cmath>

void VehicleMover::UpdateWheelVisuals() {
    for (WheelVisual& record : m_WheelVisuals) {
        if (record.instance == nullptr) break;
        if (record.wheel) record.wheel->UpdateVisual(record);
    }
}

void Wheel::WheelRotation(float steer, float camber, float spin, float out[9]) {
    const float cS = std::cos(steer), sS = std::sin(steer);
    const float cK = std::cos(camber), sK = std::sin(camber);
    const float cP = std::cos(spin), sP = std::sin(spin);
    const float m[9] = {cS * cK,
                        -sK,
                        -sS * cK,
                        cP * cS * sK - sS * sP,
                        cK * cP,
                        -sS * sK * cP - cS * sP,
                        cS * sK * sP + sS * cP,
                        cK * sP,
                        cS * cP - sS * sK * sP};
    for (int i = 0; i < 9; ++i) out[i] = m[i];
}

int32_t Wheel::BlurFrame(float vehicleSpeed, float spinRate, int32_t current) {
    if (std::fabs(vehicleSpeed) < 2.5f) return 0;
    const float s = std::fabs(spinRate);
    if (s >= 30.0f) return 2;
    if (s > 10.0f) return TruncToInt((s - 10.0f) * 0.1f);
    return current;
}

namespace {

// out = a x b for 3 x 3 row matrices.
void Multiply3(const float* a, const float* b, float* out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
        }
    }
}

void Rotation3(const Matrix4& m, float out[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = m.m[r * 4 + c];
    }
}

} // namespace

void Wheel::DisplayMatrix(const WheelVisual& record, const Matrix4& vehicle, Matrix4* out) const {
    const float camber = m_Side == 0 ? -m_CamberOffset : m_CamberOffset;
    float wheel[9], rest[9], body[9], tmp[9], g[9];
    WheelRotation(m_SteerAngle, camber, m_SpinAngle, wheel);
    Rotation3(record.matrix, rest);
    Rotation3(vehicle, body);
    Multiply3(wheel, rest, tmp);
    Multiply3(tmp, body, g);
    const Vec3 at = GetPosition();
    const Vec3& o = record.offset;
    *out = Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out->m[r * 4 + c] = g[r * 3 + c];
        out->m[r * 4 + 3] = 0.0f;
    }
    out->m[12] = at.x + o.x * body[0] + o.y * body[3] + o.z * body[6];
    out->m[13] = at.y + o.x * body[1] + o.y * body[4] + o.z * body[7];
    out->m[14] = at.z + o.x * body[2] + o.y * body[5] + o.z * body[8];
    out->m[15] = 1.0f;
}

void Wheel::UpdateVisual(WheelVisual& record) {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || record.instance == nullptr) return;
    Matrix4 d;
    DisplayMatrix(record, vehicle->GetMatrix(), &d);
    Camera* camera = Camera::GetRenderCamera();
    const bool followed = camera && camera->GetFollow() == vehicle;
    const int32_t lod = followed || vehicle->m_ForcedLod < 0 ? -1 : vehicle->m_ForcedLod + 1;
    record.instance->ForceLOD(lod);
    if (m_Tyre) m_Tyre->SetMeshParam(d);
    if (vehicle->m_DiskEffects && record.caliper) {
        // Rx(P) x the rest rotation: the caliper, a child of the spinning wheel, stands still.
        const float c = std::cos(m_SpinAngle), s = std::sin(m_SpinAngle);
        const float rx[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
        float rest[9], turned[9];
        Rotation3(record.caliperLocal, rest);
        Multiply3(rx, rest, turned);
        Matrix4 caliper = record.caliperLocal;
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) caliper.m[r * 4 + col] = turned[r * 3 + col];
        }
        record.caliper->SetMatrix(caliper.m);
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) d.m[r * 4 + c] *= record.scale[r];
    }
    if (record.material) {
        auto* material = static_cast<PCMaterial*>(record.material);
        const float spin = m_Tyre ? m_Tyre->m_SpinRate : 0.0f;
        material->SetFrame(BlurFrame(vehicle->m_Speed, spin, material->GetFrame()));
    }
    record.instance->Disable();
    record.instance->SetMatrix(d.m);
    record.instance->AdvanceAnim(g_StepTime);
    record.instance->Draw();
}

// ---- Shared definitions ----------------------------------------------------------------------

void ReleaseVehicleDefinitions() {
    ReleaseTyreModels();
    ReleaseUpgrades();
    // The four further definition pools (engines, gearboxes, brakes, steerings by name)
    // are never filled here: nothing more to free.
}
