// The upgrade and design icons of the store's upgrade rows.
#include "trading/towns/StoreIconSet.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>

namespace {
// Fills two tables of icon materials from streamed archives and empties them again, using two step
// counters that are polled. Load starts the streams, waits for them, then looks up the icons;
// Unload releases the archives, waits until they are no longer listed, then clears the tables.
// Each one resets the other's counter near its end, so Load has to be polled through before a new
// Unload does its work. All callers share the one instance from Get, and with it these steps.
constexpr const char* kUpgradeArchive = "UPGRADEICONS";

// Null means there is nothing to wait for; Load carries on and the icons concerned become the
// blank material.
Archive* Stream(const char* name) {
    if (g_GraphicsBank == nullptr) {
        return nullptr;
    }
    const int32_t slots = T_ARCBANK::SlotsForArchive(name, g_GraphicsBank, false);
    if (slots <= 0) {
        DebugPrint("Store icons: no archive %s\n", name);
        return nullptr;
    }
    return g_GraphicsBank->StreamArchive(name, slots, -1, 0);
}
} // namespace

StoreIconSet& StoreIconSet::Get() {
    static StoreIconSet set;
    return set;
}

void StoreIconSet::ClearTables() {
    for (PCMaterial*& icon : upgradeIcons) icon = nullptr;
    for (PCMaterial*& icon : designIcons) icon = nullptr;
}

PCMaterial* StoreIconSet::IconOf(Archive* archive, const char* name) {
    PCMaterial* icon = nullptr;
    // The loaded test comes before the cast and the lookup, so a null or failed archive goes
    // straight to the blank material. This also covers a Load without archives.
    if (archive != nullptr && archive->IsLoaded()) {
        icon = static_cast<PCMaterial*>(static_cast<ArchivePC*>(archive)->GetMaterial(name));
    }
    return icon != nullptr ? icon : GSMenuGraphics::LoadMaterial("BLANKMATERIAL");
}

bool StoreIconSet::Load(bool newWithArchives) {
    switch (loadStep) {
    case 0: {
        ClearTables();
        upgradeArchive = nullptr;
        designArchive = nullptr;
        // An empty name tells Unload that there is no design archive to wait for.
        designName[0] = '\0';
        withArchives = newWithArchives;
        if (withArchives) {
            upgradeArchive = Stream(kUpgradeArchive);
            const char* csid = g_PlayerProfile != nullptr ? g_PlayerProfile->GetCareer().GetCharacterCutSceneId() : "";
            std::snprintf(designName, sizeof designName, "DESIGNS_%s", csid != nullptr ? csid : "");
            designArchive = Stream(designName);
        }
        // Both waits start afresh, so nothing from an earlier load carries over into this one.
        upgradeWait.Reset();
        designWait.Reset();
        loadStep = 1;
        return false;
    }
    // The archives are waited for in turn: while the upgrade archive is busy, the design wait
    // isn't polled. The tables are filled only once both waits have ended.
    case 1: {
        // A failed or timed-out archive ends its wait (logged); its icons stay blank.
        if (upgradeArchive != nullptr &&
            upgradeWait.Poll(kUpgradeArchive, ArchiveWaitStatus(upgradeArchive)) == WaitStatus::Busy) {
            return false;
        }
        if (designArchive != nullptr &&
            designWait.Poll(designName, ArchiveWaitStatus(designArchive)) == WaitStatus::Busy) {
            return false;
        }
        char name[32];
        for (int32_t i = 0; i < kUpgradeIcons; ++i) {
            std::snprintf(name, sizeof name, "UPGICON%d", i);
            upgradeIcons[i] = IconOf(upgradeArchive, name);
        }
        for (int32_t i = 0; i < kDesignIcons; ++i) {
            // Design names count from 1 and upgrade names from 0, so slot 0 here holds "DESICON1".
            std::snprintf(name, sizeof name, "DESICON%d", i + 1);
            designIcons[i] = IconOf(designArchive, name);
        }
        loadStep = 2;
        // Rearms Unload, whose counter is still 2 after an earlier unload. The caller gets true
        // only on the next call.
        unloadStep = 0;
        return false;
    }
    default:
        return true;
    }
}

bool StoreIconSet::Unload() {
    switch (unloadStep) {
    case 0:
        if (designArchive != nullptr) ReleaseArchive(&designArchive);
        if (upgradeArchive != nullptr) ReleaseArchive(&upgradeArchive);
        designArchive = nullptr;
        upgradeArchive = nullptr;
        unloadStep = 1;
        return false;
    case 1:
        // Released archives can stay listed for a while. Until both names are gone, loadStep isn't
        // reset, so a new Load can't start on the same names.
        if (IsArchiveListed(kUpgradeArchive) || (designName[0] != '\0' && IsArchiveListed(designName))) {
            return false;
        }
        ClearTables();
        unloadStep = 2;
        loadStep = 0;
        return false;
    default:
        return true;
    }
}

// Does the work of Unload in one call, without waiting for the archive list, and sets both
// counters to 0 so that the next Load starts from its first step.
void StoreIconSet::ReleaseAll() {
    if (designArchive != nullptr) ReleaseArchive(&designArchive);
    if (upgradeArchive != nullptr) ReleaseArchive(&upgradeArchive);
    ClearTables();
    designName[0] = '\0';
    withArchives = false;
    loadStep = 0;
    unloadStep = 0;
}

// An index inside the table can also give null, as long as Load hasn't filled the slots.
PCMaterial* StoreIconSet::GetDesignIcon(int32_t index) const {
    return index >= 0 && index < kDesignIcons ? designIcons[index] : nullptr;
}

PCMaterial* StoreIconSet::GetUpgradeIconFor(const StdUpgrade* record) const {
    // The index comes from the record, so it is checked against 0 to 39 before it is used on the
    // table.
    if (record == nullptr || record->m_upgIconIndex < 0 || record->m_upgIconIndex >= kUpgradeIcons) {
        return nullptr;
    }
    return upgradeIcons[record->m_upgIconIndex];
}
