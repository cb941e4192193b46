#pragma once
// The bar's notice board: runs as sub-state 1 of the bar for the whole visit. It loads
// the town's notice movie ("<tag>Notice") and, when the bar's cut-scene asks
// ("SHOWNOTICE", "SHOWMENU"), plays it in, opens GSNoticeMenuState (one of seven notice
// texts drawn at random, and a close button), plays it out and tells the bar
// "NOTICE DONE". Select (28) or button 30 skips the intro and the outro. While the board
// loads or shows, the bar does not update.
//
// A movie that is missing or does not load leaves the movie out (logged): the board is
// ready at once and shows the notice menu without it.

#include "core/LString.h"
#include "frontend/LoadWait.h"
#include "states/BaseState.h"
#include "states/flash/FlashData.h"
#include "states/flash/FlashDialog.h"
#include "states/gui/DialogState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class Archive;
class Location;
class MenuButton;

class GSNoticeBoardState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSNoticeBoardState";
    static constexpr const char* kBarState = "GSBarState";
    enum Phase : int32_t {
        PHASE_LOADING = 0,
        PHASE_READY = 1,
        PHASE_INTRO = 2,
        PHASE_SHOWN = 3,
        PHASE_MENU = 4,
        PHASE_OUTRO = 5,
    };
    static constexpr int32_t kNoticeTexts[8] = {542, 543, 544, 545, 546, 547, 548, 0};

    GSNoticeBoardState(Archive* barArchive, Location* location);
    ~GSNoticeBoardState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    int32_t Unload() override;
    void OnMessage(States::GSMessage* message) override;

    // Keeps a message to send to the named state when the board unloads.
    void StoreMessage(const States::GSMessage& message, const char* target);

    int32_t GetPhase() const { return m_Phase; }
    int32_t GetNoticeCount() const { return m_NoticeCount; }
    bool HasMovie() const { return m_MovieLoaded; }
    const char* GetMovieName() const { return m_MovieName; }
    const char* GetStoredTarget() const { return m_StoredTarget; }
    FlashDialog& GetDialog() { return m_Dialog; }

private:
    void PlayRange(const char* start, const char* end);
    bool SkipPressed() const;
    // The phase after a range: the next one once it has played or been skipped.
    bool RangeDone();
    void OpenMenu();

    Archive* m_BarArchive;
    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    int32_t m_Phase = PHASE_LOADING;
    States::GSMessage m_Stored;
    char m_StoredTarget[32] = {};
    int32_t m_NoticeCount = 0;
    Location* m_Location;
    char m_MovieName[32] = {};
    bool m_MovieLoaded = false;
    LoadWait m_Wait;
};

// The notice's panel: the text box over its close button, growing in and fading in its
// items, then on close fading them out and collapsing.
class NoticePanel : public MenuPanel {
public:
    enum State : int32_t { OPENING = 0, CLOSING = 1, CLOSED = 2 };
    void Update() override;
    void Arrange() override;
    void Layout();
    void Close();

    MenuButton* button = nullptr;
    MenuButton* text = nullptr;
    States::BaseState* owner = nullptr; // told "LEAVENOW" once the panel has closed
    int32_t state = OPENING;
    bool laidOut = false;
    bool itemsGrowing = false;
    bool collapsing = false;
};

class GSNoticeMenuState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSNoticeMenuState";
    static constexpr int32_t kCloseText = 616;
    static constexpr int32_t kNoText = 55;

    // A null notice shows text 55.
    GSNoticeMenuState(Archive* barArchive, const lstring* notice);
    ~GSNoticeMenuState() override;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    const lstring& GetNotice() const { return m_Notice; }
    NoticePanel& GetPanel() { return m_Panel; }
    uint32_t GetCloseId() const { return m_CloseId; }

private:
    NoticePanel m_Panel;
    uint32_t m_CloseId = 0;
    Archive* m_BarArchive;
    lstring m_Notice;
    char16_t m_Labels[2][256] = {};
};
