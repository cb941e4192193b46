#pragma once
// The sky follows the region the player drives through. The sky's two sets are filled
// from two banks ("Sky::ArcBank" for set 0, "Sky::ArcBank2" for set 1): the region's sky
// script and archive load into the set that is not on screen, which then becomes the
// active sky; moving between two regions whose skies are both in only swaps the set.
// Without the second bank every sky loads into set 0.
//
// Regions of kind 2 name the sky by their id (0 "skySSC.ls", 1 "skyBUP.ls", 2
// "skyGRE.ls", 3 "skySC.ls", 4 "skyCLE.ls"); a sky script holds one sky definition
// (its archive's name, then its scope), optionally after the word "SKY".
//
// Where sky regions overlap, a sky border decides: a region of kind 666 whose id names
// an entry of the level's sky-border table (read from its "SKYBORDERS" scope). An entry
// has a height and four {kind, id} links; its first link of kind 2 is the sky there.
// With several borders around the player's truck, the highest one still below the
// truck wins.
//
// All state is static. Main thread only.

#include <cstdint>

class ScriptReader;
class T_ARCBANK;

namespace SkyBanks {

constexpr int32_t LOAD_IDLE = 8;
constexpr int32_t MAX_LISTED = 3; // sky regions and borders considered at once
constexpr int32_t SKY_REGION_KIND = 2;
constexpr int32_t SKY_BORDER_KIND = 666;
constexpr int32_t MAX_BORDERS = 16; // entries of the sky-border table

struct SkyBorder {
    struct Link {
        int16_t kind = -1;
        int16_t id = 0;
    };
    bool used = false;
    float height = 0.0f;
    Link links[4];
};

// The sky-border table: "SKYBORDERS { BORDER index height kind id kind id kind id kind id
// ... }". An index outside the table, an unknown word or a missing brace is reported
// and nothing is written past the table; false when anything was refused.
bool ReadBorders(ScriptReader& reader);
// Sets one entry (false, logged, outside the table); ClearBorders empties the table.
bool SetBorder(int32_t index, const SkyBorder& border);
void ClearBorders();
const SkyBorder* GetBorder(int32_t index);

// Makes the banks (each only with a parent), keeps the script bank, empties both sets.
void CreateArcBanks(int32_t slotCount, int32_t slotSize, T_ARCBANK* parent0, T_ARCBANK* parent1,
                    T_ARCBANK* scriptBank);
void RecreateArcBank2(T_ARCBANK* parent, int32_t slotCount, int32_t slotSize);
// Polled: true once every bank is gone (their sets' archives released first).
bool ReleaseArcBanks();
void ChooseRegionSky();
void UpdateLoad();
bool IsActiveSkyLoaded();
// Polled: true once the second bank is gone (and, when its set was on screen, the sky
// has loaded again into set 0).
bool DropArcBank2();
// The region's script name; an id outside 0 to 4 leaves the last name.
const char* RegionScriptName(int32_t regionId);

// Reading the state.
int32_t GetLoadStage();
int32_t GetActiveSet();
int32_t GetLoadingSet();
int32_t GetSetRegion(int32_t set);
bool IsSetLoaded(int32_t set);
T_ARCBANK* GetBank(int32_t set);
// True once a sky region has been chosen (a start outside every sky region has none).
bool HasRegion();
// Everything forgotten (the banks are not released): tests and a new world.
void Reset();

} // namespace SkyBanks
