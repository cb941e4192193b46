// The GUI element base: setters, the per-step animation toward the targets, the aligned
// areas and the bordered box; and the clipped flat rectangle.

#include "states/gui/GUIElement.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "states/StateServices.h"

#include <algorithm>
#include <cmath>

namespace {

// Easing covers a fraction of the remaining way each step and would only creep toward its target;
// closer than this, the value is put on it.
constexpr float kSnapDistance = 0.6f;
// The same for opacity: rising from 0 to 1 by a tenth of the rest each step, it lands on 1 at step
// 29.
constexpr float kOpacitySnap = 0.05f;

// A 0-1 value times `scale`, truncated into a byte.
uint32_t Channel(float scale, float value) {
    const float v = scale * value;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

// Opacity scales the colour channels as well as alpha. The default fill at full opacity packs to
// 0xC61F1F1F, as 0.78 x 255 truncates to 198 and 0.125 x 255 to 31.
uint32_t Pack(float opacity, const GUIColour& c) {
    const float a = opacity * 255.0f;
    return Channel(a, c.a) << 24 | Channel(a, c.r) << 16 | Channel(a, c.g) << 8 | Channel(a, c.b);
}

// Moves v toward t by at most step (step >= 0), never beyond.
float Approach(float v, float t, float step) {
    if (v < t) return std::min(v + step, t);
    if (v > t) return std::max(v - step, t);
    return v;
}

// A 0-255 channel as 0-1; false for a value outside 0-255.
bool ByteChannel(int32_t value, float* out) {
    // Leaves *out untouched, which lets callers pass -1 for a channel that should stay as it is.
    if (value < 0 || value > 255) return false;
    *out = float(value) / 255.0f;
    return true;
}

void SetChannels(GUIColour* target, GUIColour* current, int32_t r, int32_t g, int32_t b, int32_t a, bool instant) {
    float* targets[4] = {&target->r, &target->g, &target->b, &target->a};
    float* currents[4] = {&current->r, &current->g, &current->b, &current->a};
    const int32_t values[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        // ByteChannel writes the target first, then an instant change copies it to the current
        // value. A refused channel keeps both, so a fade already running on it goes on.
        if (ByteChannel(values[i], targets[i]) && instant) *currents[i] = *targets[i];
    }
}

}  // namespace

GUIElement::GUIElement() { GUIElement::Init(); }

void GUIElement::Init() {
    notify = true;
    x = y = targetX = targetY = 0.0f;
    height = targetHeight = width = targetWidth = 0.0f;
    depth = DEFAULT_DEPTH;
    borderWidth = 1;
    moveSpeed = 0.05f;
    moveProgress = 0.0f;
    resizeSpeed = 0.05f;
    resizeProgress = 0.0f;
    fadeRate = 0.1f;
    opacity = targetOpacity = 1.0f;
    fillColour = {0.125f, 0.125f, 0.125f, 0.78f};
    borderColour = {0.125f, 0.125f, 0.125f, 1.0f};
    // Targets start equal to the colours, so a new element does not fade until a setter changes
    // one.
    targetFillColour = fillColour;
    targetBorderColour = borderColour;
    // Alignments 0 and 3 both take the default case of AlignedStart: x is the left edge and y the
    // top edge.
    hAlign = 0;
    vAlign = 3;
    moveMode = resizeMode = MOVE_EASE;
}

// ---- Animation ----

void GUIElement::Animate(int32_t mode, float speed, float* progress, float* a, float targetA, float* b,
                         float targetB) {
    const float dt = States::GetStepTime();
    // Each axis moves at the full speed by itself, so the shorter way ends first: at speed 100 and
    // a step of 0.02 s, both advance 2 units.
    if (mode == MOVE_CONSTANT) {
        const float step = std::max(dt * speed, 0.0f);
        *a = Approach(*a, targetA, step);
        *b = Approach(*b, targetB, step);
    } else if (mode == MOVE_ACCELERATE) {
        *progress += std::max(dt * speed, 0.0f);
        // Here *progress is the velocity, which grows every step, and the travel is shared between
        // the axes to keep a straight line. With 30 and 40 to go and a travel of 10, they move 6
        // and 8.
        const float da = targetA - *a, db = targetB - *b;
        // Also keeps the distance used as a divisor away from 0.
        if (std::fabs(da) > 0.5f || std::fabs(db) > 0.5f) {
            const float distance = std::sqrt(da * da + db * db);
            const float travel = *progress * dt;
            *a = Approach(*a, targetA, std::fabs(da) / distance * travel);
            *b = Approach(*b, targetB, std::fabs(db) / distance * travel);
        }
        if (std::fabs(targetB - *b) < kSnapDistance) *progress = 0.0f;
    } else {
        // At a step of 1/50 s the factor equals the speed: 0.05 takes 0 toward 100 by way of 5 and
        // 9.75. The upper limit stops a long step from overshooting.
        const float f = std::clamp(dt * 50.0f * speed, 0.0f, 1.0f);
        *a += (targetA - *a) * f;
        *b += (targetB - *b) * f;
        if (std::fabs(targetA - *a) < kSnapDistance) *a = targetA;
        if (std::fabs(targetB - *b) < kSnapDistance) *b = targetB;
    }
}

void GUIElement::UpdatePosition() { Animate(moveMode, moveSpeed, &moveProgress, &x, targetX, &y, targetY); }

void GUIElement::UpdateSize() {
    Animate(resizeMode, resizeSpeed, &resizeProgress, &width, targetWidth, &height, targetHeight);
}

void GUIElement::Update() {
    const float f = std::clamp(States::GetStepTime() * 50.0f * fadeRate, 0.0f, 1.0f);
    UpdatePosition();
    UpdateSize();
    opacity += (targetOpacity - opacity) * f;
    if (std::fabs(targetOpacity - opacity) < kOpacitySnap) opacity = targetOpacity;
    // Colours have no snap and only draw closer to their targets, so a check for arrival needs a
    // tolerance, as in IsAtTargetColour.
    auto fade = [f](GUIColour& c, const GUIColour& t) {
        c.r += (t.r - c.r) * f;
        c.g += (t.g - c.g) * f;
        c.b += (t.b - c.b) * f;
        c.a += (t.a - c.a) * f;
    };
    fade(fillColour, targetFillColour);
    fade(borderColour, targetBorderColour);
}

// ---- Drawing ----

void GUIElement::Draw() {
    const float a = opacity * 255.0f;
    int32_t left, top, w, h;
    GetOuterArea(&left, &top, &w, &h);
    const int32_t b = borderWidth;
    // Converted to signed before the subtraction, so depth 0 gives -1 instead of wrapping around.
    const int32_t z = int32_t(depth) - 1;
    // An alpha byte of 0 or 1 counts as invisible and saves the draw calls.
    const bool fillShows = Channel(a, fillColour.a) > 1;
    const bool borderShows = Channel(a, borderColour.a) > 1;
    // A box no larger than both borders plus two pixels in either direction is drawn solid in the
    // border colour: with a border of 1, that is 4 x 4 or less.
    if (2 * b + 2 < w || 2 * b + 2 < h) {
        if (fillShows) {
            // The fill reaches one pixel under the border on each side: width 100 with border 2
            // gives a fill 98 wide, starting at left + 1.
            GrDrawFilledRect(left + b - 1, top + b - 1, z, w - 2 * b + 2, h - 2 * b + 2, Pack(opacity, fillColour));
        }
        if (b > 0 && borderShows) {
            const uint32_t c = Pack(opacity, borderColour);
            GrDrawFilledRect(left, top, z, b, h, c);
            GrDrawFilledRect(left + w - b, top, z, b, h, c);
            GrDrawFilledRect(left + b - 1, top, z, w - 2 * b + 2, b, c);
            GrDrawFilledRect(left + b - 1, top + h - b, z, w - 2 * b + 2, b, c);
        }
    } else if (borderShows) {
        GrDrawFilledRect(left, top, z, w, h, Pack(opacity, borderColour));
    }
}

// ---- Setters ----

void GUIElement::SetRect(int32_t nx, int32_t ny, uint32_t nd, int32_t nw, int32_t nh, bool instant) {
    // The height is stored first because SetRectKeepHeight sends OnResize, which should find the
    // whole new rectangle in place.
    targetHeight = float(nh);
    if (instant) height = targetHeight;
    SetRectKeepHeight(nx, ny, nd, nw, instant);
}

void GUIElement::SetRectKeepHeight(int32_t nx, int32_t ny, uint32_t nd, int32_t nw, bool instant) {
    targetX = float(nx);
    targetY = float(ny);
    depth = nd;
    targetWidth = float(nw);
    if (instant) {
        x = targetX;
        y = targetY;
        width = targetWidth;
    }
    // An accelerating move starts again from rest whenever it gets a new destination.
    moveProgress = 0.0f;
    if (notify) {
        OnMove(instant);
        OnResize(instant);
    }
}

void GUIElement::SetPosition(int32_t nx, int32_t ny, bool instant) {
    targetX = float(nx);
    targetY = float(ny);
    // Without `instant` only the target changes, and Update carries the element there over the
    // following steps.
    if (instant) {
        x = targetX;
        y = targetY;
    }
    moveProgress = 0.0f;
    if (notify) OnMove(instant);
}

void GUIElement::SetX(int32_t nx, bool instant) {
    targetX = float(nx);
    if (instant) x = targetX;
    moveProgress = 0.0f;
    if (notify) OnMove(instant);
}

void GUIElement::SetY(int32_t ny, bool instant) {
    targetY = float(ny);
    if (instant) y = targetY;
    moveProgress = 0.0f;
    if (notify) OnMove(instant);
}

void GUIElement::SetSize(int32_t nw, int32_t nh, bool instant) {
    targetWidth = float(nw);
    targetHeight = float(nh);
    if (instant) {
        width = targetWidth;
        height = targetHeight;
    }
    resizeProgress = 0.0f;
    if (notify) OnResize(instant);
}

void GUIElement::SetWidth(int32_t nw, bool instant) {
    targetWidth = float(nw);
    if (instant) width = targetWidth;
    resizeProgress = 0.0f;
    if (notify) OnResize(instant);
}

void GUIElement::SetHeight(int32_t nh, bool instant) {
    targetHeight = float(nh);
    if (instant) height = targetHeight;
    resizeProgress = 0.0f;
    if (notify) OnResize(instant);
}

void GUIElement::SetDepth(uint32_t nd) {
    depth = nd;
    // Depth has no target value and changes at once, so it is reported as an instant move.
    if (notify) OnMove(true);
}

namespace {
// An easing speed is a fraction of the remaining way, so it ends at 1. The other two modes use it
// as a rate in units, which has no upper limit; a negative one becomes 0.
float LimitSpeed(float speed, int32_t mode) {
    if (mode == GUIElement::MOVE_CONSTANT || mode == GUIElement::MOVE_ACCELERATE) return std::max(speed, 0.0f);
    return std::clamp(speed, 0.0f, 1.0f);
}
}  // namespace

void GUIElement::SetMoveSpeed(float speed, int32_t mode) {
    moveMode = mode;
    moveSpeed = LimitSpeed(speed, mode);
    if (notify) OnMoveSpeedChanged();
}

void GUIElement::SetResizeSpeed(float speed, int32_t mode) {
    resizeMode = mode;
    resizeSpeed = LimitSpeed(speed, mode);
    if (notify) OnResizeSpeedChanged();
}

void GUIElement::SetFadeRate(float rate) {
    fadeRate = std::clamp(rate, 0.0f, 1.0f);
    if (notify) OnFadeRateChanged();
}

void GUIElement::SetOpacity(float value, bool instant) {
    // Compared with the target, not the current opacity: repeating a request during a fade neither
    // restarts it nor notifies again.
    if (value == targetOpacity) return;
    targetOpacity = value;
    if (instant) opacity = value;
    if (notify) OnColourChanged(instant);
}

void GUIElement::SetColour(int32_t r, int32_t g, int32_t b, int32_t a, bool instant) {
    SetChannels(&targetFillColour, &fillColour, r, g, b, a, instant);
    if (notify) OnColourChanged(instant);
}

void GUIElement::SetAlpha(int32_t a, bool instant) {
    // The -1 values are refused by ByteChannel, so red, green and blue keep their targets and any
    // fade in progress.
    SetChannels(&targetFillColour, &fillColour, -1, -1, -1, a, instant);
    if (notify) OnColourChanged(instant);
}

void GUIElement::SetColour2(int32_t r, int32_t g, int32_t b, int32_t a, bool instant) {
    SetChannels(&targetBorderColour, &borderColour, r, g, b, a, instant);
}

// Copies targets and progress along with the current values, so the copy carries on the same
// animation. Alignment belongs to the placement and border width to the size; copying the
// appearance sends no notification.
void GUIElement::CopyFrom(const GUIElement& s, bool placement, bool size, bool appearance) {
    if (placement) {
        x = s.x;
        y = s.y;
        targetX = s.targetX;
        targetY = s.targetY;
        depth = s.depth;
        moveSpeed = s.moveSpeed;
        moveProgress = s.moveProgress;
        hAlign = s.hAlign;
        vAlign = s.vAlign;
        moveMode = s.moveMode;
        if (notify) OnMove(true);
    }
    if (size) {
        width = s.width;
        height = s.height;
        targetWidth = s.targetWidth;
        targetHeight = s.targetHeight;
        borderWidth = s.borderWidth;
        resizeSpeed = s.resizeSpeed;
        resizeProgress = s.resizeProgress;
        resizeMode = s.resizeMode;
        if (notify) OnResize(true);
    }
    if (appearance) {
        fadeRate = s.fadeRate;
        opacity = s.opacity;
        targetOpacity = s.targetOpacity;
        fillColour = s.fillColour;
        borderColour = s.borderColour;
        targetFillColour = s.targetFillColour;
        targetBorderColour = s.targetBorderColour;
    }
}

// ---- Queries ----

void GUIElement::GetRawRect(int32_t* ox, int32_t* oy, int32_t* ow, int32_t* oh) const {
    if (ox) *ox = int32_t(x);
    if (oy) *oy = int32_t(y);
    if (ow) *ow = int32_t(width);
    if (oh) *oh = int32_t(height);
}

// Turns an anchor point into a starting edge. With p = 100 and s = 51, centring (1) gives 100 - 25
// = 75, far-edge alignment (2 or 4) gives 49, and other values give 100.
int32_t GUIElement::AlignedStart(float p, float s, int32_t align) {
    switch (align) {
    case 1: return int32_t(p) - int32_t(s * 0.5f);
    case 2:
    case 4: return int32_t(p - s);
    default: return int32_t(p);
    }
}

void GUIElement::GetOuterArea(int32_t* left, int32_t* top, int32_t* w, int32_t* h) const {
    if (left) *left = AlignedStart(x, width, hAlign);
    if (top) *top = AlignedStart(y, height, vAlign);
    if (w) *w = int32_t(width);
    if (h) *h = int32_t(height);
}

void GUIElement::GetClientArea(int32_t* left, int32_t* top, int32_t* w, int32_t* h) const {
    const Rect r = GetClientRect();
    if (left) *left = r.x;
    if (top) *top = r.y;
    if (w) *w = r.w;
    if (h) *h = r.h;
}

Rect GUIElement::GetClientRect() const {
    Rect r;
    GetOuterArea(&r.x, &r.y, &r.w, &r.h);
    const int32_t b = borderWidth;
    // The size stops at 0 when the borders take up everything: width 3 with border 2 gives 0,
    // though the origin still moves in by 2.
    return r.Set(r.x + b, r.y + b, std::max(r.w - 2 * b, 0), std::max(r.h - 2 * b, 0));
}

// The rectangle GetClientRect will give once the animation has ended, available while the element
// is still moving.
Rect GUIElement::GetTargetClientRect() const {
    const int32_t b = borderWidth;
    Rect r;
    return r.Set(AlignedStart(targetX, targetWidth, hAlign) + b, AlignedStart(targetY, targetHeight, vAlign) + b,
                 std::max(int32_t(targetWidth) - 2 * b, 0), std::max(int32_t(targetHeight) - 2 * b, 0));
}

bool GUIElement::IsAtTargetSize(float t) const {
    // The tolerance is relative: t = 0.1 with a target of 200 accepts 180 to 220, while a target
    // of 0 accepts only 0.
    auto near = [t](float v, float target) { return (1.0f - t) * target <= v && v <= (1.0f + t) * target; };
    return near(width, targetWidth) && near(height, targetHeight);
}

bool GUIElement::IsAtTargetOpacity(float t) const { return std::fabs(opacity - targetOpacity) <= t; }

// Compares the fill colour alone; a border still fading does not count.
bool GUIElement::IsAtTargetColour(float t) const {
    const GUIColour& c = fillColour;
    const GUIColour& g = targetFillColour;
    return std::fabs(c.r - g.r) <= t && std::fabs(c.g - g.g) <= t && std::fabs(c.b - g.b) <= t &&
           std::fabs(c.a - g.a) <= t;
}

uint32_t GUIElement::GetColourARGB() const { return Pack(opacity, fillColour); }

uint32_t GUIElement::GetBorderColourARGB() const { return Pack(opacity, borderColour); }

// ---- ClippedRect ----

void ClippedRect::GetPreferredSize(int32_t* w, int32_t* h) const {
    if (w) *w = 0;
    if (h) *h = 0;
}

void ClippedRect::Setup(bool isRed, const Rect& placement, uint32_t z, float alpha, const Rect& window,
                        uint32_t isGreen) {
    red = isRed;
    clip = window;
    green = isGreen;
    // With this alignment, placement.x and placement.y are the top left corner.
    SetAlignment(0, 3);
    SetRect(placement.x, placement.y, z, placement.w, placement.h, true);
    SetOpacity(alpha, true);
    enabled = true;
}

bool ClippedRect::ClippedArea(Rect* out) const {
    Rect r;
    GetOuterArea(&r.x, &r.y, &r.w, &r.h);
    // Each axis: a box starting before the window moves to its start and shortens by the
    // difference; otherwise a box ending beyond it is cut at its end.
    auto clipAxis = [](int32_t& start, int32_t& size, int32_t windowStart, int32_t windowSize) {
        // 64-bit sums keep a window or box near the limits of int32_t from overflowing.
        const int64_t windowEnd = int64_t(windowStart) + windowSize;
        if (start < windowStart) {
            size = int32_t(int64_t(size) - (int64_t(windowStart) - start));
            start = windowStart;
        } else if (int64_t(start) + size > windowEnd) {
            // Example: a window from 100 to 150 cuts a box at 140 of size 30 down to 10. A box
            // starting at 160 gets -10, which the final test turns into false.
            size = int32_t(windowEnd - start);
        }
    };
    clipAxis(r.x, r.w, clip.x, clip.w);
    clipAxis(r.y, r.h, clip.y, clip.h);
    // Written even when the result is false, so the sizes may then be 0 or negative.
    if (out) *out = r;
    // A box wholly outside the window has nothing left to draw.
    return r.w > 0 && r.h > 0;
}

void ClippedRect::Draw() {
    if (!enabled) return;
    Rect r;
    if (!ClippedArea(&r)) return;
    // Blue is the default and also the result when only `red` is set; `red` matters only together
    // with `green`.
    uint32_t rgb = 0x0000FFu;
    if (green && red) {
        rgb = 0xFF0000u;
    } else if (green) {
        rgb = 0x00FF00u;
    }
    // Rounds to the nearest value, where Pack truncates: opacity 0.5 gives 128 here and 127 there.
    // The colour itself is not scaled by opacity.
    const uint32_t alpha = uint32_t(std::clamp(opacity * 255.0f + 0.5f, 0.0f, 255.0f));
    GrDrawFilledRectR(r, int32_t(depth), alpha << 24 | rgb);
}
