// The graphics options: the choosers from the renderer's values and the device's modes,
// the apply and the restart notice.
#include "frontend/pc/GSPCGraphicsMenuState.h"

#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/MenuList.h"
#include "states/menu/MenuSlider.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "states/gui/MenuInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace graphicsoptions;

namespace {

std::u16string Wide(const lstring& text) {
    char16_t buffer[64] = {};
    text.ToWide(buffer, 64);
    return std::u16string(buffer);
}
} // namespace

GSPCGraphicsMenuState::GSPCGraphicsMenuState(uint8_t mode) : mode(mode) {
    SetName(kStateName);
    SetLogoName("PCDISPLAYLOGO");
}

GSPCGraphicsMenuState::~GSPCGraphicsMenuState() = default;

GraphicsOptions GSPCGraphicsMenuState::getOptions() {
    GraphicsOptions o;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    Direct3D* device = Direct3D::getInstance();
    o.screenWidth = renderer->getDisplayWidth();
    o.multisample = device->m_MultisampleSamples;
    o.secondValue = device->m_VerticalSync;
    o.projectorLevel = renderer->getProjectorLevel();
    o.materialOption = renderer->getMaterialOption();
    o.textureFilter = renderer->getTextureFilter();
    // The conversion to int cuts off the fraction, so the small addition keeps a product such as
    // 69.99999 at 70 instead of 69. Apply turns the percentage back with 0.01.
    o.brightness = int32_t(GrGetBrightness() * 100.0f + 0.0001f);
    o.minimumLod = renderer->getMinimumLod();
    return o;
}

std::vector<DisplayModeEntry> GSPCGraphicsMenuState::DisplayModes() {
    std::vector<DisplayModeEntry> out;
    const Direct3D* device = Direct3D::getInstance();
    const std::vector<AdapterRecord>& adapters = device->adapters();
    // An empty list is a valid answer: Build then offers just the width in use.
    if (adapters.empty()) return out;
    // An adapter index outside the list falls back to the first adapter, which exists because the
    // empty list has already returned.
    const uint32_t index = device->currentMode().adapterIndex < adapters.size() ? device->currentMode().adapterIndex : 0;
    for (const DisplayModeRecord& m : adapters[index].modes) {
        out.push_back(DisplayModeEntry{m.width, m.height, GrGetBitsPerPixel(uint32_t(m.displayFormat))});
    }
    return out;
}

// Null for an index out of range, and also before Setup and after Cleanup, when the sliders do not
// exist.
MenuSlider* GSPCGraphicsMenuState::GetChooser(int32_t chooser) const {
    return chooser >= 0 && chooser < CHOOSER_COUNT ? choosers[chooser].get() : nullptr;
}

int32_t GSPCGraphicsMenuState::GetValueCount(int32_t chooser) const {
    return chooser >= 0 && chooser < CHOOSER_COUNT ? int32_t(values[chooser].size()) : 0;
}

// Fills values, the text pointers each slider is made from. A text's place in its chooser is the
// number the slider works with, so the order of the add calls matters. Needs options and
// resolutions to be set already.
void GSPCGraphicsMenuState::Build() {
    Direct3D* device = Direct3D::getInstance();
    const D3DCAPS9& caps = device->caps();
    // The value texts live as long as the menu: every text first, then the pointers.
    std::vector<std::pair<int32_t, std::u16string>> texts;
    resolutionTexts.clear();
    for (size_t i = 0; i < resolutions.size() && i < size_t(MAX_RESOLUTIONS); ++i) {
        char size[32];
        std::snprintf(size, sizeof size, "%u * %u", resolutions[i].width, resolutions[i].height);
        resolutionTexts.push_back(Wide(lstring(text::Get(25), static_cast<const char*>(size))));
    }
    if (resolutionTexts.empty()) {
        // No 4:3 mode listed: the chooser shows the width in use and cannot change it.
        char size[32];
        // The height is worked out as 4:3 from the width: 1024 gives 1024 * 3 / 4 = 768.
        std::snprintf(size, sizeof size, "%d * %d", options.screenWidth, options.screenWidth * 3 / 4);
        resolutionTexts.push_back(Wide(lstring(text::Get(25), static_cast<const char*>(size))));
    }
    const auto add = [&](int32_t chooser, uint32_t id) { texts.emplace_back(chooser, Wide(text::Get(id))); };
    add(MULTISAMPLE, 0x05000006);
    if (device->checkMultisample(1)) add(MULTISAMPLE, 0x05000001);
    if (device->checkMultisample(2)) add(MULTISAMPLE, 0x05000002);
    add(SECOND_VALUE, 0x05000006);
    add(SECOND_VALUE, 0x05000005);
    for (uint32_t id : {0x05000006u, 0x05000000u, 0x05000001u, 0x05000002u}) add(PROJECTORS, id);
    add(MATERIALS, 0x05000006);
    add(MATERIALS, 0x05000005);
    add(TEXTURE_FILTER, 0x05000000);
    add(TEXTURE_FILTER, 0x05000001);
    // The anisotropic entries depend on the device: without the capability the chooser has two
    // texts, with it and a MaxAnisotropy of 2 three, and from 3 upwards four. Setup deals with a
    // stored value that lies past the shorter list.
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) {
        add(TEXTURE_FILTER, 0x05000002);
        if (caps.MaxAnisotropy >= 3) add(TEXTURE_FILTER, 0x05000003);
    }
    for (uint32_t id : {0x05000000u, 0x05000001u, 0x05000002u, 0x05000003u}) add(BRIGHTNESS, id);
    for (uint32_t id : {0x05000000u, 0x05000001u, 0x05000002u}) add(DETAIL, id);
    valueTexts.clear();
    valueTexts.reserve(texts.size());
    for (auto& t : texts) valueTexts.push_back(t.second);
    // The old pointers go before new ones are added, since the strings they pointed to have just
    // been replaced.
    for (auto& v : values) v.clear();
    for (const std::u16string& text : resolutionTexts) values[RESOLUTION].push_back(text.c_str());
    // A short string may keep its characters inside the string object, so valueTexts and
    // resolutionTexts must not grow or be reordered from here until the sliders are gone.
    for (size_t i = 0; i < texts.size(); ++i) values[texts[i].first].push_back(valueTexts[i].c_str());
}

void GSPCGraphicsMenuState::Setup() {
    GetLogo().SetPosition(198, 64, true);
    GSMenuState::Setup();
    AttachDialog(&strip, 0);
    strip.SetAlignment(1, 1);
    strip.SetPosition(415, 237, true);
    strip.SetDepth(65336);
    strip.GetItemList().Resize(8);
    // The order counts: Build needs the options and the resolutions, StartValues needs both as
    // well, and the loop below compares each start value with the number of texts Build made.
    options = getOptions();
    resolutions = ResolutionModes(DisplayModes());
    Build();
    StartValues(options, resolutions, start);
    list = new MenuList(9, 11);
    for (int32_t c = 0; c < CHOOSER_COUNT; ++c) {
        text::Get(kTitles[c]).ToWide(titles[c], 48);
        const int32_t count = int32_t(values[c].size());
        // A value past the chooser's texts starts it on its first.
        if (start[c] >= count) start[c] = 0;
        // The slider gets pointers into titles and values, so both must outlive it. The corrected
        // start value stays in start, because Apply hands it to Applied along with the chosen
        // values.
        choosers[c] = std::make_unique<MenuSlider>(titles[c], values[c].data(), count, start[c], true);
        choosers[c]->SetHeight(80, true);
        list->AddItem(choosers[c].get());
    }
    text::Get(ACCEPT_TEXT).ToWide(titles[CHOOSER_COUNT], 48);
    acceptButton = std::make_unique<MenuButton>(titles[CHOOSER_COUNT], true);
    // Added after all the choosers, which gives the button the index CHOOSER_COUNT; Update
    // recognises it by that number as ITEM_ACCEPT.
    list->AddItem(acceptButton.get());
    strip.GetItemList().AddItem(list, false);
    strip.ActivateFocusGroup();
    strip.SetOption(0, 1);
    strip.SetOption(1, 0);
    strip.Show();
}

// Gives -1 while the list is missing or its view is not ready, which never equals ITEM_ACCEPT, so
// select cannot apply anything that early.
int32_t GSPCGraphicsMenuState::SelectedItem() const {
    return list != nullptr && list->IsViewReady() ? list->GetSelection() : -1;
}

bool GSPCGraphicsMenuState::Apply() {
    int32_t chosen[CHOOSER_COUNT];
    // A chooser that does not exist counts as left on its start value.
    for (int32_t c = 0; c < CHOOSER_COUNT; ++c) chosen[c] = choosers[c] ? choosers[c]->GetValue() : start[c];
    // A copy, because options is overwritten below while NeedsRestart still has to compare the old
    // values with the new.
    const GraphicsOptions before = options;
    const GraphicsOptions after = Applied(options, resolutions, start, chosen);
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    Direct3D* device = Direct3D::getInstance();
    // From here on each setter runs only for a value that differs, so untouched options are not
    // set again.
    if (after.screenWidth != before.screenWidth) renderer->setScreenWidth(after.screenWidth, false);
    if (after.projectorLevel != before.projectorLevel) renderer->setProjectorLevel(after.projectorLevel);
    if (after.multisample != before.multisample) device->m_MultisampleSamples = after.multisample;
    if (after.secondValue != before.secondValue) device->m_VerticalSync = after.secondValue;
    if (after.materialOption != before.materialOption) renderer->setMaterialOption(after.materialOption);
    if (after.textureFilter != before.textureFilter) renderer->setTextureFilterOption(after.textureFilter);
    if (after.minimumLod != before.minimumLod) renderer->setMinimumLod(after.minimumLod);
    if (after.brightness != before.brightness) GrSetBrightness(float(after.brightness) * 0.01f);
    // Comes after the setters so that the new values are the ones saved; it runs even when nothing
    // was changed.
    renderer->saveOptions();
    // A later Apply would compare against what is now in force, not against the values read in
    // Setup.
    options = after;
    return NeedsRestart(before, after);
}

// Returns 0 to end the menu and -1 to keep it running.
int32_t GSPCGraphicsMenuState::Update() {
    // Once the notice is up the menu reads no input and only waits for that child to go, so a
    // press meant for the notice cannot also apply or leave here.
    if (noticeShown) return HasActiveChild() ? -1 : 0;
    // Tested before select, so Back wins when both are pressed in one update; the sliders' values
    // are simply dropped, as only Apply writes them anywhere.
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, false)) return 0;
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_SELECT, false) && SelectedItem() == ITEM_ACCEPT) {
        needsRestart = Apply();
        if (!needsRestart) return 0;
        auto* notice = new GSConfirmDialogState(&text::Get(NOTICE_BODY_TEXT), &text::Get(NOTICE_TITLE_TEXT),
                                                kStateName, kNoticeMessage);
        notice->AddChoice(NOTICE_OK_TEXT, 'Y', true);
        SpawnState(notice, false, false);
        // Set together with the spawn: from the next update the first line of Update takes over
        // and ends the menu when the notice has closed.
        noticeShown = true;
        return -1;
    }
    GSMenuState::Update();
    return -1;
}

void GSPCGraphicsMenuState::Cleanup() {
    GSMenuState::Cleanup();
    strip.DeactivateFocusGroup();
    // The list holds plain pointers to the sliders and the button, so the strip lets go of it
    // before those are destroyed below.
    strip.GetItemList().Clear(true);
    // SelectedItem tests this pointer, so it must not be left pointing at the cleared list.
    list = nullptr;
    for (auto& c : choosers) c.reset();
    acceptButton.reset();
    // Only after the sliders are gone, since the resolution slider was given pointers into these
    // strings.
    resolutionTexts.clear();
    DetachDialog();
}
