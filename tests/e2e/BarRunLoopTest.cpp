// The bar in the running game, headless on the demo tree with the fake clock, driven by
// keys. A begun career of driver 32 is on the road; the first town's trading post opens
// (its local message, as the town's region sends it) and "Bar" opens the town's bar: its
// own land block comes in and the camera stands at the bar's camera point. The notice
// board shows its notice (a frame read back), the juror is paid (the question, the cash,
// the paid juror's dialog), the town's poker table opens and is left, and the farewell
// brings the post's menu back.

#include "GameLoop.h"
#include "LevelRun.h"
#include "MainMenuSteps.h"
#include "PostVisitSteps.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "VirtualPad.h"

#include "camera/Camera.h"
#include "camera/cutscene/CutSceneState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/TipStates.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuSlider.h"
#include "trading/casino/GSCasinoPokerState.h"
#include "trading/casino/GSCasinoState.h"
#include "trading/towns/GSBar3DState.h"
#include "trading/towns/GSBarMenuState.h"
#include "trading/towns/GSBarState.h"
#include "trading/towns/GSBarmanState.h"
#include "trading/towns/GSNoticeBoardState.h"
#include "trading/towns/GSOutroUpgradeState.h"
#include "trading/towns/StoreList.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bar_run_loop_test {

namespace {

using postvisit::Bar;
using postvisit::BarMenuAtRest;
using postvisit::CloseNotice;
using postvisit::ReadyBarMenu;

bool OnAction(int32_t action) { return postvisit::OnBarAction(action); }

constexpr int32_t kDriver = 32;

GSGameState* Game() { return GSGameState::GetInstance(); }

GSDrivingState* Driving() {
    GSGameState* game = Game();
    return game ? dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2)) : nullptr;
}

// A yes/no question (not a tip's dialog) anywhere in the game.
GSConfirmDialogState* Question() {
    auto* dialog = Find<GSConfirmDialogState>();
    return dynamic_cast<TipDialogState*>(dialog) != nullptr ? nullptr : dialog;
}

Juror* JurorOf(const char* tag) {
    for (Juror& j : g_GameWorld->m_Jurors) {
        if (j.m_currLocation != nullptr && std::strcmp(j.m_currLocation->m_Tag, tag) == 0) return j.m_nameId != 0 ? &j : nullptr;
    }
    return nullptr;
}

bool BlockLoaded(int32_t number) {
    for (int32_t e = 0; e < Land::LOADED_ENTRIES; ++e) {
        LandBlock* block = Land::GetLoadedBlock(e);
        if (block != nullptr && block->m_BlockNumber == number) return true;
    }
    return false;
}

// Pixels of a region whose colour differs between two frames by more than 40 in a channel.
int ChangedPixels(const TestImage& a, const TestImage& b, int x0, int y0, int x1, int y1) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = y0 * a.height / 480; y < y1 * a.height / 480; ++y) {
        for (int x = x0 * a.width / 640; x < x1 * a.width / 640; ++x) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(Channel(a, x, y, shift) - Channel(b, x, y, shift)) > 40) {
                    ++n;
                    break;
                }
            }
        }
    }
    return n;
}

// The steps shared by the runs: the title, driver 32's career on the road, the post of
// the town at that action point (a visit, not an arrival) and "Bar" from its menu.
// `earlier` stands for what the career did before, once it has begun.
ScriptedRun& ToTheBar(ScriptedRun& run, int32_t townPoint, std::function<void()> earlier = {}) {
    run.Wait([] { return TitleScreenUp() && g_GameWorld != nullptr && g_PlayerProfile != nullptr; }, "title", 900)
        .Do("career",
            [earlier] {
                ASSERT_TRUE(levelrun::StartCareerGame(kDriver, "TRUCKER1"));
                if (earlier) earlier();
            })
        .Wait([] { return Driving() != nullptr && Driving()->GetLoadStep() > 6 && Game()->GetChild() == nullptr; },
              "on the road", 1500);
    postvisit::VisitPost(run, townPoint);
    return postvisit::OpenBar(run);
}

struct Seen {
    bool barBlockIn = false, cameraAtPoint = false, initialLines = false;
    int32_t barNumber = 0, jurorLine = -1;
    std::vector<std::string> tipsClosed;
    bool noticeShown = false;
    int32_t choiceAfterNotice = -2;
    TestImage notice, afterNotice;
    int32_t cashBeforePay = 0, cashAfterPay = 0, remainingAfterPay = -1;
    bool paidDialog = false;
    bool jurorConditions = false; // the paid juror's two gallery conditions
    bool casinoOpened = false, casinoLeft = false;
    bool farewell = false;
    bool barGone = false, blockGone = false, menuBack = false;
};

struct BarRunLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        UseLoopbackSound();
        lastFrame = 6000;
    }
    ScriptedRun run;
    Seen seen;
    // Runs the game through the run's steps, three fixed steps a frame.
    void Play() {
        onFrame = [&](uint32_t at) {
            MixOneFrame();
            MixOneFrame();
            MixOneFrame();
            run.Frame(at);
        };
        EXPECT_EQ(RunApp(), 0);
        onFrame = nullptr;
    }
    static std::string LogTail(const LogCapture& log) {
        const std::string& t = log.text();
        return t.substr(t.size() > 20000 ? t.size() - 20000 : 0);
    }
};

} // namespace

TEST_F(BarRunLoop, TheBarOpensFromThePostPaysTheJurorShowsTheNoticePlaysTheCasinoAndSaysFarewell) {
    DrawPictures();
    // Tips closed by select as they come; true on a frame with none up.
    tipsteps::TipCloser closer;
    auto tipsClosed = [&] { return !closer.Frame(); };
    uint32_t askFrame = 0;

    ToTheBar(run, 1) // town AA's action point
        // The bar's scene: its block, its camera point, its cut-scene with the characters.
        .Wait(
            [&] {
                GSBar3DState* scene = Find<GSBar3DState>();
                if (scene == nullptr || !Bar()->IsEnabled()) return false;
                seen.barNumber = scene->GetBarNumber();
                seen.jurorLine = Bar()->GetJurorLine();
                const BarSceneRow* row = GSBar3DState::Row(seen.barNumber);
                seen.barBlockIn = row != nullptr && BlockLoaded(row->sceneBlock);
                // The cut-scene has the bar's character block: the barman (actor 0) as
                // character 22's number (267) on his first greeting.
                if (auto* cut = Find<CutSceneState>()) {
                    const MoverOverride* o = cut->GetData().moverOverrides;
                    seen.initialLines = o != nullptr && o[0].key == 0 && o[0].moverId == 267 &&
                                        o[0].blockCode == GSBarState::LINE_GREETING_FIRST;
                }
                if (Camera* camera = GetCurrentCamera()) {
                    const Vec3 at = camera->GetPosition();
                    seen.cameraAtPoint = std::fabs(at.x - 96.0f) < 0.5f && std::fabs(at.y - 1.0f) < 0.5f &&
                                         std::fabs(at.z - 650.0f) < 0.5f;
                }
                return true;
            },
            "bar enabled", 1500)
        // The notice board shows while the opening line plays.
        .Wait(
            [&] {
                tipsClosed();
                auto* notice = Find<GSNoticeMenuState>();
                return Running(notice);
            },
            "notice", 600)
        .Frames(20)
        .Do("notice shot",
            [&] {
                seen.noticeShown = true;
                seen.notice = Presented();
            })
        // One press of select closes the notice, and only the notice: the bar's menu
        // behind it makes no choice.
        .Do("no choice yet", [] {
            GSBarMenuState::SetLastChoice(-1);
            PushKey(SDL_SCANCODE_RETURN, false); // the tips' closing may leave select held
        })
        .Frames(2)
        .Tap(SDL_SCANCODE_RETURN, "close the notice")
        .Wait([] { return Find<GSNoticeMenuState>() == nullptr; }, "notice closed by one press", 300)
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "bar menu", 900)
        .Frames(10)
        .Do("after notice", [&] {
            seen.afterNotice = Presented();
            seen.choiceAfterNotice = GSBarMenuState::GetLastChoice();
        })
        // Pay the juror: the entry, the question, yes.
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return OnAction(GSBarMenuState::ACTION_PAY_JUROR); }, "to pay", 10)
        .Do("cash", [&] { seen.cashBeforePay = g_PlayerProfile->GetCareer().GetCash(); })
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Question() != nullptr; }, "pay", 20)
        .Wait([] { return Running(Question()); }, "question", 200)
        .Frames(20)
        .Wait([&] { return StepTowardsYes(Question(), askFrame++) == YesStep::Gone; }, "yes", 200)
        .Wait(
            [&] {
                tipsClosed();
                return Running(Question());
            },
            "paid dialog", 900)
        .Do("paid",
            [&] {
                seen.paidDialog = true;
                seen.cashAfterPay = g_PlayerProfile->GetCareer().GetCash();
                if (Juror* j = JurorOf("AA")) {
                    seen.remainingAfterPay = j->m_bribeRemaining;
                    // Settling a bribe meets the juror's condition and his second one, 29 on.
                    const GalleryCondition* c = g_GameWorld->m_GalleryMap.m_Conditions;
                    seen.jurorConditions = c[j->m_Index].met != 0 && c[j->m_Index + 29].met != 0;
                }
            })
        .Frames(20)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Question() == nullptr; }, "ok", 20)
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "back at the bar", 900)
        // The casino: poker; its help, then back leaves the table.
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return OnAction(GSBarMenuState::ACTION_CASINO); }, "to casino", 10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSCasinoState>() != nullptr; }, "casino", 20)
        .Wait(
            [&] {
                auto* poker = Find<GSCasinoPokerState>();
                return poker != nullptr && poker->IsLoaded() && poker->IsHelpShown();
            },
            "poker", 900)
        .Do("casino", [&] { seen.casinoOpened = true; })
        .Frames(10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return !Find<GSCasinoPokerState>()->IsHelpShown(); }, "help", 20)
        .Frames(20)
        .TapUntil(SDL_SCANCODE_ESCAPE, [] { return Find<GSCasinoState>() == nullptr; }, "leave casino", 40)
        .Do("casino left", [&] { seen.casinoLeft = !Bar()->IsCasinoRunning(); })
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "bar after casino", 900)
        // The farewell.
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return OnAction(GSBarMenuState::ACTION_LEAVE); }, "to leave", 10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Bar() == nullptr || Bar()->GetMenu() == nullptr; }, "leave", 20)
        .Wait(
            [&] {
                if (Bar() != nullptr && Bar()->HasLeft()) seen.farewell = true;
                return Bar() == nullptr;
            },
            "farewell", 900)
        .Wait(
            [&] {
                auto* menu = Find<GSTradingPostMenuState>();
                return Running(menu) && menu->GetSlider() != nullptr && menu->GetSlider()->IsSettled();
            },
            "post menu again", 900)
        .Do("back at the post", [&] {
            seen.barGone = Find<GSBar3DState>() == nullptr;
            seen.blockGone = !BlockLoaded(43);
            seen.menuBack = true;
        });

    LogCapture log;
    Play();
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n" << LogTail(log);
    EXPECT_STREQ(GetLastMessageBoxText(), "");

    EXPECT_EQ(seen.barNumber, 1);
    EXPECT_TRUE(seen.barBlockIn) << "bar 1's land block 43";
    EXPECT_TRUE(seen.cameraAtPoint) << "the camera at point 901 of bar 1, a unit up";
    EXPECT_TRUE(seen.initialLines) << "the cut-scene has the bar's character block";
    EXPECT_EQ(seen.jurorLine, GSBarState::LINE_JUROR_CAN_PAY) << "6000 in cash reaches the 3000 he wants";
    EXPECT_TRUE(seen.noticeShown);
    EXPECT_EQ(seen.choiceAfterNotice, -1) << "the select that closed the notice reached the bar's menu";
    EXPECT_GT(ChangedPixels(seen.notice, seen.afterNotice, 170, 250, 470, 450), 500) << "the notice's panel";
    // Driver 32 starts with 6000; the juror wants 3000 and keeps a margin of 500.
    EXPECT_EQ(seen.cashBeforePay, 6000);
    EXPECT_EQ(seen.cashAfterPay, 3000);
    EXPECT_EQ(seen.remainingAfterPay, 0);
    EXPECT_TRUE(seen.paidDialog);
    EXPECT_TRUE(seen.jurorConditions);
    EXPECT_TRUE(seen.casinoOpened);
    EXPECT_TRUE(seen.casinoLeft);
    EXPECT_TRUE(seen.farewell);
    EXPECT_TRUE(seen.barGone);
    EXPECT_TRUE(seen.blockGone);
    EXPECT_TRUE(seen.menuBack);
}

// The second town's bar has the demo's job: on the first visit the barman greets the
// player and offers mission 3; back on the offer declines it, no mission starts and the
// bar's menu takes input again.
TEST_F(BarRunLoop, AtTheSecondTownsBarTheBarmanGreetsOffersTheJobAndTheOfferIsDeclined) {
    // Tips closed by select as they come; true on a frame with none up.
    tipsteps::TipCloser closer;
    auto tipsClosed = [&] { return !closer.Frame(); };
    int32_t job = -1;
    bool metBeforeOffer = false, offerShown = false, answered = false, accepted = true, barmanMet = false;
    bool noMission = false;
    BarMan* barman = nullptr;

    // Mission 3 opens in a career once its juror, TOWNA's, has been met by paying him off
    // (the first run does that at TOWNA's bar); his meeting stands for that earlier visit.
    ToTheBar(run, 2, [] { g_GameWorld->SetJurorMet(900); }) // town BB's action point
        .Wait([] { return Bar()->IsEnabled(); }, "bar enabled", 1500);
    CloseNotice(run, tipsClosed)
        .Do("the job",
            [&] {
                job = Bar()->GetJob() != nullptr ? Bar()->GetJob()->m_MissionNumber : -1;
                barman = g_GameWorld->FindBarManAtLocation(Bar()->GetLocation());
            })
        // The arrival, the greeting and the job's line; then the offer's panel.
        .Wait(
            [&] {
                tipsClosed();
                auto* offer = Find<GSBarmanState>();
                if (offer == nullptr || !Running(offer) || offer->GetChild() == nullptr) return false;
                metBeforeOffer = barman != nullptr && barman->m_Met != 0;
                return true;
            },
            "the offer", 1500)
        .Frames(30)
        .Do("offer up", [&] { offerShown = Find<GSBarmanState>() != nullptr && !Find<GSBarmanState>()->IsAnswered(); })
        .TapUntil(SDL_SCANCODE_ESCAPE,
                  [&] {
                      auto* offer = Find<GSBarmanState>();
                      if (offer != nullptr && offer->IsAnswered()) {
                          answered = true;
                          accepted = offer->IsAccepted();
                      }
                      return answered || offer == nullptr;
                  },
                  "declined", 20)
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "bar menu after the offer",
              1500)
        .Do("after", [&] {
            barmanMet = barman != nullptr && barman->m_Met != 0;
            noMission = Game()->GetLocalStates().GetRunning(GSBarmanState::kMissionLocalType) == nullptr &&
                        Find<GSBarmanState>() == nullptr;
        });

    LogCapture log;
    Play();
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n" << LogTail(log);
    EXPECT_EQ(job, 3) << "mission 3 is open at TOWNB";
    EXPECT_TRUE(metBeforeOffer) << "the greeting introduces the barman before he offers";
    EXPECT_TRUE(offerShown);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(barmanMet);
    EXPECT_TRUE(noMission) << "a declined job launches nothing";
    EXPECT_FALSE(log.contains("did not all come within 30 s")) << "the bar's characters are not waited out";
}

// The rival (name 299) is the settled juror of the fourth town's bar: once the player has
// talked to the barman, the menu offers the rival's upgrade shop. One upgrade of the
// rival's kind is bought; back refunds it, the career's own upgrade table is in force
// again and the bar's menu comes back.
TEST_F(BarRunLoop, AtTheRivalsBarTheUpgradeShopSellsOneUpgradeAndBackRefundsIt) {
    // Tips closed by select as they come; true on a frame with none up.
    tipsteps::TipCloser closer;
    auto tipsClosed = [&] { return !closer.Frame(); };
    uint32_t askFrame = 0;
    UpgradeTable* ownTable = nullptr;
    int32_t cashBefore = -1, cashAfterBuy = -1, cashAfterBack = -1, rowsBefore = -1, rowsAfter = -1;
    int32_t price = -1;
    bool missionTable = false, ownTableBack = false, shopGone = false;
    auto career = [] { return &g_PlayerProfile->GetCareer(); };
    auto shop = [] { return Find<GSOutroUpgradeState>(); };

    ToTheBar(run, 4) // town DD's action point
        .Wait([] { return Bar()->IsEnabled(); }, "bar enabled", 1500);
    CloseNotice(run, tipsClosed)
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "bar menu", 1500)
        // Without a job the barman is met by talking to him; then the menu offers the rival.
        .TapUntil(SDL_SCANCODE_LEFT, [] { return OnAction(GSBarMenuState::ACTION_BARMAN); }, "to the barman", 10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return ReadyBarMenu() == nullptr; }, "talk", 20)
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "bar menu after the talk",
              1500)
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return OnAction(GSBarMenuState::ACTION_RIVAL); }, "to the rival", 10)
        .Do("before", [&] {
            ownTable = career()->GetCurrentTable();
            cashBefore = career()->GetCash();
        })
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return shop() != nullptr; }, "the rival's shop", 20)
        .Wait([&] { return Running(shop()) && shop()->GetList() != nullptr && shop()->GetList()->GetRowCount() > 0; },
              "the shop's list", 900)
        .Frames(30)
        .Do("the offer",
            [&] {
                missionTable = career()->GetCurrentTable() != ownTable;
                rowsBefore = shop()->GetList()->GetRowCount();
                const StoreListRow* row = shop()->GetList()->GetSelectedRow();
                price = row != nullptr && row->upgrade != nullptr ? row->upgrade->m_CashValue : -1;
            })
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return Question() != nullptr; }, "buy", 20)
        .Wait([] { return Running(Question()); }, "the question", 200)
        .Frames(20)
        .Wait([&] { return StepTowardsYes(Question(), askFrame++) == YesStep::Gone; }, "yes", 200)
        .Frames(10)
        .Do("bought",
            [&] {
                cashAfterBuy = career()->GetCash();
                rowsAfter = shop()->GetList()->GetRowCount();
            })
        .Frames(20)
        .TapUntil(SDL_SCANCODE_ESCAPE, [&] { return shop() == nullptr; }, "back", 20)
        .Do("refunded",
            [&] {
                shopGone = true;
                cashAfterBack = career()->GetCash();
                ownTableBack = career()->GetCurrentTable() == ownTable;
            })
        .Wait([&, rest = BarMenuAtRest(30)]() mutable { return tipsClosed() && rest(); }, "bar menu again", 1500);

    LogCapture log;
    Play();
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n" << LogTail(log);
    EXPECT_TRUE(missionTable) << "the shop buys into the mission table";
    EXPECT_EQ(rowsBefore, 2) << "the demo's two upgrades of the rival's kind";
    EXPECT_EQ(rowsAfter, 1);
    ASSERT_GT(price, 0);
    EXPECT_EQ(cashBefore, 6000);
    EXPECT_EQ(cashAfterBuy, cashBefore - price);
    EXPECT_TRUE(shopGone);
    EXPECT_EQ(cashAfterBack, cashBefore) << "back refunds the purchase";
    EXPECT_TRUE(ownTableBack);
}

} // namespace bar_run_loop_test
