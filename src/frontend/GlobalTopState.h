#pragma once
// The two states at the top of the state tree: the root, one static object that
// exists for the whole run, ticks and draws the tree and owns the one screen fade; and
// the front end's top state, its only child, which loads what every screen shares,
// serves the screens (fade and load-screen requests, the button-prompt bar) and, when
// it is asked to leave, releases everything again and ends the program.

#include "frontend/BufferedImageBank.h"
#include "frontend/LoadScreen.h"
#include "frontend/LoadWait.h"
#include "states/BaseState.h"
#include "states/menu/GSButtonStack.h"
#include "states/flash/FlashTransition.h"

class Archive;

class GlobalTopState : public States::BaseState {
public:
    static constexpr float FADE_RATE = 2.0f;         // level units per second
    static constexpr int32_t FADE_DEPTH = 65445;
    static constexpr float FADE_THRESHOLD = 1.0f / 51.0f; // nothing drawn at or below

    GlobalTopState();
    ~GlobalTopState() override;
    // The root never leaves. It keeps the renderer's pause equal to the game's pause,
    // except while a level load is under way.
    int32_t Update() override;
    // Holds the pausable state timers still while the game is paused.
    void Control() override;
    // Draws the safe-area guides over everything while their switch is on.
    void Draw() override;

    // The fade: 0.0 the picture fully visible, 1.0 fully black. A new target more
    // than 0.01 away from the current one starts a fade (pending, not reached); the
    // target is clamped to 0..1; an instant fade sets the level at once. The region:
    // 0 whole screen, 1 left half, 2 right half, 3 top half, 4 bottom half.
    void SetFade(float target, bool instant, bool whilePaused, int32_t region);
    // The target has been reached and no new one is pending.
    bool IsFadeDone() const { return m_FadeReached && !m_FadePending; }
    // Once per step: moves the level toward the target by the step time x the rate
    // (not while paused, unless the fade was asked to go on while paused).
    void UpdateFade();
    // The black quad over the fade region, alpha = level x 254 (drawn after the tree).
    void DrawFade() const;
    // Mirrors the game clock's pause.
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    float GetFadeLevel() const { return m_FadeLevel; }
    float GetFadeTarget() const { return m_FadeTarget; }
    int32_t GetFadeRegion() const { return m_FadeRegion; }
    // The fade of a fresh run (tests, and a new start).
    void ResetFade();

    // The guide switch, off at start.
    static void SetSafeAreaGuides(bool on);
    static bool SafeAreaGuides();

private:
    static bool s_SafeAreaGuides;
    bool m_Paused = false;
    bool m_FadeWhilePaused = false;
    float m_FadeLevel = 0.0f;
    float m_FadeTarget = 0.0f;
    float m_FadeRate = FADE_RATE;
    int32_t m_FadeRegion = 0;
    bool m_FadeReached = false;
    bool m_FadePending = true;
    int32_t m_FadeDepth = FADE_DEPTH;
};

// The root of the state tree, made on first use.
GlobalTopState& GetGlobalTopState();
// Shuts the root down and deletes it, when it was made (at exit).
void DestroyGlobalTopState();

class GSTopState : public States::BaseState {
public:
    static constexpr int32_t LAST_LOAD_STEP = 14;
    static constexpr int32_t LAST_UNLOAD_STEP = 9;
    static constexpr int32_t BACKDROP_DEPTH = 65326;

    GSTopState();
    ~GSTopState() override;
    // The running top state; null before its set-up and after its clean-up.
    static GSTopState* Instance();

    // Shows the picture show's current picture while the state loads.
    void DrawLoad() override;
    void Draw() override;
    void Setup() override;
    // The front end's load, one step per call (see GSTopStateLoad.cpp).
    int32_t Load() override;
    void Start() override {}
    int32_t Update() override;
    // The unload starts at step 1.
    void Stop() override { m_UnloadStep = 1; }
    int32_t Unload() override;
    void Cleanup() override;
    void Control() override;
    // After a language change: the icons of the new language and the load screen's text.
    int32_t Reload() override;
    // Every message is ignored.
    void OnMessage(States::GSMessage* /*message*/) override {}

    // Fade requests: while the count is 1 or more the screen fades to black (and the
    // pause key is blocked); instant sets the level at once; apply-now applies the
    // request at once instead of at the next update. A pop with no request left is
    // refused (logged).
    void PushFade(bool instant, bool applyNow);
    void PopFade(bool instant, bool applyNow);
    void ApplyFade();
    bool IsFadedOut() const { return m_FadeRequests > 0; }
    static bool IsFadeComplete();
    int32_t GetFadeRequests() const { return m_FadeRequests; }

    // Load-screen requests: the screen shows while the count is 1 or more; the first
    // request chooses plain (no pictures) or with pictures. A pop with no request left
    // is refused (logged).
    void PushLoadScreen(bool plain);
    void PopLoadScreen();
    bool IsLoadScreenRequested() const { return m_LoadScreenRequests > 0; }
    int32_t GetLoadScreenRequests() const { return m_LoadScreenRequests; }
    LoadScreen& GetLoadScreen() { return m_LoadScreen; }
    BufferedImageBank& GetPictureShow() { return m_PictureShow; }

    // The button-prompt bar: fed, updated and drawn while the enable count is 1 or more
    // (0 at set-up). Screens add their prompts every frame; a prompt is ignored while
    // prompts are off or a load screen is requested.
    void EnableButtonPrompts() { ++m_PromptEnableCount; }
    void DisableButtonPrompts();
    bool ButtonPromptsOn() const { return m_PromptEnableCount > 0; }
    int32_t GetPromptEnableCount() const { return m_PromptEnableCount; }
    void AddButtonPrompt(int32_t button, uint32_t textId);
    GSButtonStack& GetButtonStack() { return m_ButtonStack; }
    FlashTransition& Transition() { return m_Transition; }

    // Every tick: while the focus navigation flag is set, the game buttons move the focus
    // of the current focus group and press its focused control.
    void SetFocusNavigation(bool on) { m_FocusNavigation = on; }
    bool GetFocusNavigation() const { return m_FocusNavigation; }

    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }
    // A required file failed: the program is ending with its fatal message.
    bool HasLoadFailed() const { return m_LoadFailed; }
    Archive* GetParticleArchive() const { return m_ParticleArchive; }

private:
    // One step of the load; a wait leaves the step number unchanged.
    int32_t LoadStep();
    int32_t UnloadStep();
    // Ends start-up with the fatal message naming the file.
    void FailRequired(const char* name);
    // Polls the trading world's load until it is done, then logs the outcome.
    void LoadWorld();

    static GSTopState* s_Instance;
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    int32_t m_LoadScreenRequests = 0;
    int32_t m_FadeRequests = 0;
    bool m_FadeInstant = false;
    int32_t m_PromptEnableCount = 0;
    bool m_FocusNavigation = false;
    bool m_PictureClose = false;
    bool m_LoadFailed = false;
    bool m_WorldLoaded = false;
    Archive* m_ParticleArchive = nullptr;
    LoadWait m_Wait;
    FlashTransition m_Transition;
    GSButtonStack m_ButtonStack;
    BufferedImageBank m_PictureShow;
    LoadScreen m_LoadScreen;
};

// Creates the top state and spawns it as the root's child (the start hook's callback).
void SpawnGSTopState(States::BaseState* root);

// "AutoSave.arc" in the static graphics bank while the front end runs (null otherwise).
extern Archive* g_AutoSaveArchive;
// The front end's picture list (empty).
extern const char* const g_FrontEndPictures[];
