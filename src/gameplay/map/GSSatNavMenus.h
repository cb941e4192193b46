#pragma once
// The two menus of the sat-nav (GSSatNav), both telling it their choices by broadcast:
//
// GSSatNavMenuState, the town menu: one slider of town names in a panel at the foot of
// the screen (SatNavTownPanel). The towns other than the start that have an action point
// and no locked sub-trader come first, in world order; then the towns with a locked
// sub-trader, which show locked and cannot be chosen (confirming one names the juror to
// see). The first proposal is the current juror's town when the player can pay him,
// else the best town to sell in; a town that cannot be chosen is never proposed (the
// first entry is, in its place). Moving the slider sends "LOC:SELECT" (the town's index
// in the trading world as the value); confirming "DEST:SELECT". Icons beside the list
// show a mission, the juror or a locked sub-trader at the highlighted town. Once the
// panel is open the menu's tip shows over it (478), or, when that has been seen, the
// news of a mission reopened in another town (652); confirming a locked town shows the
// tip that names its juror (660).
//
// Tips are the world's (TipControl): a tip the world does not hold shows nothing.
//
// GSSatNavBonusMenuState, the bonus menu: the three bonus tiers of the chosen route
// (SatNavBonusChoice: left and right move, above tier 0 only with cargo in the hold) and
// the time and cash of the tier (SatNavBonusInfo). Confirming asks the sat-nav and the
// menu to leave (the sat-nav then speaks, fades and rebuilds the road); backing out
// sends "RESTART" and leaves. It shows its tip (479) when it starts.

#include "states/gui/DialogState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/HelpIcon.h"

#include <cstdint>

class DeliveryBonus;
class GSSatNav;
class Juror;
class Location;
class MenuSlider;
class Sprite2D;

class SatNavTownPanel : public MenuStrip {
public:
    // While frozen ("FreezeInput") the panel drops all input.
    void Update() override;
    bool frozen = false;
};

class GSSatNavMenuState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSSatNavMenuState";
    static constexpr int32_t kMaxTowns = 12;
    static constexpr int32_t kLabelCapacity = 48;

    // start and proposal null: worked out at set-up.
    GSSatNavMenuState(Location* start, Location* proposal);

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    int32_t Unload() override;
    void Cleanup() override;
    void Draw() override;
    void OnMessage(States::GSMessage* message) override;
    // Back from the bonus menu: the list takes the focus again.
    void OnChildEnded(States::BaseState* state, bool isSubState) override;

    // The list's towns in order (GetTownCount of them).
    int32_t GetTownCount() const { return m_Count; }
    Location* GetTown(int32_t i) const { return i >= 0 && i < m_Count ? m_Towns[i] : nullptr; }
    Location* GetProposal() const { return m_Proposal; }
    bool MissionHere() const { return m_MissionHere; }
    bool JurorHere() const { return m_JurorHere; }
    bool LockedHere() const { return m_LockedHere; }
    MenuSlider* GetSlider() const { return m_Slider; }
    uint32_t GetSliderId() const { return m_SliderId; }
    SatNavTownPanel& GetPanel() { return m_Panel; }
    // A town of the list at index i was chosen: "DEST:SELECT" unless it is locked.
    void Confirm(int32_t index);
    // The slider moved to index i: "LOC:SELECT".
    void Highlight(int32_t index);

private:
    void BuildList();
    void UpdateFlags(Location* town);
    int32_t IndexOfTown(const Location* town) const;
    // A mission reopened in another town: its tip, and its reopened mark cleared once told.
    void AnnounceReopenedMission();

    Location* m_Start;
    Location* m_Proposal;
    Juror* m_Juror = nullptr;
    bool m_CanPayJuror = false;
    Location* m_Towns[kMaxTowns] = {};
    char16_t m_Labels[kMaxTowns][kLabelCapacity] = {};
    const char16_t* m_Values[kMaxTowns] = {};
    int32_t m_Count = 0;
    bool m_MissionHere = false;
    bool m_JurorHere = false;
    bool m_LockedHere = false;
    SatNavTownPanel m_Panel;
    MenuSlider* m_Slider = nullptr;
    uint32_t m_SliderId = 0;
    HelpIcon m_HelpIcon;
    JurorIcon m_JurorIcon;
    LockedIcon m_LockedIcon;
    bool m_FirstUpdateDone = false;
    bool m_PromptRaised = false;
};

class SatNavBonusChoice : public MenuButton {
public:
    static constexpr int32_t kTiers = 3;
    SatNavBonusChoice();
    void Update() override;
    void Draw() override;
    // The seven images from the bonus archive (any may be missing).
    void TakeImages(class Archive* archive);
    // Moves the tier: left always down to 0, right only with cargo; true when it moved.
    bool MoveLeft();
    bool MoveRight();

    int32_t tierCount = kTiers;
    int32_t selected = 0;
    bool hasCargo = false;
    float reveal = 0.0f;
    float revealTarget = 0.0f;
    Sprite2D* icons[kTiers] = {};
    Sprite2D* texts[kTiers] = {};
    Sprite2D* select = nullptr;
};

class SatNavBonusInfo : public MenuButton {
public:
    SatNavBonusInfo();
    void Draw() override;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t cash = 0;
    int32_t tier = 0;
    // The label: the time and the bonus, as the menu's refresh wrote them.
    char16_t text[128] = {};
};

class GSSatNavBonusMenuState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSSatNavBonusMenuState";

    explicit GSSatNavBonusMenuState(GSSatNav* satNav);

    void Setup() override;
    void Start() override;
    int32_t Update() override;
    void Cleanup() override;
    void Draw() override;
    void OnMessage(States::GSMessage* message) override;

    // The tier, time and cash shown, from the choice and the delivery bonus.
    void Refresh();
    void Back();

    // Owned by the panels' item lists (null before set-up).
    SatNavBonusChoice* GetChoice() const { return m_Choice; }
    SatNavBonusInfo* GetInfo() const { return m_Info; }
    bool IsRestarting() const { return m_Restarting; }

private:
    GSSatNav* m_SatNav;
    DeliveryBonus* m_Bonus = nullptr;
    Sprite2D* m_Title = nullptr;
    MenuStrip m_Upper;
    MenuStrip m_Lower;
    SatNavBonusChoice* m_Choice = nullptr;
    SatNavBonusInfo* m_Info = nullptr;
    bool m_Restarting = false;
    bool m_Confirmed = false;
};
