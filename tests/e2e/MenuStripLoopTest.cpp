// A menu screen in the running game, headless: a menu state with the "MAINLOGO" logo and
// a strip of two buttons, a slider and a list runs beside the front end's top state with
// the button prompts on. Keys typed into the window skip the strip's opening, move the
// focus to the slider and change it, press the last button and hold F1 (the prompt
// button). The state receives the skip, the slider's change and the press; the frames
// read back show the strip, the logo and the hint line, and then the prompt panel over
// the dimmed screen.

#include "GameLoop.h"
#include "VirtualPad.h"
#include "frontend/GlobalTopState.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "states/menu/MenuPanel.h"
#include "states/menu/MenuSlider.h"
#include "states/menu/ResourceIcons.h"
#include "platform/win32/Window.h"
#include "shell/InGame.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace menu_strip_loop_test {

namespace {

const char16_t* const kLevels[] = {u"Low", u"Medium", u"High"};

std::vector<States::GSMessage> g_Received;

class StripMenuState : public GSMenuState {
public:
    StripMenuState() {
        SetName("StripMenuState");
        SetLogoName("MAINLOGO");
    }
    void Setup() override {
        strip.GetItemList().Resize(4);
        strip.SetAlignment(1, 1);
        strip.SetPosition(170, 300, true);
        AttachDialog(&strip, 0);
        // One column: left and right belong to the slider, not to a wrapped focus search.
        strip.GetFocusGroup().SetWrapAround(false);
        play = new MenuButton(u"Play", true);
        slider = new MenuSlider(u"Detail", kLevels, 3, 0, true);
        list = new MenuList(3, 2);
        list->AddItem(&one);
        list->AddItem(&two);
        go = new MenuButton(u"Go", true);
        for (MenuItemList* item : {static_cast<MenuItemList*>(play), static_cast<MenuItemList*>(slider),
                                   static_cast<MenuItemList*>(list), static_cast<MenuItemList*>(go)}) {
            strip.GetItemList().AddItem(item, false);
        }
        strip.Show();
        GSMenuState::Setup();
    }
    void Cleanup() override { DetachDialog(); }
    void OnMessage(States::GSMessage* message) override {
        g_Received.push_back(*message);
        GSMenuState::OnMessage(message);
    }
    // A list's buttons are not its own; they outlive the strip that holds the list.
    MenuButton one{u"One", true};
    MenuButton two{u"Two", true};
    MenuStrip strip;
    MenuButton* play = nullptr;
    MenuSlider* slider = nullptr;
    MenuList* list = nullptr;
    MenuButton* go = nullptr;
};

class MenuStripLoop : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        g_Received.clear();
    }
};

// The share of pixels in the 640 x 480 rectangle with a channel above `level`.
float LitShare(const TestImage& image, int x0, int y0, int x1, int y1, int level = 24) {
    if (image.width <= 0 || image.height <= 0) return 0.0f;
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    int lit = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = image.at(int(float(x) * sx), int(float(y) * sy));
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            lit += (r > level || g > level || b > level) ? 1 : 0;
            ++all;
        }
    }
    return all ? float(lit) / float(all) : 0.0f;
}

// The mean red channel over a rectangle.
float MeanRed(const TestImage& image, int x0, int y0, int x1, int y1) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    float sum = 0.0f;
    int all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            sum += float(image.at(int(float(x) * sx), int(float(y) * sy)) >> 16 & 0xFF);
            ++all;
        }
    }
    return all ? sum / float(all) : 0.0f;
}

bool Got(const char* text) {
    for (const States::GSMessage& m : g_Received)
        if (std::strcmp(m.text, text) == 0) return true;
    return false;
}

int CountCode(int32_t code, uint32_t itemId) {
    int n = 0;
    for (const States::GSMessage& m : g_Received) n += (m.code == code && m.itemId == itemId) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(MenuStripLoop, KeysSkipTheOpeningChangeTheSliderPressAButtonAndShowThePrompts) {
    DrawPictures();
    StripMenuState* menu = nullptr;
    enum Phase { WAIT, OPENING, SHOWN, TO_SLIDER, SLIDE, TO_GO, PRESS, HOLD, RELEASED, DONE };
    Phase phase = WAIT;
    uint32_t since = 0; // the frame the phase began
    int stepWhenSkipped = -1;
    bool panelSpawned = false;
    uint32_t sliderId = 0, goId = 0; // the menu is gone when the program has ended
    TestImage shown, panel;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    onFrame = [&](uint32_t at) {
        switch (phase) {
        case WAIT:
            if (at >= 5 && ResourceIcons::IsReady() && GSTopState::Instance() && TitleSentAway()) {
                GSTopState::Instance()->EnableButtonPrompts();
                menu = new StripMenuState;
                GSTopState::Instance()->SpawnSubState(3, menu, false, false);
                next(OPENING, at);
            }
            break;
        case OPENING:
            if (menu->GetPhase() != States::BaseState::PhaseRunning) break;
            sliderId = menu->slider->GetId();
            goId = menu->go->GetId();
            if (menu->strip.GetStep() >= 1 && menu->strip.GetStep() < 7 && stepWhenSkipped < 0) {
                stepWhenSkipped = menu->strip.GetStep();
                PushKey(SDL_SCANCODE_RETURN, true);
            } else if (stepWhenSkipped >= 0) {
                PushKey(SDL_SCANCODE_RETURN, false);
                next(SHOWN, at);
            }
            break;
        case SHOWN:
            if (at - since == 8) {
                shown = Presented();
                next(TO_SLIDER, at);
            }
            break;
        case TO_SLIDER:
        case TO_GO: {
            // Every other frame: move on once the item has the focus, else tap down.
            MenuButton* target = phase == TO_SLIDER ? static_cast<MenuButton*>(menu->slider) : menu->go;
            if ((at - since) % 2 == 1) {
                PushKey(SDL_SCANCODE_DOWN, false);
            } else if (target->IsFocused()) {
                next(phase == TO_SLIDER ? SLIDE : PRESS, at);
            } else if (at - since < 40) {
                PushKey(SDL_SCANCODE_DOWN, true);
            }
            break;
        }
        case SLIDE:
            if (at - since == 1) PushKey(SDL_SCANCODE_RIGHT, true);
            if (at - since == 2) {
                PushKey(SDL_SCANCODE_RIGHT, false);
                next(TO_GO, at);
            }
            break;
        case PRESS:
            if (at - since == 1) PushKey(SDL_SCANCODE_RETURN, true);
            if (at - since == 2) {
                PushKey(SDL_SCANCODE_RETURN, false);
                next(HOLD, at);
            }
            break;
        case HOLD:
            if (at - since == 3) PushKey(SDL_SCANCODE_F1, true);
            panelSpawned = panelSpawned || dynamic_cast<GSButtonStackState*>(GSTopState::Instance()->GetChild());
            if (at - since == 14) panel = Presented();
            if (at - since == 16) {
                PushKey(SDL_SCANCODE_F1, false);
                next(RELEASED, at);
            }
            break;
        case RELEASED:
            if (GSTopState::Instance()->GetChild() == nullptr || at - since > 20) next(DONE, at);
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

    // The opening was skipped: the screen heard it and the press was no selection.
    EXPECT_GE(stepWhenSkipped, 1);
    EXPECT_TRUE(Got("ShowedMenuInstantly"));
    // The slider moved one value to the right, the last button was pressed, and the
    // prompt panel came and went.
    ASSERT_NE(sliderId, 0u);
    std::string heard;
    for (const States::GSMessage& m : g_Received) {
        // Appended piece by piece: GCC 12 at -O2 warns falsely (-Wrestrict) on "(" + std::string.
        heard += '(';
        heard += std::to_string(m.itemId);
        heard += ' ';
        heard += std::to_string(m.code);
        heard += ' ';
        heard += std::to_string(m.value);
        heard += ' ';
        heard += m.text;
        heard += ')';
    }
    SCOPED_TRACE("slider " + std::to_string(sliderId) + " go " + std::to_string(goId) + ": " + heard);
    EXPECT_EQ(CountCode(MENU_VALUE_CHANGED, sliderId), 1);
    bool valueOne = false;
    for (const States::GSMessage& m : g_Received) valueOne |= m.code == MENU_VALUE_CHANGED && m.value == 1;
    EXPECT_TRUE(valueOne);
    EXPECT_EQ(CountCode(MENU_PRESSED, goId), 1);
    EXPECT_GE(CountCode(MENU_FOCUS_GAINED, sliderId), 1);
    EXPECT_TRUE(panelSpawned);
    EXPECT_EQ(GSTopState::Instance(), nullptr) << "the program has ended";
    EXPECT_FALSE(log.contains("Button stack full"));

    // The frames: the strip and its frame on the left, the logo right of it, the hint
    // line at the bottom left; then the prompt panel over the dimmed screen.
    ASSERT_GT(shown.width, 0);
    EXPECT_GT(LitShare(shown, 60, 200, 280, 400), 0.5f) << "the strip";
    EXPECT_GT(LitShare(shown, 330, 225, 405, 250), 0.5f) << "the logo";
    EXPECT_GT(LitShare(shown, 25, 455, 200, 470, 128), 0.02f) << "the hint line";
    // "Hold <: Controls" at its letters' own advances reaches past x = 110; with its
    // letters run together it ended near x = 90.
    int hintRight = 0;
    for (int x = 25; x < 300; ++x) {
        if (LitShare(shown, x, 455, x + 1, 470, 128) > 0.0f) hintRight = x;
    }
    EXPECT_GT(hintRight, 110) << "the hint line's letters keep their gaps";
    ASSERT_GT(panel.width, 0);
    EXPECT_GT(LitShare(panel, 35, 430, 150, 462), 0.3f) << "the prompt panel";
    EXPECT_GT(LitShare(panel, 35, 430, 150, 462), LitShare(shown, 35, 430, 150, 462) + 0.2f);
    EXPECT_LT(MeanRed(panel, 330, 225, 405, 250), 0.75f * MeanRed(shown, 330, 225, 405, 250)) << "dimmed";
}

} // namespace menu_strip_loop_test
