#pragma once
// GSPCGraphicsMenuState: the graphics options: eight choosers (see GraphicsOptions.h)
// and an accept button in a list. Accept writes what the player changed to the renderer
// and its settings file; a change of the resolution, the anti-aliasing or the second
// value takes effect at the next start, which a notice says before the menu leaves.
// Back leaves without changing anything.

#include "frontend/pc/GraphicsOptions.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>
#include <memory>
#include <vector>

class MenuButton;
class MenuList;
class MenuSlider;

class GSPCGraphicsMenuState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSPCGraphicsMenuState";
    static constexpr const char* kNoticeMessage = "EXIT:DISPLAY";
    static constexpr uint32_t kTitles[graphicsoptions::CHOOSER_COUNT] = {0x0500001F, 0x05000014, 0x05000021,
                                                                          0x05000020, 0x0500001D, 0x05000019,
                                                                          0x05000018, 0x0500001B};
    static constexpr uint32_t ACCEPT_TEXT = 0x05000012;
    static constexpr uint32_t NOTICE_TITLE_TEXT = 665;
    static constexpr uint32_t NOTICE_BODY_TEXT = 0x0500004E;
    static constexpr uint32_t NOTICE_OK_TEXT = 616;
    static constexpr int32_t ITEM_ACCEPT = graphicsoptions::CHOOSER_COUNT;

    // mode: as the options menu passes it (1); kept only.
    explicit GSPCGraphicsMenuState(uint8_t mode = 1);
    ~GSPCGraphicsMenuState() override;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;

    // The renderer's options and the device's display modes now.
    static GraphicsOptions getOptions();
    static std::vector<DisplayModeEntry> DisplayModes();
    // Writes the chosen options to the renderer and saves its settings; whether a
    // restart is needed for them.
    bool Apply();

    uint8_t GetMode() const { return mode; }
    const GraphicsOptions& GetOptions() const { return options; }
    const std::vector<DisplayModeEntry>& GetResolutions() const { return resolutions; }
    int32_t GetResolutionTextCount() const { return int32_t(resolutionTexts.size()); }
    MenuSlider* GetChooser(int32_t chooser) const;
    int32_t GetValueCount(int32_t chooser) const;
    bool IsNoticeShown() const { return noticeShown; }
    MenuList* GetList() const { return list; }

private:
    void Build();
    int32_t SelectedItem() const;

    uint8_t mode;
    GraphicsOptions options;
    std::vector<DisplayModeEntry> resolutions;
    std::vector<std::u16string> resolutionTexts;
    MenuStrip strip;
    MenuList* list = nullptr;
    std::unique_ptr<MenuSlider> choosers[graphicsoptions::CHOOSER_COUNT];
    std::unique_ptr<MenuButton> acceptButton;
    std::vector<const char16_t*> values[graphicsoptions::CHOOSER_COUNT];
    std::vector<std::u16string> valueTexts;
    char16_t titles[graphicsoptions::CHOOSER_COUNT + 1][48] = {};
    int32_t start[graphicsoptions::CHOOSER_COUNT] = {};
    bool noticeShown = false;
    bool needsRestart = false;
};
