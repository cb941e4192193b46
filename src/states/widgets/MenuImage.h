#pragma once
// The picture widgets most menu screens are built from: single textured quads that
// pop, pulse, spin, blink or fade.
//
// MenuImage draws one material in a colour with an alpha multiplier. MenuAnimImage
// adds a scale in two axes, a rotation and five independent animations: two scale
// stages, a scale pulse, a colour pulse and a spin. MenuGlowImage blinks its alpha in
// or out a number of times and then holds.
//
// The materials belong to their archives; the widgets never own them and draw nothing
// while theirs is null. Updates run once per step (the step time), drawing in the draw
// pass. MenuImage.cpp: the animation; MenuImageDraw.cpp: the drawing.

#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class PCMaterial;

class MenuImage : public GUIElement {
public:
    MenuImage() = default;
    void Draw() override;

    // A non-null material replaces the current one; with sizeToImage the element takes
    // the material's pixel size at once.
    void SetImage(PCMaterial* material, bool sizeToImage);
    PCMaterial* GetImage() const { return m_Material; }
    // The four channels, 0..255.
    void SetColour(int16_t red, int16_t green, int16_t blue, int16_t alpha);
    // Kept within 0..1: false when the value had to be held at a bound.
    bool SetAlpha(float alpha);
    bool AddAlpha(float delta) { return SetAlpha(m_Alpha + delta); }
    bool SubtractAlpha(float delta) { return SetAlpha(m_Alpha - delta); }
    float GetAlpha() const { return m_Alpha; }
    // ARGB with A = int(alpha channel x alpha), the rest as stored.
    uint32_t GetColourARGB() const;

protected:
    int16_t m_Red = 255;
    int16_t m_Green = 255;
    int16_t m_Blue = 255;
    int16_t m_AlphaChannel = 255;
    float m_Alpha = 1.0f;
    PCMaterial* m_Material = nullptr;
};

class MenuAnimImage : public MenuImage {
public:
    enum AnimFlags : uint32_t {
        STAGE1_KEEP_X = 1u << 0,
        STAGE1_KEEP_Y = 1u << 1,
        STAGE1_RUNNING = 1u << 2,
        STAGE2_KEEP_X = 1u << 3,
        STAGE2_KEEP_Y = 1u << 4,
        STAGE2_RUNNING = 1u << 5,
        SCALE_PULSE_RUNNING = 1u << 6,
        COLOUR_PULSE_RUNNING = 1u << 7,
    };

    // Centred: the position is the picture's centre. Scales start at 0 (invisible).
    MenuAnimImage();
    void Update() override;
    // Centred and rotated by the angle, in the current colour.
    void Draw() override;
    // The same at a given whole number of degrees.
    void DrawAtAngle(int32_t degrees);
    // Unrotated and mirrored left to right.
    void DrawMirrored();

    void SetScaleAnim(float delay, float duration, float from, float to, bool keepY, bool keepX);
    void SetSecondScaleAnim(float delay, float duration, float end, float start, bool keepY, bool keepX);
    // From start to peak over riseTime after the delay, then to end over settleTime.
    void StartPop(float delay, float riseTime, float settleTime, float peak, float start, float end);
    // The scale swings between low and high once per period (the phase moving down first).
    void SetScalePulse(float delay, float period, float low, float high, float phase);
    void SetColourPulse(float delay, float period, uint32_t colourA, uint32_t colourB, float phase);
    // The angle advances by rate degrees per second (spinValue is only stored).
    void SetSpin(float spinValue, float rate);
    // Both scales at 1 and the stages and scale pulse stopped; a colour pulse goes on.
    void FinishAnimations();
    // Stops the animations of the given running flags where they are.
    void StopAnimations(uint32_t runningFlags) { m_AnimFlags &= ~runningFlags; }

    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float GetAngle() const { return m_Angle; }
    uint32_t GetCurrentColour() const { return m_CurrentColour; }
    uint32_t GetAnimFlags() const { return m_AnimFlags; }

private:
    // Draws with the given angle (degrees).
    void DrawRotated(float angle);
    // One scale stage: its value, or nothing while it waits.
    bool StepStage(float dt, float* delay, float* elapsed, float duration, uint32_t runningBit, float* t);

    float m_StepTime = 0.0f;
    float m_Angle = 0.0f;
    uint32_t m_CurrentColour = 0;
    float m_Stage1From = 0.0f, m_Stage1To = 0.0f;
    float m_Stage1Delay = 0.0f, m_Stage1Elapsed = 0.0f, m_Stage1Duration = 0.0f;
    float m_Stage2End = 0.0f, m_Stage2Start = 0.0f;
    float m_Stage2Delay = 0.0f, m_Stage2Elapsed = 0.0f, m_Stage2Duration = 0.0f;
    float m_ScalePulseDelay = 0.0f, m_ScalePulseLow = 0.0f, m_ScalePulseHigh = 0.0f;
    Pulse m_ScalePulse{true};
    float m_ColourPulseDelay = 0.0f;
    uint32_t m_ColourPulseA = 0, m_ColourPulseB = 0;
    Pulse m_ColourPulse{true};
    float m_SpinValue = 0.0f;
    float m_SpinRate = 0.0f;
    uint32_t m_AnimFlags = 0;
};

class MenuGlowImage : public MenuImage {
public:
    enum Mode : int32_t { MODE_GLOW_IN = 0, MODE_GLOW_OUT = 1, MODE_HOLD = 2 };

    // Centred, white, alpha 0, holding.
    MenuGlowImage();
    void Update() override;

    // Rises first; after `repeats` extra blinks it holds at full alpha.
    void SetMotion(float delay, float cycle, int32_t repeats);
    // Falls first; after `repeats` extra blinks it holds at zero alpha.
    void SetFadeOutMotion(float delay, float cycle, int32_t repeats);
    void SetMode2Alpha(float alpha);
    int32_t GetMode() const { return m_Mode; }

private:
    int32_t m_Mode = MODE_HOLD;
    int32_t m_GlowInFalling = 0;
    int32_t m_GlowOutRising = 0; // 1 while the alpha falls
    float m_GlowInDelay = 0.0f, m_GlowInCycle = 0.0f;
    int32_t m_GlowInRepeats = 0;
    float m_GlowOutDelay = 0.0f, m_GlowOutCycle = 0.0f;
    int32_t m_GlowOutRepeats = 0;
    float m_StepTime = 0.0f;
};
