#pragma once
// The trading post's menu: one slider of four entries (shop, bar, leave, quit) at the
// foot of the screen over the town's cut-scene. Select posts the entry's message to the
// post ("EXIT:SHOP", "EXIT:BAR", "EXIT:LEAVE", "EXIT:QUIT"); back leaves like the leave
// entry. A locked leave entry refuses with the error sound. Where a mission can be taken
// in the town, the help icon shows over the bar entry. The town's name stands on the
// logo as the screen's heading.

#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/HelpIcon.h"

#include <cstdint>
#include <memory>
#include <string>

class MenuSlider;

class GSTradingPostMenuState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSTradingPostMenuState";
    static constexpr const char* kLogoName = "CITYOPTSLOGO";
    enum Entry : int32_t { SHOP = 0, BAR = 1, LEAVE = 2, QUIT = 3, ENTRY_COUNT = 4 };
    static constexpr uint32_t kEntryTexts[ENTRY_COUNT] = {124, 125, 126, 178};
    static constexpr int32_t kSelectCode = MenuPanel::ID_SELECT;
    static constexpr int32_t kBackCode = MenuPanel::ID_BACK;
    static constexpr int32_t kFirstTip = 473;
    static constexpr uint32_t kHelpDepth = 65423;

    explicit GSTradingPostMenuState(int32_t selection);
    ~GSTradingPostMenuState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Draw() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    // A button of the menu: 2 select (by the slider's entry), 3 back.
    void OnSelect(int32_t code);

    MenuSlider* GetSlider() const { return m_Slider.get(); }
    int32_t GetEntry() const;
    bool IsMissionHere() const { return m_MissionHere != 0; }
    // The text id of the heading: the name of the player's current town (0: none).
    int32_t GetHeadingTextId() const { return m_HeadingTextId; }

protected:
    // Posts to the trading post and plays the front-end sound.
    virtual void Post(const char* text, int32_t sound);

private:
    // The town's name, centred on the logo and growing and fading with it.
    void DrawHeading();

    MenuStrip m_Strip;
    std::unique_ptr<MenuSlider> m_Slider;
    uint8_t m_FirstTipShown = 0;
    HelpIcon m_HelpIcon;
    int32_t m_Selection = 0;
    uint8_t m_MissionHere = 0;
    int32_t m_HeadingTextId = 0;
    std::u16string m_Texts[ENTRY_COUNT];
    const char16_t* m_Values[ENTRY_COUNT] = {};
    bool m_IconLoaded = false;
};
