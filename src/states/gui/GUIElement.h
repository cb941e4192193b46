#pragma once
// The base of every 2D element of the user interface: a box on the 640 x 480 virtual
// screen with a position, a size, a draw depth, an alignment saying which point of the
// box the position names, a border, an opacity and a fill and a border colour.
//
// Position, size, opacity and colours each have a target; the per-step Update moves
// the current values toward them at a speed and in a mode the owner chooses, so most
// animation (sliding, growing, fading) is only setting targets. The base Draw paints
// the box as a filled rectangle inside a border.
//
// Movement modes (position with moveSpeed, size with resizeSpeed):
//   0 (default) easing: each axis covers a share of its remaining distance per step
//     and snaps onto the target within 0.6 pixels;
//   1 constant speed: each axis moves speed pixels per second on its own;
//   2 accelerating: the running speed grows by speed per second along the straight
//     line to the target.
//
// Alignment: hAlign 0 or 3 the position is the left edge, 1 the centre, 2 or 4 the
// right edge; vAlign the same for top and bottom.
//
// Main thread only: Update runs in the simulation steps, Draw in the draw pass.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstdint>

struct GUIColour {
    float r, g, b, a;
};

class GUIElement {
public:
    static constexpr uint32_t DEFAULT_DEPTH = 65425;
    enum MoveMode : int32_t { MOVE_EASE = 0, MOVE_CONSTANT = 1, MOVE_ACCELERATE = 2 };

    GUIElement();
    GUIElement(const GUIElement&) = delete;
    GUIElement& operator=(const GUIElement&) = delete;

    // --- The operations, in their fixed order. ---
    virtual ~GUIElement() = default;
    // Moves position, size, opacity and colours toward their targets by one step.
    virtual void Update();
    virtual void UpdateSize();
    virtual void UpdatePosition();
    // The bordered box, at depth - 1.
    virtual void Draw();
    // Change notifications; called only while notify is set.
    virtual void OnMove(bool /*instant*/) {}
    virtual void OnResize(bool /*instant*/) {}
    virtual void OnColourChanged(bool /*instant*/) {}
    virtual void Reserved8(bool) {}
    virtual void OnMoveSpeedChanged() {}
    virtual void OnResizeSpeedChanged() {}
    virtual void OnFadeRateChanged() {}
    virtual uint32_t GetDepth() const { return depth; }
    // The topmost depth of an element drawn in several layers.
    virtual uint32_t GetTopDepth() const { return depth; }
    // Every field back to its default.
    virtual void Init();

    // --- Setters (pixels; `instant` also copies the target into the current value). ---
    void SetRect(int32_t x, int32_t y, uint32_t depth, int32_t width, int32_t height, bool instant);
    void SetRectKeepHeight(int32_t x, int32_t y, uint32_t depth, int32_t width, bool instant);
    void SetPosition(int32_t x, int32_t y, bool instant);
    void SetX(int32_t x, bool instant);
    void SetY(int32_t y, bool instant);
    void SetSize(int32_t width, int32_t height, bool instant);
    void SetWidth(int32_t width, bool instant);
    void SetHeight(int32_t height, bool instant);
    void SetDepth(uint32_t depth);
    void SetAlignment(int32_t h, int32_t v) {
        hAlign = h;
        vAlign = v;
    }
    void SetHAlign(int32_t h) { hAlign = h; }
    // Negative widths become 0.
    void SetBorderWidth(int32_t width) { borderWidth = width < 0 ? 0 : width; }
    // Modes 1 and 2 take any speed of 0 or more, the easing mode 0 to 1.
    void SetMoveSpeed(float speed, int32_t mode);
    void SetResizeSpeed(float speed, int32_t mode);
    // 0 to 1.
    void SetFadeRate(float rate);
    // Only when it differs from the target opacity.
    void SetOpacity(float opacity, bool instant);
    // Fill colour from 0-255 channels; a channel outside 0-255 is left as it is.
    void SetColour(int32_t r, int32_t g, int32_t b, int32_t a, bool instant);
    void SetAlpha(int32_t a, bool instant);
    // The border colour the same way, without notification.
    void SetColour2(int32_t r, int32_t g, int32_t b, int32_t a, bool instant);
    void SetNotify(bool on) { notify = on; }
    // Copies the chosen groups of fields from another element.
    void CopyFrom(const GUIElement& source, bool placement, bool size, bool appearance);

    // --- Queries. ---
    // Position and size truncated, without alignment or border (each output optional).
    void GetRawRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
    // The aligned box.
    void GetOuterArea(int32_t* left, int32_t* top, int32_t* width, int32_t* height) const;
    // The aligned box inside the border (sizes not below 0).
    void GetClientArea(int32_t* left, int32_t* top, int32_t* width, int32_t* height) const;
    Rect GetClientRect() const;
    // The same from the target position and size.
    Rect GetTargetClientRect() const;
    bool IsAtTargetSize(float tolerance) const;
    bool IsAtTargetOpacity(float tolerance) const;
    bool IsAtTargetColour(float tolerance) const;
    // The colours as 8-bit ARGB scaled by the opacity.
    uint32_t GetColourARGB() const;
    uint32_t GetBorderColourARGB() const;

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetTargetX() const { return targetX; }
    float GetTargetY() const { return targetY; }
    float GetTargetWidth() const { return targetWidth; }
    float GetTargetHeight() const { return targetHeight; }
    float GetOpacity() const { return opacity; }
    float GetTargetOpacity() const { return targetOpacity; }
    int32_t GetBorderWidth() const { return borderWidth; }
    int32_t GetHAlign() const { return hAlign; }
    int32_t GetVAlign() const { return vAlign; }
    const GUIColour& GetFillColour() const { return fillColour; }
    const GUIColour& GetBorderColour() const { return borderColour; }
    bool GetNotify() const { return notify; }

protected:
    bool notify;
    float x, y;
    float targetX, targetY;
    float height, targetHeight;
    float width, targetWidth;
    uint32_t depth;
    int32_t borderWidth;
    float moveSpeed;
    float moveProgress;
    float resizeSpeed;
    float resizeProgress;
    float fadeRate;
    float opacity, targetOpacity;
    GUIColour fillColour;
    GUIColour borderColour;
    GUIColour targetFillColour, targetBorderColour;
    int32_t hAlign, vAlign;
    int32_t moveMode, resizeMode;

private:
    // One animation step of a pair of values (x/y or width/height) in a mode.
    static void Animate(int32_t mode, float speed, float* progress, float* a, float targetA, float* b,
                        float targetB);
    // The aligned left (top) edge of a box at position p of size s.
    static int32_t AlignedStart(float p, float s, int32_t align);
};

// A flat rectangle clipped to a window: blue, green or red by its two flags.
class ClippedRect : public GUIElement {
public:
    ClippedRect() = default;
    // No animation.
    void Update() override {}
    void Draw() override;
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void GetPreferredSize(int32_t* width, int32_t* height) const;

    void Setup(bool red, const Rect& placement, uint32_t depth, float opacity, const Rect& clip, uint32_t green);
    bool IsEnabled() const { return enabled; }
    // In use (set by Setup) or not.
    void SetEnabled(bool on) { enabled = on; }
    bool IsRed() const { return red; }
    const Rect& GetClip() const { return clip; }
    // The drawn box after clipping (false when nothing is drawn).
    bool ClippedArea(Rect* out) const;

private:
    bool enabled = false;
    bool red = false;
    Rect clip;
    uint32_t green = 0;
};
