// What an active land block does: its drawing, its cells' action points thinking and
// updating, its looping sounds and ambience, and the contents its land script gives it
// (camera-facing instances, looping sound instances, alternative instances, water
// patches).

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "world/movers/UserData.h"
#include "world/damage/PointSound.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>
#include <cstring>

namespace {

// Volumes go to the voices as integers on this scale; UpdateAmbience multiplies it by its 0 to 1
// level and truncates, so a level of 0.5 gives 8191.
constexpr int32_t kFullVolume = 16383;
// At this rate a fade between silence and full volume takes about 3.3 seconds of step time.
constexpr float kAmbienceRate = 0.3f; // of full volume a second

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 Normalised(const Vec3& v) {
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : v;
}

// The rotation of a camera-facing instance: rows a, b, f, with f towards the camera.
void FaceCamera(T_INSTANCE* instance) {
    Vec3 at{0.0f, 0.0f, 0.0f};
    instance->GetWorldPosition(&at);
    const float* c = GrGetCameraPosition();
    const Vec3 camera = c ? Vec3{c[0], c[1], c[2]} : at;
    const Vec3 f = Normalised(camera - at);
    // The cross product with (0, -1, 0) gives (f.z, 0, -f.x), so a is level and the instance stays
    // upright. With f = (0, 0, 1), a is (1, 0, 0) and b is (0, 1, 0).
    Vec3 a = f.Cross(Vec3{0.0f, -1.0f, 0.0f});
    Vec3 b;
    // The cross product vanishes when f has no x or z part, so the other two axes are built from f
    // directly. With f = (0, 1, 0), b is (0, 0, -1) and a is (1, 0, 0), both already of unit
    // length.
    if (a.LengthSquared() == 0.0f) {
        // Straight above or below the camera.
        b = Vec3{0.0f, f.z, -f.y};
        a = b.Cross(f);
    } else {
        a = Normalised(a);
        b = Normalised(f.Cross(a));
    }
    const float rows[12] = {a.x, a.y, a.z, 0.0f, b.x, b.y, b.z, 0.0f, f.x, f.y, f.z, 0.0f};
    instance->SetRotation(rows);
}

} // namespace

// ---- Object operations ------------------------------------------------------------------------

bool LandBlock::Render() {
    // The reflection pass draws the reflection instance alone and ends here, even for a block that
    // has none.
    if (Land::IsReflectionPass()) {
        if (m_ReflectionInstance) {
            GrSetLightingEnable(0);
            GrSetLightingObject(m_WorldMap);
            m_ReflectionInstance->Draw();
            GrSetLightingEnable(1);
        }
        return true;
    }
    // Without the scenery the ground's own mesh alone, none of the nodes under it.
    const bool scenery = Land::SceneryShown();
    if (m_TrackInstance) {
        // Lighting is off only for the track's own draw and must be switched on again afterwards,
        // or whatever is drawn next would inherit the setting.
        GrSetLightingEnable(0);
        GrSetLightingObject(m_WorldMap);
        if (scenery) {
            m_TrackInstance->Draw();
        } else {
            m_TrackInstance->DrawOwn();
        }
        GrSetLightingEnable(1);
    }
    if (!scenery) return true;
    D3DMATRIX identity;
    memcpy(identity.m, Matrix4::Identity().m, sizeof(identity.m));
    // The action points start from an identity world matrix, whatever matrix was set before them.
    GrSetWorldMatrix(identity);
    for (LandCell* cell : m_Cells) {
        for (UserData* point : cell->m_ActionPoints) {
            // Drawing asks for the visible flag, whereas Think and Update ask for the enabled one,
            // so a disabled point can still be drawn.
            if (point && point->IsVisible()) point->Render();
        }
    }
    for (T_INSTANCE* instance : m_VObjects) {
        // The rotation is worked out again at each draw, since it depends on where the camera is
        // now.
        FaceCamera(instance);
        instance->Draw();
    }
    return true;
}

// Spreads the thinking of the cells over several calls. Each call visits every stride-th cell,
// starting one further along than the last. With 100 cells and a step count of 4 the stride is 25,
// so a call visits 4 cells and 25 calls cover them all.
void LandBlock::Think() {
    if (g_GamePaused) return;
    const int32_t n = g_StepCount < 1 ? 1 : static_cast<int32_t>(g_StepCount);
    const int32_t cells = static_cast<int32_t>(m_Cells.size());
    int32_t stride = cells / n;
    // With fewer cells than steps the division gives 0, which would never advance the loop below.
    // The stride becomes n instead: 3 cells and a count of 5 give a stride of 5, and two calls in
    // five visit no cell.
    if (stride < 1) stride = n;
    // The test also brings the cursor back into range when the stride has shrunk since the last
    // call.
    if (++m_ThinkCursor >= stride) m_ThinkCursor = 0;
    for (int32_t c = m_ThinkCursor; c < cells; c += stride) {
        for (UserData* point : m_Cells[static_cast<size_t>(c)]->m_ActionPoints) {
            if (point && point->IsEnabled()) point->Think();
        }
    }
}

// Moves the block on by one step: block animations first, then the enabled action points, then the
// track and environment instances, and the sounds last. While paused, the two instances are still
// advanced, but by zero time, and nothing else runs.
void LandBlock::Update() {
    T_INSTANCE* const animated[2] = {m_TrackInstance, m_EnvironmentInstance};
    if (g_GamePaused) {
        for (T_INSTANCE* instance : animated) {
            if (instance) instance->AdvanceAnim(0.0f);
        }
        return;
    }
    m_BlockAnims.UpdateAll(g_StepTime);
    for (LandCell* cell : m_Cells) {
        for (UserData* point : cell->m_ActionPoints) {
            if (point && point->IsEnabled()) point->Update();
        }
    }
    for (T_INSTANCE* instance : animated) {
        if (instance) instance->AdvanceAnim(g_StepTime);
    }
    // One flag governs both the looping instances and the ambience, so StopPointSounds also ends
    // their updates.
    if (m_PointSoundsOn) {
        UpdateSoundInstances();
        if (m_Ambience.GetSample()) UpdateAmbience();
    }
}

// Puts the running state back to its starting values and resets the cells in place. The archives,
// the geometry and the contents given by the land script stay, unlike with DeActivate.
void LandBlock::Reset() {
    m_TileIndex = 0;
    m_ThinkCursor = 0;
    m_ActivationTime = 0.0f;
    m_DataReady = 0;
    m_Held = 0;
    m_PointSoundsOn = 1;
    for (LandCell* cell : m_Cells) cell->Reset();
}

// ---- Sounds -----------------------------------------------------------------------------------

void LandBlock::UpdateSoundInstances() {
    for (auto& entry : m_SoundInstances) {
        // A voice that gets no slot is passed over for this step and asks again on the next
        // update.
        if (!entry->voice.AcquireSlot()) continue;
        Vec3 at{0.0f, 0.0f, 0.0f};
        entry->instance->GetWorldPosition(&at);
        entry->voice.SetPosition(at);
        entry->voice.SetVelocity(Vec3{0.0f, 0.0f, 0.0f});
        entry->voice.SetLoopTimeout(1.0f);
        entry->voice.SetVolume(kFullVolume);
        if (entry->velocityDependent) entry->voice.SetVolumeRamp(1, 5, 30);
        entry->voice.Play();
    }
}

// Fades the ambience by whether this block is the land's current one. The level moves with step
// time even when the voice gets no slot, so a voice that gets one late comes in at the level
// reached by then. The volume is set before the level changes, so the first step of a fade in
// plays at 0.
void LandBlock::UpdateAmbience() {
    const float dt = g_StepTime;
    if (m_BlockNumber == Land::GetCurrentBlock()) {
        if (m_Ambience.AcquireSlot()) {
            m_Ambience.SetVolume(static_cast<int32_t>(m_AmbienceVolume * kFullVolume));
            m_Ambience.Play();
            m_Ambience.SetToListener();
        }
        m_AmbienceVolume = std::fmin(m_AmbienceVolume + kAmbienceRate * dt, 1.0f);
        return;
    }
    // A block that is already silent asks for no slot.
    if (m_AmbienceVolume <= 0.0f) return;
    if (m_Ambience.AcquireSlot()) {
        m_Ambience.SetVolume(static_cast<int32_t>(m_AmbienceVolume * kFullVolume));
        m_Ambience.Play();
        m_Ambience.SetToListener();
    }
    m_AmbienceVolume -= kAmbienceRate * dt;
    // Stop is called once, on the step that reaches zero; later updates return at the test above.
    if (m_AmbienceVolume <= 0.0f) {
        m_AmbienceVolume = 0.0f;
        m_Ambience.Stop();
    }
}

// Does nothing unless the sounds were stopped before. In a block that is not yet activated only
// the flag changes.
void LandBlock::StartPointSounds() {
    if (!m_PointSoundsOn && m_GraphicsArchive && m_SoundArchive) {
        m_PointSoundsOn = 1;
        if (m_Activated) PointSound::StartBlockSounds(m_GraphicsArchive, m_SoundArchive);
    }
}

void LandBlock::StopPointSounds() {
    if (m_PointSoundsOn && m_GraphicsArchive) {
        m_PointSoundsOn = 0;
        PointSound::StopBlockSounds(m_GraphicsArchive);
    }
}

// Only a missing instance makes this fail. With a missing sample the entry is still added, without
// sound, and the result is true.
bool LandBlock::AddSoundInstance(const char* instance, const char* sample, bool velocityDependent) {
    T_INSTANCE* found = FindInstance(instance);
    if (found == nullptr) {
        DebugPrint("Warning... didn't find %s\n", instance);
        return false;
    }
    auto entry = std::make_unique<SoundInstance>();
    // The entry holds a plain pointer to the instance and does not own it, so it must not be used
    // once the block's graphics archive is gone.
    entry->instance = found;
    if (m_SoundArchive == nullptr || !entry->voice.SetSample(m_SoundArchive, sample, false)) {
        DebugPrint("WARNING: SOUNDINST: %s has no sample %s; %s stays silent\n", m_Name, sample, instance);
    }
    entry->velocityDependent = velocityDependent ? 1 : 0;
    m_SoundInstances.push_back(std::move(entry));
    return true;
}

// ---- Camera-facing instances --------------------------------------------------------------------

bool LandBlock::AddVObject(const char* name) {
    T_INSTANCE* instance = FindInstance(name);
    if (instance == nullptr) {
        DebugPrint("WARNING instance %s (for vobject) not found\n", name);
        return false;
    }
    // Names are not checked for repeats: an instance added twice is turned and drawn twice.
    m_VObjects.push_back(instance);
    return true;
}

// ---- Alternative instances ----------------------------------------------------------------------

void LandBlock::SetNumAltLists(int32_t n) {
    // Clearing first makes every list start empty; resizing alone would keep the contents of the
    // earlier ones. A negative count gives no lists.
    m_AltLists.clear();
    m_AltLists.resize(static_cast<size_t>(n > 0 ? n : 0));
}

// A list is free while it has no slots, not while its slots are unfilled. With sizes 3, 0 and 0
// the answer is 1.
int32_t LandBlock::FindFreeAltList() const {
    for (size_t i = 0; i < m_AltLists.size(); ++i) {
        if (m_AltLists[i].instances.empty()) return static_cast<int32_t>(i);
    }
    return -1;
}

// Must come before AddAltInstance, which fills slots but never adds them. Calling it again drops
// what the list held.
void LandBlock::SetAltListSize(int32_t list, int32_t n) {
    if (list < 0 || list >= static_cast<int32_t>(m_AltLists.size())) return;
    AltList& l = m_AltLists[static_cast<size_t>(list)];
    l.instances.assign(static_cast<size_t>(n > 0 ? n : 0), nullptr);
    l.flags.assign(static_cast<size_t>(n > 0 ? n : 0), 1);
}

// Takes the first null slot and returns false when the list is full: with a size of 2, the third
// call fails. A null instance is accepted but leaves its slot free.
bool LandBlock::AddAltInstance(int32_t list, T_INSTANCE* instance, uint8_t flag) {
    if (list < 0 || list >= static_cast<int32_t>(m_AltLists.size())) return false;
    AltList& l = m_AltLists[static_cast<size_t>(list)];
    for (size_t i = 0; i < l.instances.size(); ++i) {
        if (l.instances[i] == nullptr) {
            l.instances[i] = instance;
            l.flags[i] = flag;
            return true;
        }
    }
    return false;
}

// Hides every alternative before showing the chosen one, so at most one slot is switched on. An
// alternative outside the list, such as -1, hides them all. The list number comes second here,
// unlike in the other calls.
void LandBlock::ShowAltInstance(int32_t alternative, int32_t list) {
    if (list < 0 || list >= static_cast<int32_t>(m_AltLists.size())) return;
    AltList& l = m_AltLists[static_cast<size_t>(list)];
    for (T_INSTANCE* instance : l.instances) {
        if (instance) instance->SetDrawChildren(false);
    }
    if (alternative >= 0 && alternative < static_cast<int32_t>(l.instances.size()) &&
        l.instances[static_cast<size_t>(alternative)]) {
        l.instances[static_cast<size_t>(alternative)]->SetDrawChildren(true);
    }
}

// ---- Water patches -------------------------------------------------------------------------------

bool LandBlock::ReadWaterPatches(ScriptReader& reader) {
    // The struct goes to WaterCreatePatch by address, so the order of its six floats matters. It
    // is set up once for the whole script block: a WATERPATCH without LENGTH, WIDTH or ROT keeps
    // the values read last, at first 10, 10 and 0.
    struct Patch {
        float position[3];
        float length, width, rotation;
    } patch{{0.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 0.0f};
    // These settings hold unless a WATERSETTINGS entry replaces them.
    WaterSetSettings(0.1f, 0.05f);
    if (!reader.ExpectToken("{")) return false;
    size_t next = 0;
    size_t room = 0;
    for (;;) {
        reader.NextToken();
        // The end of the text closes the block just as a brace does. Words that match none of the
        // names below are skipped.
        if (!reader.HasToken() || reader.TokenIs("}")) break;
        if (reader.TokenIs("NUMPATCHES")) {
            const int32_t n = reader.ReadInt();
            room = static_cast<size_t>(n > 0 ? n : 0);
            ReleaseWaterPatches();
            // One entry more than the count stays at -1 and ends the walk in ReleaseWaterPatches;
            // a count of 3 gives 4 entries.
            m_WaterPatches.assign(room + 1, -1);
            next = 0;
        } else if (reader.TokenIs("WATERSETTINGS")) {
            // The values are read into variables first because C++ does not fix the order in which
            // call arguments are evaluated.
            const float a = reader.ReadFloat(), b = reader.ReadFloat();
            WaterSetSettings(a, b);
        } else if (reader.TokenIs("WATERCOLS")) {
            // The six numbers are read and dropped, so that the reader stands at the next name.
            for (int i = 0; i < 6; ++i) reader.ReadInt();
        } else if (reader.TokenIs("WATERFRESNEL")) {
            const float a = reader.ReadFloat(), b = reader.ReadFloat();
            WaterSetFresnel(a, b);
        } else if (reader.TokenIs("WATERPATCH")) {
            if (!reader.ExpectToken("{")) continue;
            bool hasPosition = false;
            for (;;) {
                reader.NextToken();
                if (!reader.HasToken() || reader.TokenIs("}")) break;
                if (reader.TokenIs("POS")) {
                    for (float& v : patch.position) v = reader.ReadFloat();
                    hasPosition = true;
                } else if (reader.TokenIs("LENGTH")) {
                    patch.length = reader.ReadFloat();
                } else if (reader.TokenIs("WIDTH")) {
                    patch.width = reader.ReadFloat();
                } else if (reader.TokenIs("ROT")) {
                    patch.rotation = reader.ReadFloat();
                }
            }
            if (!hasPosition) {
                DebugPrint("WARNING: WATERPATCHES: a WATERPATCH of %s has no POS; it is left out\n", m_Name);
                continue;
            }
            const int32_t handle = WaterCreatePatch(&patch, static_cast<uint32_t>(m_BlockNumber), 0, 0, 0);
            if (next < room) m_WaterPatches[next++] = handle;
        }
    }
    return true;
}

void LandBlock::ReleaseWaterPatches() {
    for (int32_t handle : m_WaterPatches) {
        if (handle == -1) break;
        WaterReleasePatch(handle);
    }
    // Emptying the list keeps a later release, such as the one NUMPATCHES makes, from giving the
    // same handles back twice.
    m_WaterPatches.clear();
}

// ---- Rigid bodies ---------------------------------------------------------------------------------

void LandBlock::EnableRigidBodies() {
    if (m_GraphicsArchive == nullptr) return;
    const int32_t count = m_GraphicsArchive->CountEntriesOfType(ARCHIVE_TYPE_RIGID_BODY);
    for (int32_t i = 0; i < count; ++i) {
        RigidBody* body = static_cast<RigidBody*>(m_GraphicsArchive->GetNthOfType(i, ARCHIVE_TYPE_RIGID_BODY));
        // Locked bodies are left as they are, neither enabled nor reset; DisableRigidBodies makes
        // no such test.
        if (body == nullptr || body->IsLocked()) continue;
        body->Enable();
        body->Reset();
        // The qualified name calls the base class version directly, passing over any override in
        // the shape's own class.
        if (CollisionBody* shape = body->GetFirstCollisionBody()) shape->Object::Enable();
    }
}

void LandBlock::DisableRigidBodies() {
    if (m_GraphicsArchive == nullptr) return;
    const int32_t count = m_GraphicsArchive->CountEntriesOfType(ARCHIVE_TYPE_RIGID_BODY);
    for (int32_t i = 0; i < count; ++i) {
        if (RigidBody* body = static_cast<RigidBody*>(m_GraphicsArchive->GetNthOfType(i, ARCHIVE_TYPE_RIGID_BODY))) {
            body->Disable();
            // Its shape too: the other bodies' walks would still meet it.
            if (CollisionBody* shape = body->GetFirstCollisionBody()) shape->Object::Disable();
        }
    }
}
