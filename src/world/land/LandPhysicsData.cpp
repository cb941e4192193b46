// The land's physics data: the global physics archive and the user physics data (paths,
// action points and regions read from their "gphybin" files), and the map archive.

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandPhysicsObject.h"
#include "world/land/LandState.h"
#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <algorithm>
#include <cstring>

namespace Land {

namespace {

// Without a world, or with a world that sets no factory, the land makes plain user data, so a
// caller always gets a function it can call.
UserDataFactory Factory() {
    World* world = GetWorld();
    return world && world->userDataFactory ? world->userDataFactory : &UserData::CreatePlain;
}

// The world's release hook counts only together with its factory. With no factory set, the objects
// come from CreatePlain, and handing those to a foreign hook would mismatch maker and destroyer.
UserDataRelease Destroyer() {
    World* world = GetWorld();
    return world && world->userDataFactory && world->userDataRelease ? world->userDataRelease : &UserData::DestroyPlain;
}

// The destroy hook that goes with the objects the factory made (kept per file, so that
// a hook changed in between never frees another's objects).
UserDataRelease g_GlobalDestroy = &UserData::DestroyPlain;
UserDataRelease g_UserDestroy = &UserData::DestroyPlain;

// Slots lie USER_DATA_SLOT bytes apart from the start of the storage. The number n is not checked
// here, so callers must stay below the count given to MakeStorage.
uint8_t* Slot(PhysicsData& data, size_t n) { return data.storage.get() + static_cast<size_t>(USER_DATA_SLOT) * n; }

// The storage of `slots` records, one slot each.
void MakeStorage(PhysicsData& data, size_t slots) {
    // Resetting frees an earlier block without destroying objects that still live in it, so
    // DestroyActionPoints has to come first. A count of zero allocates nothing and leaves the
    // storage null.
    data.storage.reset(slots ? new uint8_t[slots * static_cast<size_t>(USER_DATA_SLOT)] : nullptr);
}

// The action points from `first` on (the one in slot i - first) to the destroy hook.
void DestroyActionPoints(PhysicsData& data, UserDataRelease destroy, size_t first) {
    // Entries before `first` are skipped because they have no slot: in the global data they point
    // into the junction vector, which owns them. With 3 junctions, entry 5 belongs to slot 2.
    for (size_t i = first; i < data.actionPoints.size(); ++i) {
        UserData* point = data.actionPoints[i];
        // The flag tells the hook whether the object was built in its slot or lies elsewhere,
        // since a factory may return a pointer other than the slot it was offered. Null entries
        // are passed over.
        if (point) destroy(point, reinterpret_cast<uint8_t*>(point) == Slot(data, i - first));
    }
    data.actionPoints.clear();
    data.physicsObjects.clear();
    // The storage goes last because the hooks above still work on objects inside it.
    data.storage.reset();
}

// Hands the checked records from `pointOffsets` to the factory by their type numbers,
// the n-th with slot firstSlot + n of the storage, and appends what it makes.
void MakeByFactory(PhysicsData& data, const uint8_t* bytes, size_t size, const std::vector<uint32_t>& pointOffsets,
                   size_t firstSlot) {
    const UserDataFactory factory = Factory();
    for (size_t n = 0; n < pointOffsets.size(); ++n) {
        const uint32_t at = pointOffsets[n];
        // The type number is the 16-bit value at byte 80 of the record. The size passed on is
        // everything from the record to the end of the file, not the length of the record itself.
        UserData* point = factory(le::I16(bytes + at + 80), bytes + at, static_cast<int32_t>(size - at),
                                  Slot(data, firstSlot + n), USER_DATA_SLOT);
        // The result is appended even when it is null, so that list positions keep matching record
        // numbers and slots.
        data.actionPoints.push_back(point);
        // This second list borrows the same pointers for quick access. The objects are destroyed
        // through actionPoints, and both lists are cleared together.
        if (LandPhysicsObject* object = ObjectCast<LandPhysicsObject>(point)) data.physicsObjects.push_back(object);
    }
}

// Keeps addresses of elements of data.regions, so it must run after the regions are moved into
// `data`, and that vector must not be changed while the entries stand. signalRegions and signals
// grow in step: equal positions belong together.
void AddSignalRegions(PhysicsData& data) {
    State& s = TheLand();
    for (const LandRegion& region : data.regions) {
        if (!region.HasKind(REGION_SIGNAL_JUNCTION)) continue;
        if (s.signalRegions.size() >= static_cast<size_t>(MAX_JUNCTION_SIGNALS)) {
            DebugPrint("WARNING: Land: more than %d signal junctions; region %d gets no signals\n",
                       MAX_JUNCTION_SIGNALS, region.index);
            // Going on instead of stopping gives every further signal junction its own warning.
            continue;
        }
        s.signalRegions.push_back(&region);
        s.signals.push_back(std::make_unique<JunctionSignals>(&region));
    }
}

// Removes the signal entries whose regions lie inside the region array of this data, judged by
// address. It therefore has to run before data.regions is cleared or replaced.
void DropSignalRegions(const PhysicsData& data) {
    State& s = TheLand();
    auto inData = [&](const LandRegion* r) {
        return !data.regions.empty() && r >= data.regions.data() && r < data.regions.data() + data.regions.size();
    };
    // Both lists are compacted in place with their order kept. With entries {g0, g1, u0} and the
    // global data dropped, u0 moves to position 0 and kept ends as 1. While nothing has been
    // dropped yet, an entry is moved onto itself, which a unique_ptr survives.
    size_t kept = 0;
    for (size_t i = 0; i < s.signalRegions.size(); ++i) {
        if (inData(s.signalRegions[i])) continue;
        s.signalRegions[kept] = s.signalRegions[i];
        s.signals[kept] = std::move(s.signals[i]);
        ++kept;
    }
    s.signalRegions.resize(kept);
    // Shrinking the list deletes the JunctionSignals still held in its tail; those at overwritten
    // positions were deleted by the move assignment.
    s.signals.resize(kept);
}

// The file "gphybin" of a loaded archive; null (and a zero size) when there is none.
const uint8_t* FileOf(Archive* archive, size_t* size) {
    int32_t length = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(archive->GetFile("gphybin", &length, false));
    *size = bytes && length > 0 ? static_cast<size_t>(length) : 0;
    return bytes;
}

// The file checked and laid out; false (logged) when it is missing or damaged.
bool ReadLayout(const char* who, const char* name, const uint8_t* bytes, size_t size, GphybinLayout* layout) {
    // This preset reason is what gets logged when `bytes` is null, because the test below then
    // skips DecodeGphybin and nothing replaces it.
    const char* reason = "the archive has no file \"gphybin\"";
    if (bytes == nullptr || !DecodeGphybin(bytes, size, layout, &reason)) {
        DebugPrint("ERROR: %s: \"gphybin\" of %s is damaged (%s); the level has no data from it\n", who, name,
                   reason);
        return false;
    }
    return true;
}

} // namespace

// Empties the data but keeps its archive, name and read flag. The order matters: signal entries
// are found through the regions, and the junction count is needed to find the first slot, so both
// vectors are cleared after those steps.
void ClearObjects(PhysicsData& data) {
    DropSignalRegions(data);
    const bool user = &data == &TheLand().user;
    // The hook is chosen by the identity of `data`: anything other than the user data counts as
    // global.
    UserDataRelease destroy = user ? g_UserDestroy : g_GlobalDestroy;
    // The records from J on (the user data's slots are counted from 0: its junction
    // records hold nothing).
    DestroyActionPoints(data, destroy, user ? 0 : data.junctions.size());
    data.junctions.clear();
    data.paths.clear();
    data.regions.clear();
    data.vertices.clear();
}

void ReleasePhysicsData(PhysicsData& data) {
    // The objects go before the archive because the factory was given pointers into the archive's
    // bytes.
    ClearObjects(data);
    data.read = false;
    if (data.archive) ReleaseArchive(&data.archive);
}

// ---- The global physics archive -------------------------------------------------------------

bool LoadGlobalPhyArc(const char* name, T_ARCBANK* bank) {
    // Meant to be called again until it returns true. True means there is nothing left to wait
    // for, not that data exists: a failed archive or a damaged file also ends in true. An empty
    // name returns false and leaves the current data alone.
    State& s = TheLand();
    PhysicsData& data = s.global;
    DebugPrint("Land::LoadGlobalPhyArc, loading '%s'.\n", name ? name : "");
    if (name == nullptr || name[0] == '\0') return false;
    if (data.archive == nullptr || strcmp(data.name, name) != 0) {
        // Another level's file goes first.
        ReleaseGlobalPhyData();
        StrCopyCut(data.name, sizeof(data.name), name);
        data.archive = StreamThrough(name, bank);
        // The name is already stored but the archive is still null, so the next call comes back
        // through this branch and asks for the stream again.
        if (data.archive == nullptr) return false;
    }
    // Once the file has been dealt with, well or badly, further calls stop here and neither read
    // nor log again.
    if (data.read) return true;
    if (data.archive->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: Land::LoadGlobalPhyArc: %s did not load; the level has no paths, action points or "
                   "regions\n",
                   name);
        // Marking the failed archive as read lets the level go on without this data and keeps the
        // error from being logged on each call.
        data.read = true;
        return true;
    }
    if (!data.archive->IsLoaded()) return false;
    size_t size = 0;
    const uint8_t* bytes = FileOf(data.archive, &size);
    // The result is not needed: the read flag is set even for a damaged file, so the wait ends
    // either way.
    ReadGlobalPhyData(bytes, size, name);
    return true;
}

// Replaces whatever the global data held. A missing or damaged file returns false and leaves the
// lists empty, with the read flag set.
bool ReadGlobalPhyData(const uint8_t* bytes, size_t size, const char* name) {
    State& s = TheLand();
    PhysicsData& data = s.global;
    // The old objects must be destroyed while g_GlobalDestroy still holds the hook that matches
    // them; it is replaced further down.
    ClearObjects(data);
    data.read = true;
    GphybinLayout layout;
    if (!ReadLayout("Land::LoadGlobalPhyArc", name, bytes, size, &layout)) return false;
    data.paths = std::move(layout.paths);
    DebugPrint("Land::LoadGlobalPhyArc, loading %d paths.\n", static_cast<int>(data.paths.size()));
    // Junctions take the first action point numbers and the other records follow. With 3 junctions
    // and 5 records, points 0-2 are the junctions and points 3-7 are made by the factory in slots
    // 0-4.
    const size_t junctions = layout.junctions.size(), points = junctions + layout.pointOffsets.size();
    DebugPrint("Land::LoadGlobalPhyArc, loading %d global actionpoints.\n", static_cast<int>(points));
    DebugPrint("Land::LoadGlobalPhyArc, loading %d path nodes.\n", static_cast<int>(junctions));
    g_GlobalDestroy = Destroyer();
    // The junctions have to be in their final vector before their addresses are taken below.
    // Growing that vector later would leave the action point list with dangling pointers.
    data.junctions = std::move(layout.junctions);
    MakeStorage(data, layout.pointOffsets.size());
    data.actionPoints.reserve(points);
    for (ActionPoint& junction : data.junctions) data.actionPoints.push_back(&junction);
    MakeByFactory(data, bytes, size, layout.pointOffsets, 0);
    DebugPrint("Land::LoadGlobalPhyArc, loading %d regions.\n", static_cast<int>(layout.regions.size()));
    data.regions = std::move(layout.regions);
    data.vertices = std::move(layout.vertices);
    AddSignalRegions(data);
    DebugPrint("Land::LoadGlobalFidBin, finished loading %s'.\n", name);
    return true;
}

// Clearing the name along with the data makes the next LoadGlobalPhyArc start afresh.
void ReleaseGlobalPhyData() {
    State& s = TheLand();
    ReleasePhysicsData(s.global);
    s.global.name[0] = '\0';
}

// ---- The user physics data --------------------------------------------------------------------

bool LoadUserPhyData(const char* name, T_ARCBANK* bank) {
    State& s = TheLand();
    PhysicsData& data = s.user;
    if (name == nullptr || name[0] == '\0') return ReleaseUserPhyData();
    // The old name stays until its archive has left the archive list, so several calls may end
    // here before the new name is taken up.
    if (data.name[0] != '\0' && strcmp(data.name, name) != 0) {
        ReleaseUserPhyData();
        return false;
    }
    if (data.archive == nullptr) {
        if (data.name[0] == '\0') StrCopyCut(data.name, sizeof(data.name), name);
        data.archive = StreamThrough(name, bank);
        // False even when the stream was granted; its state is looked at from the next call on. If
        // it was refused, the archive is still null and the request is repeated.
        return false;
    }
    if (data.archive->GetState() == ARCHIVE_FAILED && !s.userSetUp) {
        DebugPrint("ERROR: Land::LoadUserPhyData: %s did not load; no user physics data\n", name);
        // Counting the failure as set up carries this same call past both tests below to the final
        // true, and later calls do not log it again.
        s.userSetUp = true;
        data.read = true;
    }
    if (!data.archive->IsLoaded() && !s.userSetUp) return false;
    if (!s.userSetUp) SetupUserPhyData();
    return true;
}

void SetupUserPhyData() {
    State& s = TheLand();
    PhysicsData& data = s.user;
    if (data.archive == nullptr || !data.archive->IsLoaded()) return;
    // Both flags are set before the file is checked, so a damaged file is reported once and not
    // decoded again on the next call.
    s.userSetUp = true;
    data.read = true;
    size_t size = 0;
    const uint8_t* bytes = FileOf(data.archive, &size);
    GphybinLayout layout;
    if (!ReadLayout("Land::SetupUserPhyData", data.name, bytes, size, &layout)) return;
    data.paths = std::move(layout.paths);
    // Unlike in the global data, the slots here include the junction records. With 2 junctions and
    // 4 other records there are 6 slots, and the first made object has both list position 2 and
    // slot 2. That is why the user objects are destroyed with `first` 0.
    const size_t junctions = layout.junctions.size(), points = junctions + layout.pointOffsets.size();
    DebugPrint("[Land::SetupUserPhyData] Loading %d user actionpoints.\n", static_cast<int>(points));
    g_UserDestroy = Destroyer();
    // The slots are counted from the first record (its junction records hold nothing,
    // and their slots stay unused).
    MakeStorage(data, points);
    data.actionPoints.reserve(points);
    for (size_t i = 0; i < junctions; ++i) {
        // Junctions of the user data are not supported: their entries hold nothing.
        DebugPrint("[Land::SetupUserPhyData] WARNING: User phy data does not currently support paths\n");
        // The null entry keeps the numbers of the following action points equal to their record
        // numbers.
        data.actionPoints.push_back(nullptr);
    }
    MakeByFactory(data, bytes, size, layout.pointOffsets, junctions);
    DebugPrint("Land::SetupUserPhyData, loading %d regions.\n", static_cast<int>(layout.regions.size()));
    data.regions = std::move(layout.regions);
    data.vertices = std::move(layout.vertices);
    AddSignalRegions(data);
    DebugPrint("[Land::SetupUserPhyData] Finished loading %s'\n", data.name);
}

// Uses the hook stored when the objects were made, not the one the world has now.
// ReleaseUserPhyData calls this before letting the archive go, while the record bytes are still
// there.
void ReleaseUserActionPoints() {
    State& s = TheLand();
    PhysicsData& data = s.user;
    DestroyActionPoints(data, g_UserDestroy, 0);
    s.userSetUp = false;
}

// Needs repeated calls: the one that lets the archive go returns false, further ones return false
// while the name is still in the archive list, and then the name is cleared and the result is
// true. With nothing held and no name set it is true at once.
bool ReleaseUserPhyData() {
    State& s = TheLand();
    PhysicsData& data = s.user;
    if (s.userSetUp) ReleaseUserActionPoints();
    if (data.archive) {
        ReleasePhysicsData(data);
        return false;
    }
    // The name is kept until this point because it is the key for asking the archive list.
    if (data.name[0] != '\0' && IsArchiveListed(data.name)) return false;
    data.name[0] = '\0';
    return true;
}

// ---- The map archive ------------------------------------------------------------------------

void SetMapArchiveName(const char* name) {
    State& s = TheLand();
    // A name that is too long is still stored in its cut form; the warning is the only sign of it.
    if (!StrCopyCut(s.mapName, sizeof(s.mapName), name)) {
        DebugPrint("WARNING: MAPFILE: the map archive name %s is longer than %d characters; it is cut\n", name,
                   MAP_NAME_LENGTH - 1);
    }
}

const char* GetMapArchiveName() { return TheLand().mapName; }

void SetMapColour(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* c = TheLand().mapColour;
    c[0] = r;
    c[1] = g;
    c[2] = b;
}

void GetMapColour(uint8_t* r, uint8_t* g, uint8_t* b) {
    const uint8_t* c = TheLand().mapColour;
    *r = c[0];
    *g = c[1];
    *b = c[2];
}

namespace {
// Archive names compared as the archive list compares them ("AA-BB" is "aa-bb.arc").
bool SameArchiveName(const char* a, const char* b) {
    char na[Archive::NAME_LENGTH], nb[Archive::NAME_LENGTH];
    NormaliseArchiveName(a, na);
    NormaliseArchiveName(b, nb);
    return StrEqualNoCase(na, nb);
}
} // namespace

// Called again until it returns true, which means the wait is over and not that a map is there: no
// name, a missing file and a failed load all give true. GetMapArchive tells whether a map can be
// used.
bool LoadMapArchive(const char* name, T_ARCBANK* bank) {
    State& s = TheLand();
    if (name == nullptr || name[0] == '\0') return true; // no map: nothing to wait for
    if (s.mapName[0] != '\0' && !SameArchiveName(s.mapName, name)) {
        // Another map is held or still listed: it goes first.
        if (s.mapArchive) {
            ReleaseArchive(&s.mapArchive);
            return false;
        }
        // The new name is not taken while the old archive is still listed. Once it has gone, the
        // same call carries on and starts the new map.
        if (IsArchiveListed(s.mapName)) return false;
        s.mapName[0] = '\0';
        s.mapFailed = false;
    }
    if (s.mapName[0] == '\0') {
        SetMapArchiveName(name);
        s.mapFailed = false;
    }
    // A remembered failure ends the call here, so the missing or damaged file is not asked for and
    // logged again. A change of map or ReleaseMapArchive clears it.
    if (s.mapFailed) return true;
    if (s.mapArchive == nullptr) {
        // Testing the size first separates a missing file, which is final, from a refused stream,
        // which is worth another try.
        if (GetArchiveFileSize(s.mapName) <= 0) {
            DebugPrint("ERROR: the map archive %s is missing; the map stays empty\n", s.mapName);
            s.mapFailed = true;
            return true;
        }
        s.mapArchive = StreamThrough(s.mapName, bank);
        if (s.mapArchive == nullptr) return false; // no room yet: asked again on the next call
    }
    if (s.mapArchive->GetState() == ARCHIVE_FAILED) {
        // A damaged map archive is let go; the map goes on without it.
        DebugPrint("ERROR: the map archive %s did not load; the map stays empty\n", s.mapName);
        ReleaseArchive(&s.mapArchive);
        s.mapFailed = true;
        return true;
    }
    return s.mapArchive->IsLoaded();
}

Archive* GetMapArchive() {
    // An archive still streaming in is reported as null, so callers do not get one whose files are
    // not ready.
    Archive* archive = TheLand().mapArchive;
    return archive && archive->IsLoaded() ? archive : nullptr;
}

// Returns true once the map is fully gone; the call that releases the archive returns false, as do
// those made while its name is still listed.
bool ReleaseMapArchive() {
    State& s = TheLand();
    if (s.mapArchive) {
        ReleaseArchive(&s.mapArchive);
        return false;
    }
    if (s.mapName[0] != '\0' && IsArchiveListed(s.mapName)) return false;
    s.mapName[0] = '\0';
    s.mapFailed = false;
    return true;
}

// ---- Tables ---------------------------------------------------------------------------------

namespace {
// Null can mean an index out of range or an entry that is itself null, such as a factory result of
// null or a junction position in the user data.
template <class T> T* At(std::vector<T*>& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}
} // namespace

int32_t GetPathCount() { return static_cast<int32_t>(TheLand().global.paths.size()); }

// Looks in the global data alone. The pointer leads into the vector itself and stops being valid
// when the data is cleared or read again.
LandPath* GetPath(int32_t index) {
    auto& paths = TheLand().global.paths;
    return index >= 0 && static_cast<size_t>(index) < paths.size() ? &paths[static_cast<size_t>(index)] : nullptr;
}

// The count includes the junctions, which come first: a valid junction index gives the same object
// through GetActionPoint and GetJunction.
int32_t GetActionPointCount() { return static_cast<int32_t>(TheLand().global.actionPoints.size()); }

UserData* GetActionPoint(int32_t index) { return At(TheLand().global.actionPoints, index); }

int32_t GetJunctionCount() { return static_cast<int32_t>(TheLand().global.junctions.size()); }

ActionPoint* GetJunction(int32_t index) {
    auto& junctions = TheLand().global.junctions;
    return index >= 0 && static_cast<size_t>(index) < junctions.size() ? &junctions[static_cast<size_t>(index)]
                                                                       : nullptr;
}

int32_t GetRegionCount() { return static_cast<int32_t>(TheLand().global.regions.size()); }

const LandRegion* GetRegion(int32_t index) {
    auto& regions = TheLand().global.regions;
    return index >= 0 && static_cast<size_t>(index) < regions.size() ? &regions[static_cast<size_t>(index)] : nullptr;
}

int32_t GetUserActionPointCount() { return static_cast<int32_t>(TheLand().user.actionPoints.size()); }

UserData* GetUserActionPoint(int32_t index) { return At(TheLand().user.actionPoints, index); }

int32_t GetUserRegionCount() { return static_cast<int32_t>(TheLand().user.regions.size()); }

int32_t GetPhysicsObjectCount() {
    const State& s = TheLand();
    return static_cast<int32_t>(s.global.physicsObjects.size() + s.user.physicsObjects.size());
}

// Global objects are numbered first and user objects follow. With 4 global and 2 user objects,
// index 5 is user object 1 and index 6 gives null. A user object's number therefore shifts when
// the number of global objects changes.
LandPhysicsObject* GetPhysicsObject(int32_t index) {
    const State& s = TheLand();
    if (index < 0) return nullptr;
    const size_t i = static_cast<size_t>(index), global = s.global.physicsObjects.size();
    if (i < global) return s.global.physicsObjects[i];
    return i - global < s.user.physicsObjects.size() ? s.user.physicsObjects[i - global] : nullptr;
}

int32_t GetSignalRegionCount() { return static_cast<int32_t>(TheLand().signalRegions.size()); }

// The index is shared with GetSignalRegion, so equal numbers name a region and its signals. The
// list owns the object, and dropping either set of physics data can renumber or delete entries, so
// neither index nor pointer should be kept across that.
JunctionSignals* GetJunctionSignals(int32_t index) {
    auto& list = TheLand().signals;
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}

const LandRegion* GetSignalRegion(int32_t index) {
    auto& list = TheLand().signalRegions;
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

} // namespace Land
