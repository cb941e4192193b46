#pragma once
// The barman's job offer. When the barman has a job for the player (an open mission at
// this bar) the bar spawns GSBarmanState as its child. It shows the offer in a small
// panel (GSBarmanMenuState: the job's description with its cash reward, accept and
// decline), plays the barman's answer line of the bar cut-scene (line 4 accepted, 5
// declined, both with the job's sub-line) and, once that line has played ("DONE") after
// an acceptance, launches the mission: a local message of type 11 in mode 8 with the
// job's mission number. Back on the offer counts as declining.

#include "camera/cutscene/CutSceneRequest.h"
#include "core/LString.h"
#include "states/gui/DialogState.h"
#include "states/menu/MenuPanel.h"
#include "trading/towns/GSStoreState.h"

#include <cstdint>

class Archive;
class Location;
class MenuButton;
class MissionDef;

class GSBarmanState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSBarmanState";
    static constexpr int32_t kMissionLocalType = 11;
    static constexpr int32_t kMissionLocalMode = 8;
    static constexpr int32_t kAcceptLine = 4;
    static constexpr int32_t kDeclineLine = 5;

    GSBarmanState(Location* location, MissionDef* job, Archive* barArchive);
    ~GSBarmanState() override;

    int32_t Update() override;
    void OnMessage(States::GSMessage* message) override;

    void SetJobSubLine(int32_t subLine) { m_JobSubLine = subLine; }
    bool IsAnswered() const { return m_Answered != 0; }
    bool IsAccepted() const { return m_Accepted != 0; }
    Location* GetLocation() const { return m_Location; }

private:
    void Answer(bool accept);

    int32_t m_JobSubLine = 0;
    Location* m_Location;
    MissionDef* m_Job;
    CutSceneLineRequest m_LineRequest;
    uint8_t m_Accepted = 0;
    uint8_t m_Answered = 0;
    uint8_t m_Done = 0;
    Archive* m_BarArchive;
};

// The offer panel: the job's text box over the two buttons, growing from nothing and
// fading its items in once it has its size.
class BarmanOfferPanel : public MenuPanel {
public:
    void Update() override;
    void Arrange() override;
    // The panel's size and the items' places once it holds its three items.
    void Layout();

    MenuButton* accept = nullptr;
    MenuButton* decline = nullptr;
    MenuButton* jobText = nullptr;
    bool laidOut = false;
    bool itemsGrowing = false;
};

class GSBarmanMenuState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSBarmanMenuState";
    static constexpr int32_t kAcceptText = 55;
    static constexpr int32_t kDeclineText = 391;
    static constexpr int32_t kOfferText = 549;

    GSBarmanMenuState(Archive* barArchive, MissionDef* job);
    ~GSBarmanMenuState() override;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    uint32_t GetAcceptId() const { return m_AcceptId; }
    uint32_t GetDeclineId() const { return m_DeclineId; }
    const lstring& GetOfferText() const { return m_Offer; }
    BarmanOfferPanel& GetPanel() { return m_Panel; }

private:
    BarmanOfferPanel m_Panel;
    uint32_t m_AcceptId = 0;
    uint32_t m_DeclineId = 0;
    uint8_t m_JobGiven = 0;
    MissionDef* m_Job;
    Archive* m_BarArchive;
    lstring m_Offer;
    char16_t m_Labels[3][256] = {};
};
