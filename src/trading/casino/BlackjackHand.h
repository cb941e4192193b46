#pragma once
// A blackjack hand: a card row that counts. 2 to 10 count their value, jack, queen and
// king 10, and each ace 1 or 11, whichever gives the largest total below 22.

#include "trading/casino/CardRow.h"

#include <cstdint>

class BlackjackHand : public CardRow {
public:
    static constexpr int32_t kBust = -1;
    static constexpr int32_t kBlackjack = 21;

    // The count of a card: 2 to 10 as they are, faces 10, an ace 1.
    static int32_t CardPoints(const Card& card);
    // The best total of the hand's cards; a total of 22 or more is -1 unless bust is
    // allowed, when the total itself is answered.
    int32_t Value(bool allowBust) const;
    // Exactly two cards making 21.
    bool IsBlackjack() const;
    // At most two cards, the first two of equal value (a 10 and a king are no pair).
    bool IsPair() const;
};
