/*
 * Answers questions about towns, traders, trucks, jurors, barmen and deliveries, and moves the
 * towns on by one journey. Towns keep no list of their traders: each question scans the world's
 * trader table and compares the trader's town, so g_GameWorld must exist before these calls. The
 * back pointers from stock entries to traders and from designs to trucks are set here, in the
 * trader's constructor and after a truck is read. Traders, jurors and barmen share one routine
 * that rotates their re-visit lines, each with its own digits and last version.
 */
#include "trading/world/WorldRecords.h"

#include "core/RandNum.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TradeMath.h"

#include <cstring>

namespace {

constexpr float VISIT_HEAT_COOLING = 5.0f;
constexpr float VISIT_HEAT_FLOOR = 5.0f;
constexpr float VISIT_HEAT_ON_LEAVING = 30.0f;
constexpr float VISIT_HEAT_CAP = 100.0f;

} // namespace

int32_t NextVisitVersion(const char* digits, int32_t line, int32_t* last) {
    // The test for a negative line comes before the cast, which would turn it into a huge unsigned
    // number. A line past the end of the digits gives 0 and leaves the last version untouched.
    if (digits == nullptr || last == nullptr || line < 0 ||
        static_cast<size_t>(line) >= std::strlen(digits)) {
        return 0;
    }
    const int32_t count = digits[line] - '0';
    if (count < 2) {
        return 0;
    }
    // The random start is itself stepped on below before it is returned. With 3 versions and a
    // start of 1, the calls answer 2, 0, 1, 2 and so on.
    if (*last < 0) {
        *last = RandNum::Rand(count);
    }
    // A loaded version may be anything: one at or past the last wraps to 0.
    *last = *last >= count - 1 ? 0 : *last + 1;
    return *last;
}

// --- Location ----------------------------------------------------------------------------

void Location::OnRead() {
    m_Coin = RandNum::RandSignedUnit() > 0.0f ? 1 : 0;
}

int32_t Location::CountTraders() const {
    int32_t count = 0;
    for (const Trader& trader : g_GameWorld->m_Traders) {
        count += trader.m_CurrLocation == this ? 1 : 0;
    }
    return count;
}

// n counts from 0 and goes down only at traders of this town; a negative n or one past the last
// gives null.
Trader* Location::GetTrader(int32_t n) const {
    for (Trader& trader : g_GameWorld->m_Traders) {
        if (trader.m_CurrLocation == this && n-- == 0) {
            return &trader;
        }
    }
    return nullptr;
}

bool Location::HasSubTrader() const {
    for (const Trader& trader : g_GameWorld->m_Traders) {
        if (trader.m_CurrLocation == this && trader.m_IsSubTrader) {
            return true;
        }
    }
    return false;
}

// Only the town's first trader in world order is examined, so a sub-trader listed after an
// ordinary trader does not make the town locked.
bool Location::HasLockedSubTrader() const {
    const Trader* first = GetTrader(0);
    return HasSubTrader() && first != nullptr && first->m_IsSubTrader && !first->enabled;
}

Producer* Location::FindProducer(const ResourceDef* resource) {
    return const_cast<Producer*>(static_cast<const Location*>(this)->FindProducer(resource));
}

const Producer* Location::FindProducer(const ResourceDef* resource) const {
    if (resource == nullptr) {
        return nullptr;
    }
    for (const Producer& producer : m_Production) {
        if (producer.m_Definition == resource) {
            return &producer;
        }
    }
    return nullptr;
}

int32_t Location::GetProductionRate(const ResourceDef* resource) const {
    const Producer* producer = FindProducer(resource);
    return producer ? producer->GetRate() : 0;
}

void Location::AdvanceJourney() {
    const CareerState* career = PlayerProfile::GetCareerState();
    if (career && career->m_CurrentLocation == this) {
        return;
    }
    for (Producer& producer : m_Production) {
        producer.Update();
    }
    m_Coin = RandNum::RandSignedUnit() > 0.0f ? 1 : 0;
    // Heat falls by 5 down to the floor: 7 becomes 2 and is raised to 5. From the cap of 100 it
    // takes 19 journeys to reach the floor.
    m_VisitHeat -= VISIT_HEAT_COOLING;
    if (m_VisitHeat < VISIT_HEAT_FLOOR) {
        m_VisitHeat = VISIT_HEAT_FLOOR;
    }
}

void Location::WarmOnLeaving() {
    m_VisitHeat += VISIT_HEAT_ON_LEAVING;
    if (m_VisitHeat > VISIT_HEAT_CAP) {
        m_VisitHeat = VISIT_HEAT_CAP;
    }
}

// --- Trader, resource, truck --------------------------------------------------------------

Trader::Trader() {
    // Each entry keeps the address of this very trader. A copied trader's entries would still
    // point to the old one, which is why copying is deleted.
    for (StoreItem& item : m_Stock) {
        item.m_Owner = this;
    }
}

int32_t Trader::NextVisitVersion(int32_t line) {
    // The leading :: is needed because the member of the same name hides the free function. All
    // lines of this trader share one last version, so a line with fewer versions may wrap to 0 at
    // once.
    return ::NextVisitVersion(numReVisitVersions, line, &m_LastVisitVersion);
}

int32_t ResourceDef::GetContainerId() const {
    return m_ContainerType ? m_ContainerType->m_Id : -1;
}

void TruckDef::OnRead() {
    m_NumDesigns = 0;
    for (int32_t i = 0; i < TRUCK_DESIGNS; ++i) {
        if (m_Designs[i].m_NameId != 0) {
            m_Designs[i].m_Owner = this;
            // Ends as the last named index plus one, not as a count of names: names at 0 and 2
            // give 3, and slot 1 in between has no owner.
            m_NumDesigns = i + 1;
        }
    }
}

bool TruckDef::HasDesign(int32_t nameId) const {
    for (const TruckDesign& design : m_Designs) {
        if (design.m_NameId == nameId) {
            return true;
        }
    }
    return false;
}

// --- Juror, barman, delivery ----------------------------------------------------------------

Juror::Juror() {
    for (int32_t i = 0; i < CASINO_GAMES; ++i) {
        m_lowCasinoBet[i] = 2;
        m_highCasinoBet[i] = 5;
    }
}

// The sum is made in 64 bits so that a large margin and bribe cannot overflow. With 2000 still to
// pay and a margin of 500, an amount of 2500 is enough and 2499 is not.
bool Juror::CanBePaid(int32_t amount) const {
    return m_bribeRemaining > 0 &&
           static_cast<int64_t>(amount) >= static_cast<int64_t>(m_moneyMargin) + m_bribeRemaining;
}

int32_t Juror::RandomJourneysBetween() const {
    return RandNum::RandRange(m_minJourneysBetweenRS, m_maxJourneysBetweenRS);
}

int32_t Juror::GetDeliveryBonus(int32_t n) const {
    return n >= 0 && n < DELIVERY_TIMES ? m_deliveryBonus[n] : 0;
}

int32_t Juror::NextVisitVersion(int32_t line) {
    return ::NextVisitVersion(numReVisitVersions, line, &m_LastVisitVersion);
}

int32_t BarMan::NextVisitVersion(int32_t line) {
    return ::NextVisitVersion(numReVisitVersions, line, &m_LastVisitVersion);
}

float DeliveryBonus::GetTime() const {
    return m_Option >= 0 && m_Option < DELIVERY_TIMES ? m_Time[m_Option] : 0.0f;
}

// The towns, the times and isRight stay as they are, unlike in Reset, which puts those back too.
void DeliveryBonus::ResetChoice() {
    m_Option = -1;
    m_KeptFirst = 0;
    m_KeptSecond = 0;
}

void DeliveryBonus::Reset() {
    *this = DeliveryBonus();
}
