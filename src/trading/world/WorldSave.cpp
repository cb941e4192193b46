// The trading world's progress in a save: the serialising flag with the finds by name
// id and the references, GameWorld::Serialize and the serialisers of the world's records.
#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "trading/world/GameWorld.h"
#include "trading/world/SaveItems.h"

namespace {

// The save version passed along with the spare values; the conditions and the tips' shown flags
// have their own in the same way. Fields without such a constant use the default of the call.
constexpr float SPARE_VALUES_VERSION = 0.02f;
constexpr int32_t SPARE_VALUES = 4;
constexpr float CONDITIONS_VERSION = 0.072f;
constexpr float TIP_SHOWN_VERSION = 0.01f;

// Scans the table from the front and returns the first record with this name id, or null when none
// has it. While the serialising flag is down the answer is null even for an id that exists.
template <class T, int32_t N> T* FindByNameId(T (&table)[N], int32_t nameId, bool serialising, const char* kind) {
    if (!serialising) {
        // The kind completes the method's name in the message: "Truck" with id 7 prints
        // GameWorld::FindTruckById(7).
        DebugPrint("WARNING: GameWorld::Find%sById(%d) outside a save or load\n", kind, nameId);
        return nullptr;
    }
    for (T& record : table) {
        if (record.m_NameId == nameId) {
            return &record;
        }
    }
    return nullptr;
}

// A reference as the target's name id (-1 for none).
template <class T, class Find> bool SerializeRef(T** ref, float version, Find find, const char* kind) {
    static const int32_t none = -1;
    // Stays -1 when a null reference is saved. A load starts from it too, and none offers the same
    // -1 as the default, so a save older than the field gives no target.
    int32_t id = -1;
    if (!GFS::IsLoading() && *ref != nullptr) {
        id = (*ref)->m_NameId;
    }
    if (!saveitem::Value(&id, version, &none)) {
        return false;
    }
    // A negative id becomes null without a search. An id such as 57 that no record has also
    // becomes null, but with a warning, and the result is still true: the load goes on without
    // that target.
    if (GFS::IsLoading()) {
        *ref = id < 0 ? nullptr : find(id);
        if (id >= 0 && *ref == nullptr) {
            DebugPrint("WARNING: the save names %s %d, which the world does not have\n", kind, id);
        }
    }
    return true;
}

} // namespace

// --- The serialising flag, finds and references ----------------------------------------

WorldSerialScope::WorldSerialScope() : m_Active(g_GameWorld->BeginSerialize()) {}

// Ends only what BeginSerialize really began. As a destructor it also runs on each early return
// inside the scope's block.
WorldSerialScope::~WorldSerialScope() {
    if (m_Active) {
        g_GameWorld->EndSerialize();
    }
}

// The raised flag is what lets the four finds answer. With GFS inactive it is not raised, and
// GameWorld::Serialize gives up before the first record.
bool GameWorld::BeginSerialize() {
    if (!GFS::IsActive()) {
        DebugPrint("WARNING - GFS not active\n");
        return false;
    }
    m_Serialising = 1;
    return true;
}

Location* GameWorld::FindLocationById(int32_t nameId) {
    return FindByNameId(m_Locations, nameId, m_Serialising != 0, "Location");
}

ResourceDef* GameWorld::FindResourceById(int32_t nameId) {
    return FindByNameId(m_Resources, nameId, m_Serialising != 0, "Resource");
}

ContainerDef* GameWorld::FindContainerById(int32_t nameId) {
    return FindByNameId(m_Containers, nameId, m_Serialising != 0, "Container");
}

TruckDef* GameWorld::FindTruckById(int32_t nameId) {
    return FindByNameId(m_Trucks, nameId, m_Serialising != 0, "Truck");
}

// Stores the target's name id and, on a load, turns it back into a pointer into m_Locations. Only
// the load goes through the find, so only the load depends on the serialising flag.
bool GameWorld::SerializeLocationRef(Location** ref, float version) {
    return SerializeRef(ref, version, [this](int32_t id) { return FindLocationById(id); }, "town");
}

bool GameWorld::SerializeResourceRef(ResourceDef** ref, float version) {
    return SerializeRef(ref, version, [this](int32_t id) { return FindResourceById(id); }, "resource");
}

bool GameWorld::SerializeContainerRef(ContainerDef** ref, float version) {
    return SerializeRef(ref, version, [this](int32_t id) { return FindContainerById(id); }, "container");
}

bool GameWorld::SerializeTruckRef(TruckDef** ref, float version) {
    return SerializeRef(ref, version, [this](int32_t id) { return FindTruckById(id); }, "truck");
}

// --- The world -------------------------------------------------------------------------------

bool GameWorld::Serialize() {
    {
        // One sequence of calls serves saving and loading, so its order is the layout of the save.
        // The first failure returns false at once, and on a load the records already read keep
        // their new values.
        WorldSerialScope scope;
        if (!scope.IsActive()) {
            return false;
        }
        for (Location& location : m_Locations) {
            if (!location.Serialize()) {
                return false;
            }
        }
        for (Trader& trader : m_Traders) {
            if (!trader.Serialize()) {
                return false;
            }
        }
        for (Juror& juror : m_Jurors) {
            if (!juror.Serialize()) {
                return false;
            }
        }
        // Waits for the juror loop, so that the choice is made with each juror's loaded state in
        // place.
        if (GFS::IsLoading()) {
            SelectActiveJuror();
        }
        // Four values nothing reads; they keep the layout.
        int32_t spare[SPARE_VALUES] = {};
        // A save writes zeros here; a load reads the numbers into the local array and drops them.
        for (int32_t& value : spare) {
            if (!saveitem::Value(&value, SPARE_VALUES_VERSION)) {
                return false;
            }
        }
        for (BarMan& barMan : m_barMen) {
            if (!barMan.Serialize()) {
                return false;
            }
        }
        for (MissionDef& mission : m_Missions) {
            if (!mission.SerializeStatus()) {
                return false;
            }
        }
        // The locals stand between the save and the world: a load that fails on one of these three
        // numbers, or on a zero seed, leaves the world's own three as they were.
        uint32_t journeys = m_JourneyCount;
        uint32_t seed = m_SeedWord;
        uint32_t secondSeed = m_SecondSeedWord;
        if (!saveitem::Value(&journeys) || !saveitem::Value(&seed) || !saveitem::Value(&secondSeed)) {
            return false;
        }
        if (GFS::IsLoading()) {
            // A zero seed would make the random source seed itself from the clock: the
            // prices would no longer follow from the save. This program never writes one.
            if (seed == 0) {
                DebugPrint("ERROR: the save's world seed word is 0\n");
                return false;
            }
            m_JourneyCount = journeys;
            m_SeedWord = seed;
            m_SecondSeedWord = secondSeed;
        }
        if (!m_GalleryMap.Serialize()) {
            return false;
        }
    }
    // The tips hold no references, so they need no finds and can run after the scope has closed.
    return m_TipControl.Serialize();
}

// --- The world's records -----------------------------------------------------------------

bool Fluctuator::Serialize() {
    // The && chain stops at the first value that fails. The limits and the step are not saved; the
    // type table lists them as members instead.
    return saveitem::Float(&m_CurrValue, "drift value") && saveitem::Float(&m_NextValue, "next drift value") &&
           saveitem::Float(&m_Change, "drift change");
}

bool Location::Serialize() {
    // A save stores the array size. On a load the save's number takes its place and bounds the
    // loop, so producers past a smaller count keep their present values.
    int32_t count = PRODUCERS_PER_LOCATION;
    if (!saveitem::Count(&count, PRODUCERS_PER_LOCATION, "producer")) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Production[i].Serialize()) {
            return false;
        }
    }
    return true;
}

// The sell price precedes the buy price here, the reverse of the type table. The two orders are
// independent, and this one belongs to the save.
bool StoreItem::Serialize() {
    return g_GameWorld->SerializeResourceRef(&m_Definition) && saveitem::Value(&m_CurrSellPrice) &&
           saveitem::Value(&m_CurrBuyPrice) && saveitem::Value(&m_CurrQuantity) && saveitem::Value(&m_PrevQuantity) &&
           saveitem::Float(&m_Trend, "stock trend");
}

bool Trader::Serialize() {
    if (!g_GameWorld->SerializeLocationRef(&m_CurrLocation)) {
        return false;
    }
    // A load may change the entries' resources: the lookup starts afresh.
    m_LastLookup = nullptr;
    // The stock has no count in the save: each slot goes through, even one without a resource,
    // whose reference is stored as -1. Changing the array's length therefore changes the layout.
    for (StoreItem& item : m_Stock) {
        if (!item.Serialize()) {
            return false;
        }
    }
    return saveitem::Value(&m_Met) && saveitem::Value(&m_LastVisitVersion) && saveitem::Value(&enabled);
}

bool Juror::Serialize() {
    return saveitem::Value(&m_Met) && saveitem::Value(&m_LastVisitVersion) && saveitem::Value(&m_bribeRemaining);
}

bool BarMan::Serialize() {
    return saveitem::Value(&m_Met) && saveitem::Value(&m_LastVisitVersion) && saveitem::Value(&m_LastIntroVersion);
}

// The save takes the status and the countdown as two values, whereas the type table fills both
// from one number.
bool MissionDef::SerializeStatus() {
    return saveitem::Value(&m_status.bits) && saveitem::Value(&m_status.countdown);
}

bool GalleryMap::Serialize() {
    int32_t count = GALLERY_ITEMS;
    if (!saveitem::Count(&count, GALLERY_ITEMS, "gallery item")) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!saveitem::Value(&Items[i].Unlocked) || !saveitem::Value(&Items[i].m_New)) {
            return false;
        }
    }
    // Unlike the items, the conditions have no stored count; the array's length fixes how many are
    // read.
    for (GalleryCondition& c : m_Conditions) {
        // A save older than the conditions leaves them unmet; the all-at-once flags,
        // which the condition table sets, stay as they are.
        const uint8_t allAtOnce = c.allAtOnce;
        if (!saveitem::Value(&c.met, CONDITIONS_VERSION) ||
            !saveitem::Value(&c.allAtOnce, CONDITIONS_VERSION, &allAtOnce)) {
            return false;
        }
    }
    return true;
}

bool TipControl::Serialize() {
    int32_t count = TIP_COUNT;
    if (!saveitem::Count(&count, TIP_COUNT, "tip")) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!saveitem::Value(&tips[i].m_Shown, TIP_SHOWN_VERSION)) {
            return false;
        }
    }
    return true;
}
