// The first town's menus as a player meets them, headless, by keys alone: the throttle is
// still held when the arrival summary opens (select must close it all the same); the
// shop's menu names its entries and its scene loads its cast (the data bank has room for
// the characters' animation memory); the amount picker shows its amount and down stops at
// one unit, which select then buys; and the leave question takes the arrow keys
// without moving the post's menu behind it, which is where it was after "No".

#include "ArrivalSteps.h"
#include "GameLoop.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "VirtualPad.h"

#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/TipStates.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuSlider.h"
#include "trading/towns/AmountSlider.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/GSStoreTabState.h"
#include "trading/world/PlayerProfile.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "MainMenuSteps.h"

#include <string>
#include <vector>

namespace post_menus_loop_test {
namespace {

std::u16string Wide(uint32_t id) {
    char16_t wide[64] = {};
    text::Get(id).ToWide(wide, 64);
    return wide;
}

// Bright, nearly white pixels in a rectangle of the 640 x 480 picture (the number's glyphs).
int WhitePixels(const TestImage& image, const Rect& r) {
    int n = 0;
    const int sx = image.width, sy = image.height;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const int px = x * sx / 640, py = y * sy / 480;
            if (!image.contains(px, py)) continue;
            n += Channel(image, px, py, 16) > 200 && Channel(image, px, py, 8) > 200 && Channel(image, px, py, 0) > 200;
        }
    }
    return n;
}

struct Seen {
    arrival::Seen arrival;
    std::vector<std::u16string> shopEntries, shopExpected;
    int pickerMaximum = -1, pickerAmountAfterHold = -1, readoutAmount = -1;
    int numberPixels = -1;
    int cashBefore = 0, cashAfter = 0, price = 0;
    int questionMisses = 0;    // arrow taps the question did not follow
    int menuMovesUnder = 0;    // arrow taps that moved the post's menu behind the question
    int entryAfterNo = -1;
};

struct PostMenusLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        DirectSoundUseLoopback(44100);
    }
    void TearDown() override {
        DirectSoundUseLoopback(0);
        GameLoopTest::TearDown();
    }
    static void Mix() {
        std::vector<float> mix(2 * 2205);
        DirectSoundRenderLoopback(mix.data(), 2205);
    }
};

// One arrow tap on the question, then whether its focus and the menu behind it are right.
void TapOnQuestion(ScriptedRun& run, Seen& seen, SDL_Scancode key, int focusedChoice) {
    run.Tap(key, "arrow").Frames(6).Do("after the arrow", [&seen, focusedChoice] {
        auto* ask = arrival::Question();
        MenuButton* want = ask ? ask->GetChoiceButton(focusedChoice) : nullptr;
        if (want == nullptr || !want->IsFocused()) ++seen.questionMisses;
        auto* menu = Find<GSTradingPostMenuState>();
        if (menu != nullptr && menu->GetEntry() != GSTradingPostMenuState::LEAVE) ++seen.menuMovesUnder;
    });
}

} // namespace

TEST_F(PostMenusLoop, SummaryShopPickerAndLeaveQuestionAnswerTheKeysAPlayerPresses) {
    DrawPictures();
    Seen seen;
    seen.arrival.throttleIntoSummary = true;
    ScriptedRun run;
    GSStoreState* store = nullptr;
    GSStoreTabState* tab = nullptr;
    arrival::DriveIntoTown(run, seen.arrival, "TRUCKER7", &Presented);
    // The post's first-visit tip, read and closed.
    tipsteps::CloseTips(run, 30, "the post's tip")
        // The shop and its menu's entries.
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSStoreState>() != nullptr; }, "shop", 30)
        // The store's first-visit tip comes up as its scene begins: read and closed.
        .Wait(tipsteps::ClosingTips([&] {
                store = Find<GSStoreState>();
                return Running(store) && store->IsInputEnabled() && store->IsMenuShown() &&
                       store->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
            }),
            "store", 600)
        .Do("entries",
            [&] {
                for (int i = 0; i < 4; ++i) {
                    const char16_t* t = store->GetMenuSlider()->GetValueText(i);
                    seen.shopEntries.emplace_back(t ? t : u"");
                }
                for (uint32_t id : {121u, 122u, 123u, 126u}) seen.shopExpected.push_back(Wide(id));
            })
        // The buy tab's first row; down held for two seconds, then select.
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return store->GetCurrentTab() == 0; }, "buy tab", 20)
        .Wait(
            [&] {
                tab = store->GetCurrentTab() == 0 ? static_cast<GSStoreTabState*>(store->GetSubState(0)) : nullptr;
                return tab != nullptr && tab->GetList() != nullptr;
            },
            "buy list", 200);
    // The buy list's tip (the price chart's key), read and closed.
    tipsteps::CloseTips(run, 20, "the buy list's tip")
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return tab->GetPicker() != nullptr; }, "picker", 20)
        .Wait([&] { return tab->GetPicker() != nullptr && Running(tab->GetPicker()); }, "picker up", 200)
        .Frames(40)
        .Do("the number",
            [&] {
                GSPickAmountState* picker = tab->GetPicker();
                seen.pickerMaximum = picker->GetDescription().maximum;
                seen.numberPixels = WhitePixels(Presented(), picker->GetPanel().GetSlider()->GetClientRect());
            })
        // Down pressed more times than there are units.
        .Wait(
            [&, n = 0]() mutable {
                PushKey(SDL_SCANCODE_DOWN, n % 2 == 0);
                return ++n > 2 * (seen.pickerMaximum + 3);
            },
            "down to the floor", 400)
        .Frames(4)
        .Do("at the floor",
            [&] {
                GSPickAmountState* picker = tab->GetPicker();
                seen.pickerAmountAfterHold = picker->GetCurrentAmount();
                seen.readoutAmount = picker->GetPanel().GetBuyReadout().amount;
                seen.price = picker->GetDescription().price;
                seen.cashBefore = g_PlayerProfile->GetCareer().m_Cash;
            })
        .Tap(SDL_SCANCODE_RETURN, "buy")
        .Wait([&] { return tab->GetPicker() == nullptr; }, "bought", 200)
        .Do("cash", [&] { seen.cashAfter = g_PlayerProfile->GetCareer().m_Cash; })
        .TapUntil(SDL_SCANCODE_ESCAPE, [&] { return store->GetCurrentTab() == -1; }, "close buy", 20)
        .TapUntil(SDL_SCANCODE_ESCAPE, [&] { return store->IsLeaving() || Find<GSStoreState>() == nullptr; },
                  "leave store", 20)
        .Wait(
            [&] {
                auto* menu = Find<GSTradingPostMenuState>();
                return Find<GSStoreState>() == nullptr && Running(menu) && menu->GetSlider()->IsSettled();
            },
            "menu again", 600);
    // Leave, past the post's tips, up to the question.
    arrival::ToTheLeaveQuestion(run, nullptr, 900)
        .Frames(40);
    // "No" has the first focus: left to "Yes", right back to "No", twice over.
    TapOnQuestion(run, seen, SDL_SCANCODE_LEFT, 0);
    TapOnQuestion(run, seen, SDL_SCANCODE_RIGHT, 1);
    TapOnQuestion(run, seen, SDL_SCANCODE_LEFT, 0);
    TapOnQuestion(run, seen, SDL_SCANCODE_RIGHT, 1);
    run.TapUntil(SDL_SCANCODE_RETURN, [] { return arrival::Question() == nullptr; }, "no", 10)
        .Wait(arrival::PostMenuSettled, "menu after no", 600)
        .Do("entry", [&] { seen.entryAfterNo = Find<GSTradingPostMenuState>()->GetEntry(); });

    onFrame = [&](uint32_t at) {
        Mix();
        run.Frame(at);
    };
    LogCapture log;
    lastFrame = 9000;
    EXPECT_EQ(RunApp(), 0);
    onFrame = nullptr;
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n"
                            << log.text().substr(log.text().size() > 20000 ? log.text().size() - 20000 : 0);

    EXPECT_FALSE(log.contains("has no memory")) << "the shop's cast is loaded";
    EXPECT_FALSE(log.contains("does not match")) << "every formatted text has the arguments it names";
    // The summary kept its one button focused under the held throttle, and select closed it.
    EXPECT_EQ(seen.arrival.summaryFocusLost, 0);
    // The shop's entries are the texts, not "?".
    EXPECT_EQ(seen.shopEntries, seen.shopExpected);
    EXPECT_NE(seen.shopEntries.front(), u"?");
    // The picker's number is drawn; down held stops at one unit, which is bought.
    EXPECT_GT(seen.pickerMaximum, 1);
    EXPECT_GT(seen.numberPixels, 20) << "the amount's glyphs in the slider";
    EXPECT_EQ(seen.pickerAmountAfterHold, 1);
    EXPECT_EQ(seen.readoutAmount, 1);
    EXPECT_GT(seen.price, 0);
    EXPECT_EQ(seen.cashAfter, seen.cashBefore - seen.price);
    // The question followed every arrow; the menu behind it did not move and is where it was.
    EXPECT_EQ(seen.questionMisses, 0);
    EXPECT_EQ(seen.menuMovesUnder, 0);
    EXPECT_EQ(seen.entryAfterNo, GSTradingPostMenuState::LEAVE);
}

} // namespace post_menus_loop_test
