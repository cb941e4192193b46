// The casino's control panel: its buttons and their looks, the fades, the layout, the
// selection and the messages to the game.
#include "trading/casino/GSCasinoControlPanelState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/LoadWait.h"
#include "sound/Sound.h"
#include "trading/casino/CasinoUi.h"

#include <cstdio>

namespace {

// Runs a row of casino buttons, with an optional row above it, that fades in, takes the player's
// input and fades out again. AddButton fills the panel, Show lays the buttons out and starts a
// fade, and Update advances the fade and reads input only while the panel is fully shown. A press
// or a help key becomes a text message broadcast to the parent state's name. The buttons share the
// panel's picture table, and the panel deletes them when the fade-out ends, so pointers to them
// last no longer than that.
constexpr const char* kShapeNames[] = {"LEFT", "MIDDLE", "RIGHT"};
// The order has to match the LOOK_ values, since Load stores each picture by its place here and
// SetLook reads it back by value.
constexpr const char* kLookNames[] = {"BUTTON", "OVER", "PRESS", "PRESSOVER", "DISABLED"};
constexpr int32_t kLooks = 5;

enum MenuButton : int32_t { kUp = 24, kDown = 25, kLeft = 26, kRight = 27, kSelect = 28, kHelp = 30, kPromptBar = 71 };

} // namespace

// ---- Buttons ---------------------------------------------------------------------------------

CasinoButton::CasinoButton(uint32_t id, Sprite2D* const* images) : textId(id), m_Images(images) {
    label.Assign(text::Get(id));
    pulse.min = kPulseLow;
    pulse.max = kPulseHigh;
    pulse.rate = kPulseRate;
    pulse.value = kPulseHigh;
    SetLook(LOOK_BUTTON);
}

// Shape and look are added to index the table Load fills by shape * 5 + look, so the shape must
// already be a multiple of 5: the middle PRESSOVER picture is 5 + 3 = 8. The height follows the
// picture and is 0 without one.
void CasinoButton::SetLook(int32_t newLook) {
    look = newLook;
    Sprite2D* image = m_Images != nullptr ? m_Images[shape + look] : nullptr;
    height = image != nullptr ? image->GetHeight() : 0;
}

void CasinoButton::SetShape(int32_t newShape) {
    shape = newShape;
    SetLook(look);
}

void CasinoButton::Over() {
    SetLook(LOOK_OVER);
    highlighted = true;
}

void CasinoButton::Normal() {
    SetLook(LOOK_BUTTON);
    highlighted = false;
}

// Clearing the highlight stops the pulsing label colour, so a held button shows steady gold until
// Release.
void CasinoButton::Press() {
    SetLook(LOOK_PRESS);
    highlighted = false;
}

void CasinoButton::Release() {
    SetLook(LOOK_OVER);
    highlighted = true;
}

void CasinoButton::Disable() {
    SetLook(LOOK_DISABLED);
    highlighted = false;
}

void CasinoButton::Draw(Font* font, float opacity) const {
    Sprite2D* image = m_Images != nullptr ? m_Images[shape + look] : nullptr;
    if (image != nullptr) {
        image->DrawSized(x, y, GSCasinoControlPanelState::kImageDepth + uint32_t(depthIndex), width, height,
                         CasinoUi::ScaleAlpha(CasinoUi::kWhite, opacity));
    }
    uint32_t colour = CasinoUi::kGrey;
    if (enabled) {
        colour = CasinoUi::kGold;
        if (highlighted) {
            const float p = pulse.value;
            // The pulse scales each colour channel: 1.0 gives 250, 216, 23 and 0.5 gives 125, 108,
            // 11. Each product must stay below 256, or it spills into the next channel.
            colour = 0xFF000000u | (uint32_t(250.0f * p) << 16) | (uint32_t(216.0f * p) << 8) | uint32_t(23.0f * p);
        }
    }
    Rect box;
    // The box starts 4 above the picture, which lifts the centred label by the same amount.
    box.Set(x, y - 4, width, height);
    CasinoUi::DrawText(font, label, box, GSCasinoControlPanelState::kLabelDepth + uint32_t(depthIndex),
                       CasinoUi::ScaleAlpha(colour, opacity), 1.0f, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
}

void CasinoToggleButton::Over() {
    SetLook(toggled ? LOOK_PRESSOVER : LOOK_OVER);
    highlighted = true;
}

void CasinoToggleButton::Normal() {
    SetLook(toggled ? LOOK_PRESS : LOOK_BUTTON);
    highlighted = false;
}

// Pressing flips the state at once, so Input reads the new state right after this call. Switched
// off, the button shows OVER rather than BUTTON because it is still the selected one.
void CasinoToggleButton::Press() {
    toggled = !toggled;
    SetLook(toggled ? LOOK_PRESS : LOOK_OVER);
}

// The look is left as Press set it; going back to OVER here would hide that the button is switched
// on.
void CasinoToggleButton::Release() { highlighted = true; }

// ---- The panel --------------------------------------------------------------------------------

GSCasinoControlPanelState::GSCasinoControlPanelState(Archive* panelArchive, Sound* moveSound, Sound* pressSound)
    : m_Archive(panelArchive), m_MoveSound(moveSound), m_PressSound(pressSound) {
    SetName(kStateName);
}

GSCasinoControlPanelState::~GSCasinoControlPanelState() { DeleteButtons(); }

// Returns -1 while the archive is still busy and 0 once it is settled. A missing archive, picture
// or font is only logged, and the panel still works without it.
int32_t GSCasinoControlPanelState::Load() {
    const WaitStatus status = ArchiveWaitStatus(m_Archive);
    if (status == WaitStatus::Busy) {
        return -1;
    }
    auto* archive = static_cast<ArchivePC*>(status == WaitStatus::Done ? m_Archive : nullptr);
    if (archive == nullptr) {
        DebugPrint("WARNING: GSCasinoControlPanelState: no panel archive; the buttons are not drawn\n");
        return 0;
    }
    for (int32_t shape = 0; shape < 3; ++shape) {
        for (int32_t look = 0; look < kLooks; ++look) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%s", kShapeNames[shape], kLookNames[look]);
            Sprite2D* image = static_cast<Sprite2D*>(archive->GetImage(name, false));
            if (image == nullptr) {
                DebugPrint("WARNING: GSCasinoControlPanelState: no button picture \"%s\"\n", name);
            }
            m_Images[shape * kLooks + look] = image;
        }
    }
    m_Font = static_cast<Font*>(archive->GetFont("CP_FONT"));
    if (m_Font == nullptr) {
        DebugPrint("WARNING: GSCasinoControlPanelState: no font \"CP_FONT\"; the labels are not drawn\n");
    }
    return 0;
}

// The panel owns the returned button; the result is null when the panel is full. The y set here is
// final, while x is replaced by Layout when the panel is shown.
CasinoButton* GSCasinoControlPanelState::AddButton(uint32_t textId, bool selected, int32_t kind) {
    if (m_ButtonCount >= kMaxButtons) {
        DebugPrint("WARNING: GSCasinoControlPanelState: no room for button %u\n", textId);
        return nullptr;
    }
    const int32_t index = m_ButtonCount;
    CasinoButton* button =
        kind == KIND_TOGGLE ? new CasinoToggleButton(textId, m_Images) : new CasinoButton(textId, m_Images);
    if (index < kRowButtons) {
        button->x = 75 + kSpacing * index;
        button->y = kBottomY;
    } else {
        button->x = 75;
        button->y = kUpperY;
    }
    m_Buttons[m_ButtonCount++] = button;
    if (selected) {
        m_Selected = index;
        // m_RowColumn keeps the button's index in the whole array, not its column within the row.
        m_RowColumn[RowOf(index)] = index;
    }
    return button;
}

CasinoButton* GSCasinoControlPanelState::FindButton(uint32_t textId) const {
    for (int32_t i = 0; i < m_ButtonCount; ++i) {
        if (m_Buttons[i]->textId == textId) {
            return m_Buttons[i];
        }
    }
    return nullptr;
}

void GSCasinoControlPanelState::DeleteButtons() {
    for (int32_t i = 0; i < m_ButtonCount; ++i) {
        delete m_Buttons[i];
        m_Buttons[i] = nullptr;
    }
    m_ButtonCount = 0;
    m_Selected = 0;
}

// Centres each row on x = 320. One button starts at 320 - w / 2; three start one spacing further
// left, so the middle one is centred. Two start at 320 - kSpacing, which is exactly centred when
// the spacing equals the picture width.
void GSCasinoControlPanelState::Layout() {
    Sprite2D* left = m_Images[int32_t(CasinoButton::SHAPE_LEFT) + int32_t(CasinoButton::LOOK_BUTTON)];
    const int32_t w = left != nullptr ? left->GetWidth() : CasinoButton::kWidth;
    auto place = [&](int32_t first, int32_t n) {
        int32_t x = 320 - w / 2 + ((n % 2) == 0 ? w / 2 : 0) - (n / 2) * kSpacing;
        for (int32_t i = 0; i < n; ++i) {
            m_Buttons[first + i]->x = x;
            x += kSpacing;
        }
    };
    const int32_t bottom = m_ButtonCount < kRowButtons ? m_ButtonCount : kRowButtons;
    place(0, bottom);
    if (m_ButtonCount > kRowButtons) {
        place(kRowButtons, m_ButtonCount - kRowButtons);
    }
}

// Buttons should be added before the panel is shown, because places, shapes and first looks are
// given out only here. Hiding merely starts the fade; Update deletes the buttons later, so a game
// that hides the panel in answer to a press does not free the button Input is still using.
void GSCasinoControlPanelState::Show(bool on) {
    if (on == m_Shown) {
        return;
    }
    m_Shown = on;
    if (!on) {
        m_Fade = FADE_DISAPPEARING;
        return;
    }
    Layout();
    m_Fade = FADE_APPEARING;
    if (m_ButtonCount == 1) {
        m_Buttons[0]->SetShape(CasinoButton::SHAPE_MIDDLE);
    } else if (m_ButtonCount > 1) {
        // In a full panel the bottom row ends at kRowButtons - 1, so that button gets the
        // right-hand end, and what lies beyond it gets the middle shape.
        const int32_t last = m_ButtonCount == kMaxButtons ? kRowButtons - 1 : m_ButtonCount - 1;
        for (int32_t i = 0; i < m_ButtonCount; ++i) {
            m_Buttons[i]->SetShape(i == 0 ? CasinoButton::SHAPE_LEFT
                                          : (i == last ? CasinoButton::SHAPE_RIGHT : CasinoButton::SHAPE_MIDDLE));
        }
    }
    for (int32_t i = 0; i < m_ButtonCount; ++i) {
        CasinoButton* button = m_Buttons[i];
        if (!button->enabled) {
            button->Disable();
        } else if (i == m_Selected) {
            button->Over();
        } else {
            button->Normal();
        }
    }
}

void GSCasinoControlPanelState::SetButtonEnabled(uint32_t textId, bool enabled) {
    int32_t index = -1;
    for (int32_t i = 0; i < m_ButtonCount; ++i) {
        // Only a button whose state really changes is matched, so repeating a call leaves looks
        // and selection alone.
        if (m_Buttons[i]->textId == textId && m_Buttons[i]->enabled != enabled) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return;
    }
    CasinoButton* button = m_Buttons[index];
    button->enabled = enabled;
    if (enabled) {
        if (index == m_Selected) {
            button->Over();
        } else {
            button->Normal();
        }
        return;
    }
    button->Disable();
    if (index != m_Selected) {
        return;
    }
    // The selection leaves a button that becomes disabled, looking left first and then right: with
    // 2 disabled out of 0 to 3, it tries 1, 0, then 3. If none is enabled it stays where it is.
    int32_t next = -1;
    for (int32_t i = index - 1; i >= 0 && next < 0; --i) {
        next = m_Buttons[i]->enabled ? i : -1;
    }
    for (int32_t i = index + 1; i < m_ButtonCount && next < 0; ++i) {
        next = m_Buttons[i]->enabled ? i : -1;
    }
    if (next >= 0) {
        m_Selected = next;
        m_RowColumn[RowOf(next)] = next;
        m_Buttons[next]->Over();
    }
}

// Moves the selection from code, without the sound MoveTo plays. Disabled buttons are skipped when
// looks change, since Normal or Over would replace their DISABLED picture.
void GSCasinoControlPanelState::Select(int32_t index) {
    if (index < 0 || index >= m_ButtonCount) {
        return;
    }
    if (m_Selected >= 0 && m_Selected < m_ButtonCount && m_Buttons[m_Selected]->enabled) {
        m_Buttons[m_Selected]->Normal();
    }
    m_Selected = index;
    m_RowColumn[RowOf(index)] = index;
    if (m_Buttons[index]->enabled) {
        m_Buttons[index]->Over();
    }
}

// Broadcast takes the code before the value, the reverse of the order here. Without a parent, or a
// parent name, nothing is sent.
void GSCasinoControlPanelState::Send(const char* text, int32_t value, int32_t code) {
    const char* target = parent != nullptr ? parent->GetName() : nullptr;
    if (target != nullptr) {
        Broadcast(target, text, code, value);
    }
}

void GSCasinoControlPanelState::HelpKeys() {
    // While the lock is on, only the select key closes the help; otherwise the help shows as long
    // as its key is held.
    if (m_HelpLock) {
        if (CasinoUi::Pressed(kSelect)) {
            m_HelpLock = false;
            Send("SHOWHELP:N", 0, -1);
        }
    } else {
        if (CasinoUi::Pressed(kHelp)) {
            Send("SHOWHELP:Y", 0, -1);
        }
        if (CasinoUi::Released(kHelp) || CasinoUi::Pressed(kPromptBar)) {
            Send("SHOWHELP:N", 0, -1);
        }
    }
    // The same message goes out on press and on release, so holding the key yields a pair of them.
    if (CasinoUi::Pressed(kUp) || CasinoUi::Released(kUp)) {
        Send("TOGGLEHELPUP:Y", 0, -1);
    }
    if (CasinoUi::Pressed(kDown) || CasinoUi::Released(kDown)) {
        Send("TOGGLEHELPDOWN:Y", 0, -1);
    }
}

// Searches from the place next to from, which is itself not tested, and gives -1 when nothing
// enabled lies within first to last.
int32_t GSCasinoControlPanelState::NearestEnabled(int32_t from, int32_t step, int32_t first, int32_t last) const {
    for (int32_t i = from + step; i >= first && i <= last; i += step) {
        if (m_Buttons[i]->enabled) {
            return i;
        }
    }
    return -1;
}

void GSCasinoControlPanelState::MoveTo(int32_t index) {
    // Both a failed search and a wrap that comes back to the selected button end here, with no
    // sound and no change.
    if (index < 0 || index == m_Selected) {
        return;
    }
    CasinoUi::PlaySample(m_MoveSound);
    if (m_Selected >= 0 && m_Selected < m_ButtonCount && m_Buttons[m_Selected]->enabled) {
        m_Buttons[m_Selected]->Normal();
    }
    m_Selected = index;
    m_Buttons[index]->Over();
    m_RowColumn[RowOf(index)] = index;
}

void GSCasinoControlPanelState::Input() {
    if (m_ButtonCount == 0) {
        return;
    }
    const int32_t row = RowOf(m_Selected);
    const int32_t first = row == 0 ? 0 : kRowButtons;
    // Left and right stay within the current row, so the bottom row's end is capped by the number
    // of buttons present.
    const int32_t last = row == 0 ? (m_ButtonCount < kRowButtons ? m_ButtonCount : kRowButtons) - 1 : m_ButtonCount - 1;
    if (CasinoUi::Pressed(kLeft)) {
        int32_t next = NearestEnabled(m_Selected, -1, first, last);
        if (next < 0) {
            // Nothing was found on the left, so the search restarts just past the row's right end:
            // in a row 0 to 3 with 0 selected, it tries 3, 2, 1 and finally 0.
            next = NearestEnabled(last + 1, -1, first, last);
        }
        MoveTo(next);
    } else if (CasinoUi::Pressed(kRight)) {
        int32_t next = NearestEnabled(m_Selected, 1, first, last);
        if (next < 0) {
            next = NearestEnabled(first - 1, 1, first, last);
        }
        MoveTo(next);
    } else if (CasinoUi::Pressed(kUp) && m_ButtonCount > kRowButtons && row == 0) {
        // The remembered index survives DeleteButtons and may come from a larger set, hence the
        // check against the present count.
        MoveTo(m_RowColumn[1] < m_ButtonCount ? m_RowColumn[1] : kRowButtons);
    } else if (CasinoUi::Pressed(kDown) && row == 1) {
        MoveTo(m_RowColumn[0] < kRowButtons ? m_RowColumn[0] : 0);
    }
    // Fetched after the moves, so a select key pressed in the same update acts on the newly
    // selected button.
    CasinoButton* selected = GetButton(m_Selected);
    if (selected == nullptr) {
        return;
    }
    // The selection can rest on a disabled button, for instance when SetButtonEnabled found no
    // other; such a button sends nothing.
    if (CasinoUi::Pressed(kSelect) && selected->enabled) {
        CasinoUi::PlaySample(m_PressSound);
        selected->Press();
        m_Payload.index = m_Selected;
        m_Payload.toggled = selected->IsToggled() ? 1 : 0;
        // The value carries the text id, by which the game tells buttons apart, and the code
        // carries the index plus kToggledFlag when switched on.
        Send(kPressMessage, int32_t(selected->textId), m_Payload.index + (m_Payload.toggled ? kToggledFlag : 0));
    } else if (CasinoUi::Released(kSelect) && selected->enabled) {
        selected->Release();
    }
}

int32_t GSCasinoControlPanelState::Update() {
    for (int32_t i = 0; i < m_ButtonCount; ++i) {
        m_Buttons[i]->Update();
    }
    // An inactive panel holds its fade and ignores button input, but the pulses and help keys go
    // on.
    if (m_Active) {
        if (m_Fade == FADE_APPEARING) {
            m_Opacity += kFadeStep;
            if (m_Opacity >= 255) {
                m_Opacity = 255;
                m_Fade = FADE_SHOWN;
            }
        } else if (m_Fade == FADE_DISAPPEARING) {
            m_Opacity -= kFadeStep;
            if (m_Opacity < 1) {
                m_Opacity = 0;
                m_Fade = FADE_HIDDEN;
                // Deletion waits until the opacity reaches 0, as Draw needs the buttons during the
                // fade. Buttons added while the old set is fading out are deleted along with it.
                DeleteButtons();
            }
        } else if (m_Fade == FADE_SHOWN && !m_HelpLock) {
            Input();
        }
    }
    // Runs after Input on purpose of order: the select press that lifts the help lock has already
    // been kept from Input in this update, so it does not also press a button.
    HelpKeys();
    return -1;
}

void GSCasinoControlPanelState::Draw() {
    if (m_Fade == FADE_HIDDEN) {
        return;
    }
    const float opacity = float(m_Opacity) / 255.0f;
    for (int32_t i = 0; i < m_ButtonCount; ++i) {
        // Bottom-row buttons each get their own depth, counted from the left; those in the upper
        // row use 0.
        m_Buttons[i]->depthIndex = i < kRowButtons ? i : 0;
        m_Buttons[i]->Draw(m_Font, opacity);
    }
}
