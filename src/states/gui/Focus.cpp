// Focus controls, groups and the focus manager: the per-step rebuild of the current
// group, the focus handover and the directional search.

#include "states/gui/Focus.h"

#include "core/Maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

ControlGroup* s_CurrentGroup = nullptr;
// Raised by ControlGroup::MoveFocus and lowered at the next BeginFrame. A focus change through
// SetFocus, Add or Remove leaves it alone.
bool s_FocusChanged = false;
int32_t s_ScreenWidth = 800;
int32_t s_ScreenHeight = 600;

constexpr float kMaxSearchDistance = 10000.0f;
constexpr float kStraddleBonus = 1.1f;
constexpr int32_t kSearchMargin = 2;

}  // namespace

// ---- FocusControl ----

FocusControl::~FocusControl() {
    if (group) group->Remove(this);
}

void FocusControl::SetRect(int32_t nx, int32_t ny, int32_t nw, int32_t nh) {
    if (!is2D) return;
    x = nx;
    y = ny;
    w = nw;
    h = nh;
    present = true;
    // Integer halves: x = 10 with w = 25 gives a centre of 22.
    cx = x + w / 2;
    cy = y + h / 2;
}

// ---- ControlGroup ----

ControlGroup::ControlGroup() {
    // The template of the two matrices: identity.
    std::memset(matrices, 0, sizeof matrices);
    for (auto& m : matrices) m[0] = m[5] = m[10] = m[15] = 1.0f;
}

ControlGroup::~ControlGroup() {
    if (s_CurrentGroup == this) {
        s_FocusChanged = false;
        Clear();
        s_CurrentGroup = nullptr;
    }
    // Unlinking resets each control's group pointer. A control destroyed later would otherwise
    // call Remove on a group that no longer exists.
    Clear();
}

int32_t ControlGroup::Count() const {
    int32_t n = 0;
    for (const FocusControl* c = first; c; c = c->next) ++n;
    return n;
}

// Does not clear the flag of the previous holder: callers do that first, or call this when nothing
// has the focus.
void ControlGroup::Focus(FocusControl* control) {
    focused = control;
    if (control) control->focused = true;
}

void ControlGroup::SetFocus(FocusControl* control) {
    if (control && control->group != this) return;
    if (focused) focused->focused = false;
    Focus(control);
}

// Mends the list only. Remove and Clear must settle `focused` themselves, or it would go on
// pointing at a control outside the group.
void ControlGroup::Unlink(FocusControl* c) {
    if (c->prev) {
        c->prev->next = c->next;
    } else if (first == c) {
        first = c->next;
    }
    if (c->next) c->next->prev = c->prev;
    c->next = c->prev = nullptr;
    c->group = nullptr;
}

void ControlGroup::Add(FocusControl* c, bool selectable) {
    if (!c) return;
    // A control already in this group keeps its place, its flags and its first `selectable` value,
    // so the list order holds from step to step. New ones go to the head: adding A, B, C gives C,
    // B, A.
    if (c->group != this) {
        if (c->group == nullptr) {
            c->pressed = false;
            c->focused = false;
            c->present = true;
            c->selectable = selectable && c->IsEligible();
        } else {
            c->group->Remove(c);
            c->selectable = selectable;
        }
        c->group = this;
        c->prev = nullptr;
        c->next = first;
        if (first) first->prev = c;
        first = c;
    }
    // This is what saves a control from the Purge in EndFrame.
    c->removeFlag = false;
    if (c->selectable && !focused) Focus(c);
}

void ControlGroup::Remove(FocusControl* c) {
    if (!c || c->group != this) return;
    if (c == focused) {
        c->focused = false;
        c->pressed = false;
        c->present = false;
        focused = nullptr;
        // Must come before Unlink, which clears both neighbour links. For the only control in the
        // group this passes null, leaving no focus.
        Focus(c->next ? c->next : c->prev);
    }
    Unlink(c);
}

void ControlGroup::Clear() {
    while (first) {
        FocusControl* c = first;
        Unlink(c);
        c->focused = c->pressed = c->present = false;
    }
    focused = nullptr;
}

void ControlGroup::Purge() {
    for (FocusControl* c = first; c;) {
        // Read before Remove, which clears c->next. If A and B are flagged, C is not and A has the
        // focus, it passes from A to B and then to C.
        FocusControl* next = c->next;
        if (c->removeFlag) {
            Remove(c);
        }
        c = next;
    }
    if (first && !focused) Focus(first);
}

void ControlGroup::FlagAllForRemoval() {
    for (FocusControl* c = first; c; c = c->next) c->removeFlag = true;
}

void ControlGroup::ClearPresses() {
    for (FocusControl* c = first; c; c = c->next) c->pressed = c->altPressed = false;
}

void ControlGroup::PressFocused() {
    if (!focused) return;
    if (focused->canDisable) {
        focused->altPressed = true;
    } else {
        focused->pressed = true;
    }
}

// The score of a candidate from `from` along the unit direction d (see FindInDirection):
// -1 when rejected, otherwise (1 - sqrt(nearest distance / maxDist)) x the best cosine
// within the cone, with a bonus for a candidate that the direction line passes through.
float ControlGroup::Score(const FocusControl& c, const FocusControl& from, float dx, float dy, float maxDist) const {
    // A cosine limit: 0.5 accepts 60 degrees either side of the direction. It must stay below 1,
    // because 1 - k is a divisor.
    const float k = coneFactor;
    const Vec3 d = Vec3{dx, dy, 0.0f}.Normalised();
    const Vec3 o{float(from.cx), float(from.cy), from.depth};
    // Grows the candidate by one pixel on each side: a width of 100 counts as 102.
    const int32_t half = kSearchMargin / 2;
    const float left = float(c.x - half), top = float(c.y - half);
    const float right = left + float(c.w + 2 * half), bottom = top + float(c.h + 2 * half);
    // Perpendicular to d; the sign of a dot product with it tells on which side of the direction
    // line a point lies.
    const Vec3 p = Vec3{d.y, -d.x, d.z}.Normalised();
    const Vec3 c3{float(c.cx), float(c.cy), c.depth};
    const Vec3 u = (c3 - o).Normalised();
    // A centre level with or behind the starting point rules the candidate out, even if one of its
    // corners lies ahead.
    if (u.Dot(d) <= 0.0f) return -1.0f;
    // Rescales the cosine so that the cone's edge gives 0 and straight ahead gives 1: with k =
    // 0.5, a cosine of 0.75 gives 0.5.
    float bestCos = std::max((u.Dot(d) - k) / (1.0f - k), -1.0f);
    float minDist = std::min((o - c3).Length(), kMaxSearchDistance);
    const float side = u.Dot(p);
    const Vec3 corners[4] = {{left, top, c.depth}, {right, top, c.depth}, {left, bottom, c.depth}, {right, bottom, c.depth}};
    bool straddles = false;
    for (int i = 0; i < 4; ++i) {
        Vec3 q;
        ClosestPointOnSegment(&q, corners[i], corners[(i + 1) % 4], o);
        const Vec3 uq = (q - o).Normalised();
        // A point inside the cone can improve both values, so a wide candidate may win by its near
        // part although its centre is far away.
        if (uq.Dot(d) > k) {
            bestCos = std::max(bestCos, (uq.Dot(d) - k) / (1.0f - k));
            minDist = std::min(minDist, (o - q).Length());
        }
        // A point on the other side of the line from the centre means that the line crosses the
        // candidate.
        if ((side > 0.0f && uq.Dot(p) <= 0.0f) || (side <= 0.0f && uq.Dot(p) > 0.0f)) straddles = true;
    }
    // Also keeps a maxDist of 0 out of the division below, since no distance can be above 0 and
    // within it.
    if (!(minDist > 0.0f && minDist <= maxDist)) return -1.0f;
    // Example: distance 100 of 400 straight ahead gives (1 - 0.5) x 1 = 0.5, or 0.55 with the
    // bonus.
    const float score = (1.0f - std::sqrt(minDist / maxDist)) * bestCos;
    return straddles ? score * kStraddleBonus : score;
}

FocusControl* ControlGroup::FindInDirection(const FocusControl* from, float dx, float dy) {
    if (!from || std::sqrt(dx * dx + dy * dy) < 0.001f) return nullptr;
    for (FocusControl* c = first; c; c = c->next) c->score = -1.0f;
    FocusControl* best = focused;
    float bestScore = 0.0f;
    if (focused) focused->score = 0.0f;
    // The largest centre distance has to be known before any scoring, as Score measures every
    // candidate against it.
    float maxDist = 0.0f;
    for (const FocusControl* c = first; c; c = c->next) {
        if (!c->IsEligible()) continue;
        const float ex = float(from->cx - c->cx), ey = float(from->cy - c->cy), ez = from->depth;
        maxDist = std::max(maxDist, std::sqrt(ex * ex + ey * ey + ez * ez));
    }
    for (FocusControl* c = first; c; c = c->next) {
        if (c == from || !c->IsEligible()) continue;
        c->score = Score(*c, *from, dx, dy, maxDist);
        // Only a score above 0 can win, and on a tie the control nearer the head of the list
        // stays.
        if (c->score > bestScore) {
            best = c;
            bestScore = c->score;
        }
    }
    return best == from ? nullptr : best;
}

void ControlGroup::MoveFocus(float dx, float dy) {
    if (!focused) return;
    FocusControl* candidate = FindInDirection(focused, dx, dy);
    if (!candidate && wrapAround) {
        // The search again from a copy of the focused control at the opposite edge.
        FocusControl from(true);
        int32_t fx = focused->x, fy = focused->y;
        // The larger component picks the axis, a tie counting as horizontal. Pressing right
        // searches again from x = 0, pressing left from x = 640, with y unchanged. The copy joins
        // no group, so its destructor unlinks nothing.
        if (std::fabs(dx) >= std::fabs(dy)) {
            fx = dx >= 0.0f ? 0 : 640;
        } else {
            fy = dy >= 0.0f ? 0 : 480;
        }
        from.SetRect(fx, fy, focused->w, focused->h);
        from.depth = focused->depth;
        candidate = FindInDirection(&from, dx, dy);
    }
    if (candidate) {
        focused->focused = false;
        Focus(candidate);
        s_FocusChanged = true;
    }
}

// ---- FocusManager ----

namespace FocusManager {

void SetCurrentGroup(ControlGroup* group) {
    if (group == s_CurrentGroup) return;
    // EndFrame clears presses in the current group only, so without this a press would still stand
    // when the old group becomes current again.
    if (s_CurrentGroup) s_CurrentGroup->ClearPresses();
    s_CurrentGroup = group;
}

ControlGroup* GetCurrentGroup() { return s_CurrentGroup; }

void ReleaseGroup(ControlGroup* group) {
    s_FocusChanged = false;
    if (group && group != s_CurrentGroup) return;
    if (s_CurrentGroup) s_CurrentGroup->Clear();
    s_CurrentGroup = nullptr;
}

void BeginFrame(int32_t screenWidth, int32_t screenHeight) {
    if (!s_CurrentGroup) return;
    s_ScreenWidth = screenWidth;
    s_ScreenHeight = screenHeight;
    s_FocusChanged = false;
    s_CurrentGroup->FlagAllForRemoval();
}

void EndFrame() {
    if (!s_CurrentGroup) return;
    // Presses end here, so widgets have to read them between PressFocused and this call.
    s_CurrentGroup->ClearPresses();
    s_CurrentGroup->Purge();
}

void Add(FocusControl* control, bool selectable) {
    if (control && s_CurrentGroup) s_CurrentGroup->Add(control, selectable);
}

void PressFocused() {
    if (s_CurrentGroup) s_CurrentGroup->PressFocused();
}

void MoveFocus(float dx, float dy) {
    if (s_CurrentGroup) s_CurrentGroup->MoveFocus(dx, dy);
}

void GetScreenSize(int32_t* width, int32_t* height) {
    if (width) *width = s_ScreenWidth;
    if (height) *height = s_ScreenHeight;
}

bool FocusChanged() { return s_FocusChanged; }

void SetFocusChanged(bool changed) { s_FocusChanged = changed; }

}  // namespace FocusManager
