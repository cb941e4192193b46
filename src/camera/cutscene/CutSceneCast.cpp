// The cut-scene's cast, cameras and sounds: the load steps that turn the record's names
// and numbers into live objects (land blocks, scenes, world movers, action points,
// scene nodes, camera paths, samples and sounds, speech banks), the placement of the
// actors, the camera upkeep, and what the commands do to them. Every index a command
// names is checked against its list here: a failed lookup skips the effect.

#include "camera/cutscene/CutSceneState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/WideScreen.h"
#include "camera/Camera.h"
#include "core/Archive.h"
#include "core/ArcBank.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "scene/ParticleEmitter.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/AnimatorList.h"
#include "sound/SampleArchive.h"
#include "sound/Sound3d.h"
#include "sound/SoundArcBank_c.h"
#include "sound/SoundListener.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "vehicle/Engine.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandState.h"
#include "world/movers/Character.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <cstring>
#include <string>

namespace {

// The world is looked up afresh on each call and may be null; WorldCamera and BindMovers both test
// for that.
World* TheWorld() { return Land::GetWorld(); }

Camera* WorldCamera() {
    World* world = TheWorld();
    return world ? world->currentCamera : nullptr;
}

// Settled means nothing is left to wait for: no archive, a loaded one or a failed one. A failed
// archive therefore never holds up a load step, but the caller must still test IsLoaded before
// using it.
bool ArchiveSettled(Archive* archive) {
    return archive == nullptr || archive->IsLoaded() || archive->GetState() == ARCHIVE_FAILED;
}

// Placement at an action point: position P + p, rotation rows A x B.
Matrix4 PlaceAt(const Matrix4& point, const float offset[3], const CutSceneRotation& rotation) {
    // The offset is added along the world axes and is not turned by the point's rotation: a point
    // at (10, 0, 5) with offset (1, 0, 0) gives (11, 0, 5) whichever way the point faces. Row 3
    // holds the position, which is why callers read it back from m[12] to m[14].
    Matrix4 out = Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.at(r, c) = point.at(r, 0) * rotation.rows[0][c] + point.at(r, 1) * rotation.rows[1][c] +
                           point.at(r, 2) * rotation.rows[2][c];
        }
        out.at(r, 3) = 0.0f;
        out.at(3, r) = point.at(3, r) + offset[r];
    }
    out.at(3, 3) = 1.0f;
    return out;
}


} // namespace

// ---- The game camera as the paths see it ---------------------------------------------------

void CutSceneGameCamera::GetMatrix(float* out) {
    // With no world or no camera the path reads an identity matrix, so out is filled in either
    // case. It must have room for the whole matrix.
    Camera* camera = WorldCamera();
    const Matrix4 m = camera ? camera->GetMatrix() : Matrix4::Identity();
    std::memcpy(out, m.m, sizeof(m.m));
}

void CutSceneGameCamera::SetPosition(const Vec3& position) {
    if (Camera* camera = WorldCamera()) camera->SetPosition(position);
}

void CutSceneGameCamera::SetTarget(const Vec3& point) {
    if (Camera* camera = WorldCamera()) camera->SetTarget(point);
}

void CutSceneGameCamera::UpdateFollow() {
    if (Camera* camera = WorldCamera()) camera->UpdateFollow();
}

// ---- Load steps 1 .. 16 ---------------------------------------------------------------------

bool CutSceneState::CastLoadStep(int32_t step) {
    // Returns true when the step is finished and false while it still waits. A waiting step is
    // entered again from its top, so the cases skip what an earlier pass already did or do it over
    // harmlessly. The order matters: movers, scenes and action points are resolved before the
    // placement steps 8 and 9 use them. An unknown step number counts as finished.
    switch (step) {
    case 1:
        for (int32_t i = 0; i < data.landBlockCount; ++i) {
            // An entry that already holds an archive is left alone, so running the step again does
            // not stream it a second time.
            if (data.landBlocks[i].archiveName[0] != '\0' && landArchives[i] == nullptr)
                landArchives[i] = Land::StreamThrough(data.landBlocks[i].archiveName, dataBank);
        }
        return true;
    case 2:
        for (Archive* a : landArchives)
            if (!ArchiveSettled(a)) return false;
        return true;
    case 3:
        for (int32_t i = 0; i < data.landBlockCount; ++i) {
            const CutSceneLandBlockEntry& e = data.landBlocks[i];
            // Bit i of landScriptDone marks entry i as run, entry 3 being 0x8, so a pass that
            // resumes after a wait does not run a finished script again. The mask has one bit per
            // entry, which bounds how many land blocks it can track.
            if (e.scriptName[0] == '\0' || (landScriptDone & (1u << i))) continue;
            // The script's animators take their animations from the entry's archive.
            if (AnimatorList* list = LandAnimators(e.block)) {
                Archive* archive = landArchives[i];
                // On a resumed pass the list already has this archive and nothing happens. A list
                // that takes a different archive keeps it, and only the warning is printed.
                if (archive && archive->IsLoaded() && list->GetAlternativeArchive() != archive) {
                    if (list->GetAlternativeArchive() == nullptr) {
                        list->SetAlternativeArchive(archive);
                    } else {
                        DebugPrint("WARNING: CutSceneState %s: land block %d's animators already take another "
                                   "archive; %s is not given to them\n",
                                   cutSceneName, e.block, archive->GetFileName());
                    }
                }
            }
            // The loading block is global state, so it is set just around the call and put back
            // before the result is tested. A script that needs several passes thus gets its block
            // again each time, and other loading in between does not see it.
            LandBlock* saved = g_LoadingLandBlock;
            g_LoadingLandBlock = Land::GetBlockRecord(e.block);
            const bool done = GameLoadScript::RunScript(e.scriptName, dataBank, GameLoadScript::NO_SLOT);
            g_LoadingLandBlock = saved;
            // Scripts run strictly one after another: entries behind an unfinished one wait for
            // it.
            if (!done) return false;
            landScriptDone |= 1u << i;
        }
        return true;
    case 4:
        for (int32_t i = 0; i < data.sceneCount; ++i) {
            SceneSlot& s = scenes[static_cast<size_t>(i)];
            // An instance found in an earlier pass is kept, so its saved matrix is taken once
            // only. If the archive failed or lacks the name, the instance stays null and the later
            // steps pass over that scene.
            if (s.archive == nullptr || s.instance) continue;
            if (!ArchiveSettled(s.archive)) return false;
            if (s.archive->IsLoaded())
                s.instance = static_cast<T_INSTANCE*>(s.archive->GetInstance(data.scenes[i].instanceName));
            // This must come before step 8, which overwrites the scene's matrix when the actors
            // are placed.
            if (s.instance) s.instance->GetMatrix(s.saved.m);
        }
        return true;
    case 5: return BindMovers();
    case 6: return AddCharacterNodes();
    case 7:
        for (int32_t i = 0; i < data.actionPointCount; ++i) {
            const CutSceneActionPointEntry& e = data.actionPoints[i];
            // A lookup that finds nothing leaves null here. ActionPoint then returns null, and
            // whatever wanted the point is handled as if it had none.
            actionPoints[static_cast<size_t>(i)] =
                e.global ? Land::FindFirstActionPointEx(e.id, e.index, e.kind, e.fourth)
                         : Land::FindLandBlockActionPoint(e.id, e.index, false, -1);
        }
        return true;
    case 8:
        if (data.placeActors) {
            for (int32_t i = 0; i < data.sceneCount; ++i) {
                SceneSlot& s = scenes[static_cast<size_t>(i)];
                UserData* point = ActionPoint(data.scenes[i].actionPoint);
                if (s.instance && point) {
                    const Matrix4 m = PlaceAt(point->GetMatrix(), data.scenes[i].offset, data.scenes[i].rotation);
                    s.instance->SetMatrix(m.m);
                }
            }
        }
        // No camera is current yet. Without this, SelectCamera could take its early exit for a
        // camera equal to the old value and never place it.
        currentCamera = -1;
        return true;
    case 9: PlaceMovers(); return true;
    case 10:
        // Particles may name nodes in land blocks only, so a scene index gives null for them;
        // instances may name nodes in either.
        for (int32_t i = 0; i < data.particleCount; ++i) particles[static_cast<size_t>(i)] = ResolveNode(data.particles[i], false);
        for (int32_t i = 0; i < data.instanceCount; ++i) instances[static_cast<size_t>(i)] = ResolveNode(data.instances[i], true);
        return true;
    case 11: PrepareCameras(); return true;
    case 12:
        for (int32_t i = 0; i < data.cameraCount; ++i) {
            Path& p = pathState[i];
            // Cameras without an archive have no script to run, and PrepareCameras marks those
            // that got no slot as done, so both are passed over.
            if (p.archive == nullptr || p.scriptDone) continue;
            if (!ArchiveSettled(p.archive)) return false;
            const bool ran = GameLoadScript::RunScript(data.cameras[i].scriptName, dataBank, p.slot);
            // The runner has taken its own reference to the script's archive with its
            // first call: the early one goes, or the runner would wait for it for ever.
            Release(p.script);
            if (!ran) return false;
            // The script has been run to its end with this slot, so the slot number is forgotten
            // and the camera is not run again on a resumed pass.
            p.scriptDone = 1;
            p.slot = -1;
        }
        return true;
    case 13: StreamSamples(); return true;
    case 14: return BindSounds();
    case 15:
        for (int32_t i = 0; i < data.speechBankCount; ++i) speechBanks[static_cast<size_t>(i)] = SpeechBank::Reference(data.speechBanks[i]);
        return true;
    case 16:
        // A failed bank ends the wait just as a loaded one does; QueueSpeech tests IsLoaded again
        // before it uses a bank.
        for (SpeechBank* bank : speechBanks)
            if (bank && !bank->IsLoaded() && bank->GetState() != SoundArchive::STATE_FAILED) return false;
        return true;
    default: return true;
    }
}

// An index out of range, such as -1, gives null, so callers can pass a record's index unchecked
// and test only the result.
UserData* CutSceneState::ActionPoint(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(actionPoints.size()) ? actionPoints[static_cast<size_t>(index)]
                                                                           : nullptr;
}

T_INSTANCE* CutSceneState::ResolveNode(const CutSceneIndexedName& entry, bool scenesToo) const {
    // Indices of -100 and below name a land block: -100 is block 0 and -103 is block 3. Values
    // from -99 to -1 name nothing, and those from 0 up are scenes, accepted only when scenesToo is
    // set.
    if (entry.index <= -100) {
        LandBlock* block = Land::GetBlockRecord(-entry.index - 100);
        return block ? block->FindInstance(entry.name) : nullptr;
    }
    if (!scenesToo || entry.index < 0 || entry.index >= data.sceneCount) return nullptr;
    T_INSTANCE* scene = scenes[static_cast<size_t>(entry.index)].instance;
    if (scene == nullptr) return nullptr;
    // The scene itself can be the named node, so its own name is compared, ignoring case, before
    // its children are searched.
    if (scene->GetName() && StrEqualNoCase(scene->GetName(), entry.name)) return scene;
    return scene->FindChild(entry.name);
}

Mover* CutSceneState::GetBoundMover(int32_t entry) const {
    if (entry < 0 || entry >= static_cast<int32_t>(movers.size())) return nullptr;
    return static_cast<Mover*>(movers[static_cast<size_t>(entry)].Get());
}

T_INSTANCE* CutSceneState::MoverInstance(int32_t entry) const {
    Mover* mover = GetBoundMover(entry);
    return mover ? mover->m_Instance : nullptr;
}

// Binds every active entry to a world mover by id, in entry order, and returns false as soon as
// one cannot be found. The next call starts again from entry 0 and binds the earlier entries anew.
// With no world it returns true and leaves the entries unbound.
bool CutSceneState::BindMovers() {
    World* world = TheWorld();
    if (world == nullptr) return true;
    for (int32_t i = 0; i < data.moverCount; ++i) {
        const CutSceneMoverEntry& e = data.movers[i];
        if (!e.active) continue;
        const uint16_t id = static_cast<uint16_t>(e.id);
        Mover* found = world->FindMoverById(id);
        while (found) {
            bool clash = false;
            // Two entries may share a mover unless either is exclusive. If entries 0 and 1 both
            // ask for id 7 and one of them is exclusive, entry 1 moves on to the next mover with
            // id 7; if neither is, both get the same one. Looking at earlier entries is enough,
            // since they were bound in this same pass.
            for (int32_t j = 0; j < i && !clash; ++j) {
                clash = data.movers[j].active && GetBoundMover(j) == found && (data.movers[j].exclusive || e.exclusive);
            }
            if (!clash) break;
            found = world->FindNextMoverById(id);
        }
        // The result is stored even when null, so a binding from an earlier pass does not outlive
        // a failed lookup.
        movers[static_cast<size_t>(i)].Set(found);
        if (found == nullptr) {
            // The wait can last many passes, so the message is printed only once.
            if (!moverWaitLogged) {
                DebugPrint("CutSceneState %s: waiting for world mover %d (entry %d)\n", cutSceneName, e.id, i);
                moverWaitLogged = true;
            }
            return false;
        }
    }
    // Reached only when all active entries are bound, so no animation starts on part of the cast
    // while the rest is still awaited.
    if (data.placeActors) {
        for (int32_t i = 0; i < data.moverCount; ++i) {
            const CutSceneMoverEntry& e = data.movers[i];
            Mover* mover = GetBoundMover(i);
            if (e.active && mover && e.animFile[0] != '\0')
                mover->SetAnimation(e.animFile, e.animName, e.variantAnimName, e.variantAnimFile, false);
        }
    }
    return true;
}

// An action point takes precedence over an attachment, which applies to characters only. An entry
// with neither stays where the world has it. It relies on the movers bound in step 5 and the
// points found in step 7.
void CutSceneState::PlaceMovers() {
    if (!data.placeActors) return;
    for (int32_t i = 0; i < data.moverCount; ++i) {
        const CutSceneMoverEntry& e = data.movers[i];
        Mover* mover = GetBoundMover(i);
        if (!e.active || mover == nullptr) continue;
        if (UserData* point = ActionPoint(e.actionPoint)) {
            const Matrix4 m = PlaceAt(point->GetMatrix(), e.offset, e.rotation);
            const Vec3 position{m.m[12], m.m[13], m.m[14]};
            if (e.kind == CutSceneMoverEntry::VEHICLE) {
                // The entry's kind chooses the treatment, but the mover must really be of that
                // class; if it is not, it is left untouched. The character branch follows the same
                // rule.
                if (auto* vehicle = ObjectCast<VehicleMover>(mover)) {
                    vehicle->PlaceOnLand(position, m, true, 0.2f, false);
                    // The engine is stopped as part of the placement; SwitchEngine can start it
                    // again on command.
                    if (auto* engine = ObjectCast<Engine>(vehicle->m_Engine)) engine->Stop();
                    vehicle->SetControlMode(3);
                }
            } else if (e.kind == CutSceneMoverEntry::CHARACTER) {
                if (ObjectCast<Character>(mover)) {
                    mover->Enable();
                    mover->Reset();
                    mover->SetNumLights(3);
                    mover->ReleaseProjectors();
                    // The matrix is set after Enable and Reset so that the cut-scene's placement
                    // is the last one applied.
                    mover->SetMatrix(m);
                }
            } else {
                mover->ReleaseProjectors();
                mover->Enable();
                mover->Reset();
                mover->SetMatrix(m);
            }
        } else if (e.attach >= 0 && e.kind == CutSceneMoverEntry::CHARACTER && ObjectCast<Character>(mover)) {
            // With no action point, the character takes the matrix of the mover it is attached to.
            // The loop runs in entry order, so a target earlier in the list has already been
            // placed; SyncAttachedCharacters repeats the copy later.
            mover->Enable();
            mover->Reset();
            if (T_INSTANCE* target = MoverInstance(e.attach)) {
                Matrix4 m;
                target->GetMatrix(m.m);
                mover->SetMatrix(m);
                DebugPrint(" Truck at set %f %f %f\n", static_cast<double>(m.m[12]), static_cast<double>(m.m[13]),
                           static_cast<double>(m.m[14]));
            }
        }
    }
}

// Copies each target's whole matrix onto its attached character, with no offset kept between them.
// The action point is not considered: a character that has both a point and an attachment is first
// placed at the point and then moved onto its target by this call.
void CutSceneState::SyncAttachedCharacters() {
    for (int32_t i = 0; i < data.moverCount; ++i) {
        const CutSceneMoverEntry& e = data.movers[i];
        if (!e.active || e.kind != CutSceneMoverEntry::CHARACTER || e.attach < 0) continue;
        Mover* mover = GetBoundMover(i);
        T_INSTANCE* target = MoverInstance(e.attach);
        if (mover == nullptr || target == nullptr || !ObjectCast<Character>(mover)) continue;
        Matrix4 m;
        target->GetMatrix(m.m);
        mover->SetMatrix(m);
    }
}

// ---- Cameras --------------------------------------------------------------------------------

int32_t CutSceneState::CameraSlotHook(ScriptReader& reader, const char* word) {
    // The context is the address of the CameraSlot that PrepareCameras registered, so that element
    // must not move while the script can still run. A return of -1 refuses a word and 0 means it
    // was consumed.
    auto* slot = reinterpret_cast<CameraSlot*>(GameLoadScript::GetSlotContext());
    if (slot == nullptr || !StrEqual(word, "ANIMATOR")) return -1;
    // The graph's animations come from the camera's archive; its bones are the dummy's.
    if (slot->archive && slot->archive->IsLoaded()) slot->path->SetMainArchive(slot->archive);
    // The archive has to be set before this read, which resolves the animations. The loaded flag
    // raised afterwards is the camera's scriptLoaded, without which UpdateCameras does not advance
    // the path.
    slot->path->Read(reader, slot->model);
    *slot->loaded = 1;
    return 0;
}

void CutSceneState::PrepareCameras() {
    if (Camera* camera = WorldCamera()) camera->SetMode(32, 1);
    for (int32_t i = 0; i < data.cameraCount; ++i) {
        const CutSceneCameraEntry& e = data.cameras[i];
        Path& p = pathState[i];
        // Copied before the archive test, because SelectCamera uses the field of view and the
        // keep-running flag even for a camera that has no animation.
        p.fov = e.fov;
        p.keepRunning = e.keepRunning;
        if (e.archiveName[0] == '\0') continue;
        // Only the selected camera places the game camera (SelectCamera binds it); a
        // camera kept running animates on without moving it.
        paths[i].Bind(nullptr, dumb);
        if (p.archive == nullptr) p.archive = Land::StreamThrough(e.archiveName, dataBank);
        // The slot is filled before its address is handed to the script runner, since the hook
        // reads all of these fields through that address.
        cameraSlots[i].path = &paths[i];
        cameraSlots[i].archive = p.archive;
        cameraSlots[i].loaded = &p.scriptLoaded;
        cameraSlots[i].model = dumb;
        p.slot = GameLoadScript::AddArchiveSlot(&CutSceneState::CameraSlotHook, reinterpret_cast<intptr_t>(&cameraSlots[i]));
        if (p.slot < 0) {
            DebugPrint("ERROR: CutSceneState %s: no script slot for camera %d; it is not animated\n", cutSceneName, i);
            // Marked as done so that step 12 does not try to run a script without a slot. The
            // camera can still be selected and placed.
            p.scriptDone = 1;
        }
    }
}

// Makes one camera current: it binds the paths, places the game camera, sets the angle and then
// lets the path act. Selecting the current camera again, or an index out of range, changes
// nothing, so a running shot is not restarted.
void CutSceneState::SelectCamera(int32_t camera) {
    if (camera == currentCamera || camera < 0 || camera >= data.cameraCount) return;
    // All path slots are visited so that exactly one is left selected and bound to the game
    // camera. The others lose it, and two paths cannot drive it at once.
    for (int32_t i = 0; i < MAX_PATHS; ++i) {
        pathState[i].selected = i == camera ? 1 : 0;
        if (pathState[i].archive) paths[i].Bind(i == camera ? &gameCamera : nullptr, dumb);
    }
    // The outgoing camera is remembered only if it keeps running. Going from such a camera 2 to
    // camera 5 stores 2, and UpdateCameras returns there when 5's animation ends; otherwise -1
    // means no return. This has to read currentCamera before the next line replaces it.
    previousCamera = currentCamera >= 0 && pathState[currentCamera].keepRunning ? currentCamera : -1;
    currentCamera = camera;
    const CutSceneCameraEntry& e = data.cameras[camera];
    Camera* world = WorldCamera();
    cameraActionPoint = -1;
    if (UserData* point = ActionPoint(e.actionPoint)) {
        const Matrix4 m = PlaceAt(point->GetMatrix(), e.offset, e.rotation);
        if (world) world->SetMatrix(m);
        // The dummy is moved together with the game camera because the path's bones are the
        // dummy's, so the animation plays relative to this placement.
        if (dumb) dumb->SetMatrix(m.m);
        cameraActionPoint = e.actionPoint;
    } else if (T_INSTANCE* instance = MoverInstance(e.mover)) {
        Matrix4 m;
        instance->GetMatrix(m.m);
        if (dumb) dumb->SetMatrix(m.m);
        if (world) world->SetMatrix(m);
    }
    // Needed for cameras without an animation too. It comes before the path update, so whatever
    // the path sets itself comes last.
    if (world) world->SetAngle(pathState[camera].fov, 0.0f);
    // A step of zero time applies the path's pose at once without advancing the animation.
    paths[camera].Update(0.0f);
    userControl.path = &paths[camera];
    userControl.Snap(userControl.enabled);
}

void CutSceneState::UpdateCameras() {
    // The return to the kept camera is decided before the paths advance, so the update loop below
    // already sees the new selection. Only one path is selected, hence the break after the first
    // match.
    if (previousCamera >= 0) {
        for (int32_t i = 0; i < data.cameraCount; ++i) {
            if (!pathState[i].scriptLoaded || !pathState[i].selected) continue;
            AnimNode* root = paths[i].GetRoot();
            if (root && !root->IsPlaying()) SelectCamera(previousCamera);
            break;
        }
    }
    for (int32_t i = 0; i < data.cameraCount; ++i) {
        // Unselected cameras that keep running advance here as well, so a return finds them
        // further along rather than where they were left.
        if (pathState[i].scriptLoaded && (pathState[i].selected || pathState[i].keepRunning)) paths[i].Update(StepTime());
    }
}

// ---- Sounds and speech ----------------------------------------------------------------------

void CutSceneState::StreamSamples() {
    // With one or two samples each has its own archive for the whole cut-scene, and the 5 in
    // ringStep keeps StepSampleRing idle. With more, only two are held at a time.
    if (data.sampleCount <= 2) {
        for (int32_t i = 0; i < data.sampleCount; ++i)
            if (soundBank) sampleArchives[i] = SoundArcBank_c::StreamArchive(soundBank, data.samples[i].archiveName, 0, -1);
        ringStep = 5;
        return;
    }
    // Ordered by start time; the first two take the ring's two slots.
    for (int32_t i = 0; i < data.sampleCount; ++i) ringOrder[i] = i;
    // An insertion sort of indices; the samples themselves stay in record order because the sounds
    // refer to them by index. Starts of 5, 2 and 9 give the order 1, 0, 2. The strict comparison
    // keeps samples with equal starts in record order.
    for (int32_t i = 1; i < data.sampleCount; ++i)
        for (int32_t j = i; j > 0 && data.samples[ringOrder[j]].start < data.samples[ringOrder[j - 1]].start; --j)
            std::swap(ringOrder[j], ringOrder[j - 1]);
    for (int32_t slot = 0; slot < 2; ++slot) {
        const int32_t s = ringOrder[slot];
        data.samples[s].ringSlot = slot;
        if (soundSubBank) ringArchives[slot] = SoundArcBank_c::StreamArchive(soundSubBank, data.samples[s].archiveName, 0, 42);
    }
    // Both counters are positions in ringOrder, not sample numbers: ringCurrent is the next sample
    // to end and ringNext the next to be loaded. Step 4 holds the ring until BindSounds has bound
    // the first two.
    ringNext = 2;
    ringCurrent = 0;
    ringStep = 4;
}

// Hides the two storage schemes from callers. Null means the sample is not held now, which in the
// ring is normal for one that has ended or has not had its turn.
SampleArchive* CutSceneState::SampleOf(int32_t sample) const {
    if (sample < 0 || sample >= data.sampleCount) return nullptr;
    if (data.sampleCount <= 2) return sampleArchives[sample];
    const int32_t slot = data.samples[sample].ringSlot;
    return slot == 0 || slot == 1 ? ringArchives[slot] : nullptr;
}

// Waits until each held sample is loaded or failed, then gives the sounds their samples. A sound
// whose sample is not held or failed is skipped, and PlaySound refuses it as long as it has none.
bool CutSceneState::BindSounds() {
    for (int32_t i = 0; i < data.sampleCount; ++i) {
        SampleArchive* a = SampleOf(i);
        if (a && !a->IsLoaded() && a->GetState() != SoundArchive::STATE_FAILED) return false;
    }
    for (int32_t i = 0; i < data.soundCount; ++i) {
        SampleArchive* a = SampleOf(data.sounds[i].index);
        if (a && a->IsLoaded()) sounds[static_cast<size_t>(i)]->SetSample(a, data.sounds[i].name, true);
    }
    // Step 0 lets StepSampleRing hand on slots again.
    if (data.sampleCount > 2) ringStep = 0;
    return true;
}

void CutSceneState::StepSampleRing() {
    // With more than two samples the two ring slots are handed on in start order: the
    // slot of a sample whose end time has passed takes the next sample.
    if (ringStep != 0 || ringNext >= data.sampleCount) return;
    const CutSceneBlock* block = currentBlock >= 0 && currentBlock < data.BlockCount() ? &data.blocks[static_cast<size_t>(currentBlock)] : nullptr;
    if (block == nullptr) return;
    const int32_t ending = ringOrder[ringCurrent];
    // The current block's time is the clock: a sample ending at 12 is kept while the block's time
    // is 10 and gives up its slot at 12. Only the sample at ringCurrent is examined, so the slots
    // are freed in start order.
    if (data.samples[ending].end > block->time) return;
    const int32_t slot = data.samples[ending].ringSlot;
    // The sounds let go of the sample before its archive is released, so none is left pointing
    // into freed data.
    for (int32_t i = 0; i < data.soundCount; ++i)
        if (data.sounds[i].index == ending) sounds[static_cast<size_t>(i)]->ClearSample();
    SoundArchive::Release(reinterpret_cast<SoundArchive**>(&ringArchives[slot]));
    // From here SampleOf returns null for the ended sample instead of the archive that takes over
    // its slot.
    data.samples[ending].ringSlot = -1;
    const int32_t next = ringOrder[ringNext];
    data.samples[next].ringSlot = slot;
    if (soundSubBank) ringArchives[slot] = SoundArcBank_c::StreamArchive(soundSubBank, data.samples[next].archiveName, 0, 42);
    // With four samples in start order a, b, c, d, c takes a's slot and then d takes b's. After
    // that ringNext equals the count, the ring stops, and the last two stay until ReleaseAll.
    ++ringCurrent;
    ++ringNext;
    ringStep = 4; // binds once loaded
    pendingRingSample = next;
}

// Starts a sound, or with again set repeats one, which is allowed for looping sounds only. Returns
// false if the sound has no sample or gets no slot.
bool CutSceneState::PlaySound(int32_t sound, float duration, bool again) {
    if (sound < 0 || sound >= data.soundCount) return false;
    Sound3d& handle = *sounds[static_cast<size_t>(sound)];
    if (handle.GetSample() == nullptr) return false;
    if (again && !handle.IsLooping()) return false;
    // Counted before the slot is asked for, so a first start that finds no free slot still counts;
    // repeats do not.
    if (!again) ++soundsStarted;
    if (!handle.AcquireSlot()) return false;
    handle.SetToListener();
    handle.SetVolume(speech::kMaxVolume);
    handle.SetLoopTimeout(duration);
    handle.Play();
    return true;
}

bool CutSceneState::QueueSpeech(int32_t line, int32_t speakerMover) {
    if (line < 0 || line >= data.speechLineCount) return false;
    const CutSceneIndexedName& entry = data.speechLines[line];
    if (entry.index < 0 || entry.index >= static_cast<int32_t>(speechBanks.size())) return false;
    SpeechBank* bank = speechBanks[static_cast<size_t>(entry.index)];
    if (bank == nullptr || !bank->IsLoaded()) return false;
    // A speaking character's mouth follows the line.
    auto* speaker = ObjectCast<Character>(GetBoundMover(speakerMover));
    // The speaker is optional: an index that gives no character only means no lip movement, and
    // the line is still queued.
    if (!bank->QueueLine(entry.name, speaker ? speaker->GetLipSyncTarget() : nullptr, nullptr, 1.0f)) return false;
    // Recorded only once the bank has accepted the line, so a refused line does not become the
    // awaited one.
    SetAwaitedSpeech(bank, entry.name);
    return true;
}

void CutSceneState::StopSpeech() {
    speech::Stop(true);
}

// ---- The other effects ----------------------------------------------------------------------

T_INSTANCE* CutSceneState::AttachNode(int32_t index, const char* name) const {
    T_INSTANCE* base = nullptr;
    // Movers and scenes share one index range: 2 is mover entry 2, and 1003 is scene 3. A negative
    // index goes to the mover lookup, which returns null.
    if (index >= 1000) {
        const int32_t scene = index - 1000;
        base = scene < data.sceneCount ? scenes[static_cast<size_t>(scene)].instance : nullptr;
    } else {
        base = MoverInstance(index);
    }
    if (base == nullptr) return nullptr;
    if (base->GetName() && StrEqualNoCase(base->GetName(), name)) return base;
    return base->FindChild(name);
}

// Changes nothing; it tells the caller whether both ends exist, whereas AlignAttach returns
// silently when either is missing.
bool CutSceneState::ResolveAttach(int32_t indexA, const char* nameA, int32_t indexB, const char* nameB) {
    return AttachNode(indexA, nameA) != nullptr && AttachNode(indexB, nameB) != nullptr;
}

void CutSceneState::AlignAttach(int32_t indexA, const char* nameA, int32_t indexB, const char* nameB) {
    T_INSTANCE* a = AttachNode(indexA, nameA);
    T_INSTANCE* b = AttachNode(indexB, nameB);
    if (a == nullptr || b == nullptr) return;
    // B's topmost ancestor takes A's placement (B sits on A).
    T_INSTANCE* top = b;
    while (top->GetParent()) top = top->GetParent();
    Matrix4 m;
    a->GetMatrix(m.m);
    // The whole tree that contains B moves, and B keeps its own offset from the top node. The
    // world matrix is then refreshed from the top, so the new placement takes hold at once.
    top->SetMatrix(m.m);
    top->UpdateWorldMatrix();
}

void CutSceneState::ShowAttachScene(int32_t indexB, bool show) {
    // Only scenes are shown or hidden here; an index below 1000 is a mover and is left alone.
    if (indexB < 1000) return;
    const int32_t scene = indexB - 1000;
    if (scene < data.sceneCount && scenes[static_cast<size_t>(scene)].instance)
        scenes[static_cast<size_t>(scene)].instance->SetDrawChildren(show);
}

// Returns false when the mover is unbound, is not a vehicle or has no engine of the expected
// class.
bool CutSceneState::SwitchEngine(int32_t mover, bool off) {
    if (mover < 0 || mover >= data.moverCount) return false;
    auto* vehicle = ObjectCast<VehicleMover>(GetBoundMover(mover));
    auto* engine = vehicle ? ObjectCast<Engine>(vehicle->m_Engine) : nullptr;
    if (engine == nullptr) return false;
    if (off) {
        engine->Stop();
    } else {
        engine->Start();
    }
    return true;
}

bool CutSceneState::SetParticleEmitting(int32_t particle, bool emit) {
    if (particle < 0 || particle >= data.particleCount) return false;
    return SetNodeEmitting(particles[static_cast<size_t>(particle)], emit);
}

// Walks the node and everything below it, since emitters may sit at any depth, and returns true if
// at least one was found.
bool CutSceneState::SetNodeEmitting(T_INSTANCE* node, bool restart) {
    if (node == nullptr) return false;
    bool found = false;
    if (auto* emitter = dynamic_cast<ParticleEmitter*>(node)) {
        if (restart) {
            emitter->Restart();
        } else {
            emitter->StopEmitting();
        }
        found = true;
    }
    // The recursive call stands before the "or" on purpose: the other way round, the first emitter
    // found would stop the remaining children from being visited.
    for (int32_t i = 0; i < node->GetChildCount(); ++i) found = SetNodeEmitting(node->GetChild(i), restart) || found;
    return found;
}

// The last argument is a position in the list, not an instance number: with the list 4, 7, 9 and
// shown 1, all three are hidden and then 7 is shown. A position out of range, such as -1, leaves
// them all hidden. Hiding everything first means an instance listed twice still ends up visible.
void CutSceneState::ShowOneInstance(const int32_t* list, int32_t count, int32_t shown) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = list[i];
        if (index >= 0 && index < data.instanceCount && instances[static_cast<size_t>(index)])
            instances[static_cast<size_t>(index)]->SetDrawChildren(false);
    }
    if (shown >= 0 && shown < count) {
        const int32_t index = list[shown];
        if (index >= 0 && index < data.instanceCount && instances[static_cast<size_t>(index)])
            instances[static_cast<size_t>(index)]->SetDrawChildren(true);
    }
}

T_INSTANCE* CutSceneState::GetInstanceNode(int32_t entry) const {
    // Checked against the vector as well as the record's count, so a call made before the vector
    // is filled gets null.
    return entry >= 0 && entry < data.instanceCount && static_cast<size_t>(entry) < instances.size()
               ? instances[static_cast<size_t>(entry)]
               : nullptr;
}

bool CutSceneState::SetMorphWeight(int32_t instance, int32_t morph, float weight) {
    return SetNodeMorphWeight(GetInstanceNode(instance), morph, weight);
}

bool CutSceneState::SetNodeMorphWeight(T_INSTANCE* node, int32_t morph, float weight) {
    // The mesh keeps the weight; nothing more applies it, the draw reads it.
    if (node == nullptr || morph < 0 || morph >= 16) return false;
    return node->SetLightWeight(morph, weight);
}

bool CutSceneState::SetMoverVisible(int32_t mover, bool visible) {
    Mover* m = mover >= 0 && mover < data.moverCount ? GetBoundMover(mover) : nullptr;
    if (m == nullptr) return false;
    m->SetVisible(visible);
    return true;
}

// ---- Release --------------------------------------------------------------------------------

// Unload waits for the archives whose last reference this was; one that others still
// hold (a land block's archive the land keeps) stays listed and is not waited for.
void CutSceneState::Release(Archive*& archive) {
    if (archive == nullptr) return;
    // The name is copied before the release, because the archive may no longer exist after it.
    if (archive->GetRefCount() <= 1) releasedNames.emplace_back(archive->GetFileName());
    ReleaseArchive(&archive);
}

// Releases in two separate parts. With endOfPlay false it gives up the dummy, the cameras and the
// land archives; with true, the scenes and the samples. Neither call does the other's work.
void CutSceneState::ReleaseAll(bool endOfPlay) {
    if (!endOfPlay) {
        Release(dummyArchive);
        dumb = nullptr;
        for (int32_t i = 0; i < MAX_PATHS; ++i) {
            // Each path drops its camera and model before its own archive is released.
            paths[i].Bind(nullptr, nullptr);
            Release(pathState[i].archive);
            Release(pathState[i].script);
        }
        // Each land block's animators let go of the cut-scene's archive (and of what they
        // read from it) before the archive goes.
        for (int32_t i = 0; i < data.landBlockCount; ++i) {
            AnimatorList* list = landArchives[i] ? LandAnimators(data.landBlocks[i].block) : nullptr;
            if (list) list->ReleaseAlternativeArchive(landArchives[i]);
        }
        for (Archive*& a : landArchives) Release(a);
        return;
    }
    for (SceneSlot& s : scenes) {
        // The instance came from the archive, so the pointer is cleared before the archive goes.
        s.instance = nullptr;
        Release(s.archive);
    }
    // Sounds drop their samples before either set of sample archives is released, in the same
    // order StepSampleRing keeps.
    for (auto& sound : sounds) sound->ClearSample();
    for (SampleArchive*& a : sampleArchives) SoundArchive::Release(reinterpret_cast<SoundArchive**>(&a));
    for (SampleArchive*& a : ringArchives) SoundArchive::Release(reinterpret_cast<SoundArchive**>(&a));
}

// Returns -1 while any recorded archive is still listed and 0 when all are gone, so it is meant to
// be called until it gives 0. The names are kept until then, and each call checks them from the
// start.
int32_t CutSceneState::Unload() {
    for (const std::string& name : releasedNames)
        if (IsArchiveListed(name.c_str())) return -1;
    releasedNames.clear();
    return 0;
}

void CutSceneState::Draw() {
    // The letterbox: a black bar of the bar level's height at the top and the bottom.
    if (g_WideScreen != 0 || bars.level <= 0) return;
    // Coordinates are those of a 640 by 480 screen: at level 60 the top bar covers rows 0 to 59
    // and the bottom one starts at 420. In wide-screen mode no bars are drawn.
    GrDrawFilledRect(0, 0, g_CutSceneBarDepth, 640, bars.level, 0xFF000000u);
    GrDrawFilledRect(0, 480 - bars.level, g_CutSceneBarDepth, 640, bars.level, 0xFF000000u);
}
