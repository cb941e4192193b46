// The poker hand's ranking, with the jokers tried as every card not in the hand.
#include "trading/casino/PokerRow.h"

namespace {

// Ranks a five-card hand by sorting it and testing the patterns from the strongest down. Jokers
// are resolved by brute force: each card not already in the hand is put in their place, every
// candidate goes through RankCandidate, and Keep holds the best and stops the search at a royal
// flush. A Slot carries its place in the hand through sorting and substitution, so the result can
// name the cards that made it.
struct Slot {
    uint32_t suit;
    uint32_t value;
    int32_t position; // in the hand
};

// By value, then by hand position (the order of a stable counting sort); jokers last.
void SortHand(Slot* s) {
    for (int i = 1; i < PokerRow::kHandSize; ++i) {
        const Slot key = s[i];
        int j = i - 1;
        // The tie on position gives equal values one fixed order, whatever order the slots came
        // in.
        while (j >= 0 && (s[j].value > key.value || (s[j].value == key.value && s[j].position > key.position))) {
            s[j + 1] = s[j];
            --j;
        }
        s[j + 1] = key;
    }
}

// Stores hand positions, not sorted indices, and stops when the list is full.
void Record(PokerRow::Result* r, const Slot* s, int first, int count) {
    for (int k = 0; k < count && r->madeCount < PokerRow::kMaxMade; ++k) {
        r->made[r->madeCount++] = s[first + k].position;
    }
}

// The rank of one candidate hand (no jokers left).
PokerRow::Result RankCandidate(Slot* s) {
    // Sorts the caller's array in place; the tests below rely on equal and consecutive values
    // being neighbours.
    SortHand(s);
    PokerRow::Result r;
    bool flush = true;
    for (int i = 1; i < PokerRow::kHandSize; ++i) {
        flush = flush && s[i].suit == s[0].suit;
    }
    bool run = true;
    for (int i = 1; i < PokerRow::kHandSize; ++i) {
        run = run && s[i].value == s[i - 1].value + 1;
    }
    // The ace sorts last, so ace to five appears as 2, 3, 4, 5, ace and fails the run test.
    const bool wheel = s[0].value == 2 && s[1].value == 3 && s[2].value == 4 && s[3].value == 5 &&
                       s[4].value == Casino::kAce;
    const bool straight = run || wheel;
    // A run from 10 ends in the ace. The ace-to-five flush starts at 2 and so falls to the
    // straight flush below.
    if (flush && straight && s[0].value == 10) {
        r.rank = PokerRow::ROYAL_FLUSH;
        return r;
    }
    if (flush && straight) {
        r.rank = PokerRow::STRAIGHT_FLUSH;
        return r;
    }
    // Four equal cards among five sorted ones start at index 0 or 1, and equal ends mean
    // everything between is equal too.
    for (int first = 0; first <= 1; ++first) {
        if (s[first].value == s[first + 3].value) {
            r.rank = PokerRow::FOUR_OF_A_KIND;
            Record(&r, s, first, 4);
            return r;
        }
    }
    int distinct = 1;
    for (int i = 1; i < PokerRow::kHandSize; ++i) {
        distinct += s[i].value != s[i - 1].value ? 1 : 0;
    }
    // Two values could also mean four and one, but that has already returned, so this is three and
    // two, such as 7 7 7 9 9.
    if (distinct == 2) {
        r.rank = PokerRow::FULL_HOUSE;
        return r;
    }
    if (flush) {
        r.rank = PokerRow::FLUSH;
        return r;
    }
    if (straight) {
        r.rank = PokerRow::STRAIGHT;
        return r;
    }
    for (int first = 0; first <= 2; ++first) {
        if (s[first].value == s[first + 2].value) {
            r.rank = PokerRow::THREE_OF_A_KIND;
            Record(&r, s, first, 3);
            return r;
        }
    }
    int pairs = 0;
    for (int i = 0; i + 1 < PokerRow::kHandSize; ++i) {
        // Threes and better are gone by now, so each equal neighbour is a separate pair.
        if (s[i].value == s[i + 1].value) {
            ++pairs;
        }
    }
    if (pairs == 2) {
        r.rank = PokerRow::TWO_PAIR;
        for (int i = 0; i + 1 < PokerRow::kHandSize; ++i) {
            if (s[i].value == s[i + 1].value) {
                Record(&r, s, i, 2);
                // Steps over the second card of the pair just recorded.
                ++i;
            }
        }
        return r;
    }
    for (int i = 0; i + 1 < PokerRow::kHandSize; ++i) {
        // A pair of tens or lower falls through to the default result.
        if (s[i].value == s[i + 1].value && s[i].value >= Casino::kJack) {
            r.rank = PokerRow::JACKS_OR_BETTER;
            Record(&r, s, i, 2);
            return r;
        }
    }
    return r;
}

// Card code c: suit c / 13, value c % 13 + 2.
void FromCode(int code, Slot* slot) {
    // Code 25 gives suit 1 and value 12 + 2 = 14. The position is left alone, so a joker keeps its
    // place in the hand.
    slot->suit = uint32_t(code / 13);
    slot->value = uint32_t(code % 13 + 2);
}

// Position is ignored on purpose: a substitute has the joker's position, not that of the card it
// might duplicate.
bool SameCard(const Slot& a, const Slot& b) { return a.suit == b.suit && a.value == b.value; }

// True when the slot equals one of the `count` slots from `others`.
bool AlreadyIn(const Slot& slot, const Slot* others, int count) {
    for (int i = 0; i < count; ++i) {
        if (SameCard(slot, others[i])) {
            return true;
        }
    }
    return false;
}

// True once nothing can beat the best so far.
bool Keep(PokerRow::Result* best, const PokerRow::Result& candidate) {
    // Only a strictly higher rank replaces the best, so among equals the candidate with the lowest
    // codes stays.
    if (candidate.rank > best->rank) {
        *best = candidate;
    }
    return best->rank == PokerRow::ROYAL_FLUSH;
}

} // namespace

// A hand with an empty place gets the default result. Otherwise the sort brings jokers to the end,
// and the last two slots tell which search is needed.
PokerRow::Result PokerRow::EvaluateHand(const Card* const hand[kHandSize]) {
    Slot sorted[kHandSize];
    for (int i = 0; i < kHandSize; ++i) {
        if (hand[i] == nullptr) {
            return Result{};
        }
        sorted[i] = Slot{hand[i]->suit, hand[i]->value, i};
    }
    SortHand(sorted);
    constexpr int kCodes = 52;
    Result best;
    // Starts below every real rank, so even a hand that pays nothing replaces it.
    best.rank = -1;
    if (sorted[4].value == Casino::kJoker && sorted[3].value == Casino::kJoker) {
        Slot candidate[kHandSize];
        for (int outer = 0; outer < kCodes; ++outer) {
            Slot first = sorted[3];
            FromCode(outer, &first);
            // With three different natural cards this leaves 49 choices here and 48 in the inner
            // loop, 2352 candidates at most.
            if (AlreadyIn(first, sorted, 3)) {
                continue;
            }
            for (int inner = 0; inner < kCodes; ++inner) {
                Slot second = sorted[4];
                FromCode(inner, &second);
                if (AlreadyIn(second, sorted, 3) || SameCard(second, first)) {
                    continue;
                }
                // Refilled for each try because RankCandidate reorders the array.
                candidate[0] = sorted[0];
                candidate[1] = sorted[1];
                candidate[2] = sorted[2];
                candidate[3] = first;
                candidate[4] = second;
                if (Keep(&best, RankCandidate(candidate))) {
                    return best;
                }
            }
        }
    } else if (sorted[4].value == Casino::kJoker) {
        Slot candidate[kHandSize];
        for (int code = 0; code < kCodes; ++code) {
            Slot joker = sorted[4];
            FromCode(code, &joker);
            // Four different natural cards leave 48 substitutes. For 7 7 9 9 and a joker the best
            // is a full house, found first with a 7.
            if (AlreadyIn(joker, sorted, 4)) {
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                candidate[i] = sorted[i];
            }
            candidate[4] = joker;
            if (Keep(&best, RankCandidate(candidate))) {
                return best;
            }
        }
    } else {
        Keep(&best, RankCandidate(sorted));
    }
    if (best.rank < 0) {
        best = Result{};
    }
    return best;
}

int32_t PokerRow::Evaluate() {
    const Card* hand[kHandSize] = {};
    for (int i = 0; i < kHandSize; ++i) {
        // Cards are taken in row order, so the recorded positions are also indices into this row.
        hand[i] = GetCard(i);
    }
    m_Result = EvaluateHand(hand);
    return m_Result.rank;
}
