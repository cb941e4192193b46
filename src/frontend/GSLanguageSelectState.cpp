// The language screen and its buttons.
#include "frontend/GSLanguageSelectState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"

// A hex escape takes in every hex digit that follows it; the O after \xD1 is not one, so the
// escape ends there and gives the single Latin-1 letter.
const char* const GSLanguageSelectState::kLanguageNames[LANGUAGE_COUNT] = {"ENGLISH", "FRANCAIS", "DEUTSCH",
                                                                             "ITALIANO", "ESPA\xD1OL"};

// The base class is built before the `wide` buffer, so it starts with no label and Relabel
// supplies one afterwards.
LanguageButton::LanguageButton(int32_t language) : MenuButton(nullptr, true), language(language) {
    Relabel();
}

void LanguageButton::Relabel() {
    const char* name = language >= 0 && language < GSLanguageSelectState::LANGUAGE_COUNT
                           ? GSLanguageSelectState::kLanguageNames[language]
                           : "";
    holder.Format(text::Get(GSLanguageSelectState::LABEL_TEXT), name);
    holder.ToWide(wide, LABEL_CAPACITY);
    SetLabel(wide);
}

GSLanguageSelectState::GSLanguageSelectState() {
    SetName(kStateName);
    SetLogoName("LANGUAGELOGO");
}

LanguageButton* GSLanguageSelectState::GetButton(int32_t language) const {
    return language >= 0 && language < LANGUAGE_COUNT ? buttons[language] : nullptr;
}

void GSLanguageSelectState::Setup() {
    GSMenuState::Setup();
    GetLogo().SetPosition(LOGO_X, int32_t(GetLogo().GetTargetY()), true);
    AttachDialog(&strip, 0);
    strip.SetAlignment(1, 1);
    strip.SetPosition(STRIP_X, STRIP_Y, true);
    strip.SetDepth(STRIP_DEPTH);
    strip.GetItemList().Resize(LANGUAGE_COUNT);
    chosen = -1;
    unloadStep = 0;
    for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
        const bool current = language == g_CurrentLanguage;
        auto* button = new LanguageButton(language);
        // An answer of 0 means the list did not take the button, so it is deleted here and its
        // entry in `buttons` stays null. Code that walks the array has to allow for such gaps.
        if (strip.GetItemList().AddItem(button, false) == 0) {
            delete button;
            continue;
        }
        buttons[language] = button;
        if (current) {
            strip.GetFocusGroup().Add(&button->GetControl(), true);
            strip.GetFocusGroup().SetFocus(&button->GetControl());
        }
    }
    strip.ActivateFocusGroup();
    strip.SetOption(0, 1);
    strip.SetOption(1, 0);
    strip.Show();
}

void GSLanguageSelectState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (HasActiveChild()) return;
    if (message->fromMenu != 0 && message->code == MENU_PRESSED && message->itemId != 0) {
        if (message->itemId == LEAVE_ITEM_ID) {
            LeaveState();
        } else {
            for (LanguageButton* button : buttons) {
                if (button == nullptr || button->GetId() != message->itemId) continue;
                // Pressing the current language leaves `chosen` at -1, and Unload then ends
                // without a language change.
                if (button->GetLanguage() != g_CurrentLanguage) chosen = button->GetLanguage();
                LeaveState();
                break;
            }
        }
    }
    GSMenuState::OnMessage(message);
}

// Called again while it answers -1. The step records that the menu's own unload is done, so the
// later calls only poll the language change.
int32_t GSLanguageSelectState::Unload() {
    if (unloadStep == 0) {
        if (GSMenuState::Unload() == -1) return -1;
        unloadStep = 1;
    }
    if (chosen < 0) return 0;
    const int32_t result = text::SetLanguage(chosen);
    if (result == -1) return -1;
    if (result != 0) DebugPrint("WARNING: GSLanguageSelectState: language %d could not be set\n", chosen);
    // Cleared so that another call does not start the same change again.
    chosen = -1;
    return 0;
}

// The format text belongs to the language, so each label is built again once the menu has
// reloaded; the language names come from the fixed table and stay the same.
int32_t GSLanguageSelectState::Reload() {
    if (GSMenuState::Reload() == -1) return -1;
    for (LanguageButton* button : buttons) {
        if (button != nullptr) button->Relabel();
    }
    return 0;
}

void GSLanguageSelectState::Cleanup() {
    GSMenuState::Cleanup();
    strip.DeactivateFocusGroup();
    strip.GetItemList().Clear(true);
    // The list's buttons are gone after the Clear, so these pointers must not outlive it.
    for (LanguageButton*& button : buttons) button = nullptr;
    DetachDialog();
}
