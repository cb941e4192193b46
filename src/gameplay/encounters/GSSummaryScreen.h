#pragma once
// The arrival summary (local message type 15): the summary menu over the front end's
// backdrop with the HUD hidden and the pause, force feedback and camera button held
// off. When the menu has ended it asks for the town's trading post (type 17, mode 4),
// or, in a town with a sub-trader, fades out and tells the sub-trader's spawner
// ("SUMMARYFADE" to "GSSTSpawnerState").

#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSStagedState.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>

class GSSummaryScreen : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSSummaryScreen";
    static constexpr int32_t kLocalType = 15;
    static constexpr int32_t kPostType = 17;
    static constexpr int32_t kPostMode = 4;
    static constexpr int32_t kBackdropDepth = 65306;

    explicit GSSummaryScreen(int32_t actionPoint);
    static States::BaseState* Make(const GSLocalMessage& message);

    void Setup() override;
    int32_t Update() override;
    void Draw() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;

    int32_t GetActionPoint() const { return m_ActionPoint; }
    bool IsMenuSpawned() const { return m_MenuSpawned != 0; }

protected:
    virtual void PostLocal(const GSLocalMessage& message);
    // The summary menu (tests give their own).
    virtual States::BaseState* MakeMenu();

private:
    bool HasSubTrader() const;

    MenuBackdrop m_Backdrop;
    int32_t m_ActionPoint = -1;
    uint8_t m_MenuSpawned = 0;
    uint8_t m_FadePushed = 0;
    uint8_t m_SubTrader = 0;
    uint8_t m_UnloadWaited = 0;
    uint8_t m_PromptsOn = 0;
};
