// The star strip's filling, emptying and drawing, and the scroll arrows' pop-in,
// pulse and shrink.

#include "states/widgets/MenuStarStrip.h"

#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>

// ---- MenuStarStrip ----

MenuStarStrip::MenuStarStrip() { SetMaterial(GSMenuGraphics::LoadMaterial("STARSTRIPSTAR")); }

// The width depends on the picture, so it is refreshed with each change; a null star gives width
// 0.
void MenuStarStrip::SetMaterial(PCMaterial* star) {
    material = star;
    OnResize(true);
}

int32_t MenuStarStrip::StarWidth() const { return material ? material->GetWidth() : 0; }

int32_t MenuStarStrip::StarHeight() const { return material ? material->GetHeight() : 0; }

void MenuStarStrip::OnResize(bool /*instant*/) {
    // Set directly: a setter would notify again.
    width = targetWidth = float(StarWidth());
}

// Counts whole stars only and reads the current height, so the result follows a resize: height 100
// with stars 24 high gives 4.
int32_t MenuStarStrip::GetCapacity() const {
    const int32_t h = StarHeight();
    // A star of no height holds no stars (rather than dividing by it).
    return h > 0 ? int32_t(height) / h : 0;
}

// A number the strip can't hold counts as reached, so waiting for star 6 on a strip of 4 ends at
// once.
bool MenuStarStrip::HasReached(int32_t n) const { return n > GetCapacity() || n <= litCount; }

void MenuStarStrip::Restart() {
    state = STATE_FILLING;
    fraction = 0.0f;
}

// The last lit star leaves the count but is drawn as the partial star at full size, so the picture
// doesn't jump: 5 lit becomes 4 lit plus one at fraction 1.
void MenuStarStrip::StartEmptying() {
    state = STATE_EMPTYING;
    fraction = 1.0f;
    --litCount;
}

void MenuStarStrip::Fill() {
    state = STATE_IDLE;
    fraction = 0.0f;
    litCount = GetCapacity();
}

void MenuStarStrip::Update() {
    const float dt = States::GetStepTime();
    if (state == STATE_FILLING) {
        // Tested before growing, so that no star starts beyond the capacity.
        if (litCount >= GetCapacity()) {
            state = STATE_IDLE;
            fraction = 0.0f;
        } else {
            // The surplus carries over to the next star. With steps of 1/60 s and 0.03 s per star,
            // the fraction goes 0.56, then 1.11, which lights a star and leaves 0.11. One step
            // lights at most one star.
            fraction += dt / secondsPerStar;
            if (fraction >= 1.0f) {
                fraction -= 1.0f;
                ++litCount;
            }
        }
    } else if (state == STATE_EMPTYING) {
        if (litCount < 0) {
            state = STATE_IDLE;
            fraction = 0.0f;
        } else {
            // The same count run backwards: at 0 the shrinking star is gone, and the next one
            // leaves the lit count to shrink in its turn.
            fraction -= dt / secondsPerStar;
            if (fraction <= 0.0f) {
                fraction += 1.0f;
                --litCount;
            }
        }
    }
}

void MenuStarStrip::Draw() {
    const int32_t w = StarWidth(), h = StarHeight();
    if (material == nullptr || h <= 0) return;
    int32_t x;
    GetClientArea(&x, nullptr, nullptr, nullptr);
    // The local y hides the member, hence this->. It moves down one star per lit star and so ends
    // at the partial star's slot.
    int32_t y = int32_t(this->y);
    for (int32_t i = 0; i < litCount; ++i) {
        material->Draw2DNatural(x, y, depth);
        y += h;
    }
    // The capacity test keeps the surplus left after the last star from showing as an extra star
    // below the strip. The clamp matters when a step is longer than secondsPerStar, as the
    // fraction can then pass 1.
    if (fraction > 0.0f && litCount < GetCapacity()) {
        fraction = std::min(fraction, 1.0f);
        material->Draw2DRotated(x + w / 2, y + h / 2, depth, int32_t(float(w) * fraction), int32_t(float(h) * fraction),
                                0.0f, 0xFFFFFFFFu);
    }
}

// ---- MenuScrollArrows ----

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kMoveSpeed = 280.0f;
} // namespace

void MenuScrollArrows::Init(int32_t arrowMode) {
    mode = arrowMode;
    button.SetImage(GSMenuGraphics::LoadMaterial("BUTTON"), true);
    arrow.SetImage(GSMenuGraphics::LoadMaterial("ARROW"), true);
    button.SetMoveSpeed(kMoveSpeed, GUIElement::MOVE_CONSTANT);
    arrow.SetMoveSpeed(kMoveSpeed, GUIElement::MOVE_CONSTANT);
}

// An instant placement sets the placed flag; a gliding one leaves it as it was.
void MenuScrollArrows::Place(int32_t x, int32_t y, uint32_t depth, bool atOnce) {
    if (atOnce) placed = true;
    button.SetPosition(x, y, atOnce);
    arrow.SetPosition(x, y, atOnce);
    button.SetDepth(depth);
    arrow.SetDepth(depth + 2);
}

// The delays chain the stages: the button grows until 0.3 s and settles by 0.4 s, then the arrow
// grows until 0.55 s and settles by 0.6 s, when the pulses start. The second stage takes its end
// before its start, so 1.0, 1.25 means shrinking from 1.25 to 1.
void MenuScrollArrows::Show() {
    button.SetScaleAnim(0.0f, 0.3f, 0.0f, 1.25f, false, false);
    button.SetSecondScaleAnim(0.3f, 0.1f, 1.0f, 1.25f, false, false);
    arrow.SetScaleAnim(0.4f, 0.15f, 0.0f, 1.25f, false, false);
    arrow.SetSecondScaleAnim(0.55f, 0.05f, 1.0f, 1.25f, false, false);
    // A mirrored pair swings in opposite phase.
    const float phase = mode == MODE_MIRRORED ? kPi : 0.0f;
    for (MenuAnimImage* image : {&button, &arrow}) {
        image->SetScalePulse(0.6f, 1.6f, 0.9f, 1.1f, phase);
        image->SetColourPulse(0.6f, 1.6f, 0xFFFFFFFFu, 0xFFFFFFFFu, phase);
    }
}

// The first stage and the pulses are stopped so that they don't work against the shrinking, which
// reuses the second stage. Hidden halfway through the pop, at button scale 0.5, both pictures
// shrink from 0.5.
void MenuScrollArrows::Hide() {
    const float from = button.scaleX;
    for (MenuAnimImage* image : {&button, &arrow}) {
        image->StopAnimations(MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::SCALE_PULSE_RUNNING |
                              MenuAnimImage::COLOUR_PULSE_RUNNING);
        image->SetSecondScaleAnim(0.0f, 0.4f, 0.0f, from, false, false);
    }
}

void MenuScrollArrows::SetScale(float s) {
    button.scaleX = button.scaleY = s;
    arrow.scaleX = arrow.scaleY = s;
}

// Turns true once the arrow's growth ends, before it has settled. It is also true after Hide,
// which stops the first stage, so it answers a question only after Show.
bool MenuScrollArrows::IsShown() const {
    return !(button.GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING) &&
           !(arrow.GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING);
}

// Show uses the second stage for settling, so this tells that the pictures are gone only when
// asked after Hide.
bool MenuScrollArrows::IsHidden() const {
    return !(button.GetAnimFlags() & MenuAnimImage::STAGE2_RUNNING) &&
           !(arrow.GetAnimFlags() & MenuAnimImage::STAGE2_RUNNING);
}

void MenuScrollArrows::Update() {
    button.Update();
    arrow.Update();
}

// The button is drawn the same way in each mode; only the arrow is mirrored or turned.
void MenuScrollArrows::Draw() {
    button.Draw();
    switch (mode) {
    case MODE_MIRRORED: arrow.DrawMirrored(); break;
    case MODE_TURNED_90: arrow.DrawAtAngle(90); break;
    case MODE_TURNED_270: arrow.DrawAtAngle(270); break;
    default: arrow.Draw(); break;
    }
}
