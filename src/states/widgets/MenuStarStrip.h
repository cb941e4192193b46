#pragma once
// Two small decorations of the animated menus.
//
// MenuStarStrip: a column of star pictures ("STARSTRIPSTAR") that light one after
// another from the top while it fills, each growing out of its centre in
// secondsPerStar, and go out again from the bottom while it empties. It is always one
// star wide; its capacity is as many stars as fit its height. A strip without its star
// picture (or with one of no height) holds no stars.
//
// MenuScrollArrows: a "BUTTON" picture with an "ARROW" picture on top that pop in, pulse
// gently while shown and shrink away; a strip's selection pointer, or a pair of choice
// arrows (mode 1 mirrors the arrow, modes 2 and 3 turn it by 90 and 270 degrees).

#include "states/gui/GUIElement.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class PCMaterial;

class MenuStarStrip : public GUIElement {
public:
    enum State : int32_t { STATE_IDLE = 0, STATE_FILLING = 1, STATE_EMPTYING = 2 };

    MenuStarStrip();
    // The filling or emptying by one step (the element itself does not move: its owner
    // places it at once).
    void Update() override;
    void Draw() override;
    // Any resize keeps the width at the star's width.
    void OnResize(bool instant) override;

    // Filling from the current count.
    void Restart();
    // The last lit star starts shrinking.
    void StartEmptying();
    // Every star lit at once.
    void Fill();
    // int(height) / the star's height; 0 without a star picture.
    int32_t GetCapacity() const;
    bool IsFilling() const { return GetCapacity() > 0 && state == STATE_FILLING; }
    bool IsEmptying() const { return GetCapacity() > 0 && state == STATE_EMPTYING; }
    // True when n is above the capacity or at most the lit count.
    bool HasReached(int32_t n) const;

    void SetMaterial(PCMaterial* star);
    PCMaterial* GetMaterial() const { return material; }
    float secondsPerStar = 0.03f;
    int32_t GetLitCount() const { return litCount; }
    float GetFraction() const { return fraction; }
    int32_t GetState() const { return state; }

private:
    int32_t StarWidth() const;
    int32_t StarHeight() const;

    PCMaterial* material = nullptr;
    int32_t litCount = 0;
    float fraction = 0.0f;
    int32_t state = STATE_IDLE;
};

class MenuScrollArrows {
public:
    enum Mode : int32_t { MODE_PLAIN = 0, MODE_MIRRORED = 1, MODE_TURNED_90 = 2, MODE_TURNED_270 = 3 };

    // The two pictures from the shared menu archive, sized to them, moving at 280 pixels
    // per second.
    void Init(int32_t arrowMode);
    void Place(int32_t x, int32_t y, uint32_t depth, bool atOnce);
    // Pops in (the arrow after the button) and pulses from 0.6 s on.
    void Show();
    // Shrinks both away from the button's current scale in 0.4 s.
    void Hide();
    void SetScale(float s);
    // No first (pop-in) stage running.
    bool IsShown() const;
    // No second (settle or shrink) stage running.
    bool IsHidden() const;
    void Update();
    void Draw();

    int32_t GetMode() const { return mode; }
    bool IsPlaced() const { return placed; }
    MenuAnimImage& Button() { return button; }
    MenuAnimImage& Arrow() { return arrow; }

private:
    int32_t mode = MODE_PLAIN;
    bool placed = false;
    MenuAnimImage button;
    MenuAnimImage arrow;
};
