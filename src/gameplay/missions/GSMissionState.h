#pragma once
// The base of every mission: a staged gameplay state that ties the mission to its record
// in the trading world, loads the mission's own archive (into a "Mission" bank of its
// own), sample bank, speech bank and music playlist, holds the player's truck while the
// count-down intro movie plays and releases it on the movie's "go", drives the mission
// HUD (timer, counter, ten-second warning clip and message panel), decides pass or fail
// from the derived mission's tests and the timer, plays the win or lose movie, pays the
// reward and writes the outcome into the record, the profile and the gallery.
//
// Derived missions fill in IsMissionComplete and IsMissionFailed (or return a result
// from their own UpdatePlay) and name their assets in their constructors.
//
// Names are built from the mission number: "MISSMUSIC%d", "MissionSound%d",
// "Mission%d_Speech" and "missionphy%d".

#include "gameplay/hud/CashRewardText.h"
#include "gameplay/hud/EventClips.h"
#include "gameplay/hud/GSSlidePanel.h"
#include "gameplay/hud/GSTimeDisplay.h"
#include "gameplay/ingame/GSStagedState.h"
#include "frontend/LoadWait.h"
#include "sound/Sound.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class Archive;
class GameLaunchInfo;
class lstring;
class MissionDef;
class SampleArchive;
class SpeechBank;
class T_ARCBANK;
class VehicleMover;

// Set while a mission runs: the local-state manager fires no region triggers and the
// pause menu uses its mission wording.
extern uint8_t g_InMission;
// Set by a mission played outside a career when it ends: the game goes back to the
// front end rather than on with a career.
extern uint8_t g_MissionEndFlag;

class GSMissionState : public GSStagedState {
public:
    static constexpr int32_t kNoMission = 13;
    static constexpr int32_t kNameLength = 64;
    static constexpr int32_t kArchiveNameLength = 128;
    static constexpr const char* kIntroMovie = "CountdownFlash";
    static constexpr const char* kGoLabel = "go";
    static constexpr float kResultHold = 1.0f;
    static constexpr float kHurryBelow = 10.0f;
    static constexpr float kWarningBelow = 11.0f;
    static constexpr float kMessageSeconds = 2.0f;
    // Parent slots of the "Mission" bank, in the parent's slot size.
    static constexpr int32_t kMissionBankSlots = 96;
    static constexpr int32_t kTimerDepth = 65315;
    static constexpr int32_t kMovieDepth = 65423;
    static constexpr int32_t kResultDepth = 65295;

    GSMissionState();
    ~GSMissionState() override;

    // --- The state's operations. ---
    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Start() override {}
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    // A mission acts on no state message: it is ended through the leave request.
    void OnMessage(States::GSMessage* message) override;
    int32_t UpdateIntro() override;
    int32_t UpdatePlay() override;
    int32_t UpdateOutro() override;
    void OnSetupDone() override;
    void OnIntroDone() override;
    void OnWon() override;
    void OnLost() override;
    void OnResultDone() override;
    int32_t EndPlay(int32_t result, uint32_t argument) override;

    // --- The mission's own slots. ---
    // Names "missionphy%d" as the launch block's second archive when asked to; the
    // in-game state calls it before it builds the world.
    virtual void LoadMissionPhysics(GameLaunchInfo* launch);
    virtual void OnPlayStart() {}
    virtual void OnCleanup() {}
    virtual void OnUpdate() {}
    virtual bool IsMissionComplete() { return false; }
    virtual bool IsMissionFailed() { return false; }

    // --- For derived missions. ---
    void SetMissionArchive(const char* name);
    // What most missions set alike: their archive with its physics, the sample and speech
    // banks, and the win and lose movies in the current language.
    void SetStandardResources(const char* archive, const char* winMovie, const char* loseMovie);
    void SetWinMovie(const char* name);
    void SetLoseMovie(const char* name);
    void SetIntroMovie(const char* name);
    void UseSampleBank(bool on) { m_UseSampleBank = on; }
    void UseSpeechBank(bool on) { m_UseSpeechBank = on; }
    void SetLoadMissionPhysics(bool on) { m_LoadMissionPhysics = on; }
    void SetWorldBanks(bool local, bool roaming) {
        m_UsesLocalBanks = local;
        m_UsesRoamingBanks = roaming;
    }
    Archive* GetMissionArchive() const { return m_Archive; }
    // The "Mission" sub-bank, else the "Graphics" bank.
    T_ARCBANK* GetMissionBank() const;
    SampleArchive* GetSampleArchive() const { return m_SampleArchive; }
    // Queues a line of the mission's speech bank (nothing without one).
    virtual void Say(const char* line);
    void SayConversation(int32_t id);
    void SayConversation(const char* name);
    // The "Check" sample at full volume; true when it played.
    bool PlayCheckSound();
    void ShowMessage(uint32_t textId);
    // A text of the mission's own making in the message panel, for the same 2.0 s.
    void ShowMessageText(const lstring& text);
    void SetMessageColours(uint32_t text, uint32_t shadow);
    // The counter shows value / maximum; a rise plays the collect clip and adds the
    // record's bonus time to the timer.
    void SetCounter(int32_t value, int32_t maximum);
    void PlayResultMovie(bool win);
    // Once per mission: the truck is the player's and the game clock runs.
    void StartDriving();
    // The player's truck (tests place one of their own).
    virtual VehicleMover* PlayerTruck();

    // --- Read by the in-game state, the pause menu and tests. ---
    int32_t GetMissionNumber() const { return GetKind(); }
    MissionDef* GetRecord() const { return m_Record; }
    bool IsCareerMission() const { return m_Career; }
    bool UsesLocalBanks() const { return m_UsesLocalBanks; }
    bool UsesRoamingBanks() const { return m_UsesRoamingBanks; }
    bool HasTimer() const { return m_HasTimer; }
    bool HasCounter() const { return m_HasCounter; }
    bool IsPlayEnded() const { return m_PlayEnded; }
    bool IsOutroDone() const { return m_OutroDone; }
    bool IsDrivingStarted() const { return m_ClockStarted; }
    bool WasHurrySaid() const { return m_HurrySaid; }
    int32_t GetLoadStep() const { return m_LoadStep; }
    const char* GetPendingMovie() const { return m_PendingMovie; }
    const char* GetWinMovie() const { return m_WinMovie; }
    const char* GetLoseMovie() const { return m_LoseMovie; }
    const char* GetIntroMovie() const { return m_IntroMovie; }
    const char* GetArchiveName() const { return m_ArchiveCount > 0 ? m_ArchiveName : ""; }
    GSMissionClock& TimerPanel() { return m_Timer; }
    GSMissionScore& CounterPanel() { return m_Counter; }
    GSMissionCountdown& WarningClip() { return m_Warning; }
    GSSlidePanel& MessagePanel() { return m_Message; }
    CashRewardText& RewardText() { return m_Reward; }
    FlashMovieDialog& MovieDialog() { return m_Movie; }
    bool IsWarningShown() const { return m_WarningShown; }

protected:
    void SetMissionNumber(int32_t number) { SetKind(number); }
    void ClearTimer() { m_HasTimer = false; }
    void ClearCounter() { m_HasCounter = false; }
    // The mission-code action point's 16-bit value as the timer's seconds (the user
    // points first, else the global ones); `floor` when the value is below 1 (0 keeps
    // negative values at 0).
    void SetTimeFromStartPoint(float floor);
    // Updates the movie, the panels, the warning and "Hurry"; then "Fail" with 2 or
    // "Pass" with 1 on the mission's tests, else -1. The kinds call it after their own
    // play step.
    int32_t BasePlayStep();
    bool IsOutroRunning() const { return GetCurrentStage() == OUTRO; }
    // For a mission whose outro ends at once (the game then finishes as after any outro).
    void MarkOutroDone() { m_OutroDone = true; }
    // A mission that makes itself part of the career whatever way it was launched.
    void SetCareer(bool on) { m_Career = on; }
    // Where the timer panel sits, from (615, 5).
    void SetTimerOffset(int32_t x, int32_t y) {
        m_TimerOffsetX = x;
        m_TimerOffsetY = y;
    }
    // The next dip below ten seconds says "Hurry" again.
    void AllowHurryAgain() { m_HurrySaid = false; }

    bool m_HasTimer = true;
    bool m_HasCounter = true;
    int32_t m_MissionCode = 0;

private:
    // Answers the intro movie's "go".
    class MovieListener : public FlashLabelListener {
    public:
        explicit MovieListener(GSMissionState* owner) : m_Owner(owner) {}
        void OnLabel(FlashDialog* dialog, const char* name, int32_t index, float time) override;

    private:
        GSMissionState* m_Owner;
    };

    void RequestAssets();
    bool AssetsLoaded();
    // One poll of the pending result movie: started, dropped (never fits or is missing)
    // or still waiting for room.
    void TryResultMovie();
    void SaveAndHideHud();
    void RemoveHudWidgets();
    bool MovieDone() const;

    MissionDef* m_Record = nullptr;
    GSMissionClock m_Timer;
    GSMissionScore m_Counter;
    GSMissionCountdown m_Warning;
    bool m_HurrySaid = false;
    bool m_OutroDone = false;
    bool m_WarningShown = false;
    int32_t m_TimerOffsetX = -135;
    int32_t m_TimerOffsetY = 40;
    int32_t m_LoadStep = 0;
    int32_t m_ArchiveCount = 0;
    char m_ArchiveName[kArchiveNameLength] = {};
    Archive* m_Archive = nullptr;
    T_ARCBANK* m_ParentBank = nullptr;
    T_ARCBANK* m_MissionBank = nullptr;
    bool m_AssetsRequested = false;
    bool m_UseSampleBank = false;
    bool m_UseSpeechBank = false;
    SampleArchive* m_SampleArchive = nullptr;
    SpeechBank* m_SpeechBank = nullptr;
    bool m_PlayEnded = false;
    char m_IntroMovie[kNameLength] = {};
    char m_WinMovie[kNameLength] = {};
    char m_LoseMovie[kNameLength] = {};
    FlashMovieDialog m_Movie;
    bool m_MovieLoaded = false;
    float m_ResultHold = kResultHold;
    bool m_Career = false;
    bool m_UsesLocalBanks = false;
    bool m_UsesRoamingBanks = false;
    char m_PendingMovie[kNameLength] = {};
    bool m_ResultMovieShown = false;
    bool m_ResultStarted = false; // the result movie has been told to play
    bool m_LoadMissionPhysics = false;
    GSSlidePanel m_Message;
    float m_MessageTime = 0.0f;
    uint8_t m_SavedHud = 1;
    bool m_HudSaved = false;
    MovieListener m_Listener{this};
    bool m_ClockStarted = false;
    Sound m_CheckSound;
    bool m_CheckBound = false;
    int32_t m_LastCounter = 0;
    CashRewardText m_Reward;
    // Bounded waits: the load's assets, then the result movie's room in its bank and the
    // clips' unload.
    LoadWait m_Wait[4];
    bool m_Settled[4] = {};
    LoadWait m_ResultWait;
    bool m_Unloading = false;
};

// The class of a mission state by the mission record's name id; null for an id with no
// mission class (yet). MissionFactory::Install hands it to the trading world.
namespace MissionFactory {
States::BaseState* Create(int32_t nameId, const char* stateName);
void Install();
// The name ids the factory makes a class for.
bool Makes(int32_t nameId);
} // namespace MissionFactory
