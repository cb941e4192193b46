// The trading world's lookups: towns, resources, traders, upgrades, starting statuses,
// jurors, barmen, missions and bonuses.
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstddef>

namespace {

constexpr int32_t FALLBACK_JUROR = 5; // the current juror when none is active

// Scans in table order, so when several entries match, the one with the lowest index wins; null
// when none does.
template <class T, size_t N, class Pred> T* FindFirst(T (&table)[N], Pred pred) {
    for (T& entry : table) {
        if (pred(entry)) {
            return &entry;
        }
    }
    return nullptr;
}

// Here n is a rank among the matching entries, not a table index. The short circuit lowers n only
// on a match. With matches at indices 0, 2 and 5 and n = 1, entry 0 takes n from 1 to 0 and entry
// 2 is returned. A negative n, or one past the last match, gives null.
template <class T, size_t N, class Pred> T* FindNth(T (&table)[N], int32_t n, Pred pred) {
    if (n < 0) {
        return nullptr;
    }
    for (T& entry : table) {
        if (pred(entry) && n-- == 0) {
            return &entry;
        }
    }
    return nullptr;
}

template <class T, size_t N, class Pred> int32_t CountIf(const T (&table)[N], Pred pred) {
    int32_t count = 0;
    for (const T& entry : table) {
        count += pred(entry) ? 1 : 0;
    }
    return count;
}

bool IsDefinedLocation(const Location& l) {
    return l.m_NameId != 0;
}

bool IsDefinedResource(const ResourceDef& r) {
    return r.IsDefined();
}

bool HasMission(const MissionDef& m) {
    return m.m_NameId != 0;
}

} // namespace

// Blank slots are skipped, so n runs from 0 to GetLocationCount() - 1 and can differ from the
// index in m_Locations. GetResource pairs with GetResourceCount in the same way.
Location* GameWorld::GetLocation(int32_t n) {
    return FindNth(m_Locations, n, IsDefinedLocation);
}

int32_t GameWorld::GetLocationCount() const {
    return CountIf(m_Locations, IsDefinedLocation);
}

Location* GameWorld::FindLocationByActionPoint(int32_t actionPoint) {
    return FindFirst(m_Locations, [actionPoint](const Location& l) {
        // The name test keeps a blank slot from answering for whatever action point number it
        // holds.
        return IsDefinedLocation(l) && l.m_APointNumber == actionPoint;
    });
}

ResourceDef* GameWorld::GetResource(int32_t n) {
    return FindNth(m_Resources, n, IsDefinedResource);
}

int32_t GameWorld::GetResourceCount() const {
    return CountIf(m_Resources, IsDefinedResource);
}

// Takes a plain table index, unlike GetLocation, and also returns slots whose name id is 0;
// callers that need a real trader must test m_NameId.
Trader* GameWorld::GetTrader(int32_t n) {
    return n >= 0 && n < WORLD_TRADERS ? &m_Traders[n] : nullptr;
}

Trader* GameWorld::FindTraderAtLocation(const Location* location) {
    // A trader may have no current location, so without this guard a null argument would match the
    // first such trader.
    if (location == nullptr) {
        return nullptr;
    }
    return FindFirst(m_Traders, [location](const Trader& t) { return t.m_CurrLocation == location; });
}

ContainerDef* GameWorld::GetContainer(int32_t n) {
    // The range test comes first, so the name is read only for an index inside the table. A blank
    // slot gives null, like an index out of range.
    return n >= 0 && n < WORLD_CONTAINERS && m_Containers[n].m_NameId != 0 ? &m_Containers[n] : nullptr;
}

StdUpgrade* GameWorld::GetStdUpgrade(int32_t n) {
    return n >= 0 && n < WORLD_STD_UPGRADES && m_StdUpgrades[n].m_NameId != 0 ? &m_StdUpgrades[n] : nullptr;
}

StdUpgrade* GameWorld::FindStdUpgrade(int32_t nameId) {
    // Name id 0 marks a blank slot, so searching for it would return the first unused upgrade.
    if (nameId == 0) {
        return nullptr;
    }
    return FindFirst(m_StdUpgrades, [nameId](const StdUpgrade& u) { return u.m_NameId == nameId; });
}

StartingStatus* GameWorld::FindStartingStatus(int32_t characterNameId) {
    return FindFirst(m_StartingStatus, [characterNameId](const StartingStatus& s) {
        return s.m_CharacterNameId == characterNameId;
    });
}

StartingStatus* GameWorld::FindStartingStatusById(int32_t nameId) {
    return FindFirst(m_StartingStatus, [nameId](const StartingStatus& s) { return s.m_NameId == nameId; });
}

// Falls back through the index, so the caller gets a juror even when no one is active.
Juror* GameWorld::GetCurrentJuror() {
    return &m_Jurors[GetCurrentJurorIndex()];
}

// SelectActiveJuror leaves at most one flag set; should several be set by other means, the lowest
// index wins.
int32_t GameWorld::GetCurrentJurorIndex() const {
    for (int32_t i = 0; i < WORLD_JURORS; ++i) {
        if (m_Jurors[i].m_Active) {
            return i;
        }
    }
    return FALLBACK_JUROR;
}

Juror* GameWorld::FindJurorAtLocation(const Location* location) {
    if (location == nullptr) {
        return nullptr;
    }
    return FindFirst(m_Jurors, [location](const Juror& j) { return j.m_currLocation == location; });
}

Juror* GameWorld::FindJurorForSubTrader(const Trader* trader) {
    // Guards against matching a juror whose m_unlockSubT is null, that is, one with no sub-trader.
    if (trader == nullptr) {
        return nullptr;
    }
    return FindFirst(m_Jurors, [trader](const Juror& j) { return j.m_unlockSubT == trader; });
}

BarMan* GameWorld::FindBarManAtLocation(const Location* location) {
    if (location == nullptr) {
        return nullptr;
    }
    return FindFirst(m_barMen, [location](const BarMan& b) { return b.currLocation == location; });
}

// Checks the range alone and can return a mission slot without a name; GetMissionChecked turns
// those into null as well.
MissionDef* GameWorld::GetMission(int32_t n) {
    return n >= 0 && n < WORLD_MISSIONS ? &m_Missions[n] : nullptr;
}

MissionDef* GameWorld::GetMissionChecked(int32_t n) {
    MissionDef* mission = GetMission(n);
    return mission && HasMission(*mission) ? mission : nullptr;
}

// Looks up by the mission's own number, which need not equal its index in the table as used by
// GetMission.
MissionDef* GameWorld::FindMission(int32_t number) {
    return FindFirst(m_Missions,
                     [number](const MissionDef& m) { return HasMission(m) && m.m_MissionNumber == number; });
}

MissionDef* GameWorld::FindMissionAt(const Location* location, int32_t position) {
    return FindFirst(m_Missions, [location, position](const MissionDef& m) {
        return HasMission(m) && m.m_location == location && m.m_TBTModePos == position;
    });
}

// Tries positions 0, 1, 2 and so on at the location and stops at the first one without a mission.
// Positions must therefore run without gaps from 0: with missions at 0, 1 and 3, the one at 3 is
// not looked at.
bool GameWorld::HasAvailableMissionAt(const Location* location) {
    for (int32_t position = 0; position < WORLD_MISSIONS; ++position) {
        const MissionDef* mission = FindMissionAt(location, position);
        if (mission == nullptr) {
            return false;
        }
        // A mission counts only when it is both enabled and has its open bit set; otherwise the
        // search goes on to the next position.
        if (mission->m_Enabled && (mission->m_status.bits & MISSION_OPEN)) {
            return true;
        }
    }
    return false;
}

MissionDef* GameWorld::FindReopenedMissionElsewhere() {
    const CareerState* career = PlayerProfile::GetCareerState();
    // Without a career the current location is null, so a reopened mission at any real location
    // counts as elsewhere.
    const Location* here = career ? career->m_CurrentLocation : nullptr;
    return FindFirst(m_Missions, [here](const MissionDef& m) {
        return (m.m_status.bits & MISSION_REOPENED) && m.m_location != here;
    });
}

// Does not return null. A pair missing from the table gets the one spare entry, reset and labelled
// with that pair. The next miss overwrites it, so a caller must not keep the pointer across calls
// or expect changes to it to last.
DeliveryBonus* GameWorld::FindDeliveryBonus(Location* from, Location* to) {
    DeliveryBonus* bonus = FindFirst(m_DeliveryBonus, [from, to](const DeliveryBonus& d) {
        return d.m_Location == from && d.m_Destination == to;
    });
    if (bonus) {
        return bonus;
    }
    m_SpareDelivery.Reset();
    m_SpareDelivery.m_Location = from;
    m_SpareDelivery.m_Destination = to;
    return &m_SpareDelivery;
}

// Either output may be null when the caller does not want it. On a miss both are set to zero, so
// the caller may use them without testing the result.
bool GameWorld::GetSmashableBonus(int16_t type, int32_t* cash, float* time) const {
    const int32_t wanted = type;
    for (const SmashableBonus& bonus : m_smashableBonus) {
        if (bonus.m_smashableType == wanted) {
            if (cash) {
                *cash = bonus.m_cashBonus;
            }
            if (time) {
                *time = bonus.m_timeBonus;
            }
            return true;
        }
    }
    if (cash) {
        *cash = 0;
    }
    if (time) {
        *time = 0.0f;
    }
    return false;
}

// Asks the career for the cargo's value at each named, located trader and keeps the highest. The
// comparison is strict, so on a tie the earlier trader's location stays. Null without a career or
// when no trader qualifies.
Location* GameWorld::FindBestSellingLocation(const Location* skip) {
    const CareerState* career = PlayerProfile::GetCareerState();
    if (career == nullptr) {
        return nullptr;
    }
    Location* best = nullptr;
    // A very low start rather than 0, so that a location is still found when the cargo's values
    // are zero or negative. A value of -100000000 or less is not picked.
    int64_t bestValue = -100000000;
    for (const Trader& trader : m_Traders) {
        if (trader.m_NameId == 0 || trader.m_CurrLocation == nullptr || trader.m_CurrLocation == skip) {
            continue;
        }
        const int64_t value = career->GetCargoValue(&trader, true);
        if (value > bestValue) {
            bestValue = value;
            best = trader.m_CurrLocation;
        }
    }
    return best;
}
