// The casino's rules as tables of the edge vectors: the pay-out steps, red dog's codes and
// pays, hi-lo's guesses, snap's reaction window and forced matches, poker's ranks (with
// the jokers) and blackjack's counts, judging and pays (with the table's decided split
// and insurance figures).

#include "CardText.h"
#include "core/RandNum.h"
#include "trading/casino/BlackjackHand.h"
#include "trading/casino/GSCasinoBlackJackState.h"
#include "trading/casino/GSCasinoHiLoState.h"
#include "trading/casino/GSCasinoPokerState.h"
#include "trading/casino/GSCasinoSnapState.h"
#include "trading/casino/GSCasinoState.h"
#include "trading/casino/PokerRow.h"
#include "trading/casino/RedDogRow.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace casino_rules_test {

namespace {

// Slots beyond the parsed cards stay null, which is how a short hand reaches EvaluateHand, and
// cards after the fifth are ignored. The cards die with this function, so the tests use only the
// rank and hand positions in the result.
PokerRow::Result Rank(const std::string& text) {
    std::vector<Card> cards = casinotest::ParseCards(text);
    const Card* hand[5] = {};
    for (size_t i = 0; i < cards.size() && i < 5; ++i) hand[i] = &cards[i];
    return PokerRow::EvaluateHand(hand);
}

// A blackjack hand of the cards (kept alive by the caller's vector).
void Fill(BlackjackHand* hand, std::vector<Card>& cards) {
    // The hand is given the addresses of the vector's elements, so the vector must neither grow
    // nor go away while the hand is in use.
    for (Card& card : cards) hand->AddCard(&card, true);
}

} // namespace

// ---- Pay-out -------------------------------------------------------------------------------------

TEST(CasinoPayOut, StepsByTheLowStake) {
    struct Case {
        int32_t pending;
        int32_t lowBet;
        std::vector<int32_t> firstSteps; // the first steps paid
        int32_t stepCount;
    };
    // Up to 200 pending, the steps fit half the low stake rounded down and at least 1: a stake of
    // 5 pays 2 a step, so 10 takes five steps. For 250 with a stake of 2, five steps of 10 bring
    // it down to 200, and 200 steps of 1 finish it. A stake of 8 would step by more than the 3
    // left, so 3 is paid at once.
    const Case cases[] = {
        {1, 2, {1}, 1},
        {250, 2, {10, 10, 10, 10, 10, 1, 1}, 5 + 200}, // steps of 5 x 2 above 200, then of 1
        {10, 5, {2, 2, 2, 2, 2}, 5},
        {10, 3, {1, 1, 1}, 10},
        {3, 8, {3}, 1},                                 // a step never more than what is left
        {7, 0, {1, 1, 1}, 7},                           // a low stake of 0 counts as 1
        {4, -5, {1, 1, 1, 1}, 4},
    };
    for (const Case& c : cases) {
        // Each case starts from a new career with 1000, so the cash at the end shows exactly what
        // was paid. The career and config are declared before the game, which is given their
        // addresses, and so outlive it.
        CareerState career;
        career.m_Cash = 1000;
        CasinoConfig config;
        config.career = &career;
        config.lowBet = c.lowBet;
        GSCasinoHiLoState game(&config);
        int32_t pending = c.pending;
        std::vector<int32_t> steps;
        bool done = false;
        // PayOut pays one step a call and takes it off the pending sum, which it changes through
        // the reference. The call that pays the last of it already returns true, so the number of
        // calls equals the number of steps. The limit stops a pay-out that never ends.
        for (int guard = 0; !done && guard < 10000; ++guard) {
            const int32_t before = career.GetCash();
            done = game.PayOut(pending);
            steps.push_back(career.GetCash() - before);
        }
        EXPECT_TRUE(done) << c.pending << " with low stake " << c.lowBet;
        EXPECT_EQ(int32_t(steps.size()), c.stepCount) << c.pending << " with low stake " << c.lowBet;
        EXPECT_EQ(std::vector<int32_t>(steps.begin(), steps.begin() + int(c.firstSteps.size())), c.firstSteps)
            << c.pending << " with low stake " << c.lowBet;
        EXPECT_EQ(career.GetCash(), 1000 + c.pending);
        EXPECT_EQ(pending, 0);
    }
    CareerState career;
    CasinoConfig config;
    config.career = &career;
    GSCasinoHiLoState game(&config);
    // With nothing pending, the first call reports that it is done and leaves the cash alone.
    int32_t nothing = 0;
    EXPECT_TRUE(game.PayOut(nothing));
    EXPECT_EQ(career.GetCash(), 0);
}

// While the cheat is on, the game reads a fixed cash figure, and neither a pay-out nor a stake
// taken off may reach the career. Its own 40 is therefore still there once the cheat is off.
TEST(CasinoPayOut, TheMoneyCheatKeepsTheCashWhereItIs) {
    CareerState career;
    career.m_Cash = 40;
    CasinoConfig config;
    config.career = &career;
    GSCasinoHiLoState game(&config);
    // The cheats are shared by the whole program. Resetting first makes sure that the toggle
    // switches the cheat on, and resetting again afterwards keeps it out of later tests.
    CheatTable::Reset();
    ASSERT_TRUE(CheatTable::Toggle(CheatTable::MONEY));
    EXPECT_EQ(game.GetCash(), CheatTable::MONEY_CHEAT_CASH);
    int32_t pending = 6;
    game.PayOut(pending);
    game.AddCash(-2);
    CheatTable::Reset();
    EXPECT_EQ(career.GetCash(), 40);
}

// ---- Red dog -----------------------------------------------------------------------------------------

TEST(RedDog, CodesOddsRowsAndWinnings) {
    // `two` is the code from the outer cards alone and `three` the code once the middle card is
    // known; the odds row and the winnings both follow from `three`. Winnings include the stake.
    struct Case {
        uint32_t a, middle, b;
        int32_t two, three, row, winnings; // winnings of a stake of 10
    };
    // For codes 1 to 11 the winnings are the stake times the code plus one: 5, 6, 7 has code 5, so
    // a stake of 10 gets 60. Code 0 is the push and 12 the pair not completed, and both return
    // just the 10. Code -2 is a loss, with no odds row and nothing back. In 2, 3, 14 the ace
    // counts high, so the spread runs from 3 to 13.
    const Case cases[] = {
        {5, 2, 6, 0, 0, 1, 10},       // consecutive: a push whatever the middle
        {5, 5, 6, 0, 0, 1, 10},
        {6, 2, 5, 0, 0, 1, 10},       // either order
        {5, 6, 7, 5, 5, 5, 60},       // a spread of 1 pays 5 to 1
        {5, 7, 8, 4, 4, 4, 50},
        {9, 7, 5, 2, 2, 3, 30},
        {2, 3, 14, 1, 1, 2, 20},      // 2 and ace: any card from 3 to king
        {2, 13, 14, 1, 1, 2, 20},
        {9, 9, 9, 11, 11, 6, 120},    // three of a kind pays 11 to 1
        {9, 4, 9, 11, 12, 1, 10},     // a pair not completed: the stake back
        {4, 4, 10, 1, -2, -1, 0},     // the middle on an outer value loses
        {4, 10, 10, 1, -2, -1, 0},
        {4, 12, 10, 1, -2, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RedDogRow::TwoCardCode(c.a, c.b), c.two) << c.a << " " << c.b;
        // The outer cards go in as first and last argument with the middle between them, in the
        // order they lie on the table.
        const int32_t three = RedDogRow::ThreeCardCode(c.a, c.middle, c.b);
        EXPECT_EQ(three, c.three) << c.a << " " << c.middle << " " << c.b;
        EXPECT_EQ(RedDogRow::OddsRow(three), c.row) << c.a << " " << c.middle << " " << c.b;
        EXPECT_EQ(RedDogRow::Winnings(three, 10), c.winnings) << c.a << " " << c.middle << " " << c.b;
    }
}

// ---- Hi-lo and snap -----------------------------------------------------------------------------------

TEST(HiLo, EqualValuesAreNeverAWrongGuess) {
    EXPECT_FALSE(GSCasinoHiLoState::IsWrongGuess(false, 2, 2));
    EXPECT_FALSE(GSCasinoHiLoState::IsWrongGuess(true, 7, 7));
    EXPECT_TRUE(GSCasinoHiLoState::IsWrongGuess(false, 5, 9)) << "lower, and the next card is higher";
    EXPECT_FALSE(GSCasinoHiLoState::IsWrongGuess(false, 9, 5));
    EXPECT_TRUE(GSCasinoHiLoState::IsWrongGuess(true, 9, 5));
    EXPECT_FALSE(GSCasinoHiLoState::IsWrongGuess(true, 5, 14));
}

// The window falls from 1500 at level 0 to 500 at level 15. Level 1 gives 1434 because 1000 / 15
// is cut to 66, while level 6 takes off exactly 400. The multiplication has to come before the
// division: 15 times 66 would leave 510 at the last level.
TEST(Snap, TheReactionWindowNarrowsWithTheLevel) {
    EXPECT_EQ(GSCasinoSnapState::ReactionWindow(0), 1500);
    EXPECT_EQ(GSCasinoSnapState::ReactionWindow(6), 1100);
    EXPECT_EQ(GSCasinoSnapState::ReactionWindow(15), 500);
    EXPECT_EQ(GSCasinoSnapState::ReactionWindow(1), 1434);
}

// Comparing whole sets checks two things at once: that each of the three gaps turns up over the
// 399 seeds, and that no other gap does, such as an odd one.
TEST(Snap, TheHouseForcesAMatchAfter18To22CardsThen8To12) {
    std::set<int32_t> first, later;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        // Seeding anew in each round makes the draws repeatable, so the result does not hang on
        // which tests ran before. The second draw continues the same sequence.
        RandNum::SetSeeds(seed, seed * 7u + 3u);
        first.insert(GSCasinoSnapState::NextMatchGap(true));
        later.insert(GSCasinoSnapState::NextMatchGap(false));
    }
    EXPECT_EQ(first, (std::set<int32_t>{18, 20, 22}));
    EXPECT_EQ(later, (std::set<int32_t>{8, 10, 12}));
}

// ---- Poker ----------------------------------------------------------------------------------------------

TEST(Poker, RanksAndWhatTheyPay) {
    struct Case {
        const char* hand;
        int32_t rank;
        int32_t paysOnStake2; // the stake comes back with the win
    };
    // An ace ends a straight at the bottom or at the top, but the run does not wrap round: queen,
    // king, ace, 2, 3 ranks nothing. Jokers, written X, take whatever makes the best hand: beside
    // a king one makes a pair of kings, and with 2, 7 and 9 two of them make three of a kind. Four
    // aces and a joker stay four of a kind, as no rank stands for five.
    const Case cases[] = {
        {"10S 10H 2C 5D 8S", PokerRow::NOTHING, 0},
        {"JS JH 2C 5D 8S", PokerRow::JACKS_OR_BETTER, 4},
        {"AS 9H AC 5D 8S", PokerRow::JACKS_OR_BETTER, 4},
        {"4S 4H 9C 9D KS", PokerRow::TWO_PAIR, 6},
        {"7S 2H 7C 7D KS", PokerRow::THREE_OF_A_KIND, 8},
        {"5S 6H 7C 8D 9S", PokerRow::STRAIGHT, 10},
        {"AS 2H 3C 4D 5S", PokerRow::STRAIGHT, 10},
        {"10S JH QC KD AS", PokerRow::STRAIGHT, 10},
        {"QS KH AC 2D 3S", PokerRow::NOTHING, 0},
        {"2H 7H 9H JH KH", PokerRow::FLUSH, 14},
        {"3S 3H 3C 8D 8S", PokerRow::FULL_HOUSE, 20},
        {"QS QH QC QD 2S", PokerRow::FOUR_OF_A_KIND, 52},
        {"5D 6D 7D 8D 9D", PokerRow::STRAIGHT_FLUSH, 102},
        {"AC 2C 3C 4C 5C", PokerRow::STRAIGHT_FLUSH, 102},
        {"10H JH QH KH AH", PokerRow::ROYAL_FLUSH, 1602},
        // With jokers.
        {"AS AH AC AD X", PokerRow::FOUR_OF_A_KIND, 52},
        {"X 10H JH QH KH", PokerRow::ROYAL_FLUSH, 1602},
        {"5H X 6H 7H X", PokerRow::STRAIGHT_FLUSH, 102},
        {"10H X JH X QH", PokerRow::ROYAL_FLUSH, 1602},
        {"2C 5D 9H KS X", PokerRow::JACKS_OR_BETTER, 4},
        {"2C 7D 9H X X", PokerRow::THREE_OF_A_KIND, 8},
        {"3S 3H 8C 8D X", PokerRow::FULL_HOUSE, 20},
    };
    for (const Case& c : cases) {
        const int32_t rank = Rank(c.hand).rank;
        EXPECT_EQ(rank, c.rank) << c.hand;
        // The pay table holds odds, so one is added for the returned stake: four of a kind gives
        // (25 + 1) x 2 = 52. The test on the rank is needed because that added one would otherwise
        // give a losing hand its stake back.
        EXPECT_EQ(rank > 0 ? (GSCasinoPokerState::kPayTable[rank] + 1) * 2 : 0, c.paysOnStake2) << c.hand;
    }
}

// Positions count from 0 in the order the hand was dealt, not sorted. In 9C 4S 9D KH 4H the nines
// are at 0 and 2 and the fours at 1 and 4, so the king at 3 is left out.
TEST(Poker, TheCardsThatMakeTheHandAreRecordedByHandPosition) {
    const auto made = [](const char* hand) {
        const PokerRow::Result r = Rank(hand);
        // A multiset makes the order of recording irrelevant but still shows a position recorded
        // twice.
        return std::multiset<int32_t>(r.made, r.made + r.madeCount);
    };
    EXPECT_EQ(made("2C JS 5D JH 8S"), (std::multiset<int32_t>{1, 3}));
    EXPECT_EQ(made("9C 4S 9D KH 4H"), (std::multiset<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(made("7S 2H 7C KD 7D"), (std::multiset<int32_t>{0, 2, 4}));
    EXPECT_EQ(made("QS 2C QH QC QD"), (std::multiset<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(made("5S 6H 7C 8D 9S"), std::multiset<int32_t>{}) << "a straight raises all five";
    EXPECT_EQ(Rank("2C 5D").rank, PokerRow::NOTHING) << "fewer than five cards rank nothing";
}

// ---- Blackjack ----------------------------------------------------------------------------------------------

TEST(Blackjack, HandValues) {
    struct Case {
        const char* cards;
        int32_t value;
        int32_t valueAllowingBust;
        bool blackjack;
        bool pair;
    };
    // One ace counts 11 as long as the hand stays within 21, and further aces count 1: three aces
    // are 11 + 1 + 1 = 13. Over 21, Value(false) gives -1 and Value(true) the plain total, 25 for
    // king, queen and 5. Blackjack takes exactly two cards, so 21 from ace, ace and 9 is none, and
    // three sevens are not a pair.
    const Case cases[] = {
        {"AS KD", 21, 21, true, false},
        {"AS AH 9C", 21, 21, false, false},
        {"AS AH AC", 13, 13, false, false},
        {"KS QH 5C", -1, 25, false, false},
        {"AS 6H", 17, 17, false, false}, // a soft 17
        {"10S KH", 20, 20, false, false}, // a 10 and a king are no pair
        {"8S 8H", 16, 16, false, true},
        {"7S 7H 7C", 21, 21, false, false},
    };
    for (const Case& c : cases) {
        std::vector<Card> cards = casinotest::ParseCards(c.cards);
        BlackjackHand hand;
        Fill(&hand, cards);
        EXPECT_EQ(hand.Value(false), c.value) << c.cards;
        EXPECT_EQ(hand.Value(true), c.valueAllowingBust) << c.cards;
        EXPECT_EQ(hand.IsBlackjack(), c.blackjack) << c.cards;
        EXPECT_EQ(hand.IsPair(), c.pair) << c.cards;
    }
}

TEST(Blackjack, JudgingAndWhatEachHandGetsBack) {
    using BJ = GSCasinoBlackJackState;
    // Each case gives the two hands, whether the player is insured and whether this is the second
    // hand of a split, then the expected result, movie and sum paid back.
    struct Case {
        const char* hand;
        const char* dealer;
        bool insured;
        bool secondHand;
        int32_t result;
        const char* movie;
        int32_t winnings; // on a stake of 6 (of 5 where given)
        int32_t stake;
    };
    // A plain win on 6 returns 12. A blackjack on the first hand gives 6 + 3 x 6 = 24, on the
    // second 6 + 3 x 3 = 15. A push on 5 returns 2, as the half is rounded down. A dealer's
    // blackjack beats 21 made with three sevens, but only pushes against another blackjack, and
    // insurance turns the loss to it into a push.
    const Case cases[] = {
        {"AS KD", "10S 9H", false, false, BJ::RESULT_WON_HAND1, "bjblackjackAnim", 24, 6}, // 3 to 1 and the stake
        {"AS KD", "10S 9H", false, true, BJ::RESULT_WON_HAND2, "bjblackjackAnim", 15, 6},  // stake + 3 x (stake / 2)
        {"10S 8D", "10H 7C", false, false, BJ::RESULT_WON_HAND1, "winanim", 12, 6},
        {"10S 7D", "10H 7C", false, false, BJ::RESULT_PUSH, "bjpushanim", 2, 5},           // half the stake back
        {"10S 6D", "10H 8C", false, false, BJ::RESULT_LOST, "loseanim", 0, 6},
        {"10S 6D 9C", "10H 7C", false, false, BJ::RESULT_LOST, "bjbustanim", 0, 6},
        {"10S 6D", "10H 6C 9S", false, false, BJ::RESULT_WON_HAND1, "winanim", 12, 6},     // a bust dealer counts -1
        {"7S 7D 7C", "AH KC", false, false, BJ::RESULT_LOST, "loseanim", 0, 6},
        {"10S 9D", "AH KC", true, false, BJ::RESULT_PUSH, "bjpushanim", 9, 6},             // insurance pays 2 to 1
        {"AS KD", "AH KC", false, false, BJ::RESULT_PUSH, "bjpushanim", 3, 6},
    };
    for (const Case& c : cases) {
        // The parsed cards stay in these vectors for the whole round, since both hands only point
        // into them.
        std::vector<Card> handCards = casinotest::ParseCards(c.hand), dealerCards = casinotest::ParseCards(c.dealer);
        BlackjackHand hand, dealer;
        Fill(&hand, handCards);
        Fill(&dealer, dealerCards);
        const char* movie = nullptr;
        // Judge returns the result and sets the movie's name through its last argument. The name
        // starts as null, so a branch that forgot to set it would fail the comparison below.
        const int32_t result = BJ::Judge(hand, dealer, c.insured, c.secondHand, &movie);
        EXPECT_EQ(result, c.result) << c.hand << " against " << c.dealer;
        EXPECT_STREQ(movie, c.movie) << c.hand << " against " << c.dealer;
        // Winnings sees no cards, only the result and flags, so the caller has to work these out.
        // Being insured is not enough for the insurance to pay: the dealer must really hold a
        // blackjack.
        EXPECT_EQ(BJ::Winnings(result, hand.IsBlackjack(), c.secondHand, c.insured && dealer.IsBlackjack(), c.stake),
                  c.winnings)
            << c.hand << " against " << c.dealer;
    }
}

} // namespace casino_rules_test
