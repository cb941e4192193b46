/*
 * Tracks which gallery items the player has earned. Reading the world data builds a table that
 * links each condition to at most two item indices, found by name id. SetConditionMet only records
 * progress; a later CheckUnlocks counts the conditions naming an item and marks it new when none
 * is missing. AcknowledgeItem then turns a new item into an unlocked one, so an item passes from
 * locked to new to unlocked.
 */
#include "trading/world/GalleryMap.h"

#include "core/DebugPrint.h"
#include "trading/world/PlayerProfile.h"

namespace {

// Conditions [first, last] and the item name id they unlock.
struct ConditionRange {
    int32_t first;
    int32_t last;
    int32_t nameId;
    // Copied to each condition of the range; one flagged condition is enough for CheckUnlocks to
    // treat the item's whole set this way.
    bool allAtOnce;
};

// Conditions 88 and 89 name no item.
constexpr ConditionRange kConditions[] = {
    {0, 5, 400, false},     {6, 6, 399, false},     {7, 7, 398, false},     {8, 19, 401, false},
    {20, 20, 429, false},   {21, 21, 430, false},   {22, 27, 432, false},   {28, 28, 431, false},
    {29, 34, 433, false},   {35, 39, 434, false},   {40, 40, 435, false},   {41, 76, 436, false},
    {77, 82, 437, false},   {83, 87, 438, true},    {90, 90, 443, false},   {91, 95, 439, false},
    {91, 95, 443, false},   {96, 99, 443, false},   {100, 100, 440, false}, {101, 101, 441, false},
    {102, 102, 442, false}, {103, 112, 442, false}, {113, 113, 444, false}, {114, 114, 445, false},
    {115, 115, 446, false},
};

} // namespace

void GalleryItem::OnRead() {
    m_SubItemCount = 0;
    for (const GallerySubItem& sub : SubItems) {
        m_SubItemCount += sub.NameId >= 0 ? 1 : 0;
    }
}

void GalleryMap::OnRead() {
    m_ItemCount = 0;
    for (const GalleryItem& item : Items) {
        m_ItemCount += item.IsDefined() ? 1 : 0;
    }
    // The table is built afresh; what has been met stays met.
    for (GalleryCondition& c : m_Conditions) {
        // AddCondition fills only empty places, so without this a second read would enter the same
        // item again as the second one.
        c.first = GALLERY_NO_ITEM;
        c.second = GALLERY_NO_ITEM;
        c.allAtOnce = 0;
    }
    // Conditions 91 to 95 stand in two ranges, so they can name two items: 439 is entered first
    // and 443 second.
    for (const ConditionRange& range : kConditions) {
        for (int32_t c = range.first; c <= range.last; ++c) {
            AddCondition(c, range.nameId, range.allAtOnce);
        }
    }
}

void GalleryMap::AddCondition(int32_t condition, int32_t itemNameId, bool allAtOnce) {
    if (condition < 0 || condition >= GALLERY_CONDITIONS) {
        DebugPrint("GalleryMap::AddCondition: condition %d out of range\n", condition);
        return;
    }
    GalleryCondition& c = m_Conditions[condition];
    // The search goes on after a match, so two items sharing a name id would take both places. An
    // id that no item has leaves the places as they were.
    for (int32_t i = 0; i < GALLERY_ITEMS; ++i) {
        if (Items[i].NameId != itemNameId) {
            continue;
        }
        if (c.first == GALLERY_NO_ITEM) {
            c.first = static_cast<uint8_t>(i);
        } else if (c.second == GALLERY_NO_ITEM) {
            c.second = static_cast<uint8_t>(i);
        }
    }
    // The last call for a condition decides its flag, even when no item matched.
    c.allAtOnce = allAtOnce ? 1 : 0;
}

void GalleryMap::SetConditionMet(int32_t condition, bool met) {
    if (condition < 0 || condition >= GALLERY_CONDITIONS) {
        DebugPrint("GalleryMap::SetConditionMet: condition %d out of range\n", condition);
        return;
    }
    m_Conditions[condition].met = met ? 1 : 0;
}

void GalleryMap::CopyFrom(const GalleryMap& other) {
    if (&other == this) {
        return;
    }
    for (int32_t i = 0; i < GALLERY_ITEMS; ++i) {
        Items[i] = other.Items[i];
    }
    for (int32_t i = 0; i < GALLERY_CONDITIONS; ++i) {
        m_Conditions[i] = other.m_Conditions[i];
    }
    m_ItemCount = other.m_ItemCount;
}

// --- Unlocking -----------------------------------------------------------------------------

namespace {

// Callers pass an index from 0 to 21, so an empty place (255) never matches.
bool Names(const GalleryCondition& c, int32_t item) {
    return c.first == item || c.second == item;
}

} // namespace

// Counts the conditions naming the item and those of them that are met. With 91 to 95 met and
// nothing else, item 439 has 5 of 5 and becomes new, while item 443, also named by 90 and 96 to
// 99, has 5 of 10 and waits.
void GalleryMap::CheckUnlocks(int32_t item) {
    if (item == -1) {
        for (int32_t i = 0; i < GALLERY_ITEMS; ++i) {
            if (Items[i].IsDefined()) {
                CheckUnlocks(i);
            }
        }
        return;
    }
    if (item < 0 || item >= GALLERY_ITEMS) {
        DebugPrint("GalleryMap::CheckUnlocks: no item %d\n", item);
        return;
    }
    int32_t naming = 0;
    int32_t met = 0;
    bool allAtOnce = false;
    for (const GalleryCondition& c : m_Conditions) {
        if (Names(c, item)) {
            ++naming;
            met += c.met ? 1 : 0;
            allAtOnce = allAtOnce || c.allAtOnce != 0;
        }
    }
    // An item that no condition names has 0 of 0 and passes.
    if (met < naming) {
        // A set that must be met at once starts again after a gap.
        if (allAtOnce) {
            // With three of the conditions 83 to 87 met, this check sets all five back to 0, so
            // the full set has to be met between one check and the next.
            ResetConditions(item);
        }
        return;
    }
    GalleryItem& it = Items[item];
    // An item already new waits to be seen: it is not announced again.
    if (it.Unlocked || it.m_New) {
        return;
    }
    // Unlocked stays 0 until AcknowledgeItem. Without a profile the item still becomes new, but no
    // news is flagged.
    it.m_New = 1;
    if (g_PlayerProfile) {
        g_PlayerProfile->GetCareer().GetBonusTally().m_GalleryNews = 1;
        g_PlayerProfile->SetChanged();
    }
}

// Conditions are shared, so clearing one item also takes progress from another named by the same
// condition. The item's own new and unlocked bytes stay.
void GalleryMap::ResetConditions(int32_t item) {
    if (item == -1) {
        for (int32_t i = 0; i < GALLERY_ITEMS; ++i) {
            if (Items[i].IsDefined()) {
                ResetConditions(i);
            }
        }
        return;
    }
    for (GalleryCondition& c : m_Conditions) {
        if (Names(c, item)) {
            c.met = 0;
        }
    }
}

void GalleryMap::AcknowledgeItem(int32_t item) {
    if (item < 0 || item >= GALLERY_ITEMS) {
        DebugPrint("GalleryMap::AcknowledgeItem: no item %d\n", item);
        return;
    }
    GalleryItem& it = Items[item];
    // A locked or already acknowledged item is left alone, so this cannot unlock an item that
    // CheckUnlocks has not marked new.
    if (it.m_New) {
        it.m_New = 0;
        it.Unlocked = 1;
        it.m_Seen = 1;
    }
}
