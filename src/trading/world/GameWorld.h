#pragma once
// The trading world: towns, traders and their stock, resources, containers, trucks,
// the characters' starting positions, jurors, barmen, missions, delivery and
// smashable bonuses, the tips and the gallery. One global object, built at program
// start and read from "GameWorld.txt" in the archive "GameWorld.txt.arc" of the data
// bank by the polled GameWorld::Load.

#include "trading/world/GalleryMap.h"
#include "trading/world/ReflectedRecord.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"

#include <cstdint>

class Archive;

// The outcome of the last GameWorld::Load run.
enum class WorldLoadResult : int32_t {
    NONE = 0,   // no load has run
    BUSY = 1,   // a load is under way
    LOADED = 2, // the text was read (see GetLoadReportCount for its reports)
    FAILED = 3, // the archive or the file could not be had, or the text held no world
};

class GameWorld : public ReflectedRecord {
public:
    static constexpr const char* ARCHIVE_NAME = "GameWorld.txt.arc";
    static constexpr const char* FILE_NAME = "GameWorld.txt";
    static constexpr const char* ROOT_NAME = "GameWorld";
    static constexpr uint32_t FIRST_SEED = 465487325u;
    static constexpr uint32_t SECOND_SEED = 126483632u;
    // Polls that step 3 waits for the archive to leave the list before it finishes anyway.
    static constexpr int32_t UNLIST_WAIT_LIMIT = 600;

    GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;
    ~GameWorld() override = default;

    const TypeDesc& GetTypeDesc() const override;
    // At the world's closing brace: gives each mission its index and counts the enabled
    // ones, gives each juror and each resource its index.
    void OnRead() override;

    // Polled once per frame until it returns true: streams the archive into the data
    // bank, waits for it, reads the text over a freshly built world and waits for the
    // archive to go. With keepProgress the gallery, the tips and the missions' started
    // and won-outside-career bits survive the reload. A refused stream, a failed
    // archive or a missing file ends the run at once (true) with a logged error and
    // the FAILED outcome; the world is then left as it was.
    bool Load(bool keepProgress);
    WorldLoadResult GetLoadResult() const { return m_Load.result; }
    // Reports made while the last load read its text (0 for a clean text).
    int32_t GetLoadReportCount() const { return m_Load.reports; }

    // Builds the world again with every constructor default (the load state stays).
    void Reset();

    // Reads a world text over this world with the record reader (no reset first) and
    // returns the number of reports. `name` appears in the reports. `rootRead` (when
    // given) tells whether a "GameWorld" record was read.
    int32_t ReadText(const void* text, int32_t size, const char* name, bool* rootRead = nullptr);

    // --- Text members, in the order of their storage ---------------------------------
    TipControl m_TipControl;
    GalleryMap m_GalleryMap;
    Location m_Locations[WORLD_LOCATIONS];
    DeliveryBonus m_DeliveryBonus[WORLD_DELIVERY_BONUSES];
    TruckDef m_Trucks[WORLD_TRUCKS];
    Trader m_Traders[WORLD_TRADERS];
    ResourceDef m_Resources[WORLD_RESOURCES];
    ContainerDef m_Containers[WORLD_CONTAINERS];
    StdUpgrade m_StdUpgrades[WORLD_STD_UPGRADES];
    StartingStatus m_StartingStatus[WORLD_STARTING_STATUSES];
    Juror m_Jurors[WORLD_JURORS];
    BarMan m_barMen[WORLD_BARMEN];
    MissionDef m_Missions[WORLD_MISSIONS];
    float m_TradeDealBourdries[WORLD_DEAL_BOUNDARIES] = {};
    SmashableBonus m_smashableBonus[WORLD_SMASHABLE_BONUSES];

    // --- Set by the program ------------------------------------------------------------
    uint32_t m_JourneyCount = 0;
    uint8_t m_Serialising = 0;
    uint32_t m_SeedWord = FIRST_SEED;        // feeds the world's random stream
    uint32_t m_SecondSeedWord = SECOND_SEED; // saved with it
    int32_t m_EnabledMissions = 0;

private:
    struct LoadState {
        int32_t step = 0;
        Archive* archive = nullptr;
        WorldLoadResult result = WorldLoadResult::NONE;
        int32_t reports = 0;
        int32_t unlistWaits = 0;
    };
    bool FailLoad(const char* why);
    bool ReadArchive(bool keepProgress);

    LoadState m_Load;
    uint8_t m_RootRead = 0; // set by OnRead: the text held a "GameWorld" record
};

// The program's one trading world.
extern GameWorld* g_GameWorld;
