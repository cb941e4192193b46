/*
 * Keeps the state and label of each cheat in one static table and carries out the one-shot cheats.
 * Toggle flips an ordinary entry between ON and OFF for others to read; for a ONE_SHOT entry it
 * changes the career's cash or the jurors at once and leaves the table as it was. Entry numbers
 * passed in are range-checked before they index the table.
 */
#include "trading/world/CheatTable.h"

#include "core/DebugPrint.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

namespace {

// Indexed by entry. The s_Entries initialiser repeats these ids, so a label changed in one place
// only would differ before and after the first Reset.
constexpr int32_t kLabels[CheatTable::ENTRIES] = {415, 412, 413, 410, 104, 411, 414, 416, 416, 466, 467, 590, 611};

bool IsOneShot(int32_t entry) {
    return entry == CheatTable::CASH_BONUS || entry == CheatTable::PAY_JUROR || entry == CheatTable::PAY_ALL_JURORS;
}

bool ValidEntry(int32_t entry) {
    return entry >= 0 && entry < CheatTable::ENTRIES;
}

// The current juror is paid off and the next one becomes current.
void PayCurrentJuror() {
    if (Juror* juror = g_GameWorld->GetCurrentJuror()) {
        juror->PayAll();
    }
    g_GameWorld->SelectActiveJuror();
}

void ApplyOneShot(int32_t entry) {
    switch (entry) {
    case CheatTable::CASH_BONUS:
        if (CareerState* career = PlayerProfile::GetCareerState()) {
            career->AddCash(CheatTable::CASH_BONUS_AMOUNT);
        }
        break;
    case CheatTable::PAY_JUROR:
        PayCurrentJuror();
        break;
    case CheatTable::PAY_ALL_JURORS:
        // The index only counts the rounds: each call pays whichever juror is current and then
        // moves the selection on.
        for (int32_t i = 0; i < WORLD_JURORS; ++i) {
            PayCurrentJuror();
        }
        break;
    default:
        break;
    }
}

} // namespace

// As Reset leaves it, from program start.
CheatTable::Item CheatTable::s_Entries[CheatTable::ENTRIES] = {
    {OFF, 415}, {OFF, 412}, {OFF, 413},      {OFF, 410}, {ONE_SHOT, 104}, {OFF, 411}, {OFF, 414},
    {ONE_SHOT, 416}, {ONE_SHOT, 416}, {OFF, 466}, {OFF, 467}, {OFF, 590}, {OFF, 611},
};

void CheatTable::Reset() {
    for (int32_t i = 0; i < ENTRIES; ++i) {
        s_Entries[i].state = IsOneShot(i) ? ONE_SHOT : OFF;
        s_Entries[i].label = kLabels[i];
    }
}

bool CheatTable::Toggle(int32_t entry) {
    if (!ValidEntry(entry)) {
        DebugPrint("CheatTable::Toggle: no entry %d\n", entry);
        return false;
    }
    Item& item = s_Entries[entry];
    // The stored state decides here, not IsOneShot, so the flip below never overwrites a ONE_SHOT
    // mark.
    if (item.state == ONE_SHOT) {
        ApplyOneShot(entry);
        return true;
    }
    item.state = item.state == ON ? OFF : ON;
    return item.state == ON;
}

int32_t CheatTable::GetState(int32_t entry) {
    return ValidEntry(entry) ? s_Entries[entry].state : OFF;
}

int32_t CheatTable::GetLabel(int32_t entry) {
    return ValidEntry(entry) ? s_Entries[entry].label : 0;
}
