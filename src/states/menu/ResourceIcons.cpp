/*
 * Streams an icon archive through the graphics bank and hands out pointers to the materials found
 * in it. The functions work on one shared state object plus DealIcons. Load and Unload each move a
 * step counter forward by at most one per call, and finishing one resets the other's counter, so
 * the two run in turn. Update compares the name for the current language with the stored one and,
 * when they differ, drives Unload to its end and then Load, spread over several calls.
 */
#include "states/menu/ResourceIcons.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "scene/Material.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>
#include <cstring>

namespace ResourceIcons {

PCMaterial* DealIcons[kDealIconCount] = {};

namespace {

constexpr const char* kDealNames[kDealIconCount] = {"DEALODAY", "DEALA", "DEALB", "DEALC", "DEALD"};

struct State {
    PCMaterial* icons[kIconCount] = {};
    Archive* archive = nullptr;
    // Kept after the archive is released: Unload looks it up in the archive list and Update
    // compares against it.
    char name[kNameLength] = {};
    // Remembered so that a reload by Update asks for the same kind of icons as the first Load.
    bool withArchive = false;
    bool othersHold = false;
    int32_t loadStep = 0;
    int32_t unloadStep = 0;
    int32_t updateStep = 0;
};

// Built on the first call, so it does not depend on the order in which other globals are
// initialised.
State& S() {
    static State s;
    return s;
}

// A null archive comes out as null here, since dynamic_cast of a null pointer gives null.
PCMaterial* FindMaterial(const char* name) {
    ArchivePC* pc = dynamic_cast<ArchivePC*>(S().archive);
    return pc ? static_cast<PCMaterial*>(pc->GetMaterial(name)) : nullptr;
}

} // namespace

// Also true after a failed load, which ends at step 2 as well; callers still have to expect null
// icons.
bool IsReady() { return S().loadStep == 2 && S().unloadStep == 0 && S().updateStep == 0; }

PCMaterial* GetIcon(int32_t n) { return (n >= 0 && n < kIconCount) ? S().icons[n] : nullptr; }

PCMaterial* GetIconFor(const ResourceDef* resource) { return resource ? GetIcon(resource->m_Index) : nullptr; }

void BuildArchiveName(char* out, int size) {
    std::snprintf(out, size_t(size), "%s", BuildResourceName("RESOURCEICONS", 1));
}

// Blank only without an archive. With one, it looks up RESICON0 to RESICON39, so Load calls it
// only once the archive reports loaded.
void FillBlank() {
    State& s = S();
    if (s.archive != nullptr) {
        char name[16];
        for (int n = 0; n < kIconCount; ++n) {
            std::snprintf(name, sizeof name, "RESICON%d", n);
            s.icons[n] = FindMaterial(name);
        }
        return;
    }
    PCMaterial* blank = GSMenuGraphics::LoadMaterial("BLANKMATERIAL");
    for (PCMaterial*& icon : s.icons) {
        icon = blank;
    }
}

void Clear() {
    for (PCMaterial*& icon : S().icons) {
        icon = nullptr;
    }
    // The deal icons too: they point into the archive that is going.
    for (PCMaterial*& icon : DealIcons) {
        icon = nullptr;
    }
}

bool Load(bool withArchive) {
    State& s = S();
    switch (s.loadStep) {
    case 0:
        Clear();
        s.archive = nullptr;
        if (withArchive) {
            BuildArchiveName(s.name, kNameLength);
            if (g_GraphicsBank != nullptr) {
                s.archive = g_GraphicsBank->StreamArchive(s.name, 0, -1, 0);
            }
            if (s.archive == nullptr) {
                DebugPrint("ERROR: ResourceIcons: %s could not be streamed\n", s.name);
            }
        }
        s.withArchive = withArchive;
        s.loadStep = 1;
        return false;
    case 1:
        // Tested before IsLoaded, so that a failed archive ends the poll instead of being waited
        // for. FillBlank is skipped, which leaves the nulls that Clear wrote in step 0.
        if (s.archive != nullptr && s.archive->GetState() == ARCHIVE_FAILED) {
            DebugPrint("ERROR: ResourceIcons: %s failed to load; there are no resource icons\n", s.name);
            ReleaseArchive(&s.archive);
            s.loadStep = 2;
            s.unloadStep = 0;
            return false;
        }
        if (s.archive != nullptr && !s.archive->IsLoaded()) {
            return false;
        }
        // The archive is null here when none was asked for or when streaming gave none; the deal
        // icons then stay null.
        FillBlank();
        if (s.archive != nullptr) {
            for (int i = 0; i < kDealIconCount; ++i) {
                DealIcons[i] = FindMaterial(kDealNames[i]);
            }
        }
        s.loadStep = 2;
        s.unloadStep = 0;
        return false;
    default:
        return true;
    }
}

bool Unload() {
    State& s = S();
    switch (s.unloadStep) {
    case 0:
        // Another holder keeps the archive listed: its name never leaves the list.
        s.othersHold = s.archive != nullptr && s.archive->GetRefCount() > 1;
        if (s.archive != nullptr) {
            // The reference count has to be read before this, while our pointer still leads to the
            // archive.
            ReleaseArchive(&s.archive);
        }
        s.unloadStep = 1;
        return false;
    case 1:
        if (!s.othersHold && s.name[0] != '\0' && IsArchiveListed(s.name)) {
            return false;
        }
        Clear();
        s.unloadStep = 2;
        // Lets the next Load start over. The unload step stays at 2, so further Unload calls
        // answer true until a Load has finished.
        s.loadStep = 0;
        return false;
    default:
        return true;
    }
}

// At its quickest a reload takes six calls: three for Unload and two for Load return -1, and the
// sixth, where Load answers true, returns 0.
int32_t Update() {
    State& s = S();
    if (s.updateStep == 0) {
        char name[kNameLength];
        BuildArchiveName(name, kNameLength);
        if (std::strncmp(name, s.name, kNameLength) == 0) {
            return 0;
        }
        s.updateStep = 1;
    }
    if (s.updateStep == 1) {
        if (Unload()) {
            s.updateStep = 2;
        }
        return -1;
    }
    if (Load(s.withArchive)) {
        s.updateStep = 0;
        return 0;
    }
    return -1;
}

const char* LoadedName() { return S().name; }
Archive* GetArchive() { return S().archive; }

void ReleaseAll() {
    State& s = S();
    if (s.archive != nullptr) {
        ReleaseArchive(&s.archive);
    }
    Clear();
    // The archive must be released first, because this overwrites the only pointer to it.
    // DealIcons is not part of State, hence the Clear before it.
    s = State();
}

} // namespace ResourceIcons
