// The trailer gauge and its load bar.
#include "trading/towns/TrailerGauge.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/Text.h"
#include "states/StateServices.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CargoHold.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <cstdio>

void TrailerLoadBar::Update() {
    GUIElement::Update();
    target = float(preview + used);
    // At the rate of 250 a step time of 0.02 moves the value by 5; min and max keep it from
    // passing the target in either direction.
    const float step = rate * States::GetStepTime();
    shown = shown < target ? std::min(target, shown + step) : std::max(target, shown - step);
}

void TrailerLoadBar::Draw() {
    // Until SetHold has handed over all three images nothing appears, not even the number.
    if (weightImage == nullptr || sliderImage == nullptr || typeImage == nullptr) {
        return;
    }
    const Rect area = GetClientRect();
    const uint32_t depth = GetDepth();
    const uint32_t white = StoreUi::WithAlpha(0xFFFFFF, StoreUi::AlphaOf(GetOpacity()));
    typeImage->DrawSized(area.x, area.y, depth, area.w, area.h / 2, white);
    const int32_t wy = area.y + area.h / 2;
    weightImage->DrawSized(area.x, wy, depth + 1, area.w, area.h / 4, white);
    // Guards the division when there is no container. A bar 200 wide with 50 of 100 shown puts the
    // slider at 100. The value can exceed the capacity, so the position is clamped when drawn,
    // while the number is not.
    const int32_t along = capacity > 0 ? int32_t(float(area.w) * shown / float(capacity)) : 0;
    sliderImage->DrawSized(area.x + std::clamp(along, 0, area.w) - 4, wy, depth + 2, 8, area.h / 4, white);
    char number[16];
    std::snprintf(number, sizeof number, "%d", int32_t(shown));
    StoreUi::DrawText(StoreUi::MenuFont("TallFont"), number,
                      Rect{area.x + std::clamp(along, 0, area.w) + 8, wy, 80, area.h / 4}, depth + 2, white, 1.0f,
                      TextStyle::ALIGN_MIDDLE);
}

// The images must be fetched before SetHold, which chooses the type image among them and passes
// them to the bar.
void TrailerGauge::Init(Archive* storeArchive, CargoHold* newHold, uint32_t newFlags) {
    tanker = StoreUi::Image(storeArchive, "TRAILERTYPETANKER");
    fridge = StoreUi::Image(storeArchive, "TRAILERTYPEFRIDGE");
    flatbed = StoreUi::Image(storeArchive, "TRAILERTYPEFLATBED");
    weight = StoreUi::Image(storeArchive, "TRAILERWEIGHT");
    slider = StoreUi::Image(storeArchive, "TRAILERSLIDER");
    if (storeArchive != nullptr && storeArchive->IsLoaded()) {
        buttonEdge = static_cast<PCMaterial*>(static_cast<ArchivePC*>(storeArchive)->GetMaterial("BUTTONEDGE"));
        buttonMid = static_cast<PCMaterial*>(static_cast<ArchivePC*>(storeArchive)->GetMaterial("BUTTONMID"));
    }
    flags = newFlags;
    SetHold(newHold);
}

void TrailerGauge::Refresh() {
    if (hold == nullptr) return;
    const ContainerDef* current = hold->GetContainer();
    // Without a container the capacity is 0, which puts the slider at the left end.
    bar.capacity = current != nullptr ? current->GetCapacity() : 0;
    bar.used = hold->GetUsedSpace();
}

void TrailerGauge::SetHold(CargoHold* newHold) {
    if (newHold != nullptr) {
        hold = newHold;
    }
    if (hold != nullptr) {
        container = hold->GetContainer();
        if (container != nullptr) {
            // A container with another name id leaves the earlier type image in place.
            if (container->m_NameId == 95) typeImage = tanker;
            else if (container->m_NameId == 96) typeImage = fridge;
            else if (container->m_NameId == 97) typeImage = flatbed;
        }
    }
    bar.weightImage = weight;
    bar.sliderImage = slider;
    bar.typeImage = typeImage;
    bar.used = 0;
    bar.capacity = 100;
    bar.shown = bar.target = 0.0f;
    bar.rate = TrailerLoadBar::kRate;
    // Must run before the line that sets the shown value, because it reads the hold's used space.
    Refresh();
    bar.preview = preview;
    // Starting at the target makes a new hold appear at its load at once instead of counting up
    // from 0.
    bar.shown = bar.target = float(preview + bar.used);
}

void TrailerGauge::Update() {
    GUIElement::Update();
    if (hold == nullptr) return;
    const Rect area = GetClientRect();
    // The gauge drives the bar itself, giving it the rectangle, one layer higher, and the opacity
    // on each update.
    bar.SetRect(area.x, area.y, GetDepth() + 1, area.w, area.h, true);
    bar.SetOpacity(GetOpacity(), true);
    Refresh();
    // The bar works out its target from used and preview, so both must be set before its update.
    bar.preview = preview;
    bar.Update();
}

void TrailerGauge::Draw() {
    if (hold == nullptr) return;
    const Rect area = GetClientRect();
    StoreUi::FillRect(area.x, area.y, area.w, area.h, GetDepth(),
                      StoreUi::WithAlpha(0x3C5961, StoreUi::AlphaOf(GetOpacity() * 0.68f)));
    // Hiding the gauge takes away the bar and its label; the background panel is still drawn.
    if (shown) {
        bar.Draw();
        StoreUi::DrawText(StoreUi::MenuFont("smallFont"), text::Get(259), Rect{area.x, area.y + area.h - 12 - 16, area.w, 16},
                          GetDepth() + 3, StoreUi::WithAlpha(0xFFFFFF, StoreUi::AlphaOf(GetOpacity())), 1.0f, 0);
    }
}
