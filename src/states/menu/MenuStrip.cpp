// The menu strip: its sixteen-step open and close sequence, the item cascade, the
// instant show, and its decorations (star strip, title bars, selection pointer).

#include "states/menu/MenuPanel.h"

#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"

#include <cstring>

namespace {
constexpr float kSlideSpeed = 1500.0f; // pixels per second
constexpr float kTitleStageTime = 0.16f;
constexpr float kFadeRate = 0.2f;
constexpr int32_t kClosedWidth = 10;
} // namespace

MenuStrip::MenuStrip() = default;

bool MenuStrip::Runs() const { return runsWhilePaused || g_GamePaused == 0; }

bool MenuStrip::PointerUsed() const { return (flags & FLAG_POINTER) && autoLayout && itemList.GetCount() >= 2; }

uint32_t MenuStrip::Open(const char* ownerName, uint32_t argument) {
    const uint32_t opened = MenuPanel::Open(ownerName, argument);
    starStrip.secondsPerStar = 0.015f;
    LoadTitleImages();
    pointer.Init(MenuScrollArrows::MODE_PLAIN);
    // Has to follow the panel's Open, which sets the alpha to 255.
    if (flags & FLAG_FADE) SetAlpha(0, true);
    return opened;
}

void MenuStrip::LoadTitleImages() {
    for (MenuAnimImage& title : titleImages) {
        title.SetImage(GSMenuGraphics::LoadMaterial("MENUSTRIP"), true);
        title.SetColour(0, 0, 0, 255);
        // No width, so the bars stay invisible until step 3 scales them in.
        title.scaleX = 0.0f;
        title.scaleY = 1.0f;
    }
}

// Starts one button only; its MENU_ITEM_APPEARED message makes FilterMessage call this again for
// the next index. Null entries fail the cast and are passed over too.
bool MenuStrip::AppearFrom(int32_t index) {
    for (int32_t i = index; i < itemList.GetCount(); ++i) {
        if (auto* button = dynamic_cast<MenuButton*>(itemList.GetItem(i))) {
            button->Appear();
            return true;
        }
    }
    return false;
}

// The same search towards the start of the list; index -1, as from an empty list, finds nothing.
bool MenuStrip::DisappearFrom(int32_t index) {
    for (int32_t i = index; i >= 0; --i) {
        if (auto* button = dynamic_cast<MenuButton*>(itemList.GetItem(i))) {
            button->Disappear();
            return true;
        }
    }
    return false;
}

void MenuStrip::FitToItems(bool atOnce) {
    MenuPanel::FitToItems(atOnce);
    if (flags & FLAG_CASCADE) {
        for (int32_t i = 0; i < itemList.GetCount(); ++i) {
            MenuItemList* item = itemList.GetItem(i);
            if (item == nullptr) continue;
            // The target is read before the collapse, which would overwrite it. The item then has
            // height 0 and grows back to its laid-out height.
            const int32_t laidOut = int32_t(item->GetTargetHeight());
            item->SetHeight(0, true);
            item->SetHeight(laidOut, false);
            if (auto* button = dynamic_cast<MenuButton*>(item)) button->SetLabelFade(0.0f);
        }
    }
    PlacePointer(true);
    if (flags & FLAG_GROW) {
        // Saved before the width is cut to 10, as Enter(1) opens the box to this width.
        fullWidth = int32_t(GetWidth());
        SetWidth(kClosedWidth, true);
    }
}

void MenuStrip::PlacePointer(bool atOnce) {
    // Without a focused item, the pointer goes beside the first one.
    MenuItemList* beside = itemList.GetCount() > 0 ? itemList.GetItem(0) : nullptr;
    for (int32_t i = 0; i < itemList.GetCount(); ++i) {
        MenuItemList* item = itemList.GetItem(i);
        if (item && item->IsFocused()) {
            beside = item;
            break;
        }
    }
    if (beside == nullptr) return;
    // Uses the target rectangle, so the pointer heads for where the item will end up. An item at
    // (100, 50), 200 by 30, puts it at (320, 65).
    const Rect r = beside->GetTargetClientRect();
    pointer.Place(r.x + r.w + 20, r.y + r.h / 2, depth + 4, atOnce);
}

void MenuStrip::Show() { Enter(1); }

// Steps 1 to 6 go to 16 minus the step, so a strip hidden at step 2 starts at 14 and only undoes
// its fade and growth. A strip that never opened is marked closed without any animation.
void MenuStrip::Hide() {
    switch (step) {
    case 0: step = STEP_CLOSED; break;
    case 1: Enter(15); break;
    case 2: Enter(14); break;
    case 3:
        // Step 12 normally starts the emptying when it ends, but this path enters at 13 and passes
        // it by.
        if (flags & FLAG_STAR_STRIP) starStrip.StartEmptying();
        Enter(13);
        break;
    case 4: Enter(12); break;
    case 5: Enter(11); break;
    case 6: Enter(10); break;
    case 7:
    case 8: Enter(9); break;
    default: break; // already closing or closed
    }
}

// Starts the animations of a step, while Advance waits for them to end. A stage whose flag is off
// starts nothing here and is passed without waiting there.
void MenuStrip::Enter(int32_t newStep) {
    step = newStep;
    const Rect box = GetTargetClientRect();
    const int32_t boxTop = box.y - borderWidth;
    switch (step) {
    case 1:
        if (flags & FLAG_GROW) {
            // Only needed when neither FitToItems nor SetSlideOffset has given a width.
            if (fullWidth < 0) fullWidth = int32_t(GetTargetWidth());
            SetWidth(kClosedWidth, true);
            SetWidth(fullWidth, false);
            SetResizeSpeed(kSlideSpeed, MOVE_CONSTANT);
        }
        break;
    case 2:
        if (flags & FLAG_FADE) {
            SetAlpha(255, false);
            SetFadeRate(kFadeRate);
        }
        break;
    case 3:
        if (flags & FLAG_TITLES) {
            const int32_t cx = box.x + box.w / 2;
            // Both bars pop in at the same place near the top; step 4 then slides the second one
            // down.
            titleImages[0].SetPosition(cx, boxTop + titleTopOffset, true);
            titleImages[0].SetDepth(depth + 2);
            titleImages[1].SetPosition(cx, boxTop + titleTopOffset, true);
            titleImages[1].SetDepth(depth + 2);
            for (MenuAnimImage& title : titleImages) {
                title.scaleX = 0.0f;
                title.scaleY = 1.0f;
                title.SetScaleAnim(0.0f, kTitleStageTime, 0.0f, titleScale, true, false);
            }
        }
        break;
    case 4:
        if (flags & FLAG_TITLES) {
            titleImages[1].SetMoveSpeed(kSlideSpeed, MOVE_CONSTANT);
            // With the box top at 100, a target height of 300 and an offset of 20, the bar comes
            // to rest at 380.
            titleImages[1].SetY(boxTop - titleBottomOffset + int32_t(GetTargetHeight()), false);
        }
        break;
    case 5:
        if ((flags & FLAG_CASCADE) && itemList.GetCount() > 0) {
            // Cleared before the first item starts, because FilterMessage ends the cascade when it
            // finds this flag set.
            flags &= ~FLAG_APPEARED;
            flags |= FLAG_DISAPPEARED;
            // With no button in the list no message would come, so the flag is set here and step 5
            // does not wait for ever.
            if (!AppearFrom(0)) flags |= FLAG_APPEARED;
        }
        break;
    case 6:
        if (PointerUsed()) pointer.Show();
        break;
    case 9: OnClosing(); break;
    case 10:
        if (PointerUsed()) pointer.Hide();
        break;
    case 11:
        if ((flags & FLAG_CASCADE) && itemList.GetCount() > 0) {
            flags &= ~FLAG_DISAPPEARED;
            flags |= FLAG_APPEARED;
            // The items leave in reverse order, beginning with the last.
            if (!DisappearFrom(itemList.GetCount() - 1)) flags |= FLAG_DISAPPEARED;
        }
        break;
    case 12:
        if (flags & FLAG_TITLES) {
            titleImages[1].SetMoveSpeed(kSlideSpeed, MOVE_CONSTANT);
            titleImages[1].SetY(int32_t(titleImages[0].GetTargetY()), false);
        }
        break;
    case 13:
        if (flags & FLAG_TITLES) {
            for (MenuAnimImage& title : titleImages) {
                // Passes the current scale instead of titleScale, since the strip may be closed
                // before the bars reach full size.
                title.SetSecondScaleAnim(0.0f, kTitleStageTime, 0.0f, title.scaleX, true, false);
            }
        }
        break;
    case 14:
        if (flags & FLAG_FADE) {
            SetAlpha(0, false);
            SetFadeRate(kFadeRate);
        }
        break;
    case 15:
        if (flags & FLAG_GROW) {
            SetWidth(kClosedWidth, false);
            SetResizeSpeed(kSlideSpeed, MOVE_CONSTANT);
        }
        break;
    default: break;
    }
}

// Moves on by at most one step per call, so even a strip with all its stages turned off takes
// several calls to open.
void MenuStrip::Advance() {
    const bool titles = (flags & FLAG_TITLES) != 0;
    auto stageRunning = [this](uint32_t bit) {
        return (titleImages[0].GetAnimFlags() & bit) || (titleImages[1].GetAnimFlags() & bit);
    };
    const bool noCascade = !(flags & FLAG_CASCADE) || itemList.GetCount() == 0;
    switch (step) {
    case 1:
        if (!(flags & FLAG_GROW) || IsAtTargetSize(0.1f)) Enter(2);
        break;
    case 2:
        if (!(flags & FLAG_FADE) || IsAtTargetColour(0.5f)) {
            // Restarted as step 3 begins, so the stars fill while the title bars pop in.
            if (flags & FLAG_STAR_STRIP) starStrip.Restart();
            Enter(3);
        }
        break;
    case 3:
        if (!titles || !stageRunning(MenuAnimImage::STAGE1_RUNNING)) Enter(4);
        break;
    // The slide of the second bar is not waited for; it overlaps the appearing items.
    case 4: Enter(5); break;
    case 5:
        if ((flags & FLAG_APPEARED) || noCascade) Enter(6);
        break;
    case 6:
        if (pointer.IsShown()) {
            // Set before the hook runs, so an OnOpened that calls Hide finds step 7 and closes
            // from step 9.
            step = 7;
            OnOpened();
        }
        break;
    case 7:
        UpdateOpening();
        // A derived strip can hold the opening here by returning false from IsOpeningDone.
        if (IsOpeningDone()) step = STEP_OPEN;
        break;
    case 9:
        UpdateClosing();
        if (IsClosingDone()) Enter(10);
        break;
    case 10:
        if (pointer.IsHidden()) Enter(11);
        break;
    case 11:
        if ((flags & FLAG_DISAPPEARED) || noCascade) Enter(12);
        break;
    case 12:
        if (flags & FLAG_STAR_STRIP) starStrip.StartEmptying();
        Enter(13);
        break;
    case 13:
        // Waits for the stars as well as the bars, so the box does not fade while the star strip
        // is still emptying.
        if ((!titles || !stageRunning(MenuAnimImage::STAGE2_RUNNING)) && !starStrip.IsEmptying()) Enter(14);
        break;
    case 14:
        if (!(flags & FLAG_FADE) || IsAtTargetColour(0.5f)) Enter(15);
        break;
    case 15:
        if (!(flags & FLAG_GROW) || IsAtTargetSize(0.15f)) step = STEP_CLOSED;
        break;
    default: break; // 0, 8 and 16 wait for Show or Hide
    }
}

void MenuStrip::Arrange() {
    if (!Runs()) return;
    // Comes before the layout pass, so animations started by a new step already move in this one.
    Advance();
    MenuPanel::Arrange();
    PlacePointer(false);
    pointer.Update();
    starStrip.Update();
    titleImages[0].Update();
    titleImages[1].Update();
}

bool MenuStrip::FilterMessage(States::GSMessage* message) {
    if (message->code == MENU_ITEM_APPEARED) {
        const int32_t index = itemList.IndexOfId(message->itemId);
        // When item 0 reports, the search goes on from 1. An unknown id, or no button left, marks
        // the cascade as finished, which lets step 5 end.
        if ((flags & FLAG_APPEARED) || index < 0 || !AppearFrom(index + 1)) flags |= FLAG_APPEARED;
        return false;
    }
    if (message->code == MENU_ITEM_DISAPPEARED) {
        const int32_t index = itemList.IndexOfId(message->itemId);
        // Index 0 is the last to leave, so it ends the cascade as well.
        if ((flags & FLAG_DISAPPEARED) || index <= 0 || !DisappearFrom(index - 1)) flags |= FLAG_DISAPPEARED;
        return false;
    }
    if (step >= 1 && step <= 7) {
        if (message->code == MENU_PRESSED && (message->itemId == ID_SELECT || message->itemId == ID_DIRECTION)) {
            ShowInstantly();
            // The press is used up by the skip and does not also activate an item.
            return false;
        }
        if (message->code == MENU_PRESSED && message->itemId == ID_BACK) return MenuPanel::FilterMessage(message);
        // Other messages are held back during the opening; only the notice that ShowInstantly
        // sends gets through to the owner.
        return std::strcmp(message->text, kShowedInstantly) == 0;
    }
    return MenuPanel::FilterMessage(message);
}

void MenuStrip::ShowInstantly() {
    // The loop below runs MenuPanel::Update, which may see the same button press again and come
    // back here through FilterMessage.
    if (flags & FLAG_SHOWING_INSTANTLY) return;
    flags |= FLAG_SHOWING_INSTANTLY;
    States::GSMessage message;
    message.SetText(kShowedInstantly);
    SendMessage(&message);
    if (step == STEP_CLOSED_AT_START || step == STEP_CLOSED) Show();
    int32_t steps = 0;
    // Plays the opening by running whole steps back to back, so the hooks and the item cascade
    // still take place. The limit ends the loop when IsOpeningDone stays false or a pause makes
    // Arrange return early.
    while (step != STEP_OPEN && steps < kMaxInstantSteps) {
        MenuPanel::Update();
        Arrange();
        ++steps;
    }
    if (step != STEP_OPEN) {
        DebugPrint("WARNING: MenuStrip::ShowInstantly: still at step %d after %d steps, forced open\n", step, steps);
        step = STEP_OPEN;
    }
    flags &= ~FLAG_SHOWING_INSTANTLY;
}

void MenuStrip::Draw() {
    MenuPanel::Draw();
    if (plain) return;
    const Rect client = GetClientRect();
    // Set on each draw so the stars follow the box while it changes size, 5 pixels clear of its
    // top and bottom.
    starStrip.SetRect(client.x + 8, client.y + 5, depth + 2, 0, int32_t(GetHeight()) - 10, true);
    starStrip.Draw();
    titleImages[0].Draw();
    titleImages[1].Draw();
    // showPointer affects only the drawing; the sequence still shows, hides and moves the pointer.
    if (PointerUsed() && showPointer) pointer.Draw();
}
