#pragma once
// The two states at the top of the state tree: the root, one static object that
// exists for the whole run and ticks and draws the tree, and the front end's top
// state, its only child, below which every screen and the game itself run.

#include "states/BaseState.h"
#include "states/menu/GSButtonStack.h"
#include "states/flash/FlashTransition.h"

class GlobalTopState : public States::BaseState {
public:
    GlobalTopState();
    ~GlobalTopState() override;
    // The root never leaves.
    int32_t Update() override { return -1; }
    // Draws the safe-area guides over everything while their switch is on.
    void Draw() override;

    // The guide switch, off at start.
    static void SetSafeAreaGuides(bool on);
    static bool SafeAreaGuides();

private:
    static bool s_SafeAreaGuides;
};

// The root of the state tree, made on first use.
GlobalTopState& GetGlobalTopState();
// Shuts the root down and deletes it, when it was made (at exit).
void DestroyGlobalTopState();

class GSTopState : public States::BaseState {
public:
    GSTopState();
    ~GSTopState() override;
    // The running top state; null before its set-up and after its clean-up.
    static GSTopState* Instance();

    void Setup() override;
    // The front end's load: text sections 0, then 5, the shared menu graphics, then the
    // front-end sounds, the resource icons and the font manager's bank.
    int32_t Load() override;
    // After a language change: the icons of the new language.
    int32_t Reload() override;
    void Cleanup() override;
    int32_t Update() override;
    // Draws the HUD's dialogs (the transition overlay) while no in-game HUD does, and
    // the button-prompt bar while prompts are on (after the screens below it).
    void Draw() override;
    FlashTransition& Transition() { return m_Transition; }
    // Every tick: while the focus navigation flag is set, the game buttons move the focus
    // of the current focus group and press its focused control.
    void Control() override;
    void SetFocusNavigation(bool on) { m_FocusNavigation = on; }
    bool GetFocusNavigation() const { return m_FocusNavigation; }

    // The button-prompt bar: fed, updated and drawn while the enable count is 1 or more
    // (0 at set-up). Screens add their prompts every frame; a prompt is ignored while
    // prompts are off.
    void EnableButtonPrompts() { ++m_PromptEnableCount; }
    void DisableButtonPrompts() { --m_PromptEnableCount; }
    bool ButtonPromptsOn() const { return m_PromptEnableCount > 0; }
    void AddButtonPrompt(int32_t button, uint32_t textId);
    GSButtonStack& GetButtonStack() { return m_ButtonStack; }

private:
    // Polls the trading world's load until it is done, then logs the outcome.
    void LoadWorld();

    static GSTopState* s_Instance;
    int32_t m_LoadStep = 0;
    bool m_WorldLoaded = false;
    bool m_FocusNavigation = false;
    int32_t m_PromptEnableCount = 0;
    GSButtonStack m_ButtonStack;
    FlashTransition m_Transition;
};

// Creates the top state and spawns it as the root's child (the start hook's callback).
void SpawnGSTopState(States::BaseState* root);
