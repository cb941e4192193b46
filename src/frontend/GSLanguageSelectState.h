#pragma once
// GSLanguageSelectState: the language screen, opened from the options menu and from
// the profile menu. One button per text language, the current one focused first.
// Pressing a button chooses its language (the current one chooses nothing) and leaves;
// back leaves without a choice. The switch runs while the screen unloads: the text
// layer reloads its sections in the new language (polled), and at its end the whole
// state tree reloads its texts.
//
// LanguageButton: a menu button that knows its language and holds its label (text 25
// formatted with the language's name).

#include "core/LString.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class LanguageButton : public MenuButton {
public:
    static constexpr int32_t LABEL_CAPACITY = 32;
    explicit LanguageButton(int32_t language);
    int32_t GetLanguage() const { return language; }
    // The label again from text 25 and the language's name.
    void Relabel();

private:
    int32_t language;
    lstring holder;
    char16_t wide[LABEL_CAPACITY] = {};
};

class GSLanguageSelectState : public GSMenuState {
public:
    static constexpr int32_t LANGUAGE_COUNT = 5;
    // The names shown, in the order of the language table (8-bit Latin-1).
    static const char* const kLanguageNames[LANGUAGE_COUNT];
    static constexpr const char* kStateName = "GSLanguageSelectState";
    static constexpr uint32_t LABEL_TEXT = 25;
    static constexpr int32_t STRIP_X = 415;
    static constexpr int32_t STRIP_Y = 237;
    static constexpr uint32_t STRIP_DEPTH = 0xFF38;
    static constexpr int32_t LOGO_X = 179;
    // The pressed-item id that leaves without a change (the panel's back button).
    static constexpr uint32_t LEAVE_ITEM_ID = 3;

    GSLanguageSelectState();
    ~GSLanguageSelectState() override = default;

    void Setup() override;
    // A pressed button chooses its language (unless it is the current one) and leaves.
    // Nothing is handled while the screen has a child.
    void OnMessage(States::GSMessage* message) override;
    // The menu's unload; then, with a language chosen, the polled language change.
    int32_t Unload() override;
    int32_t Reload() override;
    void Cleanup() override;

    int32_t GetChosen() const { return chosen; }
    int32_t GetUnloadStep() const { return unloadStep; }
    LanguageButton* GetButton(int32_t language) const;
    MenuStrip& GetStrip() { return strip; }

private:
    MenuStrip strip;
    LanguageButton* buttons[LANGUAGE_COUNT] = {};
    int32_t chosen = -1;
    int32_t unloadStep = 0;
};
