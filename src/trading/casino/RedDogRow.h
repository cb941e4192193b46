#pragma once
// The red dog spread: entry 0 and entry 2 are the outer cards, entry 1 the middle card
// dealt face down between them, and the codes that settle a deal.
//
// Codes: -2 lose; 0 push (consecutive outer cards); 12 push (an outer pair the middle
// card does not complete); 11 three of a kind; 1, 2, 4 and 5 a win paying that many
// times the stake.

#include "trading/casino/CardRow.h"

#include <cstdint>

class RedDogRow : public CardRow {
public:
    static constexpr int32_t kLose = -2;
    static constexpr int32_t kConsecutive = 0;
    static constexpr int32_t kThreeOfAKind = 11;
    static constexpr int32_t kPairNotCompleted = 12;
    static constexpr int32_t kOddsRows = 7;

    // The code of the two outer values alone: a pair 11, consecutive 0, else by the
    // spread s (the values strictly between): 1 gives 5, 2 gives 4, 3 gives 2, 4 or more 1.
    static int32_t TwoCardCode(uint32_t a, uint32_t b);
    // With the middle value: 11 all equal, 12 an outer pair with a different middle, 0
    // consecutive outer values whatever the middle, -2 a middle not strictly between
    // them, else the spread's code.
    static int32_t ThreeCardCode(uint32_t a, uint32_t middle, uint32_t b);
    // The odds panel's row: 0 and 12 row 1, 1 row 2, 2 row 3, 4 row 4, 5 row 5, 11 row 6;
    // -2 (and anything else) none (-1).
    static int32_t OddsRow(int32_t code);
    // What a settled deal leaves pending: nothing for a loss, the stake back for a push,
    // 12 x the stake for three of a kind, (code + 1) x the stake for a win.
    static int32_t Winnings(int32_t code, int32_t stake);

    // The codes of the row's cards (-2 while a card is missing).
    int32_t TwoCardCode() const;
    int32_t ThreeCardCode() const;
};
