#pragma once
// The icons of the upgrade rows: 40 upgrade icons ("UPGICON0".."UPGICON39" of the
// archive "UPGRADEICONS") and the four design icons of the player's character
// ("DESICON1".."DESICON4" of "DESIGNS_<cut-scene id>"). Loading and unloading are
// polled (call every frame until true). An archive that is missing or fails to load is
// logged and its icons are the blank material; a loaded archive without an icon leaves
// that icon blank. Program-wide, main thread only.

#include "frontend/LoadWait.h"

#include <cstdint>

class Archive;
class PCMaterial;
class StdUpgrade;

class StoreIconSet {
public:
    static constexpr int32_t kUpgradeIcons = 40;
    static constexpr int32_t kDesignIcons = 4;

    static StoreIconSet& Get();

    bool Load(bool withArchives);
    bool Unload();
    // For a holder torn down without its unload steps (the program closed over a store
    // or a bar): the archives held are let go at once and the set starts over, so that no
    // pointer into them outlives the archives, which go with the program's clean-up.
    void ReleaseAll();
    // Null for an index outside the table.
    PCMaterial* GetDesignIcon(int32_t index) const;
    PCMaterial* GetUpgradeIconFor(const StdUpgrade* record) const;
    const char* GetDesignArchiveName() const { return designName; }
    int32_t GetLoadStep() const { return loadStep; }
    int32_t GetUnloadStep() const { return unloadStep; }

private:
    void ClearTables();
    static PCMaterial* IconOf(Archive* archive, const char* name);

    Archive* upgradeArchive = nullptr;
    Archive* designArchive = nullptr;
    PCMaterial* upgradeIcons[kUpgradeIcons] = {};
    PCMaterial* designIcons[kDesignIcons] = {};
    char designName[32] = {};
    int32_t loadStep = 0;
    int32_t unloadStep = 0;
    bool withArchives = false;
    LoadWait upgradeWait;
    LoadWait designWait;
};
