// A menu screen with a scrolling text box and a bar slider in the running game,
// headless: the screen (a menu state with a panel, beside the front end's top state)
// holds the front-end speech, loaded from the demo bank "FESpeech_IN". Down keys typed
// into the window scroll the text to its last lines, right keys raise the slider; the
// slider's changes (code 259) reach the state, which says a line for each. Frames read
// back show the wide first lines and the down arrow, then the narrow last lines with
// the up arrow, and the bar's yellow fill growing. Leaving, the screen lets its speech
// bank go.

#include "GameLoop.h"
#include "VirtualPad.h"
#include "frontend/GlobalTopState.h"
#include "shell/InGame.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"
#include "states/menu/ResourceIcons.h"
#include "states/widgets/GSFESpeech.h"
#include "states/widgets/MenuBarSlider.h"
#include "states/widgets/MenuValueButton.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace scroll_text_loop_test {

namespace {

// Five wide lines, then seven narrow ones: once scrolled to its end, the box's right
// half holds no text.
const char16_t* const kBriefing = u"WWWWWWWWWWWWWWWWWW#NWWWWWWWWWWWWWWWWWW#NWWWWWWWWWWWWWWWWWW#N"
                                  u"WWWWWWWWWWWWWWWWWW#NWWWWWWWWWWWWWWWWWW#NI#NI#NI#NI#NI#NI#NI";

std::vector<States::GSMessage> g_Received;
bool g_SpeechBusy = false;
bool g_SpeechReleased = false;
bool g_MenuGone = false;

class TextMenuState : public GSMenuState {
public:
    TextMenuState() {
        SetName("TextMenuState");
        SetLogoName(nullptr);
    }
    ~TextMenuState() override { g_MenuGone = true; }
    void Setup() override {
        panel.GetItemList().Resize(2);
        panel.SetVariableHeights(true);
        panel.SetItemSpacing(48);
        panel.SetAlignment(1, 1);
        panel.SetPosition(320, 220, true);
        AttachDialog(&panel, 0);
        panel.GetFocusGroup().SetWrapAround(false);
        text = new MenuArrowValueButton(kBriefing, 5);
        text->fixedWidth = 300;
        slider = new MenuBarSlider(u"Volume", 0, 0, 10, 1, 5);
        panel.GetItemList().AddItem(text, false);
        panel.GetItemList().AddItem(slider, false);
        GSMenuState::Setup();
    }
    int32_t Load() override {
        const int32_t menu = GSMenuState::Load();
        const int32_t spoken = speech.Load();
        return (menu == 0 && spoken == 0) ? 0 : -1;
    }
    int32_t Unload() override {
        if (!g_SpeechReleased) {
            if (speech.Release() != 0) return -1;
            g_SpeechReleased = true;
        }
        return GSMenuState::Unload();
    }
    void Cleanup() override { DetachDialog(); }
    void OnMessage(States::GSMessage* message) override {
        g_Received.push_back(*message);
        if (message->code == MENU_VALUE_CHANGED) {
            speech.Say("ZelvieSelected");
            g_SpeechBusy = g_SpeechBusy || speech::IsBusy();
        }
        GSMenuState::OnMessage(message);
    }
    MenuPanel panel;
    MenuArrowValueButton* text = nullptr;
    MenuBarSlider* slider = nullptr;
    GSFESpeech speech;
};

class ScrollTextLoop : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        g_Received.clear();
        g_SpeechBusy = g_SpeechReleased = g_MenuGone = false;
    }
};

template <class Test> float Share(const TestImage& image, const Rect& r, Test test) {
    if (image.width <= 0 || image.height <= 0 || r.w <= 0 || r.h <= 0) return 0.0f;
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    int hits = 0, all = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint32_t p = image.at(int(float(x) * sx), int(float(y) * sy));
            hits += test(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)) ? 1 : 0;
            ++all;
        }
    }
    return float(hits) / float(all);
}

float WhiteShare(const TestImage& image, const Rect& r) {
    return Share(image, r, [](int red, int green, int blue) { return red > 200 && green > 200 && blue > 200; });
}
float YellowShare(const TestImage& image, const Rect& r) {
    return Share(image, r, [](int red, int green, int blue) { return red > 180 && green > 180 && blue < 100; });
}

} // namespace

TEST_F(ScrollTextLoop, KeysScrollTheTextAndMoveTheBarSliderWhoseChangesReachTheState) {
    DrawPictures();
    TextMenuState* menu = nullptr;
    enum Phase { WAIT, OPENING, SHOWN, SCROLL, SCROLLED, SLIDE, SLID, LEAVE, DONE };
    Phase phase = WAIT;
    uint32_t since = 0;
    int taps = 0;
    uint32_t sliderId = 0;
    int32_t firstLine = -1, value = -1;
    bool speechLoaded = false;
    Rect box, bar;
    TestImage shown, scrolled, slid;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
        taps = 0;
    };
    // A key tapped every four frames, `count` times; true once all are done.
    auto tap = [&](SDL_Scancode key, int count, uint32_t at) {
        const uint32_t k = (at - since) % 4;
        if (taps >= count) return true;
        if (k == 1) PushKey(key, true);
        if (k == 2) {
            PushKey(key, false);
            ++taps;
        }
        return false;
    };
    onFrame = [&](uint32_t at) {
        switch (phase) {
        case WAIT:
            if (at >= 5 && ResourceIcons::IsReady() && GSTopState::Instance()) {
                menu = new TextMenuState;
                GSTopState::Instance()->SpawnSubState(3, menu, false, false);
                next(OPENING, at);
            }
            break;
        case OPENING:
            if (menu->GetPhase() == States::BaseState::PhaseRunning) {
                sliderId = menu->slider->GetId();
                speechLoaded = menu->speech.GetBank() != nullptr && menu->speech.GetBank()->IsLoaded();
                next(SHOWN, at);
            }
            break;
        case SHOWN:
            if (at - since == 15) {
                shown = Presented();
                box = menu->text->GetClientRect();
                bar = menu->slider->GetClientRect();
                next(SCROLL, at);
            }
            break;
        case SCROLL:
            if (tap(SDL_SCANCODE_DOWN, 7, at)) next(SCROLLED, at);
            break;
        case SCROLLED:
            if (at - since == 25) {
                scrolled = Presented();
                firstLine = menu->text->GetFirstLine();
                next(SLIDE, at);
            }
            break;
        case SLIDE:
            if (tap(SDL_SCANCODE_RIGHT, 3, at)) next(SLID, at);
            break;
        case SLID:
            if (at - since == 10) {
                slid = Presented();
                value = menu->slider->GetValue();
                menu->LeaveState();
                next(LEAVE, at);
            }
            break;
        case LEAVE:
            if (g_MenuGone || at - since > 120) next(DONE, at);
            break;
        case DONE:
            if (at - since == 2) g_QuitFlag = 1;
            break;
        }
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, DONE) << "stopped in phase " << int(phase);

    // The speech bank of the demo tree loaded, a line was said for the slider's change,
    // and leaving let the bank go.
    EXPECT_TRUE(speechLoaded);
    EXPECT_FALSE(log.contains("failed to load; the front end runs without speech"));
    EXPECT_TRUE(g_SpeechBusy);
    EXPECT_TRUE(g_MenuGone);
    EXPECT_TRUE(g_SpeechReleased);

    // The text ran to its last five lines; the slider rose by three and each change
    // reached the state with its value.
    EXPECT_EQ(firstLine, 7);
    EXPECT_EQ(value, 8);
    std::vector<int32_t> values;
    for (const States::GSMessage& m : g_Received)
        if (m.code == MENU_VALUE_CHANGED && m.itemId == sliderId) values.push_back(m.value);
    EXPECT_EQ(values, (std::vector<int32_t>{6, 7, 8}));

    // The frames: the wide lines fill the box's right half, then only narrow lines are
    // left; the down arrow below the box first, the up arrow above it after scrolling;
    // the yellow fill grows from 5 to 8 tenths.
    ASSERT_GT(shown.width, 0);
    ASSERT_GT(box.w, 100);
    if (const char* dump = getenv("GV_DUMP_FRAMES")) {
        WritePpm(std::string(dump) + "/shown.ppm", shown);
        WritePpm(std::string(dump) + "/scrolled.ppm", scrolled);
        WritePpm(std::string(dump) + "/slid.ppm", slid);
    }
    SCOPED_TRACE("box " + std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.w) + "x" +
                 std::to_string(box.h) + " bar " + std::to_string(bar.x) + "," + std::to_string(bar.y) + " " +
                 std::to_string(bar.w) + "x" + std::to_string(bar.h));
    Rect lines;
    lines.Set(box.x + 20, box.y + 8, box.w / 2 - 20, box.h - 16);
    EXPECT_GT(WhiteShare(shown, lines), 0.1f) << "the wide lines";
    EXPECT_LT(WhiteShare(scrolled, lines), 0.2f * WhiteShare(shown, lines)) << "scrolled past them";
    Rect above, below;
    above.Set(box.x + box.w / 2 - 6, box.y - 15 - 6, 12, 12);
    below.Set(box.x + box.w / 2 - 6, box.y + box.h + 15 - 6, 12, 12);
    EXPECT_GT(WhiteShare(shown, below), 0.2f) << "the down arrow at first";
    EXPECT_LT(WhiteShare(shown, above), 0.02f) << "no up arrow at first";
    EXPECT_GT(WhiteShare(scrolled, above), 0.2f) << "the up arrow popped in";
    EXPECT_LT(WhiteShare(scrolled, below), 0.02f) << "the down arrow shrank away";
    const float fillBefore = YellowShare(shown, bar), fillAfter = YellowShare(slid, bar);
    EXPECT_GT(fillBefore, 0.02f) << "the bar half full";
    EXPECT_GT(fillAfter, fillBefore * 1.4f) << "8 tenths against 5";
    EXPECT_LT(fillAfter, fillBefore * 1.9f);
}

} // namespace scroll_text_loop_test
