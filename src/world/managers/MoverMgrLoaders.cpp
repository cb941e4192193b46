// The mover manager's archive loaders (one request per update), the tests of their
// readiness, the type's instances made through its script, and dropping a type's
// archives.

#include "world/managers/MoverMgr.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ObjectList.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "world/land/GameLoadScript.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameLength = 64;
const char kNotResident[] = "YOU THOUGHT THE ARCS WERE IN MEMORY BUT THEY AINT\n";

// A family archive's name: the stem and its suffix, cut to fit (logged).
void Compose(char* out, const char* stem, const char* suffix) {
    // snprintf returns the length the whole name would have had, so 64 or more means it was cut,
    // while 63 still fits with its terminator. The caller goes on with the cut name.
    if (snprintf(out, kNameLength, "%s%s", stem, suffix) >= kNameLength) {
        DebugPrint("WARNING: MoverMgr: the archive name %s%s is cut to %s\n", stem, suffix, out);
    }
}

// A type whose archive file is not there can never load: it gives up its pending
// instances (logged), so that its manager settles; the slot keeps the type until it is
// released.
bool GiveUpWhenMissing(MoverTypeSlot& slot, const char* file, bool exists) {
    if (exists) return false;
    DebugPrint("ERROR: MoverMgr: the type %s needs %s, which is missing; the type stays unloaded\n", slot.name, file);
    slot.instancesPending = 0;
    slot.missing = 1;
    return true;
}

bool ArchiveFileExists(const char* name) { return GetArchiveFileSize(name) >= 0; }

// Sample data counts as found through its header file, opened here as a probe and closed at once,
// or through SampleArchive.
bool SampleFilesExist(const char* name) {
    char header[kNameLength];
    Compose(header, name, ".hdr");
    Cfile file;
    const bool found = file.Open(header, Cfile::MODE_READ);
    if (found) file.Close();
    return found || SampleArchive::Exists(name);
}

Archive* StreamInto(T_ARCBANK* bank, const char* name, int32_t id) {
    if (bank) return bank->StreamArchiveWithID(name, id, 1, -1, 0);
    return StreamArchive(name, id, -1);
}

// A null archive does not count as failed: it was not requested or not obtained, which is
// different from a read that went wrong.
bool Failed(const Archive* a) { return a && a->GetState() == ARCHIVE_FAILED; }

} // namespace

// The type name gives the default: for TANK.TXT, GetBaseName yields TANK, and TANK_PHY.ARC is
// requested unless physicsName overrides it. physicsLoaded records that the request gave an
// archive, not that the data has arrived; ArchivesReady polls for that.
void MoverMgr::LoadPhysics(MoverTypeSlot& slot) {
    char base[kNameLength], name[kNameLength];
    slot.GetBaseName(base, sizeof(base));
    if (slot.physicsName[0]) {
        Compose(name, slot.physicsName, ".ARC");
    } else {
        Compose(name, base, "_PHY.ARC");
    }
    if (GiveUpWhenMissing(slot, name, ArchiveFileExists(name))) return;
    Archive* a = StreamInto(m_Banks[BANK_PHYSICS], name, slot.privateArchives ? slot.id : -1);
    if (a) {
        slot.physics = a;
        slot.physicsLoaded = 1;
    }
}

void MoverMgr::LoadScripts(MoverTypeSlot& slot) {
    char base[kNameLength], name[kNameLength];
    slot.GetBaseName(base, sizeof(base));
    Compose(name, base, "_SCR");
    // scriptName is kept without an extension because a swap adds ".arc" to it to tell when the
    // old archive is no longer listed.
    StrCopyCut(slot.scriptName, sizeof(slot.scriptName), name);
    Compose(name, base, "_SCR.ARC");
    if (GiveUpWhenMissing(slot, name, ArchiveFileExists(name))) return;
    slot.script = StreamInto(m_Banks[BANK_SCRIPT], name, slot.privateArchives ? slot.id : -1);
    slot.scriptLoaded = slot.script ? 1 : 0;
    if (slot.script == nullptr && slot.expectResident) DebugPrint(kNotResident);
}

// Without named parts one archive goes to graphics[0]; with them up to graphicsCount archives go
// to their table indexes. graphicsLoaded is set first and cleared when a request yields nothing,
// except for a type expected to be resident, where the miss is logged and the flag stands.
void MoverMgr::LoadGraphics(MoverTypeSlot& slot) {
    const int32_t id = slot.privateArchives ? slot.id : -1;
    slot.graphicsLoaded = 1;
    if (!slot.partsFlag || slot.partsTable == nullptr) {
        char base[kNameLength], name[kNameLength];
        slot.GetBaseName(base, sizeof(base));
        if (slot.graphicsName[0]) {
            Compose(name, slot.graphicsName, ".ARC");
        } else {
            Compose(name, base, "_GRA.ARC");
        }
        if (GiveUpWhenMissing(slot, name, ArchiveFileExists(name))) {
            slot.graphicsLoaded = 0;
            return;
        }
        slot.graphics[0] = StreamInto(m_Banks[BANK_GRAPHICS], name, id);
        if (slot.graphics[0] == nullptr) {
            if (slot.expectResident) {
                DebugPrint(kNotResident);
            } else {
                slot.graphicsLoaded = 0;
            }
        } else if (!slot.expectResident) {
            ++m_GraphicsArchiveCount;
        }
        return;
    }
    // Named parts: the table's names in order, the first graphics-count of them sorted
    // by name, all streamed into one claimed slot at their table index.
    struct Part {
        int32_t index;
        const char* name;
    };
    Part parts[MoverTypeSlot::MAX_GRAPHICS];
    int32_t count = 0;
    for (int32_t i = 0; i < MoverTypeSlot::MAX_GRAPHICS; ++i) {
        // Empty names are squeezed out, but the table index travels with the name: names at 0, 3
        // and 5 give count 3 and parts with indexes 0, 3 and 5.
        if (slot.partsTable[i][0] != '\0') parts[count++] = {i, slot.partsTable[i]};
    }
    const int32_t wanted = std::min<int32_t>(slot.graphicsCount, count);
    if (slot.graphicsCount > 1) {
        // Sorting changes the order of the requests, not where the archives land: with B at index
        // 0 and A at index 1, A is requested first and still goes to graphics[1].
        std::sort(parts, parts + wanted, [](const Part& a, const Part& b) { return strcmp(a.name, b.name) < 0; });
    }
    T_ARCBANK* bank = m_Banks[BANK_GRAPHICS];
    // The claimed slot is remembered, so a repeated call puts the remaining parts beside the first
    // ones instead of claiming again.
    if (slot.graphicsSlot == nullptr && bank) slot.graphicsSlot = bank->GetSlots(1, slot.name, 0);
    for (int32_t p = 0; p < wanted; ++p) {
        Archive*& a = slot.graphics[parts[p].index];
        // Parts obtained by an earlier call are skipped, so a retry asks for just the gaps and
        // does not count an archive twice.
        if (a) continue;
        a = slot.graphicsSlot ? StreamArchiveToSlot(parts[p].name, id, slot.graphicsSlot, -1)
                              : StreamArchive(parts[p].name, id, -1);
        if (a == nullptr) {
            if (slot.expectResident) {
                DebugPrint(kNotResident);
            } else {
                slot.graphicsLoaded = 0;
            }
        } else if (!slot.expectResident) {
            ++m_GraphicsArchiveCount;
        }
    }
}

// sharedSoundName wins over soundName, and soundName over the type's base name. soundName is used
// as given, while the other two get "_SND" added.
void MoverMgr::LoadSounds(MoverTypeSlot& slot) {
    char base[kNameLength], name[kNameLength];
    slot.GetBaseName(base, sizeof(base));
    if (slot.sharedSoundName[0]) {
        Compose(name, slot.sharedSoundName, "_SND");
    } else if (slot.soundName[0]) {
        StrCopyCut(name, sizeof(name), slot.soundName);
    } else {
        Compose(name, base, "_SND");
    }
    if (GiveUpWhenMissing(slot, name, SampleFilesExist(name))) return;
    slot.sound = SoundArcBank_c::StreamArchive(m_Banks[BANK_SOUND], name, 1, -1);
    slot.soundLoaded = slot.sound ? 1 : 0;
    if (slot.sound == nullptr && slot.expectResident) DebugPrint(kNotResident);
}

// SwapLoad calls this too, so the tests for null matter: in a swap for one mover, the animation
// already held is kept rather than requested again. animationName is used as given and must carry
// its extension.
void MoverMgr::LoadAnimation(MoverTypeSlot& slot) {
    char base[kNameLength], name[kNameLength];
    slot.GetBaseName(base, sizeof(base));
    if (slot.animationName[0]) {
        StrCopyCut(name, sizeof(name), slot.animationName);
    } else {
        Compose(name, base, "_ANM.ARC");
    }
    if (GiveUpWhenMissing(slot, name, ArchiveFileExists(name))) return;
    const int32_t id = slot.privateArchives ? slot.id : -1;
    T_ARCBANK* bank = m_Banks[BANK_ANIMATION];
    if (slot.secondAnimationName[0] && bank) {
        T_BANKSLOT* run = bank->GetSlots(1, slot.name, 0);
        if (run) {
            if (slot.animation == nullptr) slot.animation = StreamArchiveToSlot(name, id, run, -1);
            if (slot.secondAnimation == nullptr) {
                slot.secondAnimation = StreamArchiveToSlot(slot.secondAnimationName, id, run, -1);
            }
        }
    } else if (slot.animation == nullptr) {
        slot.animation = StreamInto(bank, name, id);
    }
    slot.animationLoaded = slot.animation ? 1 : 0;
    if (slot.animation == nullptr && slot.expectResident) DebugPrint(kNotResident);
}

// Physics and sound hold the type back only when it declares them, the script in every case.
// Animation is left to AnimationReady.
bool MoverMgr::ArchivesReady(const MoverTypeSlot& slot) const {
    if (slot.hasPhysics && (slot.physics == nullptr || !slot.physics->IsLoaded())) return false;
    if (slot.script == nullptr || !slot.script->IsLoaded()) return false;
    int32_t seen = 0;
    // Named parts can leave gaps, so null entries are passed over and the scan ends once
    // graphicsCount archives have been seen: with archives at 0 and 3 and a count of 2, it stops
    // after index 3.
    for (int32_t i = 0; i < MoverTypeSlot::MAX_GRAPHICS && seen < slot.graphicsCount; ++i) {
        if (slot.graphics[i] == nullptr) continue;
        ++seen;
        if (!slot.graphics[i]->IsLoaded()) return false;
    }
    if (slot.hasSound && (slot.sound == nullptr || !slot.sound->IsLoaded())) return false;
    return true;
}

bool MoverMgr::AnimationReady(const MoverTypeSlot& slot) const {
    if (slot.animation == nullptr || !slot.animation->IsLoaded()) return false;
    return slot.secondAnimation == nullptr || slot.secondAnimation->IsLoaded();
}

// This works from names rather than the slot's pointers, so it can be asked after DropArchives. A
// suffix changed in a loader has to change here too.
bool MoverMgr::AnyArchiveListed(const MoverTypeSlot& slot) const {
    // A type's private archives are its own by their id; shared ones by their name.
    const int32_t id = slot.privateArchives ? slot.id : -1;
    char base[kNameLength], name[kNameLength];
    slot.GetBaseName(base, sizeof(base));
    if (slot.hasPhysics) {
        if (slot.physicsName[0]) {
            Compose(name, slot.physicsName, ".ARC");
        } else {
            Compose(name, base, "_PHY.ARC");
        }
        if (IsArchiveListed(name, id)) return true;
    }
    if (slot.graphicsName[0]) {
        Compose(name, slot.graphicsName, ".ARC");
    } else {
        Compose(name, base, "_GRA.ARC");
    }
    if (IsArchiveListed(name, id)) return true;
    if (slot.soundName[0]) {
        StrCopyCut(name, sizeof(name), slot.soundName);
    } else {
        Compose(name, base, "_SND");
    }
    if (SampleArchive::Exists(name)) return true;
    Compose(name, base, "_SCR.ARC");
    return IsArchiveListed(name, id);
}

// One call runs the type script once and settles one pending instance. The archives are published
// before the script runs, the finishing hook follows it, and the context is cleared last. The
// failure return comes before publishing, so it has nothing to clear. slot.script must not be null
// here, which a true result from ArchivesReady ensures.
void MoverMgr::InstantiateType(MoverTypeSlot& slot) {
    // A type that has been waiting on archives that failed to read gives up (logged).
    if (Failed(slot.physics) || Failed(slot.script) || Failed(slot.graphics[0])) {
        DebugPrint("ERROR: MoverMgr %s: an archive of the type %s failed to load; the type stays unloaded\n",
                   m_Name, slot.name);
        slot.instancesPending = 0;
        return;
    }
    for (int32_t i = 0; i < MoverTypeSlot::MAX_GRAPHICS; ++i) MoverTypeContext::graphics[i] = slot.graphics[i];
    MoverTypeContext::physics = slot.physics;
    MoverTypeContext::animation = slot.animation;
    MoverTypeContext::script = slot.script;
    MoverTypeContext::sound = slot.sound;
    MoverTypeContext::value = slot.value;
    MoverTypeContext::objectList = slot.partsFlag ? slot.objectList : nullptr;
    MoverTypeContext::currentTypeId = static_cast<uint16_t>(slot.id);
    Mover::s_GraphicsArchiveOverride = slot.graphics[0];
    Mover::s_PhysicsArchiveOverride = slot.physics;
    // The saved value is put back at the end only if the flag still reads 1; when the script has
    // set another value, that one stands.
    const int32_t savedCopies = GameLoadScript::g_DisabledCopies;
    GameLoadScript::g_DisabledCopies = 1;
    const VehicleHooks& hooks = World::s_VehicleHooks;
    if (hooks.beginTypeScript) hooks.beginTypeScript();

    int32_t size = 0;
    const void* text = slot.script->GetFile(slot.name, &size);
    if (text == nullptr) {
        DebugPrint("ERROR: MoverMgr %s: %s has no script %s\n", m_Name, slot.script->GetFileName(), slot.name);
    } else {
        ScriptReader reader;
        if (reader.OpenBuffer(text, size, slot.name)) GameLoadScript::ParseAll(reader);
        reader.CloseAll();
    }
    // The count goes down even when the script was not found, otherwise the type would stay
    // pending; 3 pending instances take three calls. instancesMade is a byte and stops at 255
    // instead of wrapping to 0.
    if (slot.instancesPending > 0) --slot.instancesPending;
    if (slot.instancesMade < 255) ++slot.instancesMade;
    // The vehicle the script made takes the type's parts (only the list it was given).
    if (hooks.finishTypeScript) hooks.finishTypeScript(slot.id, MoverTypeContext::objectList, slot.value);
    // The list goes after the hook, which still receives it, and its objects go before the list
    // itself. Clearing the pointer keeps a second instance from using freed memory.
    if (slot.ownsObjectList && slot.objectList) {
        ObjectList::DeleteAll(slot.objectList);
        delete slot.objectList;
        slot.objectList = nullptr;
    }
    if (GameLoadScript::g_DisabledCopies == 1) GameLoadScript::g_DisabledCopies = savedCopies;
    MoverTypeContext::Clear();
}

void MoverMgr::DropArchives(MoverTypeSlot& slot, bool letGo) {
    auto drop = [&](Archive*& a) {
        if (a == nullptr) return;
        // The keep mark is the inverse of letGo and has to be set before the release, after which
        // the archive is no longer the slot's to touch.
        a->SetKeep(!letGo);
        ReleaseArchive(&a);
    };
    for (Archive*& a : slot.graphics) {
        // The counter is unsigned, so the test stops it at zero instead of letting it wrap to
        // 65535.
        if (a && m_GraphicsArchiveCount > 0) --m_GraphicsArchiveCount;
        drop(a);
    }
    if (slot.graphicsSlot) {
        // The claimed run goes back once its archives have left it.
        slot.graphicsSlot = nullptr;
    }
    drop(slot.physics);
    drop(slot.script);
    drop(slot.secondScript);
    drop(slot.animation);
    drop(slot.secondAnimation);
    if (slot.sound) {
        slot.sound->SetKeep(!letGo);
        SoundArchive::Release(&slot.sound);
    }
}
