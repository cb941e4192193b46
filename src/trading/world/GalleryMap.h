#pragma once
// The gallery: the unlockable extras of the career, read from the world's text file
// as the member "GalleryMap", and the conditions that unlock them. The conditions are
// built in code after reading: each names up to two items by their name ids.

#include "trading/world/ReflectedRecord.h"

#include <cstdint>

constexpr int32_t GALLERY_ITEMS = 22;
constexpr int32_t GALLERY_SUB_ITEMS = 14;
constexpr int32_t GALLERY_CONDITIONS = 116;
constexpr uint8_t GALLERY_NO_ITEM = 255;

class GallerySubItem : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

    int32_t NameId = -1;    // negative: the slot is empty
    int32_t LicenceId = -1; // text id of the credit line
    uint8_t Type = 0;       // the low byte of the number given
    char ThumbName[19] = {};
};

class GalleryItem : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // Counts the defined sub-items.
    void OnRead() override;
    bool IsDefined() const { return NameId >= 0; }

    uint8_t Unlocked = 0;
    uint8_t m_New = 0; // unlocked but not yet seen
    uint8_t m_Seen = 0;
    uint8_t ExtraArc = 0;
    int32_t UnlockStr = -1; // text id of the unlock hint
    int32_t NameId = -1;    // negative: the slot is empty; conditions name items by it
    char ThumbsArc[16] = {};
    char MainArc[16] = {};
    char ImgName[20] = {};
    int32_t m_SubItemCount = 0;
    GallerySubItem SubItems[GALLERY_SUB_ITEMS];
};

struct GalleryCondition {
    uint8_t met = 0;
    uint8_t first = GALLERY_NO_ITEM; // item indices
    uint8_t second = GALLERY_NO_ITEM;
    uint8_t allAtOnce = 0;
};

class GalleryMap : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // Counts the defined items and builds the condition table (met bytes stay).
    void OnRead() override;

    // Writes each item whose NameId equals the id into the first free item slot of the
    // condition (a third is dropped) and stores the all-at-once flag.
    void AddCondition(int32_t condition, int32_t itemNameId, bool allAtOnce);
    // Stores the met byte of a condition (0 to 115; others are logged and ignored).
    void SetConditionMet(int32_t condition, bool met);
    // Every item field, the conditions and the item count.
    void CopyFrom(const GalleryMap& other);

    // For an item (or -1: every defined item): when every condition naming it is met
    // (also when none does) and it is not yet unlocked, it becomes new and the profile
    // is told (gallery news, changed). An unmet set that must be completed at once
    // (all-at-once) is cleared.
    void CheckUnlocks(int32_t item);
    // The met byte of every condition naming the item (or every defined item) to 0.
    void ResetConditions(int32_t item);
    // A new item stops being new and becomes unlocked and seen.
    void AcknowledgeItem(int32_t item);
    // Saves or loads the item count (22), each item's unlocked and new bytes, then each
    // condition's met and all-at-once bytes.
    bool Serialize();

    GalleryItem Items[GALLERY_ITEMS];
    GalleryCondition m_Conditions[GALLERY_CONDITIONS];
    int32_t m_ItemCount = 0; // defined items
};
