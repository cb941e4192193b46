#pragma once
// The store tabs' trailer gauge: the trailer's type and how full it is, with a preview of
// the amount being picked. The load bar's number counts toward used space + preview at
// 250 a second rather than jumping.

#include "states/gui/GUIElement.h"

#include <cstdint>

class Archive;
class CargoHold;
class ContainerDef;
class PCMaterial;
class Sprite2D;

class TrailerLoadBar : public GUIElement {
public:
    static constexpr float kRate = 250.0f;
    // Target = preview + used; the shown value moves toward it.
    void Update() override;
    // Only when all three images are there.
    void Draw() override;

    int32_t used = 0;
    int32_t capacity = 100;
    int32_t preview = 0;
    Sprite2D* weightImage = nullptr;
    Sprite2D* sliderImage = nullptr;
    Sprite2D* typeImage = nullptr;
    float shown = 0.0f;
    float target = 0.0f;
    float rate = kRate;
};

class TrailerGauge : public GUIElement {
public:
    using GUIElement::Init;
    // The images of the store archive and the hold.
    void Init(Archive* storeArchive, CargoHold* hold, uint32_t flags);
    // A null hold keeps the current one. Takes the type image by the container, resets
    // the bar and starts it at used + preview.
    void SetHold(CargoHold* newHold);
    void SetPreview(int32_t amount) { preview = amount; }
    void Update() override;
    void Draw() override;

    const TrailerLoadBar& GetBar() const { return bar; }
    CargoHold* GetHold() const { return hold; }
    Sprite2D* GetTypeImage() const { return typeImage; }
    void SetShown(bool on) { shown = on; }

private:
    void Refresh();

    bool shown = true;
    const ContainerDef* container = nullptr;
    CargoHold* hold = nullptr;
    Sprite2D* typeImage = nullptr;
    Sprite2D* tanker = nullptr;
    Sprite2D* fridge = nullptr;
    Sprite2D* flatbed = nullptr;
    PCMaterial* buttonEdge = nullptr;
    PCMaterial* buttonMid = nullptr;
    Sprite2D* weight = nullptr;
    Sprite2D* slider = nullptr;
    TrailerLoadBar bar;
    int32_t preview = 0;
    uint32_t flags = 0;
};
