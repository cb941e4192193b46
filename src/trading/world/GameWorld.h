#pragma once
// The trading world: towns, traders and their stock, resources, containers, trucks,
// the characters' starting positions, jurors, barmen, missions, delivery and
// smashable bonuses, the tips and the gallery. One global object, built at program
// start and read from "GameWorld.txt" in the archive "GameWorld.txt.arc" of the data
// bank by the polled GameWorld::Load. Once per journey its stock, prices and production
// move on (AdvanceJourney), drawing from its own random stream.

#include "trading/world/GalleryMap.h"
#include "trading/world/ReflectedRecord.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"

#include <cstdint>

class Archive;
class CargoHold;

// What a stock entry's deal rating compares it with: over the other traders.
struct DealComparison {
    int32_t payingMore = 0;   // active traders whose sell price is above this buy price
    int32_t others = 0;       // active traders
    float averageSell = 0.0f; // of the positive sell prices of the located non-sub-traders
    float averageBuy = 0.0f;  // of their positive buy prices
};

// The world's random stream for the draws of one scope: the world's seed word is pushed
// as the seed of both generators and taken back (the second generator's) on leaving.
class WorldRandomScope {
public:
    WorldRandomScope();
    ~WorldRandomScope();
    WorldRandomScope(const WorldRandomScope&) = delete;
    WorldRandomScope& operator=(const WorldRandomScope&) = delete;

private:
    bool m_Pushed;
};

// The serialising flag of the world for the life of a scope (see GameWorld::BeginSerialize).
class WorldSerialScope {
public:
    WorldSerialScope();
    ~WorldSerialScope();
    WorldSerialScope(const WorldSerialScope&) = delete;
    WorldSerialScope& operator=(const WorldSerialScope&) = delete;
    // The flag was set: a save or load is under way.
    bool IsActive() const { return m_Active; }

private:
    bool m_Active;
};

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
    // At the world's closing brace: checks the trade data (reporting what cannot trade),
    // rates every trader's stock against the career's trailer hold, gives each mission
    // its index and counts the enabled ones, gives each juror and each resource its
    // index, sets the resources' average prices and selects the active juror.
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

    // --- Queries: null, 0 or false when nothing matches ------------------------------------
    // The n-th defined location (name id non-zero) and their number.
    Location* GetLocation(int32_t n);
    int32_t GetLocationCount() const;
    Location* FindLocationByActionPoint(int32_t actionPoint);
    // The n-th defined resource (name id and container) and their number.
    ResourceDef* GetResource(int32_t n);
    int32_t GetResourceCount() const;
    Trader* GetTrader(int32_t n);
    Trader* FindTraderAtLocation(const Location* location);
    ContainerDef* GetContainer(int32_t n);
    StdUpgrade* GetStdUpgrade(int32_t n);
    StdUpgrade* FindStdUpgrade(int32_t nameId);
    StartingStatus* FindStartingStatus(int32_t characterNameId);
    StartingStatus* FindStartingStatusById(int32_t nameId);
    // The active juror; the sixth when none is active.
    Juror* GetCurrentJuror();
    int32_t GetCurrentJurorIndex() const;
    Juror* FindJurorAtLocation(const Location* location);
    Juror* FindJurorForSubTrader(const Trader* trader);
    BarMan* FindBarManAtLocation(const Location* location);
    // Entry n as it stands; the checked form and the finds skip empty entries (name id 0).
    MissionDef* GetMission(int32_t n);
    MissionDef* GetMissionChecked(int32_t n);
    MissionDef* FindMission(int32_t number);
    MissionDef* FindMissionAt(const Location* location, int32_t position);
    // An enabled, open mission among the town's positions 0, 1, 2 ... (up to the first gap).
    bool HasAvailableMissionAt(const Location* location);
    // The first reopened mission away from the player's town.
    MissionDef* FindReopenedMissionElsewhere();
    // The contract between the two towns; for a pair without one, the world's one spare
    // record, set back to its defaults and given the pair.
    DeliveryBonus* FindDeliveryBonus(Location* from, Location* to);
    // Cash and time of the first bonus of that type; 0 and false when none.
    bool GetSmashableBonus(int16_t type, int32_t* cash, float* time) const;
    // The town (other than `skip`) whose trader pays most for the player's cargo.
    Location* FindBestSellingLocation(const Location* skip);

    // --- Comparisons between traders ------------------------------------------------------
    // A trader with a name, at a town, and not a locked sub-trader.
    static bool IsActiveTrader(const Trader& trader);
    DealComparison CompareDeal(const ResourceDef* resource, const Trader* trader) const;
    int32_t CountTradersPayingMore(const ResourceDef* resource, const Trader* trader) const;
    int32_t CountOtherActiveTraders(const Trader* trader) const;
    float AverageSellPriceElsewhere(const ResourceDef* resource, const Trader* trader) const;
    float AverageBuyPriceElsewhere(const ResourceDef* resource, const Trader* trader) const;
    // The active traders the player can sell the resource to, in table order; stops at
    // the capacity. Entries passed are cleared first.
    int32_t ListTradersBuying(Trader** list, int32_t capacity, const ResourceDef* resource);
    // 0 (best) to 4 from the traders paying more and the other active traders.
    static int32_t GradeDeal(int32_t payingMore, int32_t others);
    // The first trade-deal boundary the value is below, else 4.
    int32_t GetTradeDealGrade(float value) const;

    // --- Missions ---------------------------------------------------------------------------
    // Once per journey: the cooldown of every enabled mission, then UnlockMissions.
    void TickMissions();
    // The juror (barman) with that name id has been met: bit 0x01 (0x20) on every mission
    // naming it, then UnlockMissions.
    void SetJurorMet(int32_t jurorNameId);
    void SetBarManMet(int32_t barManNameId);
    // Over mission numbers 1 to 11, the first two not yet won: each opens once its juror
    // has been met, unless it is open or cooling down.
    void UnlockMissions();

    // --- Saving and loading ----------------------------------------------------------------
    // Saves or loads the world's progress: the towns' production drift, the traders'
    // stock, the jurors, the barmen, the missions' status, the journey count, the seed
    // words, the gallery and the tips. False when an item failed or a loaded value was
    // refused (the world may then hold part of the save; the caller refuses the load).
    bool Serialize();
    // Sets the serialising flag while a save or load is active (else logs and answers
    // false); the finds by id below answer only while it is set.
    bool BeginSerialize();
    void EndSerialize() { m_Serialising = 0; }
    Location* FindLocationById(int32_t nameId);
    ResourceDef* FindResourceById(int32_t nameId);
    ContainerDef* FindContainerById(int32_t nameId);
    TruckDef* FindTruckById(int32_t nameId);
    // A reference is one 4-byte item: the target's name id, -1 for none. A load takes a
    // negative id as none and looks up any other (an id the world does not know is
    // logged and gives none).
    bool SerializeLocationRef(Location** ref, float version = 0.0f);
    bool SerializeResourceRef(ResourceDef** ref, float version = 0.0f);
    bool SerializeContainerRef(ContainerDef** ref, float version = 0.0f);
    bool SerializeTruckRef(TruckDef** ref, float version = 0.0f);

    // --- Journeys and the simulation's set-up --------------------------------------------
    // Every trader rates its stock against the career's trailer hold.
    void InitTraderStocks();
    // One journey: locations, traders, the active juror, the journey count.
    void AdvanceJourney();
    // The juror with the smallest positive bribe still to pay (the first on a tie).
    void SelectActiveJuror();
    // Each resource's average of the non-zero buy prices the traders quote (1 when none).
    void SetResourceAveragePrices();
    // Opens and closes the world's random stream (see WorldRandomScope). PopSeeds after
    // a refused push leaves the seed stack alone.
    bool PushSeeds();
    void PopSeeds(bool pushed = true);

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
    DeliveryBonus m_SpareDelivery; // answered for a pair of towns without a contract

private:
    // Reports the trade data that cannot work (equal stock limits, unit sizes below 1,
    // slot counts beyond a hold) and mends what must be mended; returns the reports.
    int32_t CheckTradeData();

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
    uint8_t m_RootRead = 0;    // set by OnRead: the text held a "GameWorld" record
    int32_t m_DataReports = 0; // reports of the last CheckTradeData
};

// The program's one trading world.
extern GameWorld* g_GameWorld;
