#pragma once
// The animated backdrop behind the front-end menus, the load screens and several town
// and mission screens: a two-colour gradient over the whole 640 x 480 screen, thirty
// twinkling stars, a row of spinning and pulsing stars down each side, and an ornament
// at the top and at the bottom (a "MENUSTRIP" bar growing out of its centre with a
// "DIAMONDS" picture fading in over it).
//
// A screen owns one MenuBackdrop, calls Show once, Update every step and DrawAll (or
// DrawBackground and Draw) in its draw pass. Nothing is updated or drawn before Show;
// Show again restarts every animation. There is no hide: the screen stops calling it.
//
// TwinklyStars: up to thirty stars at fixed places, each resting for its own pause and
// then brightening to its own peak and darkening again in its own time (random values
// drawn from RandNum when the stars are scattered).
//
// MenuStarRow: a column of stars, one star wide, all turning together; half of them
// burn steadily while the other half pulse, and the halves swap at each pulse peak.
// A star picture of no height gives a row of no stars.
//
// Main thread only; updates advance by the step time.

#include "states/gui/GUIElement.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class PCMaterial;

// A pair of floats: the fractional star positions.
struct Vector2f {
    Vector2f() = default;
    Vector2f(float x, float y) : x(x), y(y) {}
    float x = 0.0f;
    float y = 0.0f;
};

class TwinklyStars {
public:
    static constexpr int32_t kCapacity = 30;

    struct Star {
        int32_t x = 0, y = 0; // the centre, screen pixels
        int32_t depth = 0;
        float pause = 0.0f;    // seconds of rest between twinkles
        float delay = 0.0f;    // seconds left before the next twinkle
        float duration = 0.0f; // seconds of one twinkle
        float peak = 0.0f;     // the brightest this star gets
        float brightness = 0.0f;
        int32_t angle = 0; // degrees
        bool rising = true;
        PCMaterial* material = nullptr;
    };

    // The shared "TWINKLYSTAR" picture.
    TwinklyStars();
    // Places `count` stars (at most 30) in the area at the fractional positions, with
    // random peaks, pauses, durations and angles.
    void Scatter(const Rect& area, const Vector2f* positions, int32_t count, int32_t depth);
    void Update();
    void Draw();
    // Replaces the star picture, of the stars in use too (a screen may bring its own).
    void SetMaterial(PCMaterial* star);

    int32_t GetCount() const { return count; }
    const Star& GetStar(int32_t i) const { return stars[i]; }
    Star& StarAt(int32_t i) { return stars[i]; }
    float startDelay = 0.0f;

private:
    Star stars[kCapacity];
    int32_t count = 0;
    PCMaterial* material = nullptr;
};

class MenuStarRow : public GUIElement {
public:
    // The shared "STARSTRIPSTAR" picture.
    MenuStarRow();
    // Spin, pulse and fade-in by one step (the element itself does not move).
    void Update() override;
    // The stars down the row, once its start delay has passed.
    void Draw() override;
    // Any resize keeps the width at the star's width.
    void OnResize(bool instant) override;

    // The picture; the spacing becomes its height.
    void SetMaterial(PCMaterial* star);
    PCMaterial* GetMaterial() const { return material; }
    // Stars drawn: int(height) / spacing; none while the spacing is 0.
    int32_t GetStarCount() const;

    float pulse = 0.0f;
    float angle = 0.0f;
    float fadeIn = 0.0f;
    bool pulseRising = true;
    bool oddPulse = true;
    int32_t spacing = 0;
    int32_t spinForward = 1;
    float startDelay = 0.0f;

private:
    PCMaterial* material = nullptr;
};

class MenuBackdrop {
public:
    static constexpr int32_t kDefaultDepth = 65326;
    static const Vector2f kConstellation[TwinklyStars::kCapacity];

    explicit MenuBackdrop(int32_t baseDepth = kDefaultDepth);
    MenuBackdrop(const MenuBackdrop&) = delete;
    MenuBackdrop& operator=(const MenuBackdrop&) = delete;

    void SetBackgroundValue(int32_t depth) { baseDepth = depth; }
    // The gradient's top and bottom colours (ARGB); the front end's own until set.
    void SetColours(uint32_t top, uint32_t bottom) {
        topColour = top;
        bottomColour = bottom;
    }
    uint32_t GetTopColour() const { return topColour; }
    uint32_t GetBottomColour() const { return bottomColour; }
    // Lays everything out and starts every animation.
    void Show();
    // Scatters stars over the whole screen at baseDepth + 2.
    void ScatterStars(const Vector2f* positions, int32_t count, float startDelay);
    void Update();
    // The gradient of the two colours at baseDepth.
    void DrawBackground();
    // Stars, rows, strips and diamonds.
    void Draw();
    void DrawAll() {
        DrawBackground();
        Draw();
    }

    bool IsShown() const { return shown; }
    int32_t GetBaseDepth() const { return baseDepth; }
    TwinklyStars& Stars() { return stars; }
    MenuStarRow& LeftRow() { return leftRow; }
    MenuStarRow& RightRow() { return rightRow; }
    MenuAnimImage& TopStrip() { return topStrip; }
    MenuAnimImage& BottomStrip() { return bottomStrip; }
    MenuGlowImage& TopDiamonds() { return topDiamonds; }
    MenuGlowImage& BottomDiamonds() { return bottomDiamonds; }

private:
    int32_t baseDepth;
    uint32_t topColour;
    uint32_t bottomColour;
    bool shown = false;
    TwinklyStars stars;
    MenuStarRow leftRow, rightRow;
    MenuAnimImage spareImage;
    MenuAnimImage topStrip, bottomStrip;
    MenuGlowImage topDiamonds, bottomDiamonds;
};
