#pragma once
// The amount picker's panel: the resource's name and icon, the amount slider and the
// money involved (on buying the price and the total, on selling also the profit share).
// It fades in when shown and out when hidden, tells its state (code 261) once the fade
// out has finished, and flashes the reason for the maximum for 2 s when the player tries
// to go above it.

#include "core/LString.h"
#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class Archive;
class ResourceDef;
class Sprite2D;
class AmountSlider;

// What the picker is opened with.
struct PickAmountDesc {
    char ownerName[32] = {};
    bool buying = false;
    int32_t capacity = 0;
    int32_t maximum = 0;
    int32_t reasonTextId = 0;
    Archive* storeArchive = nullptr;
    const ResourceDef* resource = nullptr;
    int32_t price = 0;  // per unit
    int32_t extra = 0;  // selling: the profit of the whole cargo row; buying: 0
    const GUIElement* listElement = nullptr;
};

class BuyAmountReadout : public GUIElement {
public:
    void Draw() override;
    int32_t amount = 0;
    int32_t price = 0;
};

class SellAmountReadout : public GUIElement {
public:
    void Draw() override;
    // The profit of `amount` of `units` units whose whole profit is `extra`: the share
    // in floating point, truncated toward zero (0 without units).
    static int32_t ProfitShare(int32_t extra, int32_t units, int32_t amount);
    int32_t amount = 0;
    int32_t units = 0;
    int32_t price = 0;
    int32_t extra = 0;
};

class AmountPanel : public MenuPanel {
public:
    static constexpr float kFlashSeconds = 2.0f;

    AmountPanel() = default;
    ~AmountPanel() override = default;

    // The description the next Open takes (the caller's, which outlives the panel).
    void SetDescription(const PickAmountDesc* newDesc) { desc = newDesc; }
    void Update() override;
    void Draw() override;
    uint32_t Open(const char* ownerName, uint32_t argument) override;
    void Arrange() override;
    bool FilterMessage(States::GSMessage* message) override;
    void Show() override;
    void Hide() override;

    AmountSlider* GetSlider() const { return slider; }
    float GetFlashTarget() const { return flash.target; }
    float GetFlashTimer() const { return flashTimer; }
    bool IsOpening() const { return opening; }
    bool IsClosing() const { return closing; }
    const BuyAmountReadout& GetBuyReadout() const { return buyReadout; }
    const SellAmountReadout& GetSellReadout() const { return sellReadout; }

private:
    void SendCode(int32_t code);

    BuyAmountReadout buyReadout;
    SellAmountReadout sellReadout;
    const PickAmountDesc* desc = nullptr;
    AmountSlider* slider = nullptr;
    ValueTween flash;
    bool opening = false;
    bool closing = false;
    float flashTimer = 0.0f;
    Sprite2D* resourceBg = nullptr;
};
