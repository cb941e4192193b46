// Blackjack and snap played through their states with stacked decks: a natural, the
// split with its second stake, insurance paying 2 to 1, surrender, double, the soft 17,
// the stake buttons counting both pending wins; snap's right and wrong snaps with the
// level kept within 0 to 15, the player who never snaps losing as too slow at the
// house's forced match, and a fresh deck after the snap deck's 50 cards.

#include "CasinoFixture.h"
#include "trading/casino/GSCasinoBlackJackState.h"
#include "trading/casino/GSCasinoSnapState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace casino_blackjack_snap_test {

using casinotest::TableFixture;
using BJ = GSCasinoBlackJackState;

namespace {

Card C(uint32_t value, uint32_t suit = 0) { return Card{suit, value}; }

struct BlackjackTest : TableFixture {
    // The deal in its order: hand 1, the dealer's up card, hand 1, the hole card; then
    // the cards drawn after it.
    BJ* Deal(int32_t stake, const std::vector<Card>& cards) {
        config.lowBet = stake;
        config.highBet = stake * 2;
        auto* game = Open<BJ>();
        Stake(game, BJ::MODE_BETTING, cards);
        EXPECT_TRUE(WaitFor([&] { return game->GetGamePhase() >= BJ::PHASE_INSURANCE && !game->GetDealer()->IsBusy(); }));
        Step();
        return game;
    }
    // Waits until the playing buttons show and no card is in flight.
    void Ready(BJ* game) {
        ASSERT_TRUE(WaitPanel(game, BJ::MODE_PLAYING));
        ASSERT_TRUE(WaitFor([&] { return !game->GetDealer()->IsBusy(); }));
    }
    void Act(BJ* game, uint32_t button) {
        Press(game, button);
        ASSERT_TRUE(WaitFor([&] { return !game->GetDealer()->IsBusy(); }));
        Step();
    }
    bool Offered(BJ* game, uint32_t button) { return game->GetPanel()->FindButton(button)->enabled; }
    bool Settled(BJ* game) {
        return WaitFor([&] { return game->GetGamePhase() == BJ::PHASE_BETTING; });
    }
};

} // namespace

TEST_F(BlackjackTest, ANaturalEndsPlayAtOnceAndPaysFourTimesTheStake) {
    BJ* game = Deal(5, {C(14), C(9), C(13), C(7)});
    ASSERT_TRUE(Settled(game));
    EXPECT_EQ(game->GetPending(0), 20);
    EXPECT_EQ(game->GetResult(0), BJ::RESULT_WON_HAND1);
    EXPECT_EQ(LastMovie(game), "bjblackjackAnim");
    EXPECT_EQ(game->DealerHand().GetEntry(1)->faceUp, 1) << "the dealer's cards turn up at the end";
    EXPECT_EQ(Cash(), 95);
}

TEST_F(BlackjackTest, ASplitTakesASecondStakeAndPlaysTwoHands) {
    BJ* game = Deal(5, {C(8, 1), C(10), C(8, 2), C(7), C(10, 1), C(10, 2)});
    Ready(game);
    ASSERT_TRUE(Offered(game, BJ::kSplitText));
    Act(game, BJ::kSplitText);
    ASSERT_TRUE(game->IsSplit());
    EXPECT_EQ(Cash(), 90) << "the second hand's stake";
    EXPECT_EQ(game->Hand(0).Count(), 1);
    EXPECT_EQ(game->Hand(1).Count(), 1);
    EXPECT_EQ(game->Hand(0).GetX(), 120);
    EXPECT_FALSE(Offered(game, BJ::kDoubleText));
    EXPECT_FALSE(Offered(game, BJ::kSplitText));
    EXPECT_FALSE(Offered(game, BJ::kSurrenderText));
    Act(game, BJ::kHitText);
    Act(game, BJ::kStandText);
    EXPECT_EQ(game->GetStep(), BJ::STEP_HAND2);
    Act(game, BJ::kHitText);
    Act(game, BJ::kStandText);
    ASSERT_TRUE(Settled(game));
    EXPECT_EQ(game->Hand(0).Value(false), 18);
    EXPECT_EQ(game->Hand(1).Value(false), 18);
    EXPECT_EQ(game->DealerHand().Count(), 2) << "the dealer stands on 17";
    EXPECT_EQ(game->GetPending(0), 10);
    EXPECT_EQ(game->GetPending(1), 10);
}

TEST_F(BlackjackTest, InsurancePaysTwoToOneAgainstADealerNatural) {
    for (const bool insure : {true, false}) {
        world.career().m_Cash = 100;
        BJ* game = Deal(6, {C(10), C(14), C(9), C(13)});
        ASSERT_TRUE(WaitFor([&] { return game->GetChild() != nullptr; }, 5)) << "the dealer shows an ace: the question is asked";
        EXPECT_STREQ(game->GetChild()->GetName(), "GSConfirmDialogState");
        root.Broadcast(BJ::kStateName, insure ? "INSURANCE:Y" : "INSURANCE:N", 0);
        game->GetChild()->LeaveState();
        ASSERT_TRUE(WaitFor([&] { return game->GetChild() == nullptr; }));
        EXPECT_EQ(game->IsInsured(), insure);
        EXPECT_EQ(Cash(), insure ? 91 : 94) << "the premium is half the stake";
        Ready(game);
        Act(game, BJ::kStandText);
        ASSERT_TRUE(Settled(game));
        EXPECT_EQ(game->GetPending(0), insure ? 9 : 0) << "3 x (stake / 2) in place of the push";
        EXPECT_EQ(LastMovie(game), insure ? "bjpushanim" : "loseanim");
        ASSERT_TRUE(Leave(game, BJ::MODE_BETTING));
        EXPECT_EQ(Cash(), insure ? 100 : 94);
    }
}

TEST_F(BlackjackTest, SurrenderingAStakeOf7Returns3) {
    BJ* game = Deal(7, {C(10), C(9), C(6), C(7)});
    Ready(game);
    Act(game, BJ::kSurrenderText);
    ASSERT_TRUE(Settled(game));
    EXPECT_TRUE(game->IsSurrendered());
    EXPECT_EQ(game->GetPending(0), 3);
    EXPECT_EQ(LastMovie(game), "bjsurrenderanim");
}

TEST_F(BlackjackTest, DoubleTakesOneCardForTwiceTheStakeAndTheDealerStandsOnASoft17) {
    BJ* game = Deal(5, {C(5), C(6), C(6, 1), C(14), C(10)});
    Ready(game);
    Act(game, BJ::kDoubleText);
    ASSERT_TRUE(Settled(game));
    EXPECT_EQ(game->GetStake(), 10);
    EXPECT_EQ(game->Hand(0).Value(false), 21);
    EXPECT_EQ(game->DealerHand().Value(false), 17);
    EXPECT_EQ(game->DealerHand().Count(), 2);
    EXPECT_EQ(game->GetPending(0), 20);
    EXPECT_EQ(Cash(), 90);
}

TEST_F(BlackjackTest, WithTheCashBelowTheStakeThereIsNoDoubleAndNoSplit) {
    world.career().m_Cash = 9;
    BJ* game = Deal(5, {C(8, 1), C(10), C(8, 2), C(7)});
    Ready(game);
    EXPECT_FALSE(Offered(game, BJ::kDoubleText));
    EXPECT_FALSE(Offered(game, BJ::kSplitText)) << "a pair, but no second stake";
    EXPECT_TRUE(Offered(game, BJ::kHitText));
}

TEST_F(BlackjackTest, TheStakeButtonsCountTheCashAndBothPendingWins) {
    // Stakes 5 and 10; each game splits a pair of 8s against the dealer's 10 and hits
    // each hand once. What is pending after the settling is not yet paid when the betting
    // panel comes back.
    struct Case {
        const char* name;
        int32_t cash;
        std::vector<Card> cards;
        int32_t pending1, pending2;
        bool low, high;
    };
    const Case cases[] = {
        // 8 + 10 against 10 + 8: both push, half the stake back each; 1 + 2 + 2 covers 5.
        {"two pushes", 11, {C(8, 1), C(10), C(8, 2), C(8, 3), C(10, 1), C(10, 2)}, 2, 2, true, false},
        // 14 loses, 18 wins against 17: only the second hand's 10 covers both stakes.
        {"the second hand wins", 10, {C(8, 1), C(10), C(8, 2), C(7), C(6), C(10, 1)}, 0, 10, true, true},
        {"both hands lose", 10, {C(8, 1), C(10), C(8, 2), C(7), C(6), C(6, 1)}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.career().m_Cash = c.cash;
        BJ* game = Deal(5, c.cards);
        Ready(game);
        ASSERT_TRUE(Offered(game, BJ::kSplitText));
        Act(game, BJ::kSplitText);
        ASSERT_TRUE(game->IsSplit());
        Act(game, BJ::kHitText);
        Act(game, BJ::kStandText);
        Act(game, BJ::kHitText);
        Act(game, BJ::kStandText);
        ASSERT_TRUE(Settled(game));
        ASSERT_TRUE(WaitPanel(game, BJ::MODE_BETTING));
        const int32_t cash = c.cash - 10;
        ASSERT_EQ(Cash(), cash) << "both stakes taken, nothing paid yet";
        ASSERT_EQ(game->GetPending(0), c.pending1);
        ASSERT_EQ(game->GetPending(1), c.pending2);
        EXPECT_EQ(Offered(game, GSCasinoGameState::kLowStakeText), c.low);
        EXPECT_EQ(Offered(game, GSCasinoGameState::kHighStakeText), c.high);
        ASSERT_TRUE(Leave(game, BJ::MODE_BETTING));
        EXPECT_EQ(Cash(), cash + c.pending1 + c.pending2) << "leaving pays both";
    }
}

// ---- Snap ------------------------------------------------------------------------------------------------

namespace {

struct SnapTest : TableFixture {
    void TearDown() override {
        g_snapLevel = 6;
        TableFixture::TearDown();
    }
    GSCasinoSnapState* Play(const std::vector<uint32_t>& pictures) {
        auto* game = Open<GSCasinoSnapState>();
        std::vector<Card> cards;
        for (uint32_t picture : pictures) cards.push_back(Card{0, picture});
        Stake(game, GSCasinoSnapState::MODE_BETTING, cards);
        return game;
    }
    // Waits for the house's first card to lie on its pile.
    void HouseCardDown(GSCasinoSnapState* game) {
        ASSERT_TRUE(WaitFor([&] { return game->HousePile().Count() == 1; }));
    }
};

} // namespace

TEST_F(SnapTest, ARightSnapPaysThreeTimesTheStakeAndRaisesTheLevelTo15AtMost) {
    for (const int32_t level : {6, 15}) {
        g_snapLevel = level;
        world.career().m_Cash = 100;
        GSCasinoSnapState* game = Play({3, 3});
        HouseCardDown(game);
        Press(game, GSCasinoSnapState::kSnapText);
        EXPECT_TRUE(game->HasWon());
        EXPECT_EQ(game->GetPending(), 6);
        EXPECT_EQ(g_snapLevel, level == 15 ? 15 : level + 1);
        EXPECT_EQ(LastMovie(game), "winanim");
        ASSERT_TRUE(Leave(game, GSCasinoSnapState::MODE_BETTING));
        EXPECT_EQ(Cash(), 104);
    }
}

TEST_F(SnapTest, AWrongSnapLosesAndLowersTheLevelTo0AtLeast) {
    for (const int32_t level : {6, 0}) {
        g_snapLevel = level;
        GSCasinoSnapState* game = Play({3, 5});
        HouseCardDown(game);
        Press(game, GSCasinoSnapState::kSnapText);
        EXPECT_FALSE(game->HasWon());
        EXPECT_EQ(game->GetPending(), 0);
        EXPECT_EQ(g_snapLevel, level == 0 ? 0 : level - 1);
        EXPECT_EQ(LastMovie(game), "loseanim");
        ASSERT_TRUE(Leave(game, GSCasinoSnapState::MODE_BETTING));
    }
}

TEST_F(SnapTest, APlayerWhoNeverSnapsLosesAsTooSlowAtTheForcedMatch) {
    g_snapLevel = 15;
    std::vector<uint32_t> pictures; // no two cards in a row alike
    for (uint32_t i = 0; i < 30; ++i) pictures.push_back(i % 10);
    GSCasinoSnapState* game = Play(pictures);
    const int32_t gap = game->GetMatchGap();
    ASSERT_TRUE(gap == 18 || gap == 20 || gap == 22) << gap;
    ASSERT_TRUE(WaitFor([&] { return game->GetGamePhase() == GSCasinoSnapState::PHASE_BETTING; }, 4000));
    EXPECT_TRUE(game->WasTooSlow());
    // Cards alternate, player first: the house's turn after the gap is card gap + 2.
    EXPECT_EQ(game->GetDealt(), gap + 2);
    EXPECT_EQ(g_snapLevel, 14);
    EXPECT_EQ(LastMovie(game), "tooslow");
    EXPECT_EQ(Cash(), 98);
}

TEST_F(SnapTest, AfterTheFiftyCardsOfTheDeckThePilesClearAndAFreshDeckIsShuffled) {
    g_snapLevel = 15;
    auto* game = Open<GSCasinoSnapState>();
    game->SetMatchGap(1000); // no forced match: the game runs through the deck
    std::vector<Card> cards; // no two cards in a row alike: nothing to snap
    for (uint32_t i = 0; i < 50; ++i) cards.push_back(Card{0, i % 10});
    Stake(game, GSCasinoSnapState::MODE_BETTING, cards);
    int32_t most = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            most = std::max(most, game->GetDealt());
            return (most > 0 && game->GetDealt() == 0) || game->GetGamePhase() == GSCasinoSnapState::PHASE_BETTING;
        },
        20000));
    EXPECT_EQ(most, 50) << "the deck's own count, not more";
    EXPECT_EQ(game->GetGamePhase(), GSCasinoSnapState::PHASE_TURNING) << "the game goes on";
    EXPECT_TRUE(game->PlayerPile().IsBusy() && game->HousePile().IsBusy()) << "both piles clear away";
    int32_t inOrder = 0;
    for (int32_t i = 0; i < 50; ++i) inOrder += game->GetDeck()->GetCard(i)->value == uint32_t(i % 10) ? 1 : 0;
    EXPECT_LT(inOrder, 50) << "the deck was shuffled";
    EXPECT_EQ(Cash(), 98);
}

} // namespace casino_blackjack_snap_test
