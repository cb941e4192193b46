// A land block's activation in stages, its physics file read into cells, paths and the
// collision mesh, its deactivation, the placement of a tiled copy and its movers. What
// an active block draws, thinks and plays is in LandBlockContents.cpp.

#include "world/damage/PointSound.h"
#include "world/land/LandBlock.h"
#include "world/movers/Lights.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "gameplay/map/WorldMap.h"
#include "scene/Mesh.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_MESHINSTANCE.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlockExtra.h"
#include "world/land/LandCell.h"
#include "world/land/LandMesh.h"
#include "world/land/LandState.h"
#include "world/land/Phybin.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"
#include "world/movers/SmashableUserData.h"
#include "world/paths/ActionPoint.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kRule = "===================================================\n";
constexpr const char* kShortRule = "================================================\n";
constexpr const char* kArrows = " >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n";
// The archive entry type of a world map.
constexpr int kWorldMapEntry = 17;
// The draw size: the track's extent times this over the bank's slot size.
constexpr float kDrawSizeScale = 2202010.0f;

// Gives the maker for the block's action points: the world's own factory when a world exists and
// has one, otherwise the plain one. BuildCells asks for this and for Destroyer together, so maker
// and destroyer come from the same world.
UserDataFactory Factory() {
    World* world = Land::GetWorld();
    return world && world->userDataFactory ? world->userDataFactory : &UserData::CreatePlain;
}

// A release hook counts here just when the world also has a factory. Without a factory the points
// come from CreatePlain, so DestroyPlain has to take them back even if a hook is set.
UserDataRelease Destroyer() {
    World* world = Land::GetWorld();
    return world && world->userDataFactory && world->userDataRelease ? world->userDataRelease
                                                                     : &UserData::DestroyPlain;
}

// The destroy hook that goes with the factory that made the blocks' action points.
UserDataRelease g_Destroy = &UserData::DestroyPlain;

// A null archive is not a failed one, so Activate can test the physics archive before it has been
// requested.
bool ArchiveFailed(Archive* archive) { return archive && archive->GetState() == ARCHIVE_FAILED; }

} // namespace

LandBlock::LandBlock() { Reset(); }

// Disable runs first, while the block number and graphics archive still identify the block's
// movers and water. DeActivate still uses m_Extra to release its data, so the extra is deleted
// after it.
LandBlock::~LandBlock() {
    Disable();
    DeActivate();
    delete m_Extra;
    m_Extra = nullptr;
    m_VObjects.clear();
    m_AltLists.clear();
    m_Ambience.Release();
    m_ReplaySplines.clear();
}

// ---- Activation ------------------------------------------------------------------------------

void LandBlock::RequestGraphics() {
    // Stage 1 of Activate. When the request yields no archive, the function leaves without
    // counting a try, and the next Activate call asks again.
    DebugPrint(kRule);
    DebugPrint("LandBlock::Activate, start memory used: %d\n", 0);
    DebugPrint("LandBlock::Activate, loading landblock %s\n", m_Name);
    DebugPrint("LandBlock::Activate, Time of asking %f\n", static_cast<double>(g_GameTimeSeconds));
    if (m_Extra) m_Extra->BeginLoad();
    char name[64];
    snprintf(name, sizeof(name), "%sa.arc", m_Name);
    m_GraphicsArchive = Land::StreamThrough(name, g_LandGraphicsBank);
    if (m_GraphicsArchive == nullptr) {
        DebugPrint("LandBlock::Activate(), archive %s load or stream failed.\n", name);
        return;
    }
    // A tiled copy moves its track and world map: it keeps its own archive, which no
    // other request shares.
    if (m_Tiled) m_GraphicsArchive->SetValid(false);
    // No replay: the block completes at the time of its request.
    m_ReplayTicket = -1;
    // Stage 6 compares this with the game time. Set to the time of the request, it has already
    // come by then and holds nothing back.
    m_ActivationTime = g_GameTimeSeconds;
}

// The flag goes up first, so this runs once per activation even when it leaves early because no
// track instance is found. The instances found here point into the graphics archive, and
// DeActivate clears them when it releases that archive.
void LandBlock::SetUpFromGraphics() {
    m_GraphicsSetUp = 1;
    Archive* a = m_GraphicsArchive;
    // The loose scenery waits, still, until the block's ground is there to hold it.
    DisableRigidBodies();
    if (m_EnvironmentInstance == nullptr) {
        m_EnvironmentInstance = static_cast<T_INSTANCE*>(a->FindItemContaining("ENVIRONMENT_"));
    }
    // Two spellings are tried in turn, "REFLECTION_" and then "ref_". An instance that is already
    // set is kept.
    if (m_ReflectionInstance == nullptr) {
        m_ReflectionInstance = static_cast<T_INSTANCE*>(a->FindItemContaining("REFLECTION_"));
        if (m_ReflectionInstance == nullptr) {
            m_ReflectionInstance = static_cast<T_INSTANCE*>(a->FindItemContaining("ref_"));
        }
    }
    // The ground is looked up by three names in order: one containing "TRACK_", the block's own
    // name, then "TRACK". Without it the block gets no draw size and no matrix from the graphics,
    // but activation still goes on.
    m_TrackInstance = static_cast<T_INSTANCE*>(a->FindItemContaining("TRACK_"));
    if (m_TrackInstance == nullptr) m_TrackInstance = static_cast<T_INSTANCE*>(a->GetInstance(m_Name, false));
    if (m_TrackInstance == nullptr) m_TrackInstance = static_cast<T_INSTANCE*>(a->GetInstance("TRACK", false));
    if (m_TrackInstance == nullptr) return;
    if (!Land::SceneryShown()) DropGroundDetail();
    m_TrackInstance->AdvanceAnim(0.0f);
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    if (m_TrackInstance->GetSubtreeWorldBounds(&lo, &hi)) {
        // The larger of the two ground-plane sides counts; height plays no part. For bounds of 300
        // by 500 the extent is 500.
        const float extent = std::fmax(hi.x - lo.x, hi.z - lo.z);
        const uint32_t slot = g_LandGraphicsBank ? g_LandGraphicsBank->GetSlotSize() : 0;
        // An extent of 500 with a slot size of 4404020, twice the scale, gives 250. With no bank
        // or a slot size of 0 the division is skipped and the value is 0, before the lower limit
        // is applied.
        m_DrawSize = slot > 0 ? extent * kDrawSizeScale / static_cast<float>(slot) : 0.0f;
        if (m_DrawSize < MIN_DRAW_SIZE) m_DrawSize = MIN_DRAW_SIZE;
    }
    m_TrackInstance->SetAnimTimeTree(0.0f);
    Matrix4 world;
    m_TrackInstance->GetWorldMatrix(world.m);
    // The block takes over the world matrix of its track, so block and ground share one placement.
    SetMatrix(world);
    // (The block's lights are registered once the lights exist.)
}

// Works on the track's mesh alone: a track that is not a mesh instance, or that has no mesh, is
// left as it is. The count covers just the materials that report having dropped something.
void LandBlock::DropGroundDetail() {
    auto* ground = dynamic_cast<T_MESHINSTANCE*>(m_TrackInstance);
    Mesh* mesh = ground ? ground->GetMesh() : nullptr;
    if (mesh == nullptr) return;
    int32_t dropped = 0;
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        if (PCMaterial* material = mesh->groups[g].material) dropped += material->DropDetailLayers() ? 1 : 0;
    }
    if (dropped > 0) DebugPrint("LandBlock %s: %d ground materials drawn without their detail layers\n", m_Name, dropped);
}

// Activate calls this on every pass once the graphics are in, so each part first checks whether
// its result is already there. m_PhysicsRequested, set at the end, marks the first pass as over:
// the missing-map message and the sound request belong to that pass, while a physics archive still
// null is asked for again.
void LandBlock::RequestPhysicsAndSound() {
    if (m_WorldMap == nullptr && m_GraphicsArchive) {
        // The archive's world map: its entry of type 17.
        for (int32_t i = 0; i < m_GraphicsArchive->GetEntryCount() && m_WorldMap == nullptr; ++i) {
            const ArchiveEntry* e = m_GraphicsArchive->GetEntry(i);
            // The map stays the archive's object; the block just borrows the pointer and forgets
            // it in DeActivate.
            if (e->type == kWorldMapEntry) m_WorldMap = static_cast<WorldMap*>(e->object);
        }
        if (m_WorldMap == nullptr && !m_PhysicsRequested) {
            DebugPrint("LandBlock::Activate, loading world map\n");
            DebugPrint("LandBlock::Activate, loading world map FAILED \n");
        }
    }
    // One attempt per activation. If the sound archive is missing or WaitForData lets a failed one
    // go, the raised m_PhysicsRequested keeps it from being requested again, and the block goes on
    // without sounds.
    if (m_SoundArchive == nullptr && GameLoadScript::g_LandBlockSoundArchives && !m_NoSound && !m_PhysicsRequested) {
        m_SoundArchive = SoundArcBank_c::StreamArchive(g_LandSoundBank, m_Name, 1, -1);
        if (m_SoundArchive == nullptr) DebugPrint("LandBlock::Activate(), Stream sound archive %s.hdr failed!\n", m_Name);
    }
    if (m_PhysicsArchive == nullptr) {
        char name[64];
        // The postfix goes between the block name and "p.arc": a block "b1" with postfix "_x" asks
        // for "b1_xp.arc", with an empty one for "b1p.arc".
        snprintf(name, sizeof(name), "%s%sp.arc", m_Name, GameLoadScript::GetPhysicsPostfix());
        m_PhysicsArchive = Land::StreamThrough(name, g_LandPhysicsBank);
        if (m_PhysicsArchive) {
            // Tiling moves the file's contents: no later request may share this copy.
            m_PhysicsArchive->SetValid(false);
        } else {
            DebugPrint("LandBlock::Activate(), Stream physics archive %s failed!\n", name);
        }
    }
    m_PhysicsRequested = 1;
}

// Physics is required, but sound and the extra are waited for only if the block has them. A sound
// archive that failed is released instead of waited for, since it would otherwise hold the block
// back for good.
bool LandBlock::WaitForData() {
    if (m_Extra) m_Extra->Start();
    if (m_SoundArchive && m_SoundArchive->GetState() == SoundArchive::STATE_FAILED) {
        DebugPrint("WARNING: LandBlock::Activate: the sound archive %s.hdr did not load; the block has no sounds\n",
                   m_Name);
        SoundArchive::Release(&m_SoundArchive);
    }
    const bool ready = m_PhysicsArchive && m_PhysicsArchive->IsLoaded() &&
                       (m_SoundArchive == nullptr || m_SoundArchive->IsLoaded()) &&
                       (m_Extra == nullptr || m_Extra->IsReady());
    if (!ready) return false;
    m_DataReady = 1;
    return true;
}

// Meant to be called again and again: each call goes as far as the data allows and returns, and
// the members carry the progress to the next call. A block that is active or given up returns at
// once; DeActivate clears both states.
void LandBlock::Activate() {
    if (m_Activated || m_Failed) return;
    // Stage 1: the graphics archive.
    if (m_GraphicsArchive == nullptr) RequestGraphics();
    if (m_GraphicsArchive == nullptr) return;
    // Stage 2: wait for it. An archive that failed is asked for again a few times.
    for (Archive** archive : {&m_GraphicsArchive, &m_PhysicsArchive}) {
        // At most one failed archive is handled per call, the graphics archive first, because the
        // branch ends in a return.
        if (!ArchiveFailed(*archive)) continue;
        DebugPrint("LandBlock::Activate(), archive %s load or stream failed.\n", (*archive)->GetFileName());
        ReleaseArchive(archive);
        // The counter is shared by archive failures, a missing "phybin" and a missing land script,
        // so the limit applies to their sum. With a limit of 3, two archive failures and one
        // missing script give the block up.
        if (++m_ScriptTries >= SCRIPT_TRIES) {
            m_Failed = 1;
            DebugPrint("ERROR: LandBlock::Activate: %s's archives do not load; the block is given up\n", m_Name);
        }
        return;
    }
    if (!m_GraphicsArchive->IsLoaded()) return;
    // Stage 3: once, from the graphics archive.
    if (!m_GraphicsSetUp) SetUpFromGraphics();
    // Stage 4: world map, sound and physics.
    RequestPhysicsAndSound();
    // Stage 5: wait until everything is in.
    if (!m_DataReady && m_CellTable.empty()) {
        // The result is not used: even when everything has just arrived, the call returns here and
        // the block completes on a later call at the earliest.
        WaitForData();
        return;
    }
    // Stage 6: complete once the activation time has come.
    if (m_ActivationTime > g_GameTimeSeconds) return;
    Complete();
}

// Either step may fail and be tried again by a later Activate call. Geometry that was built stays,
// marked by m_GeometryBuilt, so a retry for the script does not build it twice.
void LandBlock::Complete() {
    DebugPrint(kArrows);
    DebugPrint(" >>>>       Activate   %s    time  %f   >>>\n", m_Name, static_cast<double>(g_GameTimeSeconds));
    DebugPrint(kArrows);
    // Marks this block as the one being loaded for the code that the build and the script run. It
    // is cleared on success and failure alike.
    g_LoadingLandBlock = this;
    const bool built = BuildGeometry() && RunLandScript();
    g_LoadingLandBlock = nullptr;
    if (!built) return;
    FinishActivation();
}

// A missing file uses up one try and may be looked for again, whereas a damaged one makes
// BuildGeometryFrom give the block up at once.
bool LandBlock::BuildGeometry() {
    if (m_GeometryBuilt) return true;
    int32_t size = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(m_PhysicsArchive->GetFile("phybin", &size, false));
    if (bytes == nullptr || size <= 0) {
        DebugPrint("LandBlock::Activate, phybin not found in physicsArchive.\n");
        if (++m_ScriptTries >= SCRIPT_TRIES) {
            m_Failed = 1;
            DebugPrint("ERROR: LandBlock::Activate: %s has no \"phybin\"; the block is given up\n", m_Name);
        }
        return false;
    }
    return BuildGeometryFrom(bytes, static_cast<size_t>(size));
}

// The layout is decoded and the mesh attached in local objects before the grid, cells or paths are
// touched. A damaged file therefore changes nothing but m_Failed.
bool LandBlock::BuildGeometryFrom(const uint8_t* bytes, size_t size) {
    if (m_GeometryBuilt) return true;
    PhybinLayout layout;
    const char* reason = nullptr;
    std::unique_ptr<LandMesh> mesh = std::make_unique<LandMesh>();
    bool good = DecodePhybin(bytes, size, &layout, &reason);
    // An offset of 0 means that the file has no mesh; this is valid, and m_Mesh is then left alone
    // below.
    if (good && layout.meshAt != 0) good = mesh->Attach(bytes + layout.meshAt, layout.meshSize, &reason);
    if (!good) {
        // The file will not mend: the block stays unfinished.
        m_Failed = 1;
        DebugPrint("ERROR: LandBlock::Activate: \"phybin\" of %s is damaged (%s); the block stays unfinished\n",
                   m_Name, reason ? reason : "?");
        return false;
    }
    m_GridMinX = layout.minX;
    m_GridMaxX = layout.maxX;
    m_GridMinZ = layout.minZ;
    m_GridMaxZ = layout.maxZ;
    m_GridWidth = layout.gridWidth;
    m_GridHeight = layout.gridHeight;
    // The bounds are inclusive, so 0..0 would still name one cell. A range of 0..-1 contains no
    // number, and GetCell then turns down every coordinate.
    if (layout.gridWidth * layout.gridHeight == 0) {
        m_GridMinX = m_GridMinZ = 0;
        m_GridMaxX = m_GridMaxZ = -1;
    }
    BuildCells(bytes, static_cast<size_t>(size), layout);
    // The paths, each lending its geometry to the global path of its index.
    m_PathGeometry = std::move(layout.geometries);
    m_Paths.clear();
    m_Paths.reserve(layout.pathOffsets.size());
    for (size_t i = 0; i < layout.pathOffsets.size(); ++i) {
        LandPath& path = m_Paths.emplace_back();
        path.ReadRecord(bytes + layout.pathOffsets[i]);
        // The path holds a pointer to an element of m_PathGeometry, so that container must not be
        // resized while paths are attached. DestroyGeometry clears the paths before it.
        path.AttachGeometry(&m_PathGeometry[i]);
        // A path of kind 1 keeps its geometry to itself and lends nothing to the global table.
        // DestroyGeometry skips the same kind when it takes the loans back.
        if (path.m_Kind == 1) continue;
        if (LandPath* global = Land::GetPath(path.m_Index)) {
            global->AttachGeometry(&m_PathGeometry[i]);
        } else {
            DebugPrint("WARNING: LandBlock::Activate: %s's path %d names no global path\n", m_Name, path.m_Index);
        }
    }
    if (layout.meshAt != 0) m_Mesh = std::move(mesh);
    m_GeometryBuilt = 1;
    return true;
}

// Counts the action points first, so that cells and point storage are each allocated once at their
// final size. m_Cells and m_CellTable hold addresses inside m_CellStore, which must therefore stay
// in place until DestroyGeometry has emptied both.
void LandBlock::BuildCells(const uint8_t* bytes, size_t size, const PhybinLayout& layout) {
    const size_t count = layout.cells.size();
    size_t points = 0;
    for (const PhybinLayout::Cell& c : layout.cells) points += c.actionPoints.size();
    m_CellStore.reset(count ? new LandCell[count] : nullptr);
    // One slot of USER_DATA_SLOT bytes per point: three points take 3 * 192 = 576 bytes, with
    // slots at 0, 192 and 384.
    m_ActionPointStorage.reset(points ? new uint8_t[points * static_cast<size_t>(Land::USER_DATA_SLOT)] : nullptr);
    m_ActionPointSlots = points;
    // Remembered at build time to match the factory taken next; DestroyGeometry uses this hook and
    // does not ask the world again.
    g_Destroy = Destroyer();
    const UserDataFactory factory = Factory();
    size_t slot = 0;
    m_Cells.clear();
    for (size_t i = 0; i < count; ++i) {
        const PhybinLayout::Cell& from = layout.cells[i];
        LandCell& cell = m_CellStore[i];
        cell.m_Origin = from.origin;
        cell.m_Segments = from.segments;
        cell.m_Regions = from.regions;
        cell.m_BlockNumber = from.block;
        for (uint32_t at : from.actionPoints) {
            // The slot number runs on across the cells, so no two points of the block share
            // storage.
            uint8_t* storage = m_ActionPointStorage.get() + slot++ * static_cast<size_t>(Land::USER_DATA_SLOT);
            // The type number is the signed 16-bit value at byte 80 of the record. The size passed
            // along is what remains up to the end of the file, not the length of this record.
            cell.m_ActionPoints.push_back(factory(le::I16(bytes + at + 80), bytes + at, static_cast<int32_t>(size - at),
                                                  storage, Land::USER_DATA_SLOT));
        }
        m_Cells.push_back(&cell);
    }
    // The grid may have places without a cell. A negative entry leaves null: a grid of {-1, 0}
    // becomes {null, first cell}.
    m_CellTable.assign(layout.grid.size(), nullptr);
    for (size_t i = 0; i < layout.grid.size(); ++i) {
        if (layout.grid[i] >= 0) m_CellTable[i] = &m_CellStore[static_cast<size_t>(layout.grid[i])];
    }
}

// Runs after the geometry is built and reads its text from the same physics archive. The file is
// named like the archive, with "ls" at the end: "b1" with an empty postfix gives "b1ls".
bool LandBlock::RunLandScript() {
    char name[64];
    snprintf(name, sizeof(name), "%s%sls", m_Name, GameLoadScript::GetPhysicsPostfix());
    int32_t size = 0;
    const void* text = m_PhysicsArchive->GetFile(name, &size, false);
    if (text == nullptr || size <= 0) {
        DebugPrint("  **************** LandBlock::Activate, lsfile load from physicsArchive failed.\n");
        if (++m_ScriptTries >= SCRIPT_TRIES) {
            m_Failed = 1;
            DebugPrint("ERROR: LandBlock::Activate: %s has no land script %s; the block is given up\n", m_Name, name);
        }
        return false;
    }
    ScriptReader reader;
    reader.OpenBuffer(text, size, name);
    // Bodies the land script makes take land ids.
    World::s_SavedBodyId = World::s_NextBodyId;
    // The shared counter is lent to the land numbering while the script runs. With 500 as the next
    // id and 1000 as the land counter, a script that makes three bodies, each taking one id,
    // leaves the land counter at 1003 and the next id at 500 again.
    World::s_NextBodyId = World::s_LandBodyCounter;
    GameLoadScript::ParseAll(reader);
    World::s_LandBodyCounter = World::s_NextBodyId;
    World::s_NextBodyId = World::s_SavedBodyId;
    reader.CloseAll();
    return true;
}

void LandBlock::FinishActivation() {
    // The graphics archive's bodies become smashable through the list of the block's
    // loaded entry.
    if (m_SmashableList >= 0 && m_SmashableList < SmashableUserData::LISTS) {
        // Undone by DetachFromLandBlock in DeActivate under the same range test; a list number
        // outside the range skips both.
        SmashableUserData::AttachToLandBlock(m_GraphicsArchive, m_SmashableList);
    }
    // Moves the contents of a tiled copy before lights, bodies and movers are switched on. The
    // offset is added to what is there, so it must be applied once per activation.
    ApplyTileOffset();
    Lights::AddBlockLights(m_GraphicsArchive);
    // The ground is in: the loose scenery starts from its places.
    EnableRigidBodies();
    Enable();
    // Enable leaves early when Object::Enable returns false, so the block is made visible here in
    // either case.
    SetVisible(true);
    if (m_Extra) m_Extra->Update();
    // Tells listeners that the block is in, with code 0; DeActivate sends code 3 when it releases
    // the physics archive.
    Events::Build<LandBlockEvent>(m_BlockNumber, 0);
    m_Activated = 1;
    if (m_PointSoundsOn) PointSound::StartBlockSounds(m_GraphicsArchive, m_SoundArchive);
    if (m_SoundArchive && m_SoundArchive->IsLoaded()) {
        char sample[64];
        snprintf(sample, sizeof(sample), "AMB_%s", m_Name);
        DebugPrint("Loading block ambience, samplename is %s\n", sample);
        DebugPrint(m_Ambience.SetSample(m_SoundArchive, sample, false) ? "Loaded ambience.\n"
                                                                      : "Couldn't load ambience.\n");
        // The ambience starts silent, whether or not the sample was found.
        m_AmbienceVolume = 0.0f;
    }
    DebugPrint("LandBlock::Activate(), time = %d\n", static_cast<int32_t>(g_GameTimeMs));
    DebugPrint("LandBlock::Activate, finish memory used: %d\n", 0);
    DebugPrint(kRule);
}

// ---- Deactivation ----------------------------------------------------------------------------

void LandBlock::DestroyMovers() {
    World* world = Land::GetLinkedWorld();
    if (world == nullptr || m_GraphicsArchive == nullptr) return;
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        if (m && m->m_LandBlockOwned &&
            (m->m_GraphicsArchive == m_GraphicsArchive || m->m_PlacementBlock == m_BlockNumber)) {
            delete m;
        }
    }
}

void LandBlock::DestroyGeometry() {
    // The grid first, so that movers leaving the cells do not file themselves here again.
    m_GridMinX = m_GridMinZ = 0;
    m_GridMaxX = m_GridMaxZ = -1;
    m_GridWidth = m_GridHeight = 0;
    m_CellTable.clear();
    // A loan is taken back just when the global path still points to this block's geometry. If
    // blocks A and B both lend to path 7 and B came later, the path holds B's geometry, and A's
    // departure must not detach it.
    for (LandPath& path : m_Paths) {
        if (path.m_Kind == 1) continue;
        LandPath* global = Land::GetPath(path.m_Index);
        if (global && global->GetGeometry() == path.GetGeometry()) global->DetachGeometry();
    }
    m_Paths.clear();
    m_PathGeometry.clear();
    for (LandCell* cell : m_Cells) {
        for (UserData*& point : cell->m_ActionPoints) {
            // Only the action points the block's own file made go to the destroy hook.
            if (point == nullptr || !m_GeometryBuilt) continue;
            // The destroy hook has to know whether the object lies in the block's own storage or
            // elsewhere. The range is half open: with two slots, offsets 0 to 383 count as inside
            // and 384 does not.
            const uint8_t* at = reinterpret_cast<const uint8_t*>(point);
            const uint8_t* store = m_ActionPointStorage.get();
            g_Destroy(point, store && at >= store && at < store + m_ActionPointSlots * Land::USER_DATA_SLOT);
            point = nullptr;
        }
        // The movers leave before m_CellStore is freed, since the cell itself lives there.
        cell->ReleaseMovers();
    }
    m_Cells.clear();
    m_CellStore.reset();
    m_ActionPointStorage.reset();
    m_ActionPointSlots = 0;
    m_GeometryBuilt = 0;
}

// Takes the block down in any state, including half loaded or given up. Whatever refers to an
// archive goes before that archive, and the failure flag and try counter are cleared so that the
// block can be requested anew.
void LandBlock::DeActivate() {
    // A record that holds nothing (never asked for, or already let go) only resets.
    if (m_GraphicsArchive == nullptr && m_PhysicsArchive == nullptr && m_SoundArchive == nullptr &&
        !m_GeometryBuilt && !m_Activated && m_Cells.empty()) {
        m_Failed = 0;
        m_ScriptTries = 0;
        Reset();
        return;
    }
    DebugPrint(kShortRule);
    DebugPrint("LandBlock::DeActivate(), start memory used: %d\n", 0);
    // (No replay visit is pending without a replay.)
    if (m_Extra) m_Extra->Release();
    ReleaseWaterPatches();
    DestroyMovers();
    m_BlockAnims.Clear();
    m_ReplaySplines.clear();
    if (m_GraphicsArchive) {
        // Sounds, smashables and lights were registered with this archive as their key, so they
        // are removed while the pointer is still valid.
        StopPointSounds();
        if (m_SmashableList >= 0 && m_SmashableList < SmashableUserData::LISTS) {
            SmashableUserData::DetachFromLandBlock(m_GraphicsArchive);
        }
        Lights::RemoveBlockLights(m_GraphicsArchive);
        ReleaseArchive(&m_GraphicsArchive);
        m_TrackInstance = m_EnvironmentInstance = m_ReflectionInstance = nullptr;
    }
    // Every contact that pointed at the mesh loses it here.
    m_Mesh.reset();
    // The map belonged to the graphics archive released above, so the pointer is dropped and
    // nothing is deleted.
    m_WorldMap = nullptr;
    DestroyGeometry();
    if (m_PhysicsArchive) {
        ReleaseArchive(&m_PhysicsArchive);
        Events::Build<LandBlockEvent>(m_BlockNumber, 3);
    }
    m_SoundInstances.clear();
    m_VObjects.clear();
    m_AltLists.clear();
    if (m_SoundArchive) {
        // The sample was taken from the sound archive, so the ambience stops and lets go of it
        // before the archive is released.
        m_Ambience.Stop();
        m_Ambience.ClearSample();
        SoundArchive::Release(&m_SoundArchive);
    }
    m_Activated = 0;
    m_GraphicsSetUp = 0;
    m_PhysicsRequested = 0;
    m_ScriptTries = 0;
    m_Failed = 0;
    DebugPrint("LandBlock::DeActivate(), time = %d\n", static_cast<int32_t>(g_GameTimeMs));
    DebugPrint("LandBlock::DeActivate(), finish memory used: %d\n", 0);
    DebugPrint(kRule);
    Reset();
}

// ---- Tiling ----------------------------------------------------------------------------------

void LandBlock::ApplyTileOffset() {
    // The tile index multiplies the offset, so copy 2 lies twice as far away as copy 1. Index 0 is
    // the original place and is not moved.
    const Vec3 offset = Land::GetTileOffset() * static_cast<float>(m_TileIndex);
    // Rounded toward zero to whole cells, so that the grid can follow by whole numbers. An x
    // offset of 200 is 3.125 cells, giving 3 cells or 192 units; -100 gives -1 cell or -64. The
    // height is not rounded.
    const float cellX = std::trunc(offset.x / Land::CELL_SIZE), cellZ = std::trunc(offset.z / Land::CELL_SIZE);
    const Vec3 applied{cellX * Land::CELL_SIZE, offset.y, cellZ * Land::CELL_SIZE};
    const bool copy = m_Tiled && m_TileIndex > 0;
    if (copy && m_WorldMap) m_WorldMap->SetOffset(applied);
    // (Paths re-joined by the level's path links come with the road network's joins.)
    if (!copy) return;
    for (LandPath& path : m_Paths) {
        // A global path that borrowed this geometry points to the same object and moves with it,
        // so it needs no move of its own.
        if (PathGeometry* g = path.GetGeometry()) g->Translate(applied);
    }
    if (m_TrackInstance) {
        Vec3 at{0.0f, 0.0f, 0.0f};
        m_TrackInstance->GetPosition(&at);
        m_TrackInstance->SetPosition(at + applied);
        m_TrackInstance->UpdateWorldMatrix();
    }
    // Only the bounds shift; width, height and cell table stay. With cellX at 3, columns 10..13
    // become 13..16, and the cell once found at 10 is now found at 13.
    m_GridMinX = static_cast<int16_t>(m_GridMinX + static_cast<int32_t>(cellX));
    m_GridMaxX = static_cast<int16_t>(m_GridMaxX + static_cast<int32_t>(cellX));
    m_GridMinZ = static_cast<int16_t>(m_GridMinZ + static_cast<int32_t>(cellZ));
    m_GridMaxZ = static_cast<int16_t>(m_GridMaxZ + static_cast<int32_t>(cellZ));
    for (LandCell* cell : m_Cells) {
        cell->m_Origin = cell->m_Origin + applied;
        for (UserData* point : cell->m_ActionPoints) {
            if (point) point->Translate(applied);
        }
    }
    if (m_Mesh) m_Mesh->Translate(applied);
}

// ---- Enabling and the movers -----------------------------------------------------------------

bool LandBlock::Enable() {
    if (!Object::Enable()) return false;
    SetVisible(true);
    SetMoversEnabled(true);
    if (m_BlockNumber >= 0) WaterShowBlock(static_cast<uint32_t>(m_BlockNumber));
    return true;
}

void LandBlock::Disable() {
    Object::Disable();
    SetVisible(false);
    SetMoversEnabled(false);
    if (m_BlockNumber >= 0) WaterHideBlock(static_cast<uint32_t>(m_BlockNumber));
}

// Switches the movers that belong to this block, by the same two marks that DestroyMovers uses. A
// record without a number leaves at once, as a negative number could match movers that have no
// placement block.
void LandBlock::SetMoversEnabled(bool enabled) {
    World* world = Land::GetLinkedWorld();
    if (world == nullptr || m_BlockNumber < 0) return;
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        if (m == nullptr || !m->m_LandBlockOwned) continue;
        // The null test matters here: without it, a block that holds no archive would claim every
        // land-owned mover that has none either.
        const bool ours = (m_GraphicsArchive && m->m_GraphicsArchive == m_GraphicsArchive) ||
                          m->m_PlacementBlock == m_BlockNumber;
        if (!ours) continue;
        if (enabled) {
            m->Enable();
        } else {
            m->Disable();
        }
        m->SetVisible(enabled);
    }
}

// Takes the level's cell coordinates, not ones relative to the block. Rows run along x: with
// minimums 10 and 20 and a width of 4, cell (12, 21) is entry 1 * 4 + 2 = 6. The range test comes
// first so that the differences cannot be negative when cast. Null also comes back for a place in
// the grid without a cell.
LandCell* LandBlock::GetCell(int32_t x, int32_t z) const {
    if (x < m_GridMinX || x > m_GridMaxX || z < m_GridMinZ || z > m_GridMaxZ) return nullptr;
    const size_t at = static_cast<size_t>(z - m_GridMinZ) * static_cast<size_t>(m_GridWidth) +
                      static_cast<size_t>(x - m_GridMinX);
    return at < m_CellTable.size() ? m_CellTable[at] : nullptr;
}

T_INSTANCE* LandBlock::FindInstance(const char* name) const {
    if (m_GraphicsArchive == nullptr || name == nullptr) return nullptr;
    return static_cast<T_INSTANCE*>(m_GraphicsArchive->GetInstance(name, false));
}

// Null while the block has no mesh. The block keeps ownership, and DeActivate destroys the mesh,
// so the pointer must not be held beyond that.
LandTriangleSource* LandBlock::GetTriangleSource() const { return m_Mesh.get(); }

// Returns the first match in cell order, then in the order of the points within the cell. The id
// must match exactly; for index and kind, -1 matches any value. Disabled points are found too
// unless enabledOnly is set.
UserData* LandBlock::FindActionPoint(int32_t id, int32_t index, bool enabledOnly, int32_t kind) const {
    for (const LandCell* cell : m_Cells) {
        for (UserData* p : cell->m_ActionPoints) {
            if (p == nullptr || p->m_TypeNumber != id) continue;
            if ((index != -1 && p->m_Index != index) || (kind != -1 && p->m_Kind != kind)) continue;
            if (enabledOnly && !p->IsEnabled()) continue;
            return p;
        }
    }
    return nullptr;
}
