#pragma once
// The press-start screen's prompt: two pictures (given by the screen) that pop in one
// just after the other, the second glowing between amber and red, stand for five
// seconds, shrink away in 0.4 s and pop in again three seconds after they began to
// shrink, for as long as the screen updates the prompt. The screen accepts the button
// only while IsVisible.
//
// The element itself does not move; only its pictures do.

#include "states/gui/GUIElement.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class PCMaterial;

class PressStartPrompt : public GUIElement {
public:
    PressStartPrompt() = default;
    // Both pictures, then the timers.
    void Update() override;
    // Both pictures.
    void Draw() override;

    // Each picture takes its material, sized to it.
    void SetImages(PCMaterial* firstMaterial, PCMaterial* secondMaterial);
    // The first picture at the depth, the second two steps in front.
    void Place(int32_t x, int32_t y, uint32_t depth, bool atOnce);
    // Pops in after `delay` seconds and stands for five seconds after that.
    void Start(float delay);
    // The second picture stands (no settle or shrink running, scale above 0.5).
    bool IsVisible() const;

    MenuAnimImage& First() { return first; }
    MenuAnimImage& Second() { return second; }
    float GetHideTimer() const { return hideTimer; }
    float GetRestartTimer() const { return restartTimer; }

private:
    MenuAnimImage first;
    MenuAnimImage second;
    float hideTimer = -1.0f;
    float restartTimer = -1.0f;
};
