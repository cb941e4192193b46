// The front-end backdrop: the twinkling constellation, the two star rows and the
// layout and timing of the whole.

#include "states/widgets/MenuBackdrop.h"

#include "core/RandNum.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t WhiteWithAlpha(float alpha) { return (uint32_t(int32_t(alpha * 255.0f)) << 24) | 0xFFFFFFu; }
} // namespace

// ---- TwinklyStars ----

TwinklyStars::TwinklyStars() { material = GSMenuGraphics::LoadMaterial("TWINKLYSTAR"); }

void TwinklyStars::SetMaterial(PCMaterial* star) {
    material = star;
    // Stars already scattered carry their own material pointer, so they have to be switched too.
    for (int32_t i = 0; i < count; ++i) stars[i].material = star;
}

void TwinklyStars::Scatter(const Rect& area, const Vector2f* positions, int32_t starCount, int32_t depth) {
    // The count is held to the capacity, but the positions array itself is not checked: it must
    // have at least this many entries.
    count = std::clamp(starCount, 0, kCapacity);
    if (positions == nullptr) count = 0;
    for (int32_t i = 0; i < count; ++i) {
        Star& s = stars[i];
        // The draws in a fixed order, so that a seeded generator gives the same sky.
        s.peak = RandNum::RandUnit(0) * 0.75f + 0.25f;
        // A draw of 0.5 gives 1.5 seconds, used both as the wait before the first twinkle and as
        // the rest after each one.
        s.pause = s.delay = 2.0f * RandNum::RandUnit(0) + 0.5f;
        s.duration = RandNum::RandUnit(0) * 0.25f + 0.25f;
        s.angle = RandNum::Rand(360);
        // Positions are fractions of the area: {0.15, 0.10} in 640 by 480 lands at 96, 48.
        s.x = int32_t(float(area.w) * positions[i].x) + area.x;
        s.y = int32_t(float(area.h) * positions[i].y) + area.y;
        s.depth = depth;
        s.brightness = 0.0f;
        s.rising = true;
        s.material = material;
    }
}

void TwinklyStars::Update() {
    const float dt = States::GetStepTime();
    // While the common delay runs, the stars' own delays stand still. The call that uses up the
    // delay still returns, and the time left over is dropped.
    if (startDelay > 0.0f) {
        startDelay -= dt;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        Star& s = stars[i];
        if (s.delay > 0.0f) {
            s.delay -= dt;
            continue;
        }
        // Up to the peak in half the duration, back down in the other half.
        const float step = dt * s.peak / (s.duration * 0.5f);
        // With a peak of 0.8, a duration of 0.4 and steps of 0.02 seconds, the brightness moves by
        // 0.08 per call: ten calls up and ten down. Clamping at both ends keeps a long step from
        // overshooting.
        if (s.rising) {
            s.brightness += step;
            if (s.brightness >= s.peak) {
                s.brightness = s.peak;
                s.rising = false;
            }
        } else {
            s.brightness -= step;
            if (s.brightness <= 0.0f) {
                s.brightness = 0.0f;
                s.rising = true;
                s.delay = s.pause;
            }
        }
    }
}

void TwinklyStars::Draw() {
    for (int32_t i = 0; i < count; ++i) {
        const Star& s = stars[i];
        if (s.material == nullptr) continue;
        const float b = std::max(s.brightness, 0.0f);
        // The square root makes the star's area, not its side, grow in proportion to brightness.
        // At 0.25 a material 32 wide gives a side of 20.
        const int32_t side = int32_t(float(s.material->GetWidth()) * std::sqrt(b) * 1.3f);
        // A star at rest is dark and has no size: most of them are at any time, and a
        // draw of nothing still costs its batch.
        if (side <= 0) continue;
        s.material->Draw2DRotated(s.x, s.y, uint32_t(s.depth), side, side, float(s.angle), WhiteWithAlpha(b));
    }
}

// ---- MenuStarRow ----

MenuStarRow::MenuStarRow() { SetMaterial(GSMenuGraphics::LoadMaterial("STARSTRIPSTAR")); }

void MenuStarRow::SetMaterial(PCMaterial* star) {
    material = star;
    spacing = star ? star->GetHeight() : 0;
    // Makes the row as wide as the new star, or 0 wide without one.
    OnResize(true);
}

void MenuStarRow::OnResize(bool /*instant*/) {
    // Set directly: a setter would notify again.
    width = targetWidth = float(material ? material->GetWidth() : 0);
}

// Whole stars only: a height of 384 with stars 32 high gives 12.
int32_t MenuStarRow::GetStarCount() const {
    // A star of no height gives no stars (rather than dividing by it).
    return spacing > 0 ? int32_t(height) / spacing : 0;
}

void MenuStarRow::Update() {
    const float dt = States::GetStepTime();
    // 50 degrees a second, a full turn in 7.2 seconds. The wrap below adds or takes one turn,
    // which is enough for steps shorter than that.
    angle += spinForward == 1 ? dt * 50.0f : -dt * 50.0f;
    if (angle >= 360.0f) angle -= 360.0f;
    if (angle < 0.0f) angle += 360.0f;

    // The pulse takes about 1.33 seconds each way. The pulsing half of the row changes only at the
    // peak, where its stars have full height and full alpha; with a square star and the fade-in
    // complete they look the same as the steady ones, so the swap does not show.
    if (pulseRising) {
        pulse += dt * 0.75f;
        if (pulse >= 1.0f) {
            pulse = 1.0f;
            pulseRising = false;
            oddPulse = !oddPulse;
        }
    } else {
        pulse -= dt * 0.75f;
        if (pulse <= 0.0f) {
            pulse = 0.0f;
            pulseRising = true;
        }
    }

    // Only the fade-in waits for the delay; the spin and the pulse above run from the first
    // update. Once started, the fade takes one second.
    if (startDelay > 0.0f) {
        startDelay -= dt;
    } else {
        fadeIn = std::min(fadeIn + dt, 1.0f);
    }
}

void MenuStarRow::Draw() {
    if (startDelay > 0.0f || material == nullptr) return;
    const int32_t n = GetStarCount();
    const int32_t cx = int32_t(x) + int32_t(width) / 2;
    const int32_t w = material->GetWidth(), h = material->GetHeight();
    const int32_t pulsingSide = int32_t(float(h) * pulse);
    for (int32_t i = 0; i < n; ++i) {
        const bool odd = (i & 1) != 0;
        // This is the star's centre, so the first star reaches half its height above the row's y.
        const int32_t cy = spacing * i + int32_t(y);
        // One half, even or odd, shrinks and fades with the pulse while the other keeps its full
        // size at the fade-in's alpha.
        if (odd == oddPulse) {
            material->Draw2DRotated(cx, cy, depth, pulsingSide, pulsingSide, angle, WhiteWithAlpha(pulse));
        } else {
            material->Draw2DRotated(cx, cy, depth, w, h, angle, WhiteWithAlpha(fadeIn));
        }
    }
}

// ---- MenuBackdrop ----

const Vector2f MenuBackdrop::kConstellation[TwinklyStars::kCapacity] = {
    {0.15f, 0.10f}, {0.33f, 0.13f}, {0.19f, 0.16f}, {0.27f, 0.20f}, {0.30f, 0.60f}, {0.17f, 0.26f},
    {0.90f, 0.90f}, {0.30f, 0.33f}, {0.45f, 0.62f}, {0.13f, 0.40f}, {0.08f, 0.43f}, {0.20f, 0.46f},
    {0.11f, 0.50f}, {0.20f, 0.552f}, {0.10f, 0.60f}, {0.70f, 0.10f}, {0.80f, 0.13f}, {0.85f, 0.16f},
    {0.82f, 0.19f}, {0.75f, 0.22f}, {0.73f, 0.25f}, {0.80f, 0.28f}, {0.67f, 0.31f}, {0.80f, 0.33f},
    {0.84f, 0.40f}, {0.73f, 0.43f}, {0.70f, 0.49f}, {0.75f, 0.55f}, {0.78f, 0.60f}, {0.88f, 0.70f},
};

MenuBackdrop::MenuBackdrop(int32_t depth)
    : baseDepth(depth), topColour(GSMenuGraphics::kBackdropTop), bottomColour(GSMenuGraphics::kBackdropBottom) {}

void MenuBackdrop::ScatterStars(const Vector2f* positions, int32_t count, float startDelay) {
    // Places the stars between the gradient at the base depth and the rows and strips at base
    // depth + 4.
    stars.Scatter(Rect{0, 0, 640, 480}, positions, count, baseDepth + 2);
    stars.startDelay = startDelay;
}

// Each call scatters the stars anew and restarts the delays, the fade-in and the ornament
// animations. The rows' angle and pulse carry on from where they were.
void MenuBackdrop::Show() {
    shown = true;
    ScatterStars(kConstellation, TwinklyStars::kCapacity, 0.0f);

    const uint32_t front = uint32_t(baseDepth + 4);
    for (MenuStarRow* row : {&leftRow, &rightRow}) {
        // Height 384 from y 47 brings the row down to 431; the number of stars follows from that
        // height.
        row->SetRect(row == &leftRow ? 10 : 595, 47, front, 0, 384, true);
        row->startDelay = 0.3f;
        row->fadeIn = 0.0f;
        // The two rows turn in opposite directions.
        row->spinForward = row == &leftRow ? 1 : 0;
    }

    struct Ornament {
        MenuAnimImage* strip;
        MenuGlowImage* diamonds;
        int32_t stripY, diamondsY;
        int16_t r, g, b;
        float delay;
    };
    // The two entries differ in place, colour and start: the top strip gets a delay of 0.2 and the
    // bottom one 0.4.
    const Ornament ornaments[2] = {{&topStrip, &topDiamonds, 28, 38, 145, 173, 181, 0.2f},
                                   {&bottomStrip, &bottomDiamonds, 451, 460, 69, 24, 11, 0.4f}};
    for (const Ornament& o : ornaments) {
        const bool top = o.strip == &topStrip;
        o.strip->SetAlignment(1, 1);
        if (top) {
            o.strip->SetRect(320, o.stripY, front, 0, 0, true);
            o.strip->SetImage(GSMenuGraphics::LoadMaterial("MENUSTRIP"), true);
        } else {
            o.strip->SetRect(320, o.stripY, front, 120, 7, true);
            o.strip->SetImage(GSMenuGraphics::LoadMaterial("MENUSTRIP"), false);
        }
        o.strip->SetColour(o.r, o.g, o.b, 255);
        // The same starting value as the 0 to 1 animation set up below.
        o.strip->scaleX = 0.0f;
        o.strip->scaleY = 1.0f;
        o.strip->SetScaleAnim(o.delay, 0.5f, 0.0f, 1.0f, true, false);

        o.diamonds->SetAlignment(1, 1);
        o.diamonds->SetRect(320, o.diamondsY, front, 0, 0, true);
        o.diamonds->SetImage(GSMenuGraphics::LoadMaterial("DIAMONDS"), true);
        o.diamonds->SetColour(o.r, o.g, o.b, 255);
        o.diamonds->SetMode2Alpha(0.0f);
        // The top one fades in 0.1 s earlier than the bottom one, each over a second.
        o.diamonds->SetMotion(top ? 0.3f : 0.4f, 2.0f, 0);
    }
}

void MenuBackdrop::Update() {
    // Before Show no time passes here, so the start delays are still whole when the backdrop
    // appears.
    if (!shown) return;
    stars.Update();
    leftRow.Update();
    rightRow.Update();
    topStrip.Update();
    bottomStrip.Update();
    topDiamonds.Update();
    bottomDiamonds.Update();
}

// Kept apart from Draw, so the caller decides when the gradient is drawn relative to the rest.
void MenuBackdrop::DrawBackground() {
    if (shown) GSMenuGraphics::DrawGradient(topColour, bottomColour, uint32_t(baseDepth));
}

void MenuBackdrop::Draw() {
    if (!shown) return;
    stars.Draw();
    leftRow.Draw();
    rightRow.Draw();
    topStrip.Draw();
    bottomStrip.Draw();
    topDiamonds.Draw();
    bottomDiamonds.Draw();
}
