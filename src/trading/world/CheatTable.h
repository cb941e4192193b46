#pragma once
// The cheats that the cheat screen toggles: thirteen entries of {state, label text id}.
// State 1 is off and 0 on; state 2 marks a one-shot cheat, which acts each time it is
// toggled and stays a one-shot. Other parts of the game read an entry's state directly.

#include <cstdint>

class CheatTable {
public:
    static constexpr int32_t ENTRIES = 13;
    enum State : int32_t { ON = 0, OFF = 1, ONE_SHOT = 2 };
    enum Entry : int32_t {
        MISSIONS = 0,
        MONEY = 1, // the career's cash reads 100000000 and does not change
        TRANSPORTER = 2,
        SCENE = 3,
        CASH_BONUS = 4, // one-shot: 100000 added to the cash
        POLICE = 5,
        BAR = 6,
        PAY_JUROR = 7,      // one-shot: the current juror paid off, the next one current
        PAY_ALL_JURORS = 8, // one-shot: the same six times
        DRIVING_1 = 9,
        DRIVING_2 = 10,
        INTRO = 11,
        GALLERY = 12,
    };
    static constexpr int32_t CASH_BONUS_AMOUNT = 100000;
    static constexpr int32_t MONEY_CHEAT_CASH = 100000000;

    struct Item {
        int32_t state = OFF;
        int32_t label = 0;
    };

    // Every entry off except the one-shots 4, 7 and 8, with their labels.
    static void Reset();
    // A one-shot acts and answers true; a toggle flips and answers whether it is now on.
    // False for an entry outside the table.
    static bool Toggle(int32_t entry);
    // The entry's state (OFF for an entry outside the table).
    static int32_t GetState(int32_t entry);
    static bool IsOn(int32_t entry) { return GetState(entry) == ON; }
    static int32_t GetLabel(int32_t entry);

    static Item s_Entries[ENTRIES];
};
