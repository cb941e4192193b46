#pragma once
// The career inside the player's profile: cash, character, the current town, the two
// holds (trailer and cab), the owned upgrades, the statistics and the current delivery.

#include "trading/world/BonusTally.h"
#include "trading/world/CareerStats.h"
#include "trading/world/CargoHold.h"
#include "trading/world/ReflectedRecord.h"
#include "trading/world/WorldRecords.h"

#include <cstdint>

class PlayerProfile;

// The owned flags of the world's 13 standard upgrades. Trailers and truck designs are
// upgrades too but have no entry, so asking for or setting them here finds nothing.
class UpgradeTable {
public:
    struct Entry {
        StdUpgrade* upgrade = nullptr;
        uint8_t owned = 0;
    };

    // Entry i refers to the world's standard upgrade i (null when not defined); none owned.
    void Init();
    // The entry of that upgrade, -1 when it has none.
    int32_t IndexOf(const StdUpgrade* upgrade) const;
    bool IsOwned(const StdUpgrade* upgrade) const;
    void SetOwned(const StdUpgrade* upgrade);
    // Returns the entry cleared, or 13 when the upgrade has none.
    int32_t ClearOwned(const StdUpgrade* upgrade);
    // Saves or loads the 13 owned bytes; a load runs Init first.
    bool Serialize();

    Entry m_Entries[WORLD_STD_UPGRADES];
};

class CareerState : public ReflectedRecord {
public:
    CareerState() = default;
    CareerState(const CareerState&) = delete;
    CareerState& operator=(const CareerState&) = delete;
    const TypeDesc& GetTypeDesc() const override;

    // A new career from the starting status (none: only the tables, the delivery and
    // the counters are reset): both upgrade tables fresh, the cash, town, character and
    // both holds with their starting cargo; the statistics too when asked.
    void StartCareer(StartingStatus* status, bool resetStatistics);
    // Saves or loads the career through the save serialiser: cash, character, the first
    // counter, the town, both holds, the statistics, the delivery, the tally, the
    // career's upgrade table and the second counter. False when an item failed.
    bool Serialize();

    // --- Cash -----------------------------------------------------------------------
    // The cash; 100000000 while the money cheat is on.
    int32_t GetCash() const;
    // Adds the amount (negative to pay), kept within the 32-bit range; returns what was
    // added (itself kept within that range). A change marks the profile changed. While
    // the money cheat is on nothing changes and the answer is 0.
    int32_t AddCash(int64_t amount);

    // --- Where the player is ------------------------------------------------------------
    // Nothing for null. Otherwise the stop profit starts again from 0; leaving another
    // town warms it (+30 visit heat, at most 100) and marks the profile changed.
    void SetCurrentLocation(Location* location);
    Location* GetCurrentLocation() const { return m_CurrentLocation; }

    // --- Cargo ---------------------------------------------------------------------------
    // The trailer's cargo at the trader's sell prices, plus the cab's when asked.
    int32_t GetCargoValue(const Trader* trader, bool withCab) const;
    // The resource's used space in the trailer hold, else in the cab hold.
    int32_t GetCargoSpace(const ResourceDef* resource) const;
    // The cab hold when it takes the resource, else the trailer hold when it does.
    CargoHold* FindHoldFor(const ResourceDef* resource);
    bool CanCarry(const ResourceDef* resource) const;
    bool HasCargo() const;
    bool IsPlayerContainer(const ContainerDef* container) const;
    // The scene's choice of the trailer's visible load: the index (with an offset by
    // trailer type) of the trailer type's resource of which most is carried; 0 for none.
    int32_t GetMainCargoId() const;

    // --- Truck, trailer and character ------------------------------------------------
    // 1 to 4 for the cab's truck 29 to 32, else 0.
    int32_t GetTruckNumber() const;
    // 1 to 3 for the trailer container 95 to 97, else 0.
    int32_t GetTrailerType() const;
    // 1 to 3 for the characters 30 to 32, else 0.
    int32_t GetCharacterIndex() const;
    // The character's cut-scene id from the starting status, null without one.
    const char* GetCharacterCutSceneId() const;

    // --- Upgrades ------------------------------------------------------------------------
    // The world's standard upgrade with that name id is owned in the current table.
    bool HasUpgrade(int32_t nameId) const;
    bool HasTurboUpgrade() const { return HasUpgrade(STD_UPGRADE_TURBO); }
    // The career table becomes current.
    void ResetUpgradeTable() { m_CurrentTable = &m_CareerUpgrades; }
    // A fresh mission table becomes current.
    void UseMissionUpgrades();
    UpgradeTable* GetCurrentTable() { return m_CurrentTable; }
    const UpgradeTable* GetCurrentTable() const { return m_CurrentTable; }

    // --- Statistics -----------------------------------------------------------------------
    void RecordSale(Location* location, ResourceDef* resource, int32_t profit, int32_t units);
    void RecordPurchase(Location* location, ResourceDef* resource, int32_t amount, int32_t units);
    CareerStats& GetStats() { return m_Stats; }
    // Profit of the sales since the player last arrived at a town.
    int32_t GetStopProfit() const { return m_StopProfit; }
    void AddStopProfit(int32_t profit);

    BonusTally& GetBonusTally() { return m_BonusTally; }
    DeliveryBonus& GetDelivery() { return m_Delivery; }

    // The profile this career belongs to (null for a career of its own).
    PlayerProfile* m_Profile = nullptr;

    BonusTally m_BonusTally;     // the current journey's bonuses
    int32_t m_FirstCounter = 0;  // set outside the career (saved)
    int32_t m_StopProfit = 0;    // not saved
    int32_t m_SecondCounter = 0; // set outside the career (saved)
    int32_t m_Cash = 0;
    int32_t m_TurboCount = 0; // turbos stored for the drive (not saved)
    int32_t m_Character = -1; // the character's name id (29 to 32), -1 before a career
    StartingStatus* m_StartingStatus = nullptr;
    Location* m_CurrentLocation = nullptr;
    CabHold m_CabHold;
    TrailerHold m_TrailerHold;
    CareerStats m_Stats;
    DeliveryBonus m_Delivery; // the current delivery contract
    UpgradeTable m_CareerUpgrades;
    UpgradeTable m_MissionUpgrades; // during a mission game (not saved)
    UpgradeTable* m_CurrentTable = &m_CareerUpgrades;

private:
    void MarkChanged();
    // Empties the hold, sets the container and adds the starting cargo (unit prices).
    static void StartHold(CargoHold& hold, ContainerDef* container, CargoItem* content);
};
