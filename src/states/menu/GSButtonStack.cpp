// The button-prompt bar: collecting the frame's prompts, the hint line, the panel and
// the state that shows it while the prompt button is held.

#include "states/menu/GSButtonStack.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "input/Controllers.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "states/gui/Focus.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"

#include <algorithm>

namespace {

// The glyph codes of buttons 28..31, shared by every stack.
uint32_t s_Codes[4] = {0, 0, 0, 0};

constexpr int32_t kX = 25;
constexpr int32_t kY = 470;
constexpr uint32_t kDepth = 65431;
constexpr uint32_t kDimColour = 0x80000000u;

// Returns the flags it replaces, so that DrawPanel can align a glyph its own way and then restore
// the style for the text.
uint8_t Flags(uint8_t flags, TextStyle* style) {
    const uint8_t old = style->flags;
    style->flags = flags;
    return old;
}

} // namespace

GSButtonStack::GSButtonStack() = default;

uint32_t GSButtonStack::CachedCode(int32_t index) { return index >= 0 && index < 4 ? s_Codes[index] : 0; }

void GSButtonStack::ClearCachedCodes() { std::fill(std::begin(s_Codes), std::end(s_Codes), 0u); }

void GSButtonStack::UpdateLineHeight() {
    if (font == nullptr) {
        lineHeight = 0;
        return;
    }
    // The height is measured with the bar's style in use, so this has to run again after font or
    // style changes.
    font->UseStyle(&style);
    lineHeight = font->GetLineHeightPixels();
    font->UseStyle(nullptr);
}

void GSButtonStack::Init() {
    font = &OutlinedFont::Small();
    style = GSMenuGraphics::SmallTextStyle;
    // The prompts keep the font's own letter advances (any negative spacing runs the
    // small outlined font's letters into one another).
    style.spacing = 0;
    style.flags = TextStyle::ALIGN_BOTTOM;
    style.colour = GrGetStandardColour(kStdWhite);
    UpdateLineHeight();
    SetAlignment(0, 2);
    SetPosition(kX, kY, true);
    SetDepth(kDepth);
    panelWidth = 100;
    showHint = true;
    inFrame = false;
    mode = MODE_HINT;
    // Zeroed codes make the next StartFrame read them again.
    ClearCachedCodes();
    ShapeButtonBar(0);
    Clear();
}

void GSButtonStack::Clear() {
    for (int32_t i = 0; i < Capacity; ++i) {
        current[i] = Entry{};
        previous[i] = Entry{};
        display[i] = nullptr;
    }
    count = 0;
    mode = MODE_HINT;
}

int32_t GSButtonStack::UsedEntries() const {
    int32_t used = 0;
    for (const Entry& e : current) used += e.slot >= 0 ? 1 : 0;
    return used;
}

void GSButtonStack::StartFrame() {
    if (inFrame) {
        DebugPrint("[GSButtonStack::StartFrame] WARNING: Button stack StartFrame called while already in frame - "
                   "ignoring it\n");
        return;
    }
    // A first code of 0 means not read yet. The codes are fetched once the first controller exists
    // and then kept until ClearCachedCodes.
    if (s_Codes[0] == 0 && g_Controllers[0] != nullptr) {
        for (int32_t i = 0; i < 4; ++i) s_Codes[i] = MenuInput::ButtonCode(28 + i);
    }
    for (int32_t i = 0; i < Capacity; ++i) {
        previous[i] = current[i];
        current[i] = Entry{};
    }
    // The least panel width for this frame; Layout only raises it.
    panelWidth = 150;
    inFrame = true;
}

bool GSButtonStack::AddToStack(int32_t button, uint32_t textId) {
    const uint32_t code = MenuInput::ButtonCode(button);
    Entry* freeEntry = nullptr;
    for (int32_t i = 0; i < Capacity; ++i) {
        // All entries are checked for the same code before a free one is used. Codes are compared,
        // not button numbers, so two buttons with one code share a prompt and the first text
        // stays.
        if (current[i].slot >= 0) {
            if (current[i].code == code) return false; // one prompt per button
        } else if (freeEntry == nullptr) {
            freeEntry = &current[i];
        }
    }
    if (freeEntry == nullptr) {
        DebugPrint("[GSButtonStack::AddToStack] WARNING: Button stack full\n");
        return false;
    }
    freeEntry->slot = int16_t(freeEntry - current);
    freeEntry->textId = textId;
    freeEntry->code = code;
    // Buttons 28 to 31 get groups 0 to 3 by their cached code, button 30 for instance group 2;
    // other buttons keep 4 and sort behind them.
    freeEntry->group = 4;
    for (int16_t g = 0; g < 4; ++g) {
        if (s_Codes[g] == code) {
            freeEntry->group = g;
            break;
        }
    }
    return true;
}

int32_t GSButtonStack::EndFrame() {
    if (!inFrame) {
        // The prefix is the one the log has always carried for both calls.
        DebugPrint("[GSButtonStack::StartFrame] WARNING: Button stack EndFrame called while not in frame - "
                   "ignoring it\n");
        return 0;
    }
    // Draw relies on this count, which stays valid until the next EndFrame or Clear.
    count = UsedEntries();
    inFrame = false;
    return count;
}

void GSButtonStack::Layout(States::BaseState* owner) {
    mode = MODE_PANEL;
    int32_t n = 0;
    for (const Entry& e : current) {
        // These pointers aim into current, whose entries StartFrame blanks, so a layout holds only
        // for the frame it was made from.
        if (e.slot >= 0) display[n++] = &e;
    }
    for (int32_t i = n; i < Capacity; ++i) display[i] = nullptr;
    if (n == 0) {
        mode = MODE_HINT;
        return;
    }
    // Lower groups come first and, within a group, later prompts. With slots 0, 1 and 2 in groups
    // 4, 0 and 4 the order is 1, 2, 0; DrawPanel fills upward from the last, so slot 0 ends up at
    // the bottom and slot 1 at the top.
    std::stable_sort(display, display + n, [](const Entry* a, const Entry* b) {
        if (a->group != b->group) return a->group < b->group;
        return a->slot > b->slot;
    });
    UpdateLineHeight();
    int32_t height = lineHeight;
    int32_t titleWidth = 0;
    if (font) {
        font->UseStyle(&style);
        for (int32_t i = 0; i < n; ++i) {
            // One line for the title and one with a gap of 6 per prompt: a line height of 20 and
            // three prompts give 20 + 3 * 26 = 98.
            height += lineHeight + 6;
            panelWidth = std::max(panelWidth, font->GetWidth(text::Get(display[i]->textId)) + 72);
        }
        titleWidth = font->GetWidth(text::Get(kTitleTextId));
        font->UseStyle(nullptr);
    }
    ShapeButtonBar(titleWidth + 10);
    SetSize(panelWidth, height, true);
    Follow(*this);
    FocusManager::SetCurrentGroup(nullptr);
    // The state keeps this pointer and uses it in its Cleanup, so the stack must outlive the
    // state.
    if (owner) owner->SpawnState(new GSButtonStackState(this), false, false);
}

void GSButtonStack::DrawHint() {
    if (!showHint) return;
    lstring line(false);
    const lstring& title = text::Get(kTitleTextId);
    text::Format(&line, text::Get(kHintTextId), MenuInput::ButtonCode(ShowButton), title);
    Rect at;
    at.Set(kX, kY, 0, 0);
    TextSize size{};
    // Draw has already checked the font and put the style in use; a direct call would need both.
    font->Draw(&size, line, at, depth);
}

void GSButtonStack::DrawPanel() {
    // The dimming goes first so that the frame and the texts are drawn after it.
    GrDrawFilledRect(0, 0, int32_t(GetDepth()), 640, 480, kDimColour);
    MenuFrame::Draw();
    int32_t x, y, w, h;
    GetClientArea(&x, &y, &w, &h);
    Rect at;
    TextSize size{};
    at.Set(x + 28, y, 0, 0);
    font->Draw(&size, text::Get(kTitleTextId), at, depth);
    // Lines are placed from the bottom up, in the same steps of lineHeight + 6 that Layout counted
    // into the height.
    int32_t lineY = y + h - 10;
    for (int32_t i = Capacity - 1; i >= 0; --i) {
        const Entry* e = display[i];
        if (e == nullptr) continue;
        lstring glyph(false);
        text::Format(&glyph, text::Get(kGlyphTextId), e->code);
        const uint8_t old = Flags(TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_BOTTOM, &style);
        font->UseStyle(&style);
        at.Set(x + 27, lineY, 0, 0);
        font->Draw(&size, glyph, at, depth);
        Flags(old, &style);
        font->UseStyle(&style);
        at.Set(x + 47, lineY, 0, 0);
        font->Draw(&size, text::Get(e->textId), at, depth);
        lineY -= lineHeight + 6;
    }
}

void GSButtonStack::Draw() {
    // Nothing shows between StartFrame and EndFrame, while the entries are still being collected.
    if (inFrame || count == 0 || font == nullptr) return;
    font->UseStyle(&style);
    if (mode == MODE_PANEL) {
        DrawPanel();
    } else if (mode == MODE_HINT) {
        DrawHint();
    }
    font->UseStyle(nullptr);
}

// ---- GSButtonStackState ----

GSButtonStackState::GSButtonStackState(GSButtonStack* buttonStack) : stack(buttonStack) {
    SetName("GSButtonStackState");
}

void GSButtonStackState::Setup() {
    // Remembered so that Cleanup resumes voices and speech only if this state stopped them.
    soundWasPaused = speech::IsPaused();
    if (!soundWasPaused) {
        Sound::StopAllVoices();
        speech::Suspend();
    }
    // Played after StopAllVoices, which would otherwise cut it off.
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
}

int32_t GSButtonStackState::Update() {
    // Gives -1 until the minimum time has passed, even if the button is let go sooner; after that,
    // 0 as soon as its axis reads 0.
    if (GetTimer() <= kMinShowTime) return -1;
    return MenuInput::AxisValue(GSButtonStack::ShowButton) == 0.0f ? 0 : -1;
}

void GSButtonStackState::Cleanup() {
    if (stack) {
        stack->SetMode(GSButtonStack::MODE_HINT);
        // Opens a new frame, so Draw shows nothing until prompts have been collected again and
        // EndFrame is called.
        stack->StartFrame();
    }
    if (!soundWasPaused) {
        Sound::ResumeAllVoices();
        speech::Resume();
    }
}
