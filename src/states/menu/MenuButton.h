#pragma once
// The standard menu button: a focusable item drawn as a stretched middle between two
// end caps of shared materials ("BUTTONEDGE", mirrored at the right, and "BUTTONMID"),
// with a centred label. The focused button pulses its label and underlines it. Strips
// collapse their buttons and let them appear one after another: Appear grows the button
// to its laid-out height, fades the label in and posts 260; Disappear fades the label
// out, shrinks the button to height 0 and posts 261.
//
// A button inside a list row draws clipped to the row (SetClip); ClipQuad gives the
// clipped quad with its texture range.

#include "core/LString.h"
#include "states/gui/MenuItem.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include <cstdint>

class PCMaterial;

enum MenuStripCode : int32_t {
    MENU_VALUE_CHANGED = 259,
    MENU_ITEM_APPEARED = 260,
    MENU_ITEM_DISAPPEARED = 261,
};

// Sizes and colours of a button (colours ARGB).
struct ButtonLook {
    int32_t minWidth = 200;
    uint32_t normalBackground = 0xB3FFFFFFu;
    uint32_t highlightBackground = 0xFFFFFFFFu;
    uint32_t inactiveBackground = 0x33FFFFFFu;
    uint32_t highlightText = 0xFFEED73Bu;
    uint32_t normalText = 0xFFC0C0C0u;
    uint32_t pressedTextAlpha = 0xFFC0C0C0u;
    uint32_t inactiveText = 0x80C0C0C0u;
};

// The result of a clip computation: the quad's edges and texture range, then the clip
// rectangle's edges.
struct ClippedQuad {
    float left, right, top, bottom;
    float uLeft, uRight, vTop, vBottom;
    float clipLeft, clipRight, clipTop, clipBottom;
};

class MenuButton : public MenuItem {
public:
    enum ClipResult : int32_t { CLIP_NONE_VISIBLE = 0, CLIP_CLIPPED = 1, CLIP_UNCLIPPED = 2 };

    // label: a 16-bit text that outlives the button, or null for none.
    MenuButton(const char16_t* label, bool selectable, int32_t capacity = 0);
    ~MenuButton() override = default;

    void Update() override;
    void Draw() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
    // Start growing (appearing) or fading out; both answer false.
    virtual bool Appear();
    virtual bool Disappear();

    void SetLabel(const char16_t* text);
    const lstring* GetLabel() const { return noLabel ? nullptr : &label; }
    void SetMaterials(PCMaterial* edge, PCMaterial* middle);
    // The default materials, font, speeds and flags.
    void InitLook();
    const Rect& GetClipRect() const { return clipRect; }
    void SetClip(const Rect& rect) {
        clipRect = rect;
        clipOn = true;
    }
    void ClearClip() { clipOn = false; }
    // Height target 0 at appearSpeed, linear; disappearing.
    void StartShrink();
    // Clips the quad of `rect` against clipRect into clippedQuad.
    ClipResult ClipQuad(const Rect& rect);
    const ClippedQuad& GetClippedQuad() const { return clippedQuad; }

    ButtonLook& Look() { return look; }
    void SetItemUpdateOff(bool on) { itemUpdateOff = on; }
    void SetRightMargin(int32_t margin) { rightMargin = margin; }
    void SetFont(Font* newFont) { font = newFont; }
    void SetUnderline(bool on) { underline = on; }
    void SetHighlighted(bool on) { highlighted = on; }
    void SetUseMinWidth(bool on) { useMinWidth = on; }
    void SetFadeWithOpacity(bool on) { fadeWithOpacity = on; }
    void SetAppearSpeed(int32_t speed) { appearSpeed = speed; }
    float GetLabelFade() const { return labelFade; }
    void SetLabelFade(float fade) { labelFade = fade; }
    int32_t GetPulsePhase() const { return pulsePhase; }
    bool IsAppearing() const { return appearing; }
    bool IsDisappearing() const { return disappearing; }
    bool IsFadingIn() const { return fadingIn; }
    bool IsFadingOut() const { return fadingOut; }
    PCMaterial* GetEdgeMaterial() const { return edgeMaterial; }
    PCMaterial* GetMiddleMaterial() const { return middleMaterial; }

    // The look of this frame: the background colour and the label style.
    struct Appearance {
        uint32_t background;
        const TextStyle* style;
        TextStyle pulsed;
    };
    void SelectLook(Appearance* out) const;

protected:
    // The three-part background over `rect` (widened to two caps), clipped when clipOn.
    void DrawBackground(const Rect& rect, uint32_t depth, uint32_t colour);
    void RecomputeStyleAlphas();
    void SetFlags(bool appear, bool disappear, bool fadeIn, bool fadeOut) {
        appearing = appear;
        disappearing = disappear;
        fadingIn = fadeIn;
        fadingOut = fadeOut;
    }

    bool itemUpdateOff = false;
    ButtonLook look;
    int32_t rightMargin = 0;
    PCMaterial* edgeMaterial = nullptr;
    PCMaterial* middleMaterial = nullptr;
    Font* font = nullptr;
    TextStyle pressedStyle, focusedStyle, normalStyle, inactiveStyle;
    bool underline = true;
    lstring label;
    bool noLabel = true;
    int32_t appearSpeed = 500;
    int32_t pulsePhase = 0;
    bool appearing = false, disappearing = false, fadingIn = false, fadingOut = false;
    float labelFade = 1.0f;
    bool highlighted = false;
    bool useMinWidth = true;
    bool fadeWithOpacity = false;
    bool clipOn = false;
    Rect clipRect{};
    ClippedQuad clippedQuad{};
};

// Clips the quad of `rect` (its right and bottom edges at x + w - 1 and y + h - 1, the
// whole texture) against `clip`: at most one side per axis, the texture range cut with
// it. A MenuButton::ClipResult.
int32_t ClipQuadToRect(const Rect& rect, const Rect& clip, ClippedQuad* out);

// One quad of `material` from (left, top) to (right, bottom) with the texture range.
void DrawMenuQuad(PCMaterial* material, float left, float top, float right, float bottom, float u0, float v0,
                  float u1, float v1, uint32_t depth, uint32_t colour);
