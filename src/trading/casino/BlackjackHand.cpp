// The blackjack hand's count.
#include "trading/casino/BlackjackHand.h"

int32_t BlackjackHand::CardPoints(const Card& card) {
    if (card.value == Casino::kAce) {
        // Aces count low here; Value raises them to 11 where the total allows it.
        return 1;
    }
    return card.value >= 10 ? 10 : int32_t(card.value);
}

int32_t BlackjackHand::Value(bool allowBust) const {
    int32_t total = 0;
    int32_t aces = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const Card* card = GetCard(i);
        if (card == nullptr || m_Entries[i].gone) {
            continue;
        }
        total += CardPoints(*card);
        aces += card->value == Casino::kAce ? 1 : 0;
    }
    // Each ace counted as 11 adds 10: the largest total below 22 wins.
    int32_t best = total;
    // Ace, ace and 9 total 11: one raised ace gives 21, two would give 31, so 21 is kept.
    for (int32_t k = 1; k <= aces; ++k) {
        if (total + 10 * k < 22) {
            best = total + 10 * k;
        }
    }
    // With allowBust the caller gets the real total, such as 25, instead of kBust.
    if (best >= 22 && !allowBust) {
        return kBust;
    }
    return best;
}

bool BlackjackHand::IsBlackjack() const { return Count() == 2 && Value(false) == kBlackjack; }

bool BlackjackHand::IsPair() const {
    const Card* first = GetCard(0);
    const Card* second = GetCard(1);
    // Card values are compared, not points, so values 10 and 11 do not pair although both count
    // ten.
    return Count() <= 2 && first != nullptr && second != nullptr && first->value == second->value;
}
