// The casino's entry and exit, and poker, red dog and hi-lo played through their states
// with stacked decks: the stakes and pays through the career cash, the holds and the
// draw, the raise (never offered on an outer pair), the ties of hi-lo and its raises,
// the pay-out after 2.5 s of betting and leaving with a win pending.

#include "CardText.h"
#include "CasinoFixture.h"
#include "core/DebugPrint.h"
#include "trading/casino/GSCasinoHiLoState.h"
#include "trading/casino/GSCasinoPokerState.h"
#include "trading/casino/GSCasinoRedDogState.h"
#include "trading/world/GameWorld.h"

#include <gtest/gtest.h>

namespace casino_tables_test {

using casinotest::TableFixture;

namespace {

// A null card compares as different, so a card missing from the row shows up as a failed
// expectation instead of a crash.
bool Same(const Card* card, const Card& expected) {
    return card != nullptr && card->suit == expected.suit && card->value == expected.value;
}

struct TableTest : TableFixture {};

} // namespace

// ---- The casino ------------------------------------------------------------------------------------

TEST_F(TableTest, LeavingWith500AboveTheEntryCashMeetsGalleryCondition40) {
    // The two gains sit on either side of the limit: 499 must leave the condition unmet and 500
    // must meet it. The flag is cleared on each pass so that a result cannot carry over. The cash
    // is not reset, so the second pass enters with the first gain still in hand and the 500 has to
    // count from its own entry.
    for (const int32_t gain : {499, 500}) {
        g_GameWorld->m_GalleryMap.m_Conditions[GSCasinoState::kGalleryCondition].met = 0;
        config.game = 99; // no game: the casino is only entered and left
        GSCasinoState casino(config);
        casino.Setup();
        world.career().AddCash(gain);
        casino.Cleanup();
        EXPECT_EQ(g_GameWorld->m_GalleryMap.m_Conditions[GSCasinoState::kGalleryCondition].met, gain >= 500 ? 1 : 0)
            << gain << " above the entry cash";
    }
}

// Covers three ways a game can fail to start: a number below the games, one above them, and a
// poker table whose bank is null. In each case the casino must close by itself, send its exit
// message to the bar exactly once and leave the cash of 100 untouched.
TEST_F(TableTest, AGameThatCannotStartEndsTheCasinoAtOnce) {
    casinotest::Recorder* bar = AddRecorder(GSCasinoState::kBarStateName);
    const int32_t games[] = {-1, 6, CasinoConfig::POKER}; // the poker table has no bank to load from
    for (const int32_t game : games) {
        LogCapture log;
        // The recorder outlives the passes, so its messages are cleared to keep the count of 1
        // below about this game alone.
        bar->texts.clear();
        config.game = game;
        config.bank = nullptr;
        bar->SpawnState(new GSCasinoState(config), false, false);
        EXPECT_TRUE(WaitFor([&] { return !bar->HasActiveChild(); }, 50)) << "game " << game;
        // One more step after the child has gone, before the recorder is asked for the exit
        // message.
        Step();
        EXPECT_EQ(bar->Count(GSCasinoState::kExitMessage), 1) << "game " << game;
        EXPECT_EQ(Cash(), 100) << "game " << game;
        EXPECT_TRUE(log.contains("the casino closes")) << log.text();
    }
}

// Checks the choice of game first and the table second. CreateGame must return a poker state with
// jokers and leave the global g_jokers set. This first state is never spawned into the tree, so
// the test deletes it itself. The opened table then holds 52 + 2 = 54 cards.
TEST_F(TableTest, GameFiveIsPokerWithTwoJokers) {
    config.game = CasinoConfig::POKER_JOKERS;
    GSCasinoGameState* wild = GSCasinoState::CreateGame(&config);
    ASSERT_NE(wild, nullptr);
    EXPECT_TRUE(static_cast<GSCasinoPokerState*>(wild)->HasJokers());
    EXPECT_TRUE(g_jokers);
    delete wild;
    auto* poker = Open<GSCasinoPokerState>(true);
    EXPECT_EQ(poker->GetDeck()->Count(), 54);
    EXPECT_EQ(poker->GetHelpTextId(), 362u);
}

TEST_F(TableTest, GameThreeIsPokerWithAPlainPack) {
    // g_jokers is a global that the joker game sets, so the test gives it a known value instead of
    // relying on which test ran before.
    g_jokers = false;
    auto* poker = Open<GSCasinoPokerState>(false);
    EXPECT_EQ(poker->GetDeck()->Count(), 52);
    EXPECT_EQ(poker->GetHelpTextId(), 360u);
    EXPECT_EQ(LastMovie(poker), "placebet") << "the first betting panel of a visit";
}

// ---- Poker --------------------------------------------------------------------------------------------

TEST_F(TableTest, PokerHoldsDrawsAndPaysByRankAfterTwoAndAHalfSeconds) {
    auto* poker = Open<GSCasinoPokerState>(false);
    // The first five cards are the deal and the last three are the replacements, taken in this
    // order. Holding the two jacks turns JS JH 2C 5D 8S into JS JH JD 9C 4H, which is three jacks.
    const std::vector<Card> deal = casinotest::ParseCards("JS JH 2C 5D 8S JD 9C 4H");
    Stake(poker, GSCasinoPokerState::MODE_BETTING, deal);
    EXPECT_EQ(Cash(), 98);
    ASSERT_TRUE(WaitPanel(poker, GSCasinoPokerState::MODE_HOLDING));
    // The holding panel can be up while the dealer is still at work, so the row is compared only
    // once the dealer is idle.
    ASSERT_TRUE(WaitFor([&] { return !poker->GetDealer()->IsBusy(); }));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(poker->Row().GetCard(i), deal[size_t(i)])) << i;
    // The value sent with a hold is the card's index plus the toggled flag, so these two presses
    // hold cards 0 and 1.
    Press(poker, GSCasinoPokerState::kHoldText, 0 + GSCasinoControlPanelState::kToggledFlag);
    Press(poker, GSCasinoPokerState::kHoldText, 1 + GSCasinoControlPanelState::kToggledFlag);
    EXPECT_TRUE(poker->IsHeld(0));
    EXPECT_TRUE(poker->IsHeld(1));
    Press(poker, GSCasinoPokerState::kDrawText);
    // Positions 0 and 1 keep their cards, while position i from 2 on takes deal[i + 3]: position 2
    // gets JD, 3 gets 9C and 4 gets 4H.
    ASSERT_TRUE(WaitFor([&] { return poker->GetGamePhase() == GSCasinoPokerState::PHASE_BETTING; }));
    // The three discards were replaced in place, left to right.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(poker->Row().GetCard(i), deal[size_t(i < 2 ? i : i + 3)])) << i;
    EXPECT_EQ(poker->GetRank(), PokerRow::THREE_OF_A_KIND);
    EXPECT_EQ(poker->GetPending(), 8) << "3 to 1 and the stake of 2";
    EXPECT_EQ(LastMovie(poker), "pk3kindanim");
    EXPECT_EQ(poker->Odds().GetTarget(), 3);
    // The three jacks now lie at positions 0 to 2, so these are raised and the 9 and the 4 stay
    // down.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(poker->Row().GetEntry(i)->raised != 0, i < 3) << i;

    // The win counts into the cash, one a step, once 2.5 s of betting have passed.
    Steps(150);
    EXPECT_EQ(Cash(), 98);
    ASSERT_TRUE(WaitFor([&] { return Cash() > 98; }, 20));
    const int32_t first = Cash();
    Step();
    EXPECT_EQ(Cash(), first + 1);
    ASSERT_TRUE(WaitFor([&] { return poker->GetPending() == 0; }, 20));
    EXPECT_EQ(Cash(), 106);
}

// The high stake takes 6, so the cash falls from 100 to 94. The pair of kings pays 1 to 1 and the
// stake back, 12 in all. Leaving must add the whole 12 at once, giving 106, instead of counting it
// in one a step.
TEST_F(TableTest, LeavingPaysAPendingWinInFull) {
    auto* poker = Open<GSCasinoPokerState>(false);
    Stake(poker, GSCasinoPokerState::MODE_BETTING, casinotest::ParseCards("KS KH 2C 5D 8S"), GSCasinoGameState::kHighStakeText);
    EXPECT_EQ(Cash(), 94);
    ASSERT_TRUE(WaitPanel(poker, GSCasinoPokerState::MODE_HOLDING));
    ASSERT_TRUE(WaitFor([&] { return !poker->GetDealer()->IsBusy(); }));
    // With all five cards held nothing is drawn, so the stacked deck needs no replacements and the
    // game settles within the 10 steps allowed below.
    for (int i = 0; i < 5; ++i) Press(poker, GSCasinoPokerState::kHoldText, i + GSCasinoControlPanelState::kToggledFlag);
    Press(poker, GSCasinoPokerState::kDrawText);
    ASSERT_TRUE(WaitFor([&] { return poker->GetGamePhase() == GSCasinoPokerState::PHASE_BETTING; }, 10))
        << "holding all five settles at once";
    EXPECT_EQ(poker->GetPending(), 12);
    ASSERT_TRUE(WaitPanel(poker, GSCasinoPokerState::MODE_BETTING));
    EXPECT_EQ(poker->GetPanel()->GetSelected(), 1) << "the stake of the last game is selected";
    Press(poker, GSCasinoGameState::kLeaveText);
    EXPECT_EQ(Cash(), 106);
    EXPECT_TRUE(WaitFor([&] { return !root.HasActiveChild(); }, 20));
}

// The joker beside four aces still ranks as four of a kind. At the low stake of 2 that pays 25 to
// 1 and the stake, 2 * 25 + 2 = 52. Unlike the plain table, no card of the winning hand is raised.
TEST_F(TableTest, AJokerTableRanksWithTheJokersAndRaisesNothing) {
    g_jokers = true;
    auto* poker = Open<GSCasinoPokerState>(true);
    Stake(poker, GSCasinoPokerState::MODE_BETTING, casinotest::ParseCards("AS AH AC AD X"));
    ASSERT_TRUE(WaitPanel(poker, GSCasinoPokerState::MODE_HOLDING));
    ASSERT_TRUE(WaitFor([&] { return !poker->GetDealer()->IsBusy(); }));
    for (int i = 0; i < 5; ++i) Press(poker, GSCasinoPokerState::kHoldText, i + GSCasinoControlPanelState::kToggledFlag);
    Press(poker, GSCasinoPokerState::kDrawText);
    ASSERT_TRUE(WaitFor([&] { return poker->GetGamePhase() == GSCasinoPokerState::PHASE_BETTING; }, 10));
    EXPECT_EQ(poker->GetRank(), PokerRow::FOUR_OF_A_KIND);
    EXPECT_EQ(poker->GetPending(), 52);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(poker->Row().GetEntry(i)->raised, 0) << i;
    EXPECT_EQ(LastMovie(poker), "pk4kindanim");
}

// ---- Red dog ------------------------------------------------------------------------------------------

namespace {

struct RedDogTest : TableFixture {
    // Stakes the low stake on the three cards (first outer, middle, second outer) and
    // waits for the decision.
    GSCasinoRedDogState* Deal(const char* cards) {
        auto* game = Open<GSCasinoRedDogState>();
        Stake(game, GSCasinoRedDogState::MODE_BETTING, casinotest::ParseCards(cards));
        // The wait has two ends because consecutive outer cards settle without a decision and go
        // straight back to betting. Otherwise the deciding panel must be up and the dealer idle
        // before a test presses anything. EXPECT is used since ASSERT cannot return from a
        // function with a result.
        EXPECT_TRUE(WaitFor([&] {
            return (game->GetGamePhase() == GSCasinoRedDogState::PHASE_DECIDING &&
                    game->GetPanelShown() == GSCasinoRedDogState::MODE_DECIDING && !game->GetDealer()->IsBusy()) ||
                   game->GetGamePhase() == GSCasinoRedDogState::PHASE_BETTING;
        }));
        Step();
        return game;
    }
    // A panel without the button and a button that is disabled both count as no raise offered.
    bool RaiseOffered(GSCasinoRedDogState* game) {
        const CasinoButton* raise = game->GetPanel()->FindButton(GSCasinoRedDogState::kRaiseText);
        return raise != nullptr && raise->enabled;
    }
};

} // namespace

// Both hands have a pair of nines outside and differ only in the hidden middle card. A third nine
// pays 2 * 11 + 2 = 24, while the 4 only returns the stake of 2.
TEST_F(RedDogTest, AnOuterPairOffersNoRaiseWhateverTheMiddleCard) {
    for (const char* cards : {"9S 9H 9D", "9S 4H 9D"}) {
        // The cash is set again for each hand, so that a payment from the first cannot disturb the
        // 98 expected after the second stake.
        world.career().m_Cash = 100;
        GSCasinoRedDogState* game = Deal(cards);
        EXPECT_FALSE(RaiseOffered(game)) << cards;
        EXPECT_EQ(game->Row().GetEntry(1)->faceUp, 0) << cards;
        Press(game, GSCasinoRedDogState::kRaiseText);
        EXPECT_EQ(game->GetGamePhase(), GSCasinoRedDogState::PHASE_DECIDING) << "a raise not offered does nothing";
        Press(game, GSCasinoRedDogState::kContinueText);
        EXPECT_EQ(game->Row().GetEntry(1)->faceUp, 1);
        const bool three = std::string(cards) == "9S 9H 9D";
        EXPECT_EQ(game->GetPending(), three ? 24 : 2) << cards << ": 11 to 1, or the stake back";
        EXPECT_EQ(LastMovie(game), three ? "pk3kindanim" : "bjpushanim");
        EXPECT_EQ(Cash(), 98);
        // The table is closed before the next pass opens a new one.
        ASSERT_TRUE(Leave(game, GSCasinoRedDogState::MODE_BETTING));
    }
}

// Between 5 and 7 lies one value, a spread of 1 that pays 5 to 1. The raise takes a second 2, so
// the cash goes from 98 to 96 and the stake to 4, and the win is 4 * 5 + 4 = 24. The raise also
// settles the game, with no press of continue.
TEST_F(RedDogTest, ARaiseDoublesTheStakeAndTheWin) {
    GSCasinoRedDogState* game = Deal("5S 6H 7D");
    EXPECT_TRUE(RaiseOffered(game));
    EXPECT_EQ(game->Odds().GetTarget(), 5) << "the highlight walks to the spread of 1";
    Press(game, GSCasinoRedDogState::kRaiseText);
    EXPECT_EQ(Cash(), 96);
    EXPECT_EQ(game->GetStake(), 4);
    EXPECT_EQ(game->GetPending(), 24) << "5 to 1 and the doubled stake";
    EXPECT_EQ(LastMovie(game), "winanim");
}

// No value fits between 5 and 6, so the stake of 2 comes back without a decision, and Deal returns
// through the betting end of its wait.
TEST_F(RedDogTest, ConsecutiveOuterCardsPushAtOnceWithTheMiddleCardHidden) {
    GSCasinoRedDogState* game = Deal("5S KH 6D");
    EXPECT_EQ(game->GetGamePhase(), GSCasinoRedDogState::PHASE_BETTING);
    EXPECT_EQ(game->GetPending(), 2);
    EXPECT_EQ(game->Row().GetEntry(1)->faceUp, 0);
}

// The middle 4 equals an outer card, and only a value strictly between 4 and 10 would win. The
// result is minus the stake, and nothing is pending.
TEST_F(RedDogTest, AMiddleCardOnAnOuterValueLoses) {
    GSCasinoRedDogState* game = Deal("4S 4H 10D");
    Press(game, GSCasinoRedDogState::kContinueText);
    EXPECT_EQ(game->GetResult(), -2);
    EXPECT_EQ(game->GetPending(), 0);
    EXPECT_EQ(LastMovie(game), "loseanim");
}

// The stake of 2 leaves 1, which cannot cover a second 2. The outer 2 and king are neither a pair
// nor neighbours, so the cash alone is what rules out the raise.
TEST_F(RedDogTest, WithTheCashBelowTheStakeNoRaiseIsOffered) {
    world.career().m_Cash = 3;
    GSCasinoRedDogState* game = Deal("2S 8H KD");
    EXPECT_EQ(Cash(), 1);
    EXPECT_FALSE(RaiseOffered(game));
}

// ---- Hi-lo ---------------------------------------------------------------------------------------------

namespace {

struct HiLoTest : TableFixture {
    // The first card is the open one and the other four are guessed in turn. Returns once the
    // guessing panel is up and the dealer idle, so a test can press at once.
    GSCasinoHiLoState* Deal(const char* cards) {
        auto* game = Open<GSCasinoHiLoState>();
        Stake(game, GSCasinoHiLoState::MODE_BETTING, casinotest::ParseCards(cards));
        EXPECT_TRUE(WaitPanel(game, GSCasinoHiLoState::MODE_GUESSING));
        EXPECT_TRUE(WaitFor([&] { return !game->GetDealer()->IsBusy(); }));
        return game;
    }
    // Call this only while the panel has a raise button, enabled or not, because the button found
    // is read directly.
    bool RaiseOffered(GSCasinoHiLoState* game) { return game->GetPanel()->FindButton(GSCasinoHiLoState::kRaiseText)->enabled; }
};

} // namespace

// The three further sevens make both lower and higher right on a tie, and the last guess wins
// plainly with 8 over 7. Three raises of 2 on the stake of 2 total 8, so the cash is 100 - 8 = 92
// and the win is three times the total, 24.
TEST_F(HiLoTest, EqualValuesAreRightAndThreeRaisesMakeATotalOf8ThatPays24) {
    GSCasinoHiLoState* game = Deal("7C 7D 7H 7S 8C");
    EXPECT_EQ(game->Row().GetEntry(0)->faceUp, 1);
    EXPECT_EQ(game->Row().GetEntry(1)->faceUp, 0);
    const uint32_t guesses[4] = {GSCasinoHiLoState::kLowerText, GSCasinoHiLoState::kHigherText,
                                 GSCasinoHiLoState::kLowerText, GSCasinoHiLoState::kHigherText};
    for (int guess = 0; guess < 4; ++guess) {
        if (guess < 3) {
            ASSERT_TRUE(RaiseOffered(game)) << "before guess " << guess + 1;
            Press(game, GSCasinoHiLoState::kRaiseText);
            EXPECT_FALSE(RaiseOffered(game)) << "one raise a guess";
        } else {
            EXPECT_FALSE(RaiseOffered(game)) << "no raise after the third guess";
            // Pressing the disabled raise must change nothing: the total checked below stays 8,
            // not 10.
            Press(game, GSCasinoHiLoState::kRaiseText);
        }
        Press(game, guesses[guess]);
    }
    EXPECT_EQ(game->GetGamePhase(), GSCasinoHiLoState::PHASE_BETTING);
    EXPECT_EQ(game->GetTotal(), 8);
    EXPECT_EQ(game->GetPending(), 24);
    EXPECT_EQ(Cash(), 92);
    EXPECT_EQ(LastMovie(game), "winanim");
}

// Nine over 5 is right and the game goes on; 2 under 9 is wrong and ends it. The card that lost is
// turned up, the two after it stay hidden, and only the first stake of 2 is gone.
TEST_F(HiLoTest, AWrongGuessEndsTheGameWithTheLaterCardsHidden) {
    GSCasinoHiLoState* game = Deal("5C 9D 2H KS 3C");
    Press(game, GSCasinoHiLoState::kHigherText);
    EXPECT_EQ(game->GetGamePhase(), GSCasinoHiLoState::PHASE_GUESSING);
    Press(game, GSCasinoHiLoState::kHigherText);
    EXPECT_EQ(game->GetGamePhase(), GSCasinoHiLoState::PHASE_BETTING);
    EXPECT_FALSE(game->HasWon());
    EXPECT_EQ(game->GetPending(), 0);
    EXPECT_EQ(game->Row().GetEntry(2)->faceUp, 1);
    EXPECT_EQ(game->Row().GetEntry(3)->faceUp, 0);
    EXPECT_EQ(game->Row().GetEntry(4)->faceUp, 0);
    EXPECT_EQ(LastMovie(game), "loseanim");
    EXPECT_EQ(Cash(), 98);
}

} // namespace casino_tables_test
