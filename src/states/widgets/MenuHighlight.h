#pragma once
// A picture laid over an element (the selected row of a list, the arrows of an amount
// picker) whose brightness pulses between two levels, or eases to one of two fixed
// levels. Its owner sets the public fields after construction.
//
// Placement: without fitToElement the picture keeps its own pixel size; with it, it
// takes the element's size (keeping its proportions unless keepAspect is off). The
// anchor bits place it on each axis: bit 0 left, bit 1 centre, bit 2 right (insetX from
// the edge); bit 3 top, bit 4 middle, bit 5 bottom (insetY). An axis with none of its
// bits set is centred. A non-zero angle draws it turned about the element's centre,
// whatever the anchor.

#include "states/gui/GUIElement.h"

#include <cstdint>

class PCMaterial;

class MenuHighlight : public GUIElement {
public:
    enum Anchor : uint8_t {
        ANCHOR_LEFT = 0x01,
        ANCHOR_CENTRE = 0x02,
        ANCHOR_RIGHT = 0x04,
        ANCHOR_TOP = 0x08,
        ANCHOR_MIDDLE = 0x10,
        ANCHOR_BOTTOM = 0x20,
    };

    MenuHighlight();
    // The pulse, the level toward its target (both at `rate` units a second), then the
    // element's own animation.
    void Update() override;
    // Nothing while the material is null.
    void Draw() override;
    // Every field back to its default (the element's too).
    void Init() override;

    // With a material and sizeToMaterial the element takes its pixel size at once.
    void SetMaterial(PCMaterial* newMaterial, bool sizeToMaterial);
    // The drawn rectangle (x, y, w, h) and the colour of the next draw.
    void GetPlacement(Rect* out) const;
    uint32_t GetDrawColour() const;

    PCMaterial* material = nullptr;
    bool fitToElement = false;
    bool keepAspect = true;
    bool pulsing = true;
    bool frozen = false;
    float level = 1.0f;
    float pulseValue = 0.5f;
    bool pulseRising = true;
    float rate = 1.8f;
    float low = 0.5f;
    float altLevel = 0.5f;
    bool useAlt = false;
    float high = 1.0f;
    int32_t angle = 0;
    int32_t insetX = 0, insetY = 0;
    uint8_t anchor = ANCHOR_CENTRE | ANCHOR_MIDDLE;
};
