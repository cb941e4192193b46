// The casino in the running game: a stand-in for the bar (a state named "GSBarState"
// under the top state) fills the casino's launch block as the bar does, from the town's
// game and the current juror's stakes, and spawns the casino; keys play it. The poker
// town: a stake, two holds and a draw from a seeded deck whose next cards the test
// chooses; frames read back show the table, the cards and the panel, then the result
// movie; button 29 leaves with the win paid in full and the bar hears "CASINO:EXIT".
// The blackjack town: insurance taken in the question box, a pair split, both hands hit
// and stood, and the leave button pays what is pending. With a game's archive, its deck
// or one of its result movies missing, the casino ends at once and no cash moves.

#include "GameLoop.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"
#include "VirtualPad.h"

#include "core/RandNum.h"
#include "core/DataBanks.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/Window.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/casino/GSCasinoBlackJackState.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"
#include "trading/casino/GSCasinoFlashState.h"
#include "trading/casino/GSCasinoPokerState.h"
#include "trading/casino/GSCasinoState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace casino_loop_test {

namespace {

// The bar, as far as the casino sees it: it hands over the launch block and keeps what
// it hears (in the test's list: the state goes with the game).
class BarStandIn : public States::BaseState {
public:
    BarStandIn(const CasinoConfig& config, std::vector<std::string>* heard) : m_Config(config), m_Heard(heard) {
        SetName(GSCasinoState::kBarStateName);
    }
    void Setup() override { SpawnState(new GSCasinoState(m_Config), false, false); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override { m_Heard->emplace_back(message->text); }
    // The card game under the casino, when it runs.
    GSCasinoGameState* Game() const {
        States::BaseState* casino = GetChild();
        States::BaseState* game = casino != nullptr ? casino->GetChild() : nullptr;
        return static_cast<GSCasinoGameState*>(game);
    }

private:
    CasinoConfig m_Config;
    std::vector<std::string>* m_Heard;
};

// The launch block of a town, as the bar fills it.
CasinoConfig TownCasino(const char* tag) {
    CasinoConfig config;
    for (const Location& town : g_GameWorld->m_Locations) {
        if (std::strcmp(town.m_Tag, tag) == 0) config.game = town.m_CasinoGame;
    }
    const Juror* juror = g_GameWorld->GetCurrentJuror();
    config.bank = g_GraphicsBank;
    config.career = &g_PlayerProfile->GetCareer();
    config.lowBet = juror->m_lowCasinoBet[config.game];
    config.highBet = juror->m_highCasinoBet[config.game];
    return config;
}

// A key a frame down, the next frame up, each once its condition holds.
class KeyScript {
public:
    void Add(const std::function<bool()>& when, SDL_Scancode key) { m_Steps.push_back({when, key}); }
    void Frame() {
        if (m_Next >= m_Steps.size()) return;
        if (m_Down) {
            PushKey(m_Steps[m_Next].key, false);
            m_Down = false;
            ++m_Next;
        } else if (m_Steps[m_Next].when()) {
            PushKey(m_Steps[m_Next].key, true);
            m_Down = true;
        }
    }
    bool Done() const { return m_Next >= m_Steps.size(); }
    size_t Next() const { return m_Next; }

private:
    struct Step {
        std::function<bool()> when;
        SDL_Scancode key;
    };
    std::vector<Step> m_Steps;
    size_t m_Next = 0;
    bool m_Down = false;
};

// A channel of the frame at a point of the 640 x 480 screen.
int At(const TestImage& image, int x, int y, int shift) {
    return Channel(image, x * image.width / 640, y * image.height / 480, shift);
}
bool Near(const TestImage& image, int x, int y, int r, int g, int b, int tolerance = 30) {
    return std::abs(At(image, x, y, 16) - r) < tolerance && std::abs(At(image, x, y, 8) - g) < tolerance &&
           std::abs(At(image, x, y, 0) - b) < tolerance;
}
// Light pixels (every channel above 200) in a rectangle of the 640 x 480 screen.
int LightPixels(const TestImage& image, int left, int top, int w, int h) {
    int n = 0;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            n += At(image, x, y, 16) > 200 && At(image, x, y, 8) > 200 && At(image, x, y, 0) > 200 ? 1 : 0;
        }
    }
    return n;
}

struct CasinoLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2500;
    }
    // Once the front end stands alone (the title gone, the shared menu fonts there): the
    // career's cash set to 100, the random numbers seeded and the bar stand-in opening the
    // town's casino. True from the frame after that.
    bool OpenCasino(const char* tag, uint32_t seed, CasinoConfig* config) {
        if (bar != nullptr) return true;
        if (!TitleSentAway() || GSMenuGraphics::SmallInnerFont == nullptr) return false;
        *config = TownCasino(tag);
        g_PlayerProfile->GetCareer().m_Cash = 100;
        RandNum::SetSeeds(seed, seed + 1u);
        bar = new BarStandIn(*config, &heard);
        GSTopState::Instance()->SpawnState(bar, false, false);
        return false;
    }

    BarStandIn* bar = nullptr; // gone with the game's end
    std::vector<std::string> heard;
    KeyScript keys;
};

bool PanelShows(GSCasinoGameState* game, int32_t mode) {
    return game != nullptr && game->GetPanelShown() == mode && game->GetPanel() != nullptr &&
           game->GetPanel()->GetFade() == GSCasinoControlPanelState::FADE_SHOWN;
}
bool Idle(GSCasinoGameState* game) { return game != nullptr && !game->GetDealer()->IsBusy(); }

GSCasinoFlashState* PlayingMovie(GSCasinoGameState* game, const char* name) {
    for (int id = GSCasinoGameState::kFirstAnimationId; game != nullptr && id < 8; ++id) {
        States::BaseState* state = game->GetSubState(id);
        if (state != nullptr && std::strcmp(state->GetName(), GSCasinoFlashState::kStateName) == 0) {
            auto* movie = static_cast<GSCasinoFlashState*>(state);
            if (std::strcmp(movie->GetMovieName(), name) == 0 && movie->IsPlaying()) return movie;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(CasinoLoop, PokerAtTheFirstTownStakesHoldsDrawsAndLeavesWithTheWinPaid) {
    DrawPictures();
    GSCasinoPokerState* poker = nullptr;
    CasinoConfig config;
    bool stacked = false;
    int32_t cashAfterStake = -1, cashAtSettle = -1, pendingAtSettle = -1, rank = -1, cashAfterLeave = -1;
    bool raisedMade = false;
    std::vector<TestImage> shots; // the dealt hand with its panel; the result movie
    int frameOfExit = 0;
    // The menus' controls hint at the foot of the screen, where the help page draws its own.
    int menuHintOnHelp = -1, menuHintAfterLeave = -1;
    auto menuHint = [] { return GSTopState::Instance()->GetButtonStack().HintShown() ? 1 : 0; };
    auto game = [&] { return bar != nullptr ? bar->Game() : nullptr; };
    keys.Add(
        [&] {
            if (poker == nullptr || !poker->IsLoaded() || !poker->IsHelpShown()) return false;
            menuHintOnHelp = menuHint();
            return true;
        },
        SDL_SCANCODE_RETURN);
    keys.Add([&] { return PanelShows(poker, GSCasinoPokerState::MODE_BETTING); }, SDL_SCANCODE_RETURN); // low stake
    keys.Add([&] { return shots.size() == 1; }, SDL_SCANCODE_RETURN); // hold the first card
    keys.Add([] { return true; }, SDL_SCANCODE_RIGHT);
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN); // hold the second card
    keys.Add([] { return true; }, SDL_SCANCODE_UP);     // the draw button above the row
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN);
    keys.Add([&] { return shots.size() == 2 && PanelShows(poker, GSCasinoPokerState::MODE_BETTING); },
             SDL_SCANCODE_ESCAPE); // button 29 leaves
    onFrame = [&](uint32_t at) {
        if (!OpenCasino("AA", 0x5eed1u, &config)) return;
        if (poker == nullptr && game() != nullptr) poker = static_cast<GSCasinoPokerState*>(game());
        keys.Frame();
        if (poker == nullptr) {
            if (!heard.empty() && frameOfExit == 0) frameOfExit = int(at);
        } else if (!stacked && poker->GetGamePhase() == GSCasinoPokerState::PHASE_DEALING) {
            // Three jacks after the draw: the stake's shuffle done, the next cards chosen.
            const Card next[8] = {{1, 11}, {2, 11}, {0, 2}, {3, 5}, {1, 8}, {3, 11}, {0, 9}, {2, 4}};
            stacked = poker->GetDeck()->Stack(next, 8);
            cashAfterStake = g_PlayerProfile->GetCareer().GetCash();
        } else if (shots.empty() && poker->GetGamePhase() == GSCasinoPokerState::PHASE_HOLDING &&
                   PanelShows(poker, GSCasinoPokerState::MODE_HOLDING) && Idle(poker)) {
            shots.push_back(Presented());
        } else if (rank < 0 && stacked && poker->GetGamePhase() == GSCasinoPokerState::PHASE_BETTING && Idle(poker)) {
            rank = poker->GetRank();
            cashAtSettle = g_PlayerProfile->GetCareer().GetCash();
            pendingAtSettle = poker->GetPending();
            raisedMade = poker->Row().GetEntry(0)->raised && poker->Row().GetEntry(2)->raised &&
                         !poker->Row().GetEntry(3)->raised;
        } else if (shots.size() == 1 && rank >= 0) {
            GSCasinoFlashState* movie = PlayingMovie(poker, "pk3kindanim");
            if (movie != nullptr && movie->Dialog().GetCurrentFrame() >= 6) shots.push_back(Presented());
        }
        if (poker != nullptr && game() == nullptr && cashAfterLeave < 0) {
            cashAfterLeave = g_PlayerProfile->GetCareer().GetCash();
            menuHintAfterLeave = menuHint();
            poker = nullptr;
        }
        if (frameOfExit != 0 && int(at) > frameOfExit + 2) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_EQ(config.game, CasinoConfig::POKER);
    EXPECT_EQ(config.lowBet, 2);
    EXPECT_EQ(config.highBet, 6);
    EXPECT_TRUE(keys.Done()) << "stopped at key " << keys.Next();
    EXPECT_TRUE(stacked);
    EXPECT_EQ(cashAfterStake, 98);
    EXPECT_EQ(rank, PokerRow::THREE_OF_A_KIND);
    EXPECT_EQ(pendingAtSettle, 8) << "3 to 1 and the stake";
    EXPECT_EQ(cashAtSettle, 98);
    EXPECT_TRUE(raisedMade) << "the three jacks stand raised";
    EXPECT_EQ(cashAfterLeave, 106) << "leaving pays the win in full";
    EXPECT_EQ(menuHintOnHelp, 0) << "the help page's hint alone at the foot of the screen";
    EXPECT_EQ(menuHintAfterLeave, 1);
    EXPECT_EQ(heard, std::vector<std::string>{"CASINO:EXIT"});
    ASSERT_EQ(shots.size(), 2u);
    const TestImage& hand = shots[0];
    EXPECT_TRUE(Near(hand, 200, 150, 30, 130, 60)) << "the poker table's felt";
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Near(hand, 100 + 105 * i - 22, 210 + 36, 250, 248, 240)) << "card " << i << "'s face";
    }
    EXPECT_GT(At(hand, 140, 416, 16), 100) << "a red button of the panel";
    EXPECT_LT(At(hand, 140, 416, 8), 70);
    EXPECT_GT(LightPixels(hand, 76, 360, 110, 30), 10) << "the cash in the cash box";
    // The result movie's gold caption hangs from the top of the table.
    EXPECT_TRUE(Near(shots[1], 185, 45, 150, 100, 10, 40)) << At(shots[1], 185, 45, 16) << " "
                                                            << At(shots[1], 185, 45, 8);
    EXPECT_GT(LightPixels(shots[1], 200, 30, 240, 30), 20) << "the caption's white letters";
}

TEST_F(CasinoLoop, BlackjackAtTheSecondTownTakesInsuranceAndSplitsAPair) {
    DrawPictures();
    GSCasinoBlackJackState* blackjack = nullptr;
    CasinoConfig config;
    bool stacked = false;
    uint32_t questionFrame = 0;
    YesStep answer = YesStep::Moving;
    int32_t cashAfterInsurance = -1, pending1 = -1, pending2 = -1, cashAtSettle = -1, cashAfterLeave = -1;
    bool split = false;
    std::vector<TestImage> settled; // the two hands and the dealer's, all face up
    auto game = [&] { return bar != nullptr ? bar->Game() : nullptr; };
    auto playing = [&] {
        return PanelShows(blackjack, GSCasinoBlackJackState::MODE_PLAYING) && Idle(blackjack) &&
               blackjack->GetChild() == nullptr;
    };
    keys.Add([&] { return blackjack != nullptr && blackjack->IsLoaded() && blackjack->IsHelpShown(); },
             SDL_SCANCODE_RETURN);
    keys.Add([&] { return PanelShows(blackjack, GSCasinoBlackJackState::MODE_BETTING); }, SDL_SCANCODE_RETURN);
    keys.Add([&] { return answer == YesStep::Gone && playing(); }, SDL_SCANCODE_RIGHT); // to hit
    keys.Add([] { return true; }, SDL_SCANCODE_RIGHT);                                     // double
    keys.Add([] { return true; }, SDL_SCANCODE_RIGHT);                                     // split
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN);
    keys.Add([&] { return blackjack->IsSplit() && playing(); }, SDL_SCANCODE_RIGHT); // from stand to hit
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN);                             // hand 1 hits
    keys.Add([&] { return playing() && blackjack->Hand(0).Count() == 2; }, SDL_SCANCODE_LEFT);
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN); // hand 1 stands
    keys.Add([&] { return playing() && blackjack->GetStep() == GSCasinoBlackJackState::STEP_HAND2; },
             SDL_SCANCODE_RIGHT);
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN); // hand 2 hits
    keys.Add([&] { return playing() && blackjack->Hand(1).Count() == 2; }, SDL_SCANCODE_LEFT);
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN); // hand 2 stands
    keys.Add([&] { return cashAtSettle >= 0 && PanelShows(blackjack, GSCasinoBlackJackState::MODE_BETTING); },
             SDL_SCANCODE_RIGHT);
    keys.Add([] { return true; }, SDL_SCANCODE_RIGHT);
    keys.Add([] { return true; }, SDL_SCANCODE_RETURN); // the leave button
    onFrame = [&](uint32_t at) {
        if (!OpenCasino("BB", 0x5eed3u, &config)) return;
        if (blackjack == nullptr && game() != nullptr) blackjack = static_cast<GSCasinoBlackJackState*>(game());
        if (blackjack != nullptr && game() == nullptr) {
            cashAfterLeave = g_PlayerProfile->GetCareer().GetCash();
            blackjack = nullptr;
            g_QuitFlag = 1;
            return;
        }
        if (blackjack == nullptr) return;
        // The question box takes the keys while it is up.
        auto* question = static_cast<GSConfirmDialogState*>(blackjack->GetChild());
        if (question != nullptr || (questionFrame != 0 && answer != YesStep::Gone)) {
            if (questionFrame == 0) questionFrame = at;
            answer = StepTowardsYes(question, at - questionFrame);
            if (answer == YesStep::Gone) {
                // The answer's keys come up before the table's keys go on.
                PushKey(SDL_SCANCODE_RETURN, false);
                PushKey(SDL_SCANCODE_LEFT, false);
                cashAfterInsurance = g_PlayerProfile->GetCareer().GetCash();
            }
            return;
        }
        keys.Frame();
        if (!stacked && blackjack->GetGamePhase() == GSCasinoBlackJackState::PHASE_DEALING) {
            // Hand 1 8, the dealer's ace, hand 1 8, the dealer's king; then a 10 for each hand.
            const Card next[6] = {{1, 8}, {2, 14}, {2, 8}, {0, 13}, {1, 10}, {3, 10}};
            stacked = blackjack->GetDeck()->Stack(next, 6);
        }
        split = split || blackjack->IsSplit();
        if (cashAtSettle < 0 && split && blackjack->GetGamePhase() == GSCasinoBlackJackState::PHASE_BETTING) {
            cashAtSettle = g_PlayerProfile->GetCareer().GetCash();
            pending1 = blackjack->GetPending(0);
            pending2 = blackjack->GetPending(1);
        }
        if (settled.empty() && cashAtSettle >= 0 && PanelShows(blackjack, GSCasinoBlackJackState::MODE_BETTING)) {
            settled.push_back(Presented());
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_EQ(config.game, CasinoConfig::BLACKJACK);
    EXPECT_EQ(config.lowBet, 5) << "the juror's blackjack stakes";
    EXPECT_EQ(config.highBet, 10);
    EXPECT_TRUE(stacked);
    EXPECT_NE(questionFrame, 0u) << "the dealer's ace brought the insurance question";
    EXPECT_EQ(cashAfterInsurance, 93) << "the stake of 5 and the premium of 2";
    EXPECT_TRUE(split);
    EXPECT_TRUE(keys.Done()) << "stopped at key " << keys.Next();
    EXPECT_EQ(cashAtSettle, 88) << "the split's second stake";
    EXPECT_EQ(pending1, 6) << "the insured hand against the dealer's blackjack: 3 x (5 / 2)";
    EXPECT_EQ(pending2, 0) << "the second hand loses to the dealer's blackjack";
    EXPECT_EQ(cashAfterLeave, 94);
    EXPECT_EQ(heard, std::vector<std::string>{"CASINO:EXIT"});
    ASSERT_EQ(settled.size(), 1u);
    // Hand 1 moved left for the split, hand 2 beside its old place, the dealer's two cards.
    for (const int x : {120, 150, 380, 410}) {
        EXPECT_TRUE(Near(settled[0], x + 8, 250 + 36, 250, 248, 240)) << "a player's card at " << x;
    }
    for (const int x : {280, 310}) {
        EXPECT_TRUE(Near(settled[0], x + 8, 90 + 36, 250, 248, 240)) << "a dealer's card at " << x;
    }
    EXPECT_TRUE(Near(settled[0], 250, 175, 20, 110, 50)) << "the blackjack table's felt between the hands";
}

// ---- Missing data ----------------------------------------------------------------------------------------

namespace {

// The bar again, opening the casinos of its list one after another: each as soon as the
// last has gone. What it hears is kept per casino.
class BarRounds : public States::BaseState {
public:
    BarRounds(std::vector<CasinoConfig> configs, std::vector<std::vector<std::string>>* heard)
        : m_Configs(std::move(configs)), m_Heard(heard) {
        SetName(GSCasinoState::kBarStateName);
        m_Heard->resize(m_Configs.size());
    }
    int32_t Update() override {
        if (!HasActiveChild() && GetQueuedChild() == nullptr && m_Next < m_Configs.size()) {
            SpawnState(new GSCasinoState(m_Configs[m_Next++]), false, false);
        }
        return -1;
    }
    void OnMessage(States::GSMessage* message) override {
        if (m_Next > 0) (*m_Heard)[m_Next - 1].emplace_back(message->text);
    }
    bool Done() const { return m_Next == m_Configs.size() && !HasActiveChild() && GetQueuedChild() == nullptr; }
    GSCasinoGameState* Game() const {
        States::BaseState* casino = GetChild();
        return static_cast<GSCasinoGameState*>(casino != nullptr ? casino->GetChild() : nullptr);
    }

private:
    std::vector<CasinoConfig> m_Configs;
    std::vector<std::vector<std::string>>* m_Heard;
    size_t m_Next = 0;
};

struct MissingCase {
    int32_t game;
    const char* file;   // the file taken out of the data
    const char* logged; // a line the log must hold
};

// Each game misses a file only it reads.
const MissingCase kMissing[] = {
    {CasinoConfig::BLACKJACK, "BLACKJACK.arc", "BLACKJACK.ARC; the casino closes"},
    {CasinoConfig::SNAP, "DECK5.arc", "DECK5; the casino closes"},
    {CasinoConfig::POKER, "pkflushanim.arc", "the result movie pkflushanim is missing"},
};

struct CasinoMissingData : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // No data-file index: the built data files and the texts are read from the
        // working folder, where some are missing.
        namespace fs = std::filesystem;
        CopyFromGameTree({"lang", "GameSpecific"});
        for (const auto& entry : fs::directory_iterator(GRAVONNE_STAGING)) {
            fs::copy_file(entry.path(), tree.bin() + "/" + entry.path().filename().string());
        }
        for (const auto& entry : fs::directory_iterator(std::string(GRAVONNE_GAME_TREE) + "/lang")) {
            fs::copy_file(entry.path(), tree.bin() + "/" + entry.path().filename().string());
        }
        for (const MissingCase& c : kMissing) {
            ASSERT_TRUE(fs::remove(tree.bin() + "/" + c.file)) << c.file;
        }
        UseFakeClock(50'000'000ull);
        lastFrame = 2500;
    }
};

} // namespace

TEST_F(CasinoMissingData, AMissingArchiveDeckOrMovieEndsTheCasinoAtOnceAndNoCashMoves) {
    BarRounds* bar = nullptr;
    std::vector<std::vector<std::string>> heard;
    std::vector<int32_t> cash;       // the cash as each casino ended
    std::vector<uint32_t> frames;    // the frames each casino ran
    bool loaded = false;
    uint32_t opened = 0;
    size_t ended = 0;
    LogCapture log;
    onFrame = [&](uint32_t at) {
        if (bar == nullptr) {
            if (!TitleSentAway() || GSMenuGraphics::SmallInnerFont == nullptr) return;
            g_PlayerProfile->GetCareer().m_Cash = 100;
            std::vector<CasinoConfig> configs;
            for (const MissingCase& c : kMissing) {
                CasinoConfig config;
                config.game = c.game;
                config.bank = g_GraphicsBank;
                config.career = &g_PlayerProfile->GetCareer();
                configs.push_back(config);
            }
            bar = new BarRounds(configs, &heard);
            GSTopState::Instance()->SpawnState(bar, false, false);
            return;
        }
        if (GSCasinoGameState* game = bar->Game()) {
            loaded = loaded || game->IsLoaded();
            if (opened == 0) opened = at;
        }
        if (ended < heard.size() && !heard[ended].empty()) {
            cash.push_back(g_PlayerProfile->GetCareer().GetCash());
            frames.push_back(opened != 0 ? at - opened : 0);
            opened = 0;
            ++ended;
        }
        if (bar->Done() && ended == heard.size()) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_FALSE(loaded) << "no game got as far as its table";
    ASSERT_EQ(heard.size(), std::size(kMissing));
    ASSERT_EQ(cash.size(), std::size(kMissing));
    for (size_t i = 0; i < std::size(kMissing); ++i) {
        SCOPED_TRACE(kMissing[i].file);
        EXPECT_EQ(heard[i], std::vector<std::string>{"CASINO:EXIT"});
        EXPECT_EQ(cash[i], 100);
        EXPECT_LT(frames[i], 60u) << "the casino ends at once";
        EXPECT_TRUE(log.contains(kMissing[i].logged)) << log.text();
    }
}

} // namespace casino_loop_test
