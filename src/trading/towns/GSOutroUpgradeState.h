#pragma once
// The rival's upgrade shop, opened from the bar menu before the outro mission: a store
// tab with the rival flag set whose list shows the standard upgrades of the rival's kind
// that the mission upgrade table does not hold yet. The mission table starts empty each
// time the shop opens. Each purchase asks the bar's cut-scene for line 21 with a random
// sub-line 0-2. Button 30 (after a confirmation) or buying the last upgrade on offer hands
// over to the outro mission; back refunds everything bought since the shop opened, makes
// the career's own table current again and tells the bar "CANCELUPGRADE".

#include "core/LString.h"
#include "trading/towns/GSStoreTabState.h"

#include <cstdint>

class CareerState;
class StdUpgrade;

class GSOutroUpgradeState : public GSStoreTabState {
public:
    static constexpr const char* kStateName = "GSOutroUpgradeState";
    static constexpr const char* kBarState = "GSBarState";
    static constexpr const char* kCutSceneState = "CutSceneState";
    static constexpr int32_t kPurchaseLine = 21;
    static constexpr int32_t kOutroTitleText = 379;
    static constexpr int32_t kOutroBodyText = 380;
    static constexpr int32_t kOutroMissionWord = 11;

    GSOutroUpgradeState(Archive* storeArchive, Trader* trader);
    ~GSOutroUpgradeState() override = default;

    int32_t Load() override { return 0; }
    void Start() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    void BeforeDialogUpdate() override;
    void FillTabDesc(StoreTabDesc* tabDesc) override { tabDesc->tabIndex = 2; }
    void CloseOverlays() override {}

    StdUpgrade* GetChosen() const { return m_Chosen; }
    bool HasHandedOver() const { return m_HandedOver; }

private:
    void HandOver();
    void Refund();

    CareerState* m_Career = nullptr;
    StdUpgrade* m_Chosen = nullptr;
    lstring m_ConfirmText;
    lstring m_TitleText;
    bool m_HandedOver = false;
};
