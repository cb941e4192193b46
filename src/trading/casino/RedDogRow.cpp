// The red dog spread's codes and winnings.
#include "trading/casino/RedDogRow.h"

namespace {

// Both callers deal with equal and consecutive values first, so the gap is at least 2 and the
// default case means a spread of 4 or more. For 5 and 9 the gap is 4, the spread 3 and the code 2.
int32_t SpreadCode(uint32_t a, uint32_t b) {
    // The smaller value is taken from the larger because an unsigned difference would otherwise
    // wrap.
    const int32_t gap = a > b ? int32_t(a - b) : int32_t(b - a);
    const int32_t spread = gap - 1;
    switch (spread) {
    case 1: return 5;
    case 2: return 4;
    case 3: return 2;
    default: return 1;
    }
}

bool Consecutive(uint32_t a, uint32_t b) { return a + 1 == b || b + 1 == a; }

} // namespace

int32_t RedDogRow::TwoCardCode(uint32_t a, uint32_t b) {
    if (a == b) {
        return kThreeOfAKind;
    }
    if (Consecutive(a, b)) {
        return kConsecutive;
    }
    return SpreadCode(a, b);
}

int32_t RedDogRow::ThreeCardCode(uint32_t a, uint32_t middle, uint32_t b) {
    if (a == b) {
        return middle == a ? kThreeOfAKind : kPairNotCompleted;
    }
    // This has to come before the range test: no middle value fits between consecutive cards, so a
    // push would be settled as a loss.
    if (Consecutive(a, b)) {
        return kConsecutive;
    }
    const uint32_t low = a < b ? a : b;
    const uint32_t high = a < b ? b : a;
    // Matching an outer card loses as well: with 5 and 9 only 6, 7 and 8 go on to the spread's
    // code.
    if (middle <= low || middle >= high) {
        return kLose;
    }
    return SpreadCode(a, b);
}

int32_t RedDogRow::OddsRow(int32_t code) {
    switch (code) {
    case kConsecutive:
    case kPairNotCompleted: return 1;
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 5: return 5;
    case kThreeOfAKind: return 6;
    default: return -1;
    }
}

int32_t RedDogRow::Winnings(int32_t code, int32_t stake) {
    switch (code) {
    case kConsecutive:
    case kPairNotCompleted: return stake;
    case kThreeOfAKind: return 12 * stake;
    case 1:
    case 2:
    case 4:
    // The stake itself is included: code 5 on a stake of 10 gives 60.
    case 5: return (code + 1) * stake;
    default: return 0;
    }
}

int32_t RedDogRow::TwoCardCode() const {
    const Card* a = GetCard(0);
    const Card* b = GetCard(2);
    return a && b ? TwoCardCode(a->value, b->value) : kLose;
}

int32_t RedDogRow::ThreeCardCode() const {
    const Card* a = GetCard(0);
    const Card* m = GetCard(1);
    const Card* b = GetCard(2);
    return a && m && b ? ThreeCardCode(a->value, m->value, b->value) : kLose;
}
