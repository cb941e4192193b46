#pragma once
// The bar's menus, both spawned by GSBarState as its child.
//
// GSBarMenuState: the one-line menu at the foot of the screen: talk to the barman, talk
// to or pay the juror, the rival's upgrade shop, the town's casino, leave. A choice
// becomes a message to "GSBarState"; paying the juror asks first and then pays him; the
// bar's "BUYOUTUPS" opens the rival's upgrade shop (GSOutroUpgradeState) as this
// state's child. While the bar plays a line of its talk chain the menu is locked: it
// neither updates nor draws.
//
// The pay entry is offered only when the juror can be paid with his money margin kept
// (Juror::CanBePaid); otherwise the juror's entry talks to him.
//
// GSJurorMenuState: the juror's demand (his bribe text with the amount still to pay)
// with one button; it closes on accept or back and the bar reacts to its end.

#include "core/LString.h"
#include "frontend/ConfirmDialog.h"
#include "frontend/LoadWait.h"
#include "states/gui/DialogState.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/HelpIcon.h"

#include <cstdint>
#include <memory>

class Archive;
class Juror;
class Location;
class MenuButton;
class MenuSlider;

class GSBarMenuState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSBarMenuState";
    static constexpr const char* kBarState = "GSBarState";
    static constexpr const char* kRivalArchive = "QUORBELBAR";
    static constexpr int32_t kMaxValues = 8;
    static constexpr int32_t kShopChildId = 2;
    enum Action : int32_t {
        ACTION_BARMAN = 0,
        ACTION_TALK_JUROR = 1,
        ACTION_PAY_JUROR = 2,
        ACTION_RIVAL = 3,
        ACTION_CASINO = 6,
        ACTION_LEAVE = 7,
    };
    // Texts.
    static constexpr int32_t kTalkText = 236;
    static constexpr int32_t kCasinoText = 237;
    static constexpr int32_t kPayText = 338;
    static constexpr int32_t kRivalText = 343;
    static constexpr int32_t kLeaveText = 126;
    static constexpr int32_t kPayBodyText = 300;
    static constexpr int32_t kCasinoTip = 475;

    GSBarMenuState(Location* location, bool jobHere);
    ~GSBarMenuState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    // Set by the bar after each of its messages: while locked the menu neither updates
    // nor draws.
    void SetLocked(bool on) { m_Locked = on ? 1 : 0; }
    bool IsLocked() const { return m_Locked != 0; }
    // Locks the barman's entry and selects the juror's (pending until the slider exists).
    void SelectJurorEntry();
    // The rival's bar streams "QUORBELBAR" and the upgrade icons; tests switch it off.
    void SetWithoutArchives(bool on) { m_WithoutArchives = on; }

    // The last choice of any bar menu (the bar resets it to -1 at its set-up).
    static int32_t GetLastChoice() { return s_LastChoice; }
    static void SetLastChoice(int32_t action) { s_LastChoice = action; }

    int32_t GetValueCount() const { return m_ValueCount; }
    int32_t GetAction(int32_t value) const { return value >= 0 && value < m_ValueCount ? m_Actions[value] : -1; }
    int32_t GetJurorValue() const { return m_JurorValue; }
    const char16_t* GetLabel(int32_t value) const { return m_Labels[value]; }
    MenuSlider* GetSlider() const { return m_Slider.get(); }
    Archive* GetRivalArchive() const { return m_RivalArchive; }
    const lstring& GetPayBody() const { return m_PayBody; }

private:
    void AddValue(const lstring& label, int32_t action);
    void Choose(int32_t action, int32_t value);
    void PayJuror();
    void OpenRivalShop();
    Juror* GetJuror() const;
    bool IsRivalBar() const;

    MenuStrip m_Strip;
    std::unique_ptr<MenuSlider> m_Slider;
    // The slider keeps pointers to these: they stay in place when a label changes.
    char16_t m_Labels[kMaxValues][128] = {};
    const char16_t* m_Values[kMaxValues] = {};
    HelpIcon m_HelpIcon;
    int32_t m_Actions[kMaxValues] = {};
    int32_t m_ValueCount = 0;
    Archive* m_RivalArchive = nullptr;
    Location* m_Location;
    uint8_t m_Locked = 0;
    uint8_t m_JobHere = 0;
    uint8_t m_SelectJurorPending = 0;
    lstring m_PayBody;
    lstring m_PayTitle;
    int32_t m_JurorValue = -1;
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    LoadWait m_RivalWait;
    bool m_WithoutArchives = false;

    static inline int32_t s_LastChoice = -1;
};

class GSJurorMenuState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSJurorMenuState";
    static constexpr int32_t kButtonText = 23;

    explicit GSJurorMenuState(Juror* juror);
    ~GSJurorMenuState() override;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    const lstring& GetText() const { return m_Text; }

private:
    lstring m_Text;
    ConfirmDialogWindow m_Window;
    Juror* m_Juror;
    MenuButton* m_Button = nullptr;
    uint32_t m_ButtonId = 0;
    char16_t m_ButtonLabel[64] = {};
};
