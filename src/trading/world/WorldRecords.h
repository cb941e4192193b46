#pragma once
// The records that make up the trading world: towns, traders, resources, standard
// upgrades, containers, trucks and their designs, the characters' starting positions,
// jurors, barmen, missions, delivery bonuses and smashable-object bonuses. Each is a
// reflected record read from the world's text file; fields without a text member are
// set by the program. Names of the text members are the field names.

#include "trading/world/CargoItem.h"
#include "trading/world/ReflectedRecord.h"
#include "trading/world/TradeRecords.h"

#include <cstdint>

// Table sizes of the world.
constexpr int32_t WORLD_LOCATIONS = 12;
constexpr int32_t WORLD_DELIVERY_BONUSES = 110;
constexpr int32_t WORLD_TRUCKS = 4;
constexpr int32_t WORLD_TRADERS = 11;
constexpr int32_t WORLD_RESOURCES = 36;
constexpr int32_t WORLD_CONTAINERS = 4;
constexpr int32_t WORLD_STD_UPGRADES = 13;
constexpr int32_t WORLD_STARTING_STATUSES = 4;
constexpr int32_t WORLD_JURORS = 6;
constexpr int32_t WORLD_BARMEN = 6;
constexpr int32_t WORLD_MISSIONS = 12;
constexpr int32_t WORLD_DEAL_BOUNDARIES = 4;
constexpr int32_t WORLD_SMASHABLE_BONUSES = 10;
// Per record.
constexpr int32_t PRODUCERS_PER_LOCATION = 36;
constexpr int32_t STOCK_PER_TRADER = 36;
constexpr int32_t CARGO_SLOTS = 36;
constexpr int32_t TRUCK_DESIGNS = 4;
constexpr int32_t DELIVERY_TIMES = 3;
constexpr int32_t CASINO_GAMES = 6;
// Container 3 is the cab's load space.
constexpr int32_t CAB_CONTAINER_ID = 3;
// Name ids the trade relies on.
constexpr int32_t STD_UPGRADE_TURBO = 285;
constexpr int32_t STD_UPGRADE_COMPRESSOR = 286;
constexpr int32_t FIRST_TRAILER_NAME_ID = 95; // 95, 96, 97: trailer types 1, 2, 3
constexpr int32_t TRAILER_TYPES = 3;
constexpr int32_t FIRST_CHARACTER_NAME_ID = 29; // 29 to 32: characters and trucks 1 to 4
constexpr int32_t CHARACTERS = 4;
// Gallery condition of a purchase: this plus the resource's index.
constexpr int32_t GALLERY_CONDITION_FIRST_PURCHASE = 41;

class CargoHold;
class CareerState;
class lstring;
class ContainerDef;
class Location;
class PlayerProfile;
class ResourceDef;
class Trader;
class TruckDef;
class UpgradeTable;

// The next version of a line that exists in `digits[line]` versions ("0"-"9"): 0 for a
// line with fewer than 2; else, from a random start on the first call, one on from the
// last, wrapping at the count.
int32_t NextVisitVersion(const char* digits, int32_t line, int32_t* last);

// A town.
class Location : public ReflectedRecord {
public:
    Location() = default;
    const TypeDesc& GetTypeDesc() const override;
    // Draws the coin flag.
    void OnRead() override;

    // The traders (in world order) that stand in this town.
    int32_t CountTraders() const;
    Trader* GetTrader(int32_t n) const;
    bool HasSubTrader() const;
    // The town has a sub-trader, its first trader is one, and it is not yet unlocked.
    bool HasLockedSubTrader() const;
    // The producer of the resource and its current rate; null or 0 for none.
    Producer* FindProducer(const ResourceDef* resource);
    const Producer* FindProducer(const ResourceDef* resource) const;
    int32_t GetProductionRate(const ResourceDef* resource) const;
    // One journey elsewhere: the producers drift, the coin flag is drawn, the visit heat
    // cools by 5 (to at least 5). Nothing for the player's current town.
    void AdvanceJourney();
    // The player leaves the town: +30 visit heat, at most 100.
    void WarmOnLeaving();
    // The text of m_ShortId, or of m_NameId without a short id.
    const lstring& GetNameText() const;
    // Saves or loads the producers' drift: their count (36), then each fluctuator.
    bool Serialize();

    float m_VisitHeat = 10.0f; // +30 on leaving (at most 100), -5 per journey elsewhere (at least 5)
    uint8_t m_Coin = 0;        // 1 when a signed random unit value was above 0
    int32_t m_SatIconX = 0;    // the town's icon on the sat-nav map
    int32_t m_SatIconY = 0;
    Producer m_Production[PRODUCERS_PER_LOCATION];
    int32_t m_NameId = 0;       // 0: the entry is empty
    int32_t m_ShortId = -1;     // -1: use m_NameId
    int32_t m_APointNumber = 0; // the road network's action point where the town is entered
    char m_Tag[16] = {};        // file-name tag ("%s-%s" route maps)
    int32_t m_CasinoGame = -1;  // -1: none
    int32_t blockID = -1;       // the town's land block, -1: none
    int32_t m_ParkingTime = 30000;
};

class Trader : public ReflectedRecord {
public:
    Trader();
    Trader(const Trader&) = delete;
    Trader& operator=(const Trader&) = delete;
    const TypeDesc& GetTypeDesc() const override;

    // The stock entry of the resource (the last one found is tried first); null when the
    // trader does not stock it.
    StoreItem* FindEntry(const ResourceDef* resource);
    const StoreItem* FindEntry(const ResourceDef* resource) const;

    // Lookups by resource: 0, -1 or false when the trader does not stock it.
    int32_t GetQuantity(const ResourceDef* resource) const;
    int32_t GetBuyPrice(const ResourceDef* resource) const;
    int32_t GetSellPrice(const ResourceDef* resource) const;
    bool CanPlayerBuy(const ResourceDef* resource) const;
    bool CanPlayerSell(const ResourceDef* resource) const;
    int32_t GetDealGrade(const ResourceDef* resource) const;
    bool IsBestDeal(const ResourceDef* resource) const;
    // The entries the player can buy here (sell here) and the resource of the n-th.
    int32_t CountBuyable() const;
    ResourceDef* GetNthBuyable(int32_t n) const;
    int32_t CountSellable() const;
    ResourceDef* GetNthSellable(int32_t n) const;
    // The occupied slots of the hold whose resource this trader buys from the player.
    int32_t CountSellableCargo(const CargoHold* hold) const;
    ResourceDef* GetNthSellableCargo(const CargoHold* hold, int32_t n) const;

    // The stock entry's trade operations (0 when not stocked).
    int32_t MaxAffordable(const ResourceDef* resource, int32_t cash, const CargoHold* hold) const;
    int32_t Buy(CareerState* career, CargoHold* hold, const ResourceDef* resource, int32_t units);
    int32_t Sell(CareerState* career, CargoHold* hold, const ResourceDef* resource, int32_t units);
    int32_t Transfer(CargoHold* hold, const ResourceDef* resource, int32_t units);
    // The sell price after one more journey. The world's random stream is the same
    // afterwards, so a forecast changes no future price.
    int32_t PredictSellPrice(const ResourceDef* resource) const;

    // One journey: every stocked entry moves on, then the stock is rated. Nothing for a
    // trader at no town or in the player's current town.
    void AdvanceJourney();
    // Rates the entries (of the hold's container type when a hold with a container is
    // given; never the cab's resources) and marks at most one best deal per container
    // type, drawn among the grade-0 entries in stock.
    void RateStock(const CargoHold* hold);
    int32_t NextVisitVersion(int32_t line);
    // Saves or loads the town, the 36 stock entries, the met flag, the last re-visit
    // version and the enabled flag.
    bool Serialize();

    mutable StoreItem* m_LastLookup = nullptr; // the stock entry found by the last lookup
    int32_t m_NameId = -1;
    Location* m_CurrLocation = nullptr; // null: not in the world
    StoreItem m_Stock[STOCK_PER_TRADER];
    uint8_t m_IsSubTrader = 0; // hidden until a juror unlocks it
    uint8_t enabled = 0;       // a sub-trader that has been unlocked
    uint8_t m_Met = 0;
    char numReVisitVersions[9] = "1111"; // one digit per re-visit line: its versions
    int32_t m_LastVisitVersion = -1;
    char subTraderTag[4] = {}; // the sub-trader's camera cut-scene tag
};

// A kind of cargo.
class ResourceDef : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // A resource takes part when it has a name and a container.
    bool IsDefined() const { return m_NameId != 0 && m_ContainerType != nullptr; }
    // Space of one unit: at least 1 (the world's load reports smaller sizes).
    int32_t GetUnitSize() const { return m_UnitSize < 1 ? 1 : m_UnitSize; }
    // The container's id (0-3), -1 without a container.
    int32_t GetContainerId() const;
    bool TravelsInCab() const { return GetContainerId() == CAB_CONTAINER_ID; }

    int32_t m_Index = 0;                     // table index, set after reading
    int32_t m_NameId = 0;                    // 0: the entry is empty
    int32_t m_UnitSize = 0;                  // hold space one unit takes
    ContainerDef* m_ContainerType = nullptr; // none: the resource takes no part
    int32_t m_IconIndex = 0;
    int32_t m_AveragePrice = -1; // average buy price over the traders
};

// A purchasable improvement of the truck. Name id 285 is the turbo, 286 the compressor.
class StdUpgrade : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

    // The description shown in the store's list: text 282 with the name and the
    // description texts. `trader` is the store's trader (for a trailer's cargo value).
    virtual void FormatDescription(lstring* out, const Trader* trader) const;

    // Pays m_CashValue, counts a purchase of the tracked store visit, sets the owned flag
    // in the table (the career's current one when none is given) and marks the profile
    // changed. False without a profile.
    virtual bool Buy(PlayerProfile* profile, Trader* trader, UpgradeTable* table);
    // Text id of the list heading.
    virtual int32_t GetLabelId() const { return 281; }
    // Clears the owned flag in the table (the career's current one when none is given).
    void Remove(UpgradeTable* table);

    int32_t m_NameId = 0; // 0: the entry is empty
    int32_t m_DescId = 0;
    int32_t m_CashValue = 0;
    int32_t m_upgIconIndex = 0;
    uint8_t m_Quorbel = 0; // an upgrade of the rival character's kind
};

// A trailer or the cab's load space.
class ContainerDef : public StdUpgrade {
public:
    ContainerDef() { m_upgIconIndex = -1; }
    const TypeDesc& GetTypeDesc() const override;

    // m_CompressedSize when the career owns the compressor, else m_Size.
    int32_t GetCapacity() const;
    // The trailer swap. The trader must take the whole trailer cargo, else nothing
    // happens (false). The cargo is sold first, then this container is bought as an
    // upgrade and set on the emptied trailer hold; the launch parameters take the new
    // trailer type and "TRAILERSWAP" goes to "GSStoreState".
    bool Buy(PlayerProfile* profile, Trader* trader, UpgradeTable* table) override;
    int32_t GetLabelId() const override { return 185; }
    // Text 184 with the name while the trailer hold is empty; else text 183 with the
    // name and the value of the trailer's cargo at the trader.
    void FormatDescription(lstring* out, const Trader* trader) const override;

    int32_t m_Id = 0;             // 0-3 in table order; 3 is the cab
    int32_t m_Size = 0;           // capacity in space units
    int32_t m_CompressedSize = 0; // capacity with the compressor
    int32_t m_NumSlots = 0;       // cargo slots of a hold this container uses (at most 36)
    char containerVehName[16] = {};
    uint8_t m_Buyable = 0;
};

// A paint design of a truck.
class TruckDesign : public StdUpgrade {
public:
    TruckDesign() { m_upgIconIndex = -1; }
    const TypeDesc& GetTypeDesc() const override;

    // Clears the owned flag of the truck's other designs, buys this one as an upgrade,
    // sets it on the cab hold and posts "TRUCKSWAP" to "GSStoreState".
    bool Buy(PlayerProfile* profile, Trader* trader, UpgradeTable* table) override;
    int32_t GetLabelId() const override { return 261; }
    // Text 262 with the name.
    void FormatDescription(lstring* out, const Trader* trader) const override;

    TruckDef* m_Owner = nullptr;
};

class TruckDef : public ReflectedRecord {
public:
    TruckDef() = default;
    TruckDef(const TruckDef&) = delete;
    TruckDef& operator=(const TruckDef&) = delete;
    const TypeDesc& GetTypeDesc() const override;
    // Counts the designs and makes this truck the owner of each named design.
    void OnRead() override;
    // One of the four designs has that name id.
    bool HasDesign(int32_t nameId) const;

    TruckDesign m_Designs[TRUCK_DESIGNS];
    int32_t m_NameId = -1;    // 29 to 32 are the trucks 1 to 4
    int32_t m_NumDesigns = 0; // one more than the index of the last design with a name
    int32_t m_defaultDesignIndex = 0;
};

// A character's starting position.
class StartingStatus : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

    int32_t m_Cash = 0;
    int32_t m_NameId = -1;
    int32_t m_CharacterNameId = 0; // 29 to 32
    TruckDef* m_Truck = nullptr;
    Location* m_Location = nullptr;
    Location* m_IntroDestination = nullptr;
    ContainerDef* m_CabContainer = nullptr;
    ContainerDef* m_TrailerType = nullptr;
    char m_truckVehName[16] = {};
    char m_charCSID[4] = {};
    char m_DialArc[16] = {};
    CargoItem m_TrailerContent[CARGO_SLOTS]; // prices per unit
    CargoItem m_TruckContent[CARGO_SLOTS];
};

class Juror : public ReflectedRecord {
public:
    Juror();
    const TypeDesc& GetTypeDesc() const override;

    // Something is still to be paid and the amount covers it with the margin kept.
    bool CanBePaid(int32_t amount) const;
    // A whole number from m_minJourneysBetweenRS up to (not including) the maximum.
    int32_t RandomJourneysBetween() const;
    // The delivery bonus of option n (0-2), 0 for others.
    int32_t GetDeliveryBonus(int32_t n) const;
    int32_t NextVisitVersion(int32_t line);
    // Pays `amount` (a negative amount pays nothing) towards the bribe and answers what
    // remains: the juror is met and the juror tips are marked shown. Paying off the
    // last of a positive bribe clears the profile's bribe flags, meets gallery
    // conditions (index) and (index + 29), meets the juror's missions and enables the
    // sub-trader the juror unlocks.
    int32_t Pay(int32_t amount);
    int32_t PayAll() { return Pay(m_bribeRemaining); }
    // The juror is met: the met flag and the juror tip.
    void Meet();
    // The text shown when the juror is paid.
    const lstring& GetPaidText() const;
    // Saves or loads the met flag, the last re-visit version and the bribe still to pay.
    bool Serialize();

    int32_t m_Index = 0; // 0-5, set after reading
    // Bonuses the gameplay pays for these events while this juror is the current one.
    int32_t m_crashCar_Bonus_2 = 0;
    int32_t m_crashCar_Bonus_3 = 0;
    int32_t m_crashCar_Bonus_4 = 0;
    int32_t m_crashCar_Bonus_5 = 0;
    int32_t m_crashCar_Bonus_6 = 0;
    int32_t m_smash_Bonus = 0;
    int32_t m_hobo_Bonus = 0;
    int32_t m_ufo_Bonus = 0;
    int32_t m_CopShakeoff_Bonus = 0;
    int32_t m_CopDisabled_Bonus = 0;
    int32_t m_BikerShakeoff_Bonus = 0;
    int32_t m_BikerDisabled_Bonus = 0;
    int32_t m_Transporter_Bonus = 0;
    char numReVisitVersions[8] = "1111";
    int32_t m_LastVisitVersion = -1;
    uint8_t m_Met = 0;
    Location* m_currLocation = nullptr; // the town of the juror's bar
    int32_t m_bribeRemaining = 0;       // still to be paid to win the juror
    int32_t m_nameId = 0;               // missions name their juror by it
    int32_t m_bribeId = 0;
    uint8_t m_Active = 0; // the current juror
    int32_t m_deliveryBonus[DELIVERY_TIMES] = {};
    int32_t m_lowCasinoBet[CASINO_GAMES];
    int32_t m_highCasinoBet[CASINO_GAMES];
    Trader* m_unlockSubT = nullptr; // enabled when the juror is fully paid
    int32_t m_paidString = 0;
    int32_t m_speedCamValue = 1000;
    int32_t m_moneyMargin = 0; // cash the player must keep beyond the bribe to pay
    int32_t m_normalFine = 0;
    int32_t m_illegalFine = 0;
    int32_t m_minJourneysBetweenRS = 0;
    int32_t m_maxJourneysBetweenRS = 0;
};

class BarMan : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    int32_t NextVisitVersion(int32_t line);
    // The barman is met: the met flag, and the missions he tells of learn it.
    void Meet();
    // Saves or loads the met flag, the last re-visit and the last introduction versions.
    bool Serialize();

    Location* currLocation = nullptr;
    uint8_t m_Met = 0;
    char numReVisitVersions[11] = "1111";
    int32_t m_LastVisitVersion = -1;
    int32_t numReIntroVersions = 1;
    int32_t m_LastIntroVersion = -1;
    int32_t m_nameId = 0; // missions name their barman by it
};

// Mission status bits.
constexpr uint8_t MISSION_JUROR_MET = 0x01;
constexpr uint8_t MISSION_OPEN = 0x02;
constexpr uint8_t MISSION_STARTED = 0x04;
constexpr uint8_t MISSION_COOLING = 0x08;
constexpr uint8_t MISSION_WON = 0x10;
constexpr uint8_t MISSION_BARMAN_MET = 0x20;
constexpr uint8_t MISSION_WON_OUTSIDE_CAREER = 0x40;
constexpr uint8_t MISSION_REOPENED = 0x80;

// The status byte and the countdown byte after it: the text gives both as one number
// (low 8 bits the status, the next 8 the countdown).
struct MissionStatus {
    uint8_t bits = 0;
    uint8_t countdown = 0; // journeys until a done mission reopens
};
static_assert(sizeof(MissionStatus) == 2);

namespace States {
class BaseState;
}

class MissionDef : public ReflectedRecord {
public:
    // Builds the mission state of a mission's name id, null for none. The gameplay
    // installs it (MissionDef::SetStateFactory); the name is the state's class.
    using StateFactory = States::BaseState* (*)(int32_t nameId, const char* stateName);

    const TypeDesc& GetTypeDesc() const override;

    // The class of the mission state that belongs to a name id, null for other ids.
    static const char* GetStateName(int32_t nameId);
    static void SetStateFactory(StateFactory factory);
    // The mission state of this mission: null for a name id without one, and while no
    // factory is installed (logged).
    States::BaseState* CreateState() const;
    const lstring& GetNameText() const;
    const lstring& GetDescText() const;
    // Done: open and reopened cleared, cooling down for `countdown` journeys.
    void SetCompleted(int32_t countdown);
    // One journey of a mission cooling down: the countdown goes down (an 8-bit counter)
    // and a mission at 1 reopens (open and reopened).
    void TickCooldown();
    // A mission whose juror has been met and that is neither won, open nor cooling down
    // opens (open and reopened); true when it did.
    bool TryOpen();
    void SetJurorMet(int32_t jurorNameId);
    void SetBarManMet(int32_t barManNameId);
    // Saves or loads the status byte and the countdown byte.
    bool SerializeStatus();

    int32_t m_Index = 0;  // 0-11, set after reading
    int32_t m_NameId = 0; // also selects the mission state; 0: the entry is empty
    int32_t m_DescId = 0;
    int32_t m_IGDesc = 0;
    int32_t m_TBTModePos = 0;    // position among the missions of its town
    int32_t m_MissionNumber = 0; // 1 to 11, the unlocking order
    int32_t m_jurorNameId = -1;
    int32_t m_barManNameId = 0;
    uint8_t m_Enabled = 0; // takes part in the career
    Location* m_location = nullptr;
    int32_t m_cashReward = 0;
    int32_t m_bonusTime = 0;
    MissionStatus m_status;
};

// A delivery contract between two towns.
class DeliveryBonus : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

    // The time limit of the chosen option, 0 when none is chosen.
    float GetTime() const;
    // No option chosen and both kept values 0.
    void ResetChoice();
    // Every field to its constructor value.
    void Reset();
    // Saves or loads the chosen option, both towns, both kept values, isRight and the
    // times (their count, 3, first).
    bool Serialize();

    Location* m_Location = nullptr;    // from
    Location* m_Destination = nullptr; // to
    float m_Time[DELIVERY_TIMES] = {40.0f, 30.0f, 20.0f};
    int32_t m_Option = -1;   // the chosen time, -1 for none
    int32_t m_KeptFirst = 0; // kept by the gameplay (saved)
    uint8_t isRight = 0;
    int32_t m_KeptSecond = 0;
};

class SmashableBonus : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

    int32_t m_smashableType = -1;
    int32_t m_cashBonus = 0;
    float m_timeBonus = 0.0f;
};
