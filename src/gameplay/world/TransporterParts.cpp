/*
 * Drives what surrounds a moving deck: walls that open and close its ends, a borrowed camera and
 * the sounds. Wall orders only set a direction, and Update then moves the raised fraction, poses
 * the instance from it and opens the collision record at the bottom. The camera runs as a small
 * phase machine: Take starts it, Step advances it with the ride's progress, and GiveBack ends it
 * and releases the camera block. Instances are looked up by name in Setup and may be null, so the
 * code that uses them checks first.
 */
#include "gameplay/world/TransporterParts.h"

#include "camera/Camera.h"
#include "camera/CameraDefinition.h"
#include "camera/GameCamera.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "scene/T_INSTANCE.h"
#include "sound/SampleArchive.h"
#include "states/menu/MenuButtons.h"
#include "vehicle/VehicleMover.h"
#include "world/land/WallRecords.h"

#include <algorithm>
#include <cmath>

namespace {

T_INSTANCE* Find(Archive* archive, const char* name) {
    return archive != nullptr ? static_cast<T_INSTANCE*>(archive->GetInstance(name, false)) : nullptr;
}

// The fraction is not clamped: 0 gives a, 1 gives b, and a value outside that range overshoots, so
// callers bound it.
Vec3 Lerp(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }

// A vector in the object's frame turned into the world's (rows 0 to 2 are its axes).
Vec3 Turned(const Matrix4& m, const Vec3& v) {
    // Only the rotation rows are used. The matrix's translation is left out, so a caller wanting a
    // world point adds the object's position itself.
    return Vec3{v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

// Without a truck the camera keeps its previous target. UpdateFollow comes last so that it sees
// both the new position and the new target.
void LookAt(Camera* camera, const Vec3& position, const VehicleMover* truck) {
    camera->SetPosition(position);
    if (truck != nullptr) camera->SetTarget(truck->GetPosition());
    camera->UpdateFollow();
}

} // namespace

// ---- Walls ---------------------------------------------------------------------------------

const char* const TransporterWalls::kNames[2][PER_GROUP] = {
    {"N-bridgewall-00", "N-bridgewall-01", "b33-wall-on-bridge-02", "b33-wall-on-bridge-03"},
    {"S-bridgewall-00", "S-bridgewall-01", "b33-wall-on-bridge-00", "b33-wall-on-bridge-01"},
};

void TransporterWalls::Setup(Archive* blockArchive) {
    for (int32_t g = 0; g < 2; ++g) {
        for (int32_t i = 0; i < PER_GROUP; ++i) {
            Wall& wall = m_Walls[g][i];
            wall = Wall{};
            wall.instance = Find(blockArchive, kNames[g][i]);
            if (i == 0) wall.record = g == NORTH ? NORTH_RECORD : SOUTH_RECORD;
            // The fresh Wall has raised at 1, so this poses the instance at its last frame before
            // SetRecordWall measures it. In the other order the box would be that of whatever pose
            // the instance held.
            Show(wall);
            if (wall.record >= 0) SetRecordWall(wall);
        }
    }
    // The fractions are already 1, so this mainly makes the records solid; the next Update steps
    // past 1, clamps and stops the movement.
    RaiseAll();
}

void TransporterWalls::SetRecordWall(Wall& wall) {
    Vec3 min{0.0f, 0.0f, 0.0f}, max{0.0f, 0.0f, 0.0f};
    if (wall.instance != nullptr) {
        wall.instance->UpdateWorldMatrix();
        if (wall.instance->GetSubtreeWorldBounds(&min, &max)) {
            WallRecords::SetWall(wall.record, min, max, 0);
            return;
        }
    }
    // Reached without an instance or without bounds: the record is emptied, so no stale box from
    // an earlier setup stays in the collision.
    WallRecords::ClearWall(wall.record);
}

void TransporterWalls::Release() {
    for (auto& group : m_Walls) {
        for (Wall& wall : group) {
            if (wall.record >= 0) WallRecords::ClearWall(wall.record);
        }
    }
}

void TransporterWalls::Show(Wall& wall) {
    if (wall.instance == nullptr) return;
    // Frames run from 0 to length less one: with 31 frames, raised 0.5 shows frame 15 and raised 1
    // shows frame 30.
    wall.instance->SetAnimTime(float(wall.instance->GetAnimLength() - 1) * wall.raised);
}

void TransporterWalls::Update(float frameTime) {
    const float rate = MenuInput::AxisValue(SLOW_AXIS) > 0.0f ? 0.01f : 1.0f;
    for (auto& group : m_Walls) {
        for (Wall& wall : group) {
            if (wall.movement == 0) continue;
            wall.raised += float(wall.movement) * frameTime * rate;
            // The test is strict, so a wall landing exactly on 0 keeps its movement and is
            // finished, with its record opened, on the following step.
            if (wall.movement < 0 && wall.raised < 0.0f) {
                wall.raised = 0.0f;
                wall.movement = 0;
                if (wall.record >= 0) {
                    WallRecords::SetSolid(wall.record, false);
                    WallRecords::MarkChanged();
                }
            } else if (wall.movement > 0 && wall.raised > 1.0f) {
                wall.raised = 1.0f;
                wall.movement = 0;
            }
            Show(wall);
        }
    }
}

// The record turns solid before the wall is seen to rise, so nothing can pass during the rise. A
// wall caught while lowering turns round from its present fraction: from 0.4 it has 0.6 left to
// go.
void TransporterWalls::Raise(int32_t group) {
    for (Wall& wall : m_Walls[group]) {
        wall.movement = 1;
        if (wall.record >= 0) WallRecords::SetSolid(wall.record, true);
    }
    WallRecords::MarkChanged();
}

// The records are deliberately left solid here; Update opens each one when its wall reaches the
// bottom.
void TransporterWalls::Lower(int32_t group) {
    for (Wall& wall : m_Walls[group]) wall.movement = -1;
    WallRecords::MarkChanged();
}

void TransporterWalls::RaiseAll() {
    Raise(NORTH);
    Raise(SOUTH);
}

// ---- Camera --------------------------------------------------------------------------------

bool TransporterCamera::Take(const Vec3& viewpoint) {
    Camera* camera = GetCurrentCamera();
    if (camera == nullptr) return false;
    auto* gs = dynamic_cast<GSCamera*>(camera);
    m_Saved = camera;
    m_SavedMode = gs != nullptr ? gs->GetGSMode() : camera->GetMode();
    m_Start = camera->GetPosition();
    m_Viewpoint = viewpoint;
    // BehindOffset chooses the view by the camera's current mode, so it must run before ChangeMode
    // puts the ride mode in place.
    m_Behind = BehindOffset(camera);
    if (gs != nullptr) gs->ChangeMode(RIDE_MODE);
    // Balanced by the LowerBlock in GiveBack, so a successful Take must be followed by one
    // GiveBack.
    RaiseBlock(g_BlockCameraChange);
    m_Phase = 1;
    m_Counter = 0;
    return true;
}

Vec3 TransporterCamera::BehindOffset(const Camera* camera) {
    if (camera == nullptr) return Vec3{0.0f, 0.0f, 0.0f};
    // Chase modes 4 to 7 show chase views 0 to 3.
    const int32_t mode = camera->GetMode();
    const CameraDefinition* view = camera->GetExternalView(mode >= 4 && mode <= 7 ? mode - 4 : 0);
    if (view == nullptr) view = camera->GetOwnDefinition();
    return view != nullptr ? view->m_Vectors[CameraDefinition::OFFSET] : Vec3{0.0f, 0.0f, 0.0f};
}

void TransporterCamera::Step(float progress, const VehicleMover* truck) {
    Camera* camera = m_Saved;
    if (camera == nullptr || m_Phase == 0) return;
    switch (m_Phase) {
    case 1:
        // The glide counts calls, not time or progress: counter 0 is the start, 50 is halfway, 100
        // is the viewpoint. The call after that only changes the phase.
        if (m_Counter <= 100) {
            LookAt(camera, Lerp(m_Start, m_Viewpoint, float(m_Counter) * 0.01f), truck);
            ++m_Counter;
        } else {
            m_Phase = 2;
        }
        break;
    case 2:
        // Setting the camera's own position again keeps it in place while its target follows the
        // truck.
        LookAt(camera, camera->GetPosition(), truck);
        if (progress > 0.7f) m_Phase = 3;
        break;
    default: {
        // Maps the last 30 % of the ride to 0..1: progress 0.85 gives about 0.5. The place behind
        // is worked out anew on each step because the truck is moving; past 1 the camera is left
        // where it is.
        const float f = (progress - 0.7f) * 3.3333333f;
        if (f <= 1.0f && truck != nullptr) {
            const Vec3 behind = truck->GetPosition() + Turned(truck->GetMatrix(), m_Behind);
            LookAt(camera, Lerp(m_Viewpoint, behind, f), truck);
        }
        break;
    }
    }
}

// Phase and pointer are cleared first, so a second call returns at the guard and the block counter
// is lowered once per Take. The saved mode is put back only with snap.
void TransporterCamera::GiveBack(bool snap) {
    if (m_Phase == 0 || m_Saved == nullptr) return;
    m_Phase = 0;
    Camera* camera = m_Saved;
    m_Saved = nullptr;
    Vec3 p = camera->GetPosition();
    DebugPrint("Before giving back control: %f %f %f\n", double(p.x), double(p.y), double(p.z));
    if (snap) {
        if (auto* game = dynamic_cast<GameCamera*>(camera)) game->SnapToTarget();
        p = camera->GetPosition();
        DebugPrint("After SetBehindPos: %f %f %f\n", double(p.x), double(p.y), double(p.z));
        if (auto* gs = dynamic_cast<GSCamera*>(camera)) gs->ChangeMode(m_SavedMode);
    }
    LowerBlock(g_BlockCameraChange);
    p = camera->GetPosition();
    DebugPrint("After giving back control: %f %f %f\n", double(p.x), double(p.y), double(p.z));
}

// ---- Sounds --------------------------------------------------------------------------------

void TransporterSounds::Setup(Archive* blockArchive, SampleArchive* samples) {
    m_Impact = Find(blockArchive, "impact");
    m_Loop = Find(blockArchive, "Loop");
    m_Leave = Find(blockArchive, "leave");
    m_Samples = samples;
    for (T_INSTANCE* node : {m_Impact, m_Loop, m_Leave}) {
        if (node != nullptr) node->SetSoundEnabled(false);
    }
}

// Needs the three nodes as well as the samples, though the sound itself goes through the handle.
// Releasing the handle first ends its hold on the previous sample. A failure on the way leaves
// m_LastPlayed unchanged; that field keeps the pointer, so names must be long-lived, as the
// literals passed here are.
void TransporterSounds::Play(const char* name) {
    if (m_Impact == nullptr || m_Loop == nullptr || m_Leave == nullptr || m_Samples == nullptr) return;
    m_Handle.Release();
    const int index = m_Samples->FindSampleIndex(name, false);
    if (index < 0 || !m_Handle.SetSampleByIndex(m_Samples, index)) return;
    m_Handle.SetToListener();
    if (!m_Handle.AcquireSlot()) return;
    m_Handle.Play();
    m_LastPlayed = name;
}

void TransporterSounds::Start(int32_t /*direction*/) {
    Play("leave");
    if (m_Loop != nullptr) m_Loop->SetSoundEnabled(true);
}

void TransporterSounds::Stop(int32_t /*direction*/) {
    if (m_Loop != nullptr) m_Loop->SetSoundEnabled(false);
    Play("impact");
}

void TransporterSounds::SetRate(float rate) {
    if (m_Loop == nullptr) return;
    // The sign is dropped because the deck runs both ways: -0.256 gives 25, and 3 gives 300, cut
    // to 100. The result therefore always fits the cast.
    const float level = std::min(100.0f, std::floor(std::fabs(rate) * 100.0f));
    m_Loop->SetSoundVolume(uint16_t(level));
}
