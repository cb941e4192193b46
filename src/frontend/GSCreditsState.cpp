// The credits: the load of the credits file and the roll.
#include "frontend/GSCreditsState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuText.h"
#include "scene/Material.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "states/gui/MenuInput.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint32_t kBackText = 56;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kTopFade = 5;
constexpr int32_t kBottomEdge = 470;

// Prefers the data bank. The result may be null, in which case Setup leaves the archive null and
// logs it.
T_ARCBANK* CreditsBank() { return g_DataBank != nullptr ? g_DataBank : g_GraphicsBank; }
} // namespace

GSCreditsState::GSCreditsState(bool scrolling) : scrolling(scrolling) { SetName(kStateName); }

GSCreditsState::~GSCreditsState() {
    if (archive != nullptr) ReleaseArchive(&archive);
}

void GSCreditsState::Setup() {
    text::LoadSection(TEXT_SECTION);
    // The name is copied because Load polls with it and Unload still needs it after Stop has
    // released the archive.
    std::snprintf(archiveName, sizeof archiveName, "%s", BuildResourceName(kArchiveBase, 1));
    if (T_ARCBANK* bank = CreditsBank()) {
        archive = bank->StreamArchive(archiveName, T_ARCBANK::SlotsForArchive(archiveName, bank, false), -1, 0);
    }
    if (archive == nullptr) DebugPrint("WARNING: GSCreditsState: %s could not be streamed\n", archiveName);
    for (Font*& font : fonts) font = GSMenuGraphics::DefaultMenuFont;
    scroll = START_SCROLL;
    timer = STEP_SECONDS;
}

// Waits in two stages, text section first, then archive. Both use the same wait object, so it is
// reset between them to give the archive a full wait of its own. A failed stage does not stop the
// load: it goes on without the text or with an empty roll.
int32_t GSCreditsState::Load() {
    if (!textWaited) {
        const WaitStatus status = wait.Poll("text section 3", TextSectionWaitStatus(TEXT_SECTION));
        if (status == WaitStatus::Busy) return -1;
        textWaited = true;
        // Only a section that really arrived is unloaded again in Stop.
        textLoaded = status == WaitStatus::Done;
        wait.Reset();
    }
    if (!loaded) {
        const WaitStatus status = wait.Poll(archiveName, ArchiveWaitStatus(archive));
        if (status == WaitStatus::Busy) return -1;
        loaded = true;
        int32_t size = 0;
        const void* file = status == WaitStatus::Done ? archive->GetFile(kFileName, &size, true) : nullptr;
        if (file == nullptr || size < 0) {
            DebugPrint("WARNING: GSCreditsState: no %s in %s; the roll is empty\n", kFileName, archiveName);
            roll = CreditRoll{};
        } else {
            ParseCredits(static_cast<const uint8_t*>(file), size_t(size));
        }
        // One offset per section plus one spare, all zero until Draw fills them in. No sections
        // gives 2 entries, three sections give 4.
        sectionOffsets.assign(size_t(std::max(roll.sections, 1) + 1), 0);
    }
    return 0;
}

bool GSCreditsState::ParseCredits(const uint8_t* data, size_t size) {
    const bool ok = ParseCreditRecords(data, size, &roll) == CreditParse::OK;
    sectionOffsets.assign(size_t(std::max(roll.sections, 1) + 1), 0);
    return ok;
}

int32_t GSCreditsState::Update() {
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(MenuInput::BUTTON_BACK, kBackText);
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, false)) {
        FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        return 0;
    }
    if (!scrolling) return -1;
    timer -= States::GetStepTime();
    // Moves at most one pixel per call and carries the remainder. A step of 0.02 s from a full
    // timer gives 0.006 - 0.02 = -0.014, then -0.008 after the move, so the next call moves again.
    if (timer <= 0.0f) {
        --scroll;
        timer += STEP_SECONDS;
    }
    // Draw raised this flag when it found nothing left to show, so the roll jumps back to the
    // bottom here.
    if (restart) {
        scroll = START_SCROLL;
        restart = false;
    }
    return -1;
}

// A font number out of range is clamped: -1 uses slot 0 and 7 uses slot 2.
Font* GSCreditsState::FontOf(const CreditLine& line) const {
    return fonts[std::clamp(line.font, int32_t(0), int32_t(FONT_SLOTS - 1))];
}

// Measured with the line's own scale, then the style is taken off the font again. The result is at
// least 1, so each line moves the layout on; without a font it is 16.
int32_t GSCreditsState::LineHeight(const CreditLine& line) const {
    Font* font = FontOf(line);
    if (font == nullptr) return 16;
    TextStyle style = GSMenuGraphics::SmallTextStyle;
    style.scale = line.scale;
    font->UseStyle(&style);
    const int32_t h = font->GetLineHeightPixels();
    font->UseStyle(nullptr);
    return std::max(h, int32_t(1));
}

int32_t GSCreditsState::EdgeAlpha(int32_t y, int32_t h) {
    int32_t alpha = 255;
    if (y < kTopFade) alpha = std::max(y, int32_t(0)) * 255 / kTopFade;
    if (y + h > kBottomEdge) alpha = std::max((kScreenHeight - y) * 255 / (h + 10), int32_t(0));
    return std::clamp(alpha, int32_t(0), int32_t(255));
}

void GSCreditsState::Draw() {
    placed.clear();
    if (!scrolling || scroll > START_SCROLL || !loaded) return;
    // Assumed true until a text line or page break that is not yet above the screen clears it.
    // Spacers alone do not keep the roll going.
    restart = true;
    int32_t y = scroll;
    bool previousShown = false;
    const int32_t firstHeight = roll.lines.empty() ? 16 : LineHeight(roll.lines.front());
    for (size_t i = 0; i < roll.lines.size(); ++i) {
        const CreditLine& line = roll.lines[i];
        const int32_t h = LineHeight(line);
        const size_t section = size_t(std::clamp(line.section, int32_t(0), int32_t(sectionOffsets.size()) - 1));
        const int32_t top = sectionOffsets.empty() ? y : sectionOffsets[section] + y;
        // A line above the screen is not drawn, but its height still counts, so the lines below
        // keep their places.
        if (top + h < 0) {
            y += h;
            previousShown = false;
            continue;
        }
        if (top > kScreenHeight) break;
        if (line.pageBreak) {
            restart = false;
            if (previousShown && section + 1 < sectionOffsets.size()) {
                // y - scroll is the total height laid out so far, so the value does not change as
                // the roll moves. With 200 pixels laid out and a first line of 16 it is 200 - 48 =
                // 152. It is kept once the page break has scrolled away.
                sectionOffsets[section + 1] = y - scroll - 3 * firstHeight;
            }
        } else if (!line.spacer) {
            restart = false;
            const int32_t alpha = EdgeAlpha(top, h);
            const uint32_t colour = uint32_t(alpha) << 24 | uint32_t(line.colour[0]) << 16 |
                                    uint32_t(line.colour[1]) << 8 | uint32_t(line.colour[2]);
            TextStyle style = StyleWith(GSMenuGraphics::SmallTextStyle, TextStyle::ALIGN_CENTRE, colour, line.scale);
            // A named local, since shown may refer to it until both draws are done.
            const lstring plain(roll.Text(line), false);
            const lstring& shown = line.localised ? text::Get(uint32_t(line.textId)) : plain;
            Font* font = FontOf(line);
            TextStyle shadow = style;
            // Black with the line's own alpha, so the shadow fades together with its text.
            shadow.colour = uint32_t(alpha) << 24;
            DrawMenuText(font, shadow, shown, Rect{1, top + 1, 640, h}, LINE_DEPTH - 1);
            DrawMenuText(font, style, shown, Rect{0, top, 640, h}, LINE_DEPTH);
            placed.push_back(Placed{int32_t(i), top, alpha});
        }
        previousShown = true;
        y += h;
    }
}

// Clearing textLoaded keeps a second call from unloading the section twice. The wait is reset for
// the polling in Unload.
void GSCreditsState::Stop() {
    if (textLoaded) text::UnloadSection(TEXT_SECTION);
    textLoaded = false;
    if (archive != nullptr) ReleaseArchive(&archive);
    wait.Reset();
}

int32_t GSCreditsState::Unload() {
    if (archiveName[0] != '\0' && IsArchiveListed(archiveName) &&
        wait.Poll(archiveName, WaitStatus::Busy) == WaitStatus::Busy) {
        return -1;
    }
    return 0;
}

void GSCreditsState::Cleanup() {
    roll = CreditRoll{};
    sectionOffsets.clear();
    placed.clear();
}
