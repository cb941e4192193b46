#pragma once
// A town's bar. The trading post spawns it on "EXIT:BAR". The bar shows its 3D scene
// (GSBar3DState, cascaded sub-state 0) in which the barman, the juror and the bar's other
// characters stand, runs the notice board beside it (GSNoticeBoardState, sub-state 1) and
// drives the bar's cut-scene line by line: every step of the talk chain sends
// "CHANGELINE" with a line request whose reply text is the message that starts the next
// step. The cut-scene's own message events to "GSBarState" enter the same chain.
//
// From the bar menu (GSBarMenuState) the player talks to the barman, talks to or pays the
// juror, opens the rival's upgrade shop, plays the town's casino game or leaves through
// the farewell. A job offered by the barman opens the barman conversation
// (GSBarmanState).
//
// The bar goes on when a part of it is missing: without "BARMENU.ARC" the panels draw
// without their pictures; a scene that cannot be made, or a cut-scene that ends without
// starting to play, enables the bar at once (both logged).

#include "camera/cutscene/CutSceneRequest.h"
#include "frontend/LoadWait.h"
#include "gameplay/ingame/GSStagedState.h"
#include "trading/casino/GSCasinoState.h"
#include "trading/towns/GSStoreState.h"

#include <cstdint>

class Archive;
class BarMan;
class GSBarMenuState;
class Juror;
class Location;
class MissionDef;

// One entry of the bar's character block {actor index, character number, line code,
// absent flag, extra}: the store's initial-line entry.
using BarCharacter = StoreInitialLine;

class GSBarState : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSBarState";
    static constexpr const char* kCutSceneState = "CutSceneState";
    static constexpr const char* kBarArchive = "BARMENU.ARC";
    static constexpr int32_t kSceneSubState = 0;
    static constexpr int32_t kNoticeSubState = 1;
    static constexpr int32_t kCharacterLocalType = 9;
    static constexpr int32_t kRivalNameId = 299;
    static constexpr int32_t kRivalCheat = 6;
    static constexpr int32_t kCharacters = 10;
    static constexpr float kArrivalDelay = 1.0f;
    static constexpr float kArrivalUsed = -666.0f;
    // Tips and texts.
    static constexpr int32_t kTipEnabled = 474;
    static constexpr int32_t kTipAtBarman = 484;
    static constexpr int32_t kTipJuror = 485;
    static constexpr int32_t kPaidTitleText = 279;
    static constexpr int32_t kOkText = 55;
    // The bar's cut-scene lines.
    enum Line : int32_t {
        LINE_AMBIENT = 0,
        LINE_GREETING_FIRST = 1,
        LINE_GREETING = 2,
        LINE_JOB = 3,
        LINE_TALK_JUROR_NEW = 6,
        LINE_TALK_JUROR_ELSEWHERE = 7,
        LINE_TALK_OTHER = 8,
        LINE_FIRST = 9,
        LINE_JUROR_FIRST_SHORT = 10,
        LINE_JUROR_SHORT = 11,
        LINE_JUROR_CAN_PAY = 12,
        LINE_BACK = 13,
        LINE_CASINO_FAREWELL = 14,
        LINE_ARRIVAL = 15,
        LINE_WAIT = 16,
        LINE_SETTLED = 20,
    };
    enum RivalUpgrades : int32_t { RIVAL_NONE = 0, RIVAL_REQUESTED = 1, RIVAL_MENU_READY = 2 };

    // Makes the bar's 3D scene for the location and the character block, or null for none.
    using SceneMaker = States::BaseState* (*)(Location* location, BarCharacter* block);

    explicit GSBarState(Location* location);
    ~GSBarState() override;

    void Setup() override;
    int32_t Load() override;
    void Start() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;
    void OnMessage(States::GSMessage* message) override;
    int32_t UpdatePlay() override;

    // The scene maker in force (null: the bar's own GSBar3DState); tests replace it.
    static void SetSceneMaker(SceneMaker maker);
    // The loads the bar waits for are read from the graphics bank; tests switch the
    // archives off so that the bar runs on its logic alone.
    void SetWithoutArchives(bool on) { m_WithoutArchives = on; }

    // The juror line for the cash at set-up (see Setup).
    static int32_t JurorLine(Juror* juror, int32_t cash, int32_t characterIndex, bool* hint);
    // The job's sub-line for the walk index at the bar of that number.
    static int32_t JobSubLine(int32_t walkIndex, int32_t barNumber);

    Location* GetLocation() const { return m_Location; }
    bool IsIdle() const { return m_Idle != 0; }
    bool IsEnabled() const { return m_Enabled != 0; }
    bool IsCasinoRunning() const { return m_CasinoRunning != 0; }
    bool HasLeft() const { return m_Left != 0; }
    bool IsMenuWanted() const { return m_MenuWanted != 0; }
    MissionDef* GetJob() const { return m_Job; }
    int32_t GetJobSubLine() const { return m_JobSubLine; }
    int32_t GetGreetingLine() const { return m_GreetingLine; }
    int32_t GetTalkLine() const { return m_TalkLine; }
    int32_t GetJurorLine() const { return m_JurorLine; }
    int32_t GetRivalUpgradeState() const { return m_RivalUpgradeState; }
    const BarCharacter& GetCharacter(int32_t i) const { return m_Characters[i]; }
    const CasinoConfig& GetCasinoConfig() const { return m_Casino; }
    GSBarMenuState* GetMenu() const { return m_Menu; }
    Archive* GetBarArchive() const { return m_BarArchive; }
    const char* GetPendingText() const { return m_PendingText; }
    int32_t GetPendingCode() const { return m_PendingCode; }
    const CutSceneLineRequest& GetLineRequest() const { return m_LineRequest; }

private:
    void FindJob();
    // Plays a line of the talk chain with the reply (null: no request).
    void PlayLine(int32_t lineCode, const char* reply, bool clearIdle);
    void PlayLineWithRequest(int32_t lineCode);
    bool SendToCutScene(const char* text, int32_t code, int32_t value);
    void CameraControl(bool on);
    void SpawnBarman(int32_t pendingLine);
    void AfterJuror();
    void OpenCasino();
    void OpenPaidJurorDialog();
    void MeetBarman();
    void MeetJuror();
    bool ShowTip(int32_t textId);
    void SetPending(const char* text, int32_t code);
    void TellMenuLocked();
    bool NoticeShowing() const;
    void GalleryCondition(int32_t condition);
    bool IsRival() const;

    Location* m_Location;
    char m_PendingText[32] = {};
    int32_t m_PendingCode = 0;
    GSBarMenuState* m_Menu = nullptr;
    CutSceneLineRequest m_LineRequest;
    CutSceneLineRequest m_CameraRequest;
    uint8_t m_MenuWanted = 0;
    uint8_t m_Idle = 1;
    BarMan* m_Barman = nullptr;
    Juror* m_Juror = nullptr;
    int32_t m_TalkLine = 0;
    int32_t m_GreetingLine = -1;
    int32_t m_JurorLine = 0;
    int32_t m_TalkKind = 0;
    MissionDef* m_Job = nullptr;
    Archive* m_BarArchive = nullptr;
    uint8_t m_JurorMenuSeen = 0;
    uint8_t m_CasinoRunning = 0;
    CasinoConfig m_Casino;
    uint8_t m_RivalUpgradesShown = 0;
    BarCharacter m_Characters[kCharacters];
    int32_t m_RivalUpgradeState = RIVAL_NONE;
    float m_ArrivalCountdown = kArrivalDelay;
    uint8_t m_Enabled = 0;
    uint8_t m_FirstBarmanVisit = 0;
    uint8_t m_JurorHint = 0;
    uint8_t m_JurorHintApplied = 0;
    uint8_t m_Left = 0;
    int32_t m_JobSubLine = 0;
    // Whether the scene was queued and has been seen running: a scene that goes away
    // without enabling the bar must not keep it shut.
    uint8_t m_SceneQueued = 0;
    uint8_t m_SceneSeen = 0;
    uint8_t m_EnableAsked = 0;
    uint8_t m_ButtonPromptsOn = 0;
    bool m_WithoutArchives = false;
    LoadWait m_ArchiveWait;
    uint8_t m_ArchiveDone = 0;
};

// Lets the town's trading post open this bar on "EXIT:BAR".
void InstallTownBar();
