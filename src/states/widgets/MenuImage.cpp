// The picture widgets' state and animation.

#include "states/widgets/MenuImage.h"

#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <cmath>

namespace {
// Animates pictures by scale, colour, angle and alpha. The setters store timings and mark an
// animation as running through a flag bit or a mode; Update then advances what is running by the
// step time and ends with the element's own update. In MenuAnimImage the two scale stages and the
// scale pulse write the same two scale fields in that order, so the later one wins within a step.
// MenuGlowImage instead runs one mode at a time on the alpha.
constexpr float kTwoPi = 6.28318530718f;
} // namespace

// ---- MenuImage ----

void MenuImage::SetColour(int16_t red, int16_t green, int16_t blue, int16_t alpha) {
    m_Red = red;
    m_Green = green;
    m_Blue = blue;
    m_AlphaChannel = alpha;
}

// Clamps to 0 to 1. The result is false when the alpha was limited and also for exactly 1.0, while
// exactly 0.0 gives true.
bool MenuImage::SetAlpha(float alpha) {
    if (alpha < 0.0f) {
        m_Alpha = 0.0f;
        return false;
    }
    if (alpha >= 1.0f) {
        m_Alpha = 1.0f;
        return false;
    }
    m_Alpha = alpha;
    return true;
}

uint32_t MenuImage::GetColourARGB() const {
    // The product is cut to a whole number, so 255 at alpha 0.5 gives 127. Channels are masked,
    // not clamped: a red of 256 would come out as 0.
    const uint32_t a = uint32_t(int32_t(float(m_AlphaChannel) * m_Alpha)) & 0xFFu;
    return a << 24 | (uint32_t(m_Red) & 0xFFu) << 16 | (uint32_t(m_Green) & 0xFFu) << 8 | (uint32_t(m_Blue) & 0xFFu);
}

// ---- MenuAnimImage ----

MenuAnimImage::MenuAnimImage() {
    SetAlignment(1, 1);
    // Update is what refreshes this colour later; setting it here gives it a value before the
    // first step.
    m_CurrentColour = GetColourARGB();
}

void MenuAnimImage::SetScaleAnim(float delay, float duration, float from, float to, bool keepY, bool keepX) {
    m_Stage1Delay = delay;
    m_Stage1Duration = duration;
    m_Stage1From = from;
    m_Stage1To = to;
    m_Stage1Elapsed = 0.0f;
    // The keep bits of an earlier run are cleared first, or an axis held then would stay held now.
    m_AnimFlags &= ~(STAGE1_KEEP_X | STAGE1_KEEP_Y);
    m_AnimFlags |= (keepY ? STAGE1_KEEP_Y : 0u) | (keepX ? STAGE1_KEEP_X : 0u) | STAGE1_RUNNING;
}

// The end value comes before the start value here, the reverse of SetScaleAnim.
void MenuAnimImage::SetSecondScaleAnim(float delay, float duration, float end, float start, bool keepY, bool keepX) {
    m_Stage2Delay = delay;
    m_Stage2Duration = duration;
    m_Stage2End = end;
    m_Stage2Start = start;
    m_Stage2Elapsed = 0.0f;
    m_AnimFlags &= ~(STAGE2_KEEP_X | STAGE2_KEEP_Y);
    m_AnimFlags |= (keepY ? STAGE2_KEEP_Y : 0u) | (keepX ? STAGE2_KEEP_X : 0u) | STAGE2_RUNNING;
}

void MenuAnimImage::StartPop(float delay, float riseTime, float settleTime, float peak, float start, float end) {
    SetScaleAnim(delay, riseTime, start, peak, false, false);
    // Both delays count down from the same moment, so the second includes the rise time. With
    // delay 0.1 and rise 0.2 the settling waits 0.3 seconds, and it starts from the peak where the
    // first stage ends.
    SetSecondScaleAnim(delay + riseTime, settleTime, end, peak, false, false);
}

void MenuAnimImage::SetScalePulse(float delay, float period, float low, float high, float phase) {
    m_ScalePulseDelay = delay;
    m_ScalePulseLow = low;
    m_ScalePulseHigh = high;
    m_ScalePulse.value = phase;
    // Radians a second, so that one period is one full sine wave: 2 seconds gives about 3.14. A
    // period of zero gives a rate of 0 instead of a division by zero.
    m_ScalePulse.rate = period > 0.0f ? kTwoPi / period : 0.0f;
    m_ScalePulse.rising = 0;
    m_ScalePulse.settling = 0;
    m_AnimFlags |= SCALE_PULSE_RUNNING;
}

void MenuAnimImage::SetColourPulse(float delay, float period, uint32_t colourA, uint32_t colourB, float phase) {
    m_ColourPulseDelay = delay;
    m_ColourPulseA = colourA;
    m_ColourPulseB = colourB;
    m_ColourPulse.value = phase;
    m_ColourPulse.rate = period > 0.0f ? kTwoPi / period : 0.0f;
    m_ColourPulse.rising = 0;
    m_ColourPulse.settling = 0;
    m_AnimFlags |= COLOUR_PULSE_RUNNING;
}

void MenuAnimImage::SetSpin(float spinValue, float rate) {
    m_SpinValue = spinValue;
    m_SpinRate = rate;
}

void MenuAnimImage::FinishAnimations() {
    // The colour pulse and the spin keep running. The scale goes to 1 whatever end value the
    // stages had.
    m_AnimFlags &= ~(STAGE1_RUNNING | STAGE2_RUNNING | SCALE_PULSE_RUNNING);
    scaleX = 1.0f;
    scaleY = 1.0f;
}

bool MenuAnimImage::StepStage(float dt, float* delay, float* elapsed, float duration, uint32_t runningBit, float* t) {
    if (*delay > 0.0f) {
        *delay -= dt;
        return false;
    }
    *elapsed += dt;
    // A stage of no duration ends at once at its end value.
    if (duration <= 0.0f || *elapsed > duration) {
        *elapsed = duration > 0.0f ? duration : 0.0f;
        m_AnimFlags &= ~runningBit;
        *t = 1.0f;
        return true;
    }
    *t = *elapsed / duration;
    return true;
}

void MenuAnimImage::Update() {
    const float dt = States::GetStepTime();
    m_StepTime = dt;
    float t = 0.0f;
    if ((m_AnimFlags & STAGE1_RUNNING) &&
        StepStage(dt, &m_Stage1Delay, &m_Stage1Elapsed, m_Stage1Duration, STAGE1_RUNNING, &t)) {
        const float value = m_Stage1From + t * (m_Stage1To - m_Stage1From);
        if (!(m_AnimFlags & STAGE1_KEEP_X)) scaleX = value;
        if (!(m_AnimFlags & STAGE1_KEEP_Y)) scaleY = value;
    }
    if ((m_AnimFlags & STAGE2_RUNNING) &&
        StepStage(dt, &m_Stage2Delay, &m_Stage2Elapsed, m_Stage2Duration, STAGE2_RUNNING, &t)) {
        const float value = m_Stage2Start - t * (m_Stage2Start - m_Stage2End);
        if (!(m_AnimFlags & STAGE2_KEEP_X)) scaleX = value;
        if (!(m_AnimFlags & STAGE2_KEEP_Y)) scaleY = value;
    }
    if (m_AnimFlags & SCALE_PULSE_RUNNING) {
        if (m_ScalePulseDelay > 0.0f) {
            m_ScalePulseDelay -= dt;
        } else {
            m_ScalePulse.Update(dt);
            // Maps the sine from -1 to 1 onto low to high: 0.9 and 1.1 give 1.0 at sine 0. Both
            // axes are written, whatever the stages' keep bits say.
            const float s = m_ScalePulseLow +
                            (m_ScalePulseHigh - m_ScalePulseLow) * (std::sin(m_ScalePulse.value) + 1.0f) * 0.5f;
            scaleX = s;
            scaleY = s;
        }
    }
    // With no colour pulse, or one still waiting, the colour is rebuilt each step so that changes
    // to the channels or alpha show. Once the pulse runs, its two colours replace them.
    if (!(m_AnimFlags & COLOUR_PULSE_RUNNING) || m_ColourPulseDelay > 0.0f) {
        if (m_AnimFlags & COLOUR_PULSE_RUNNING) {
            m_ColourPulseDelay -= dt;
        }
        m_CurrentColour = GetColourARGB();
    } else {
        m_ColourPulse.Update(dt);
        const float blend = (std::sin(m_ColourPulse.value) + 1.0f) * 0.5f;
        m_CurrentColour = GSMenuGraphics::BlendColour(m_ColourPulseB, m_ColourPulseA, blend);
    }
    // The spin rate is in degrees a second and may be negative; the loops below bring -10 back to
    // 350.
    m_Angle += m_SpinRate * dt;
    while (m_Angle < 0.0f) m_Angle += 360.0f;
    while (m_Angle > 360.0f) m_Angle -= 360.0f;
    GUIElement::Update();
}

// ---- MenuGlowImage ----

MenuGlowImage::MenuGlowImage() {
    SetAlignment(1, 1);
    MenuImage::SetColour(255, 255, 255, 255);
    // Starts invisible and holding, so the picture stays at alpha 0 until a motion or an alpha is
    // set.
    MenuImage::SetAlpha(0.0f);
    m_Mode = MODE_HOLD;
}

// Each repeat adds one fall and one more rise. From alpha 0, a cycle of 1 second with 2 repeats is
// three rises and two falls, about 2.5 seconds after the delay. The alpha is not reset here, so
// the glow continues from its present level.
void MenuGlowImage::SetMotion(float delay, float cycle, int32_t repeats) {
    m_Mode = MODE_GLOW_IN;
    m_GlowInFalling = 0;
    m_GlowInDelay = delay;
    m_GlowInCycle = cycle;
    m_GlowInRepeats = repeats;
}

void MenuGlowImage::SetFadeOutMotion(float delay, float cycle, int32_t repeats) {
    m_Mode = MODE_GLOW_OUT;
    // A value of 1 makes Update lower the alpha, so the motion begins with a fall.
    m_GlowOutRising = 1;
    m_GlowOutDelay = delay;
    m_GlowOutCycle = cycle;
    m_GlowOutRepeats = repeats;
}

void MenuGlowImage::SetMode2Alpha(float alpha) {
    // Leaving the glow modes stops a running motion, which would otherwise change this alpha at
    // the next update.
    m_Mode = MODE_HOLD;
    MenuImage::SetAlpha(alpha);
}

void MenuGlowImage::Update() {
    const float dt = States::GetStepTime();
    m_StepTime = dt;
    if (m_Mode == MODE_GLOW_IN) {
        if (m_GlowInDelay > 0.0f) {
            m_GlowInDelay -= dt;
        } else if (m_GlowInCycle <= 0.0f) {
            // No time to blink in: straight to the end.
            MenuImage::SetAlpha(1.0f);
            m_Mode = MODE_HOLD;
        } else {
            // A rise or a fall takes half a cycle: a cycle of 0.8 with steps of 0.04 changes the
            // alpha by 0.1 a step.
            const float step = dt / (m_GlowInCycle * 0.5f);
            if (m_GlowInFalling == 0) {
                AddAlpha(step);
                if (m_Alpha >= 1.0f) {
                    // Repeats are counted only at full brightness, so the motion ends there and
                    // not in a dip.
                    if (m_GlowInRepeats > 0) {
                        --m_GlowInRepeats;
                        m_GlowInFalling = 1;
                    } else {
                        m_Mode = MODE_HOLD;
                    }
                }
            } else {
                SubtractAlpha(step);
                if (m_Alpha <= 0.0f) {
                    m_GlowInFalling = 0;
                }
            }
        }
    } else if (m_Mode == MODE_GLOW_OUT) {
        if (m_GlowOutDelay > 0.0f) {
            m_GlowOutDelay -= dt;
        } else if (m_GlowOutCycle <= 0.0f) {
            MenuImage::SetAlpha(0.0f);
            m_Mode = MODE_HOLD;
        } else {
            const float step = dt / (m_GlowOutCycle * 0.5f);
            if (m_GlowOutRising == 1) {
                SubtractAlpha(step);
                if (m_Alpha <= 0.0f) {
                    // The mirror of the glow in: repeats are counted at zero, so the picture ends
                    // up dark.
                    if (m_GlowOutRepeats > 0) {
                        --m_GlowOutRepeats;
                        m_GlowOutRising = 0;
                    } else {
                        m_Mode = MODE_HOLD;
                    }
                }
            } else {
                AddAlpha(step);
                if (m_Alpha >= 1.0f) {
                    m_GlowOutRising = 1;
                }
            }
        }
    }
    GUIElement::Update();
}
