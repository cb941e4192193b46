// The deck (its sizes by the two flags, the cyclic draw, the shuffle's uniformity and the
// stacking of chosen cards) and the card row (gone entries taken again in place, the two
// fly-away animations, the last-card-only rule and the highlight pulse).

#include "core/RandNum.h"
#include "trading/casino/Card.h"
#include "trading/casino/CardRow.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace cards_test {

namespace {

// The global deck flags as a test wants them, put back afterwards.
struct DeckFlags {
    DeckFlags(bool snap, bool jokers) {
        g_snapDeck = snap;
        g_jokers = jokers;
    }
    ~DeckFlags() {
        g_snapDeck = false;
        g_jokers = false;
    }
};

std::vector<std::pair<uint32_t, uint32_t>> Cards(const CardDeck& deck) {
    std::vector<std::pair<uint32_t, uint32_t>> cards;
    for (int32_t i = 0; i < deck.Count(); ++i) {
        cards.emplace_back(deck.GetCard(i)->suit, deck.GetCard(i)->value);
    }
    return cards;
}

} // namespace

TEST(CardDeck, PackSizesFollowTheSnapAndJokerFlags) {
    {
        DeckFlags flags(false, false);
        CardDeck deck(1, nullptr, nullptr);
        ASSERT_EQ(deck.Count(), 52);
        const auto cards = Cards(deck);
        EXPECT_EQ((std::set<std::pair<uint32_t, uint32_t>>(cards.begin(), cards.end()).size()), 52u);
        for (const auto& [suit, value] : cards) {
            EXPECT_LE(suit, 3u);
            EXPECT_GE(value, 2u);
            EXPECT_LE(value, 14u);
        }
    }
    {
        DeckFlags flags(false, true);
        CardDeck deck(1, nullptr, nullptr);
        ASSERT_EQ(deck.Count(), 54);
        std::multiset<std::pair<uint32_t, uint32_t>> jokers;
        for (const auto& card : Cards(deck)) {
            if (card.second == 15u) jokers.insert(card);
        }
        // The black joker of suit 1 and the red joker of suit 2.
        EXPECT_EQ(jokers, (std::multiset<std::pair<uint32_t, uint32_t>>{{1u, 15u}, {2u, 15u}}));
    }
    {
        DeckFlags flags(true, true); // the snap deck wins over the jokers
        CardDeck deck(1, nullptr, nullptr);
        ASSERT_EQ(deck.Count(), 50);
        std::map<uint32_t, int> pictures;
        for (const auto& [suit, value] : Cards(deck)) {
            EXPECT_EQ(suit, 0u);
            ++pictures[value];
        }
        ASSERT_EQ(pictures.size(), 10u);
        for (const auto& [value, count] : pictures) {
            EXPECT_LE(value, 9u);
            EXPECT_EQ(count, 5) << "picture " << value;
        }
    }
}

TEST(CardDeck, TheDrawStartsAgainAfterTheLastCardAndAShuffleFromTheFirst) {
    DeckFlags flags(false, false);
    CardDeck deck(1, nullptr, nullptr);
    std::vector<Card*> drawn;
    for (int i = 0; i < 53; ++i) drawn.push_back(deck.Draw());
    EXPECT_EQ(drawn[52], drawn[0]) << "card 53 is the first card again";
    EXPECT_EQ(std::set<Card*>(drawn.begin(), drawn.begin() + 52).size(), 52u);
    EXPECT_EQ(deck.GetNext(), 1);
    deck.Shuffle();
    EXPECT_EQ(deck.GetNext(), 0);
    EXPECT_EQ(deck.Draw(), deck.GetCard(0));
}

// Every card is as likely to end in every place: over 26,000 fresh decks (each built in
// suit and value order, then shuffled once) each of the 52 x 52 (card, place) counts lies
// within 20 % of 500. Swapping each place with any place of the whole deck misses this by
// about a third for some pairs.
TEST(CardDeck, EveryOrderIsEquallyLikely) {
    DeckFlags flags(false, false);
    RandNum::SetSeeds(0x1234u, 0x5678u);
    std::vector<int> counts(52 * 52, 0);
    for (int round = 0; round < 26000; ++round) {
        CardDeck deck(1, nullptr, nullptr);
        for (int place = 0; place < 52; ++place) {
            const Card* card = deck.GetCard(place);
            const int built = int(card->suit) * 13 + int(card->value) - 2; // its place before the shuffle
            ++counts[size_t(built * 52 + place)];
        }
    }
    for (int card = 0; card < 52; ++card) {
        for (int place = 0; place < 52; ++place) {
            const int n = counts[size_t(card * 52 + place)];
            ASSERT_GT(n, 400) << "card " << card << " in place " << place;
            ASSERT_LT(n, 600) << "card " << card << " in place " << place;
        }
    }
}

TEST(CardDeck, StackPutsChosenCardsNextAndRefusesCardsNotThere) {
    DeckFlags flags(false, false);
    CardDeck deck(1, nullptr, nullptr);
    deck.Draw();
    deck.Draw(); // the next card is the third
    const Card wanted[3] = {{2, 14}, {0, 2}, {3, 11}};
    ASSERT_TRUE(deck.Stack(wanted, 3));
    for (const Card& card : wanted) {
        const Card* drawn = deck.Draw();
        EXPECT_EQ(drawn->suit, card.suit);
        EXPECT_EQ(drawn->value, card.value);
    }
    const auto before = Cards(deck);
    const Card joker[1] = {{1, 15}};
    EXPECT_FALSE(deck.Stack(joker, 1));
    const Card twice[2] = {{0, 5}, {0, 5}};
    EXPECT_FALSE(deck.Stack(twice, 2));
    EXPECT_EQ(Cards(deck), before) << "a refused stack leaves the deck as it was";
    EXPECT_EQ((std::set<std::pair<uint32_t, uint32_t>>(before.begin(), before.end()).size()), 52u);
}

// ---- Card rows ----------------------------------------------------------------------------------

TEST(CardRow, GoneEntriesAreTakenAgainInPlaceBeforeTheRowGrows) {
    Card cards[6] = {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}};
    CardRow row;
    row.SetLayout(100, 200, 50);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(row.AddCard(&cards[i], true), i);
    row.SetHeld(0, true);
    row.SetHeld(2, true);
    row.DiscardWhereHeld(false); // entries 1 and 3 go
    EXPECT_EQ(row.CountKept(), 2);
    EXPECT_EQ(row.Count(), 4);
    EXPECT_TRUE(row.IsBusy());
    EXPECT_EQ(row.NextSlotX(), 150);
    EXPECT_EQ(row.AddCard(&cards[4], false), 1);
    EXPECT_EQ(row.NextSlotX(), 250);
    EXPECT_EQ(row.AddCard(&cards[5], true), 3);
    EXPECT_EQ(row.NextSlotX(), 300);
    EXPECT_EQ(row.AddCard(&cards[0], true), 4);
    EXPECT_EQ(row.GetCard(1), &cards[4]);
    EXPECT_EQ(row.GetEntry(1)->faceUp, 0);
    EXPECT_EQ(row.GetEntry(1)->gone, 0);
    EXPECT_EQ(row.GetEntry(0)->held, 1) << "the kept cards keep their flags";
}

TEST(CardRow, TheFlyAwayAnimationsTake250Ms) {
    Card cards[3] = {{0, 2}, {0, 3}, {0, 4}};
    CardRow row;
    row.SetLayout(120, 200, 100);
    for (Card& card : cards) row.AddCard(&card, true);

    // The gone animation: the gone entry flies toward (320, -50) and then stays gone.
    row.SetHeld(0, true);
    row.SetHeld(2, true);
    row.DiscardWhereHeld(false);
    row.Animate(100.0f);
    int x = 0, y = 0;
    row.GetDrawPosition(1, &x, &y);
    EXPECT_EQ(x, 220 + int((320 - 220) * 0.4f)); // 0.004 x 100 ms of the way
    EXPECT_EQ(y, 200 + int((-50 - 200) * 0.4f));
    row.GetDrawPosition(0, &x, &y);
    EXPECT_EQ(x, 120) << "a kept card stays";
    row.Animate(149.0f);
    EXPECT_TRUE(row.IsBusy());
    row.Animate(1.0f);
    EXPECT_FALSE(row.IsBusy());
    EXPECT_EQ(row.Count(), 3);
    EXPECT_EQ(row.GetEntry(1)->gone, 1);

    // The clear animation: every card flies, then the row is empty.
    row.Clear(false);
    row.Animate(200.0f);
    EXPECT_EQ(row.Count(), 3);
    EXPECT_TRUE(row.IsBusy());
    row.Animate(50.0f);
    EXPECT_EQ(row.Count(), 0);
    EXPECT_FALSE(row.IsBusy());
}

TEST(CardRow, WithoutShowAllOnlyTheLastEntryIsShown) {
    Card cards[3] = {{0, 2}, {0, 3}, {0, 4}};
    CardRow pile;
    pile.SetLayout(270, 167, 0);
    pile.SetShowAll(false);
    for (Card& card : cards) pile.AddCard(&card, true);
    EXPECT_FALSE(pile.IsEntryShown(0));
    EXPECT_FALSE(pile.IsEntryShown(1));
    EXPECT_TRUE(pile.IsEntryShown(2));
    pile.SetShowAll(true);
    EXPECT_TRUE(pile.IsEntryShown(0));
}

TEST(CardRow, ThePulseFallsBy5BelowHalfAndClimbsBackTo255) {
    CardRow row;
    std::vector<int> seen;
    for (int i = 0; i < 60; ++i) {
        row.Pulse();
        seen.push_back(row.GetPulse());
    }
    EXPECT_EQ(seen[0], 250);
    // 255 down by 5 to 125, the first value below 126, then up again.
    EXPECT_EQ(seen[25], 125);
    EXPECT_EQ(seen[26], 130);
    EXPECT_EQ(seen[51], 255);
    EXPECT_EQ(seen[52], 250);
}

} // namespace cards_test
