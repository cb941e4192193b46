#pragma once
// The poker hand: a card row of five whose Evaluate ranks the hand, with wild jokers.
//
// Ranks: 0 nothing, 1 a pair of jacks or better, 2 two pair, 3 three of a kind, 4
// straight, 5 flush, 6 full house, 7 four of a kind, 8 straight flush, 9 royal flush.
// A joker stands for whichever card, not already in the hand, ranks the hand highest;
// two jokers are tried together.

#include "trading/casino/CardRow.h"

#include <cstdint>

class PokerRow : public CardRow {
public:
    enum Rank : int32_t {
        NOTHING = 0,
        JACKS_OR_BETTER = 1,
        TWO_PAIR = 2,
        THREE_OF_A_KIND = 3,
        STRAIGHT = 4,
        FLUSH = 5,
        FULL_HOUSE = 6,
        FOUR_OF_A_KIND = 7,
        STRAIGHT_FLUSH = 8,
        ROYAL_FLUSH = 9,
    };
    static constexpr int32_t kHandSize = 5;
    static constexpr int32_t kMaxMade = 4;

    struct Result {
        int32_t rank = NOTHING;
        // The hand positions of the cards that make a pair, two pair, three or four of
        // a kind (the other ranks use all five).
        int32_t made[kMaxMade] = {};
        int32_t madeCount = 0;
    };

    // Ranks five cards (a joker is value 15). Nothing for fewer than five.
    static Result EvaluateHand(const Card* const hand[kHandSize]);

    // Ranks the row's first five cards and keeps the result.
    int32_t Evaluate();
    int32_t GetRank() const { return m_Result.rank; }
    const Result& GetResult() const { return m_Result; }

private:
    Result m_Result;
};
