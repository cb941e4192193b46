// The press-start prompt's pop-in, glow, shrink and restart cycle.

#include "states/widgets/PressStartPrompt.h"

#include "states/StateServices.h"

namespace {
constexpr float kStandTime = 5.0f;
constexpr float kShrinkTime = 0.4f;
constexpr float kHiddenTime = 3.0f; // from the start of the shrink to the next pop-in
constexpr float kHalfPi = 1.57079632679f;
constexpr uint32_t kAmber = 0xFFC89600u;
constexpr uint32_t kRed = 0xFFFF0032u;
} // namespace

void PressStartPrompt::SetImages(PCMaterial* firstMaterial, PCMaterial* secondMaterial) {
    first.SetImage(firstMaterial, true);
    second.SetImage(secondMaterial, true);
}

void PressStartPrompt::Place(int32_t px, int32_t py, uint32_t d, bool atOnce) {
    first.SetPosition(px, py, atOnce);
    second.SetPosition(px, py, atOnce);
    first.SetDepth(d);
    second.SetDepth(d + 2);
}

void PressStartPrompt::Start(float delay) {
    // The standing time is counted from the end of the delay, so it includes the pop-in itself.
    hideTimer = delay + kStandTime;
    first.StartPop(delay, 0.3f, 0.06f, 1.3f, 0.0f, 1.0f);
    second.StartPop(delay + 0.02f, 0.28f, 0.05f, 1.3f, 0.0f, 1.0f);
    second.SetColour(255, 0, 50, 255);
    second.SetColourPulse(delay + 0.42f, 2.0f, kAmber, kRed, kHalfPi);
}

bool PressStartPrompt::IsVisible() const {
    return !(second.GetAnimFlags() & MenuAnimImage::STAGE2_RUNNING) && second.scaleX > 0.5f;
}

void PressStartPrompt::Update() {
    const float dt = States::GetStepTime();
    first.Update();
    second.Update();
    // A negative timer is idle. Crossing below zero happens once per countdown, so the shrink is
    // started a single time.
    if (hideTimer >= 0.0f) {
        hideTimer -= dt;
        if (hideTimer < 0.0f) {
            first.SetSecondScaleAnim(0.0f, kShrinkTime, 0.0f, 1.0f, false, false);
            second.SetSecondScaleAnim(0.0f, kShrinkTime, 0.0f, 1.0f, false, false);
            // Counted from the start of the shrink: 0.4 s of shrinking leaves about 2.6 s with
            // nothing standing before the next pop-in.
            restartTimer = kHiddenTime;
        }
    }
    if (restartTimer >= 0.0f) {
        restartTimer -= dt;
        // Start reloads hideTimer, which closes the loop: without a delay a full cycle lasts about
        // 5 + 3 = 8 seconds. restartTimer stays negative until the next shrink.
        if (restartTimer < 0.0f) Start(0.0f);
    }
}

void PressStartPrompt::Draw() {
    first.Draw();
    second.Draw();
}
