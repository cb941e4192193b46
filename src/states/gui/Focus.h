#pragma once
// Focus groups: how the direction and select buttons move between the widgets of a menu.
//
// Every selectable widget owns a FocusControl, a rectangle on the 640 x 480 screen with
// focus and press flags. The controls of one menu form a ControlGroup; the
// FocusManager holds the one current group, whose focused control receives presses.
// Groups are rebuilt every simulation step: BeginFrame flags every control for
// removal, every visible widget adds its control again during the state tick, and
// EndFrame removes the controls that were not added again (handing the focus on) and
// makes sure a non-empty group has a focus. The direction buttons move the focus with a
// geometric search for the best control in the pressed direction (MoveFocus); the
// select button presses the focused control for one step (PressFocused).
//
// Nothing here owns a control or a group: a control leaves its group when it is
// destroyed, and a group that is destroyed unlinks its controls and stops being current.
// Main thread only.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstdint>

class ControlGroup;

class FocusControl {
public:
    // Every control of the game is a 2D control (a rectangle on the screen).
    explicit FocusControl(bool is2D = true) : is2D(is2D) {}
    virtual ~FocusControl();
    FocusControl(const FocusControl&) = delete;
    FocusControl& operator=(const FocusControl&) = delete;

    // Stores the rectangle of a 2D control, marks it present and computes its centre.
    void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void SetRect(const Rect& r) { SetRect(r.x, r.y, r.w, r.h); }

    bool IsFocused() const { return focused; }
    bool IsPressed() const { return pressed; }
    bool IsAltPressed() const { return altPressed; }
    bool IsSelectable() const { return selectable; }
    bool IsPresent() const { return present; }
    ControlGroup* GetGroup() const { return group; }
    // A control that can be disabled and is not enabled takes no focus and is skipped by
    // the directional search.
    void SetCanDisable(bool on) { canDisable = on; }
    void SetEnabled(bool on) { enabled = on; }
    bool IsEligible() const { return !(canDisable && !enabled); }
    Rect GetRect() const {
        Rect r;
        return r.Set(x, y, w, h);
    }
    int32_t CentreX() const { return cx; }
    int32_t CentreY() const { return cy; }
    float GetScore() const { return score; }

private:
    friend class ControlGroup;

    FocusControl* next = nullptr;
    FocusControl* prev = nullptr;
    bool focused = false;
    bool pressed = false;
    bool altPressed = false;
    bool selectable = false;
    bool present = false;
    bool canDisable = false;
    bool enabled = true;
    int32_t x = 0, y = 0, w = 1, h = 1;
    int32_t cx = 0, cy = 0;
    float depth = 0.0f; // the third coordinate of the centre (0 for screen controls)
    float score = 0.0f; // scratch of the directional search
    ControlGroup* group = nullptr;
    bool removeFlag = false;
    bool is2D;
};

class ControlGroup {
public:
    ControlGroup();
    virtual ~ControlGroup();
    ControlGroup(const ControlGroup&) = delete;
    ControlGroup& operator=(const ControlGroup&) = delete;

    // Links a control at the head (a control of another group leaves that one first; a
    // control of this group stays where it is) and clears its removal flag; a selectable
    // control takes the focus when the group has none.
    void Add(FocusControl* control, bool selectable);
    // Unlinks a control; a focused control hands the focus to its next neighbour, else
    // its previous one.
    void Remove(FocusControl* control);
    // Unlinks every control (clearing their focus, press and presence) and the focus.
    void Clear();
    // Removes every control still flagged for removal, then focuses the head of the
    // list (the most recently added control) when the group has controls but no focus.
    void Purge();
    // The best control from `from` in direction (dx, dy), or null.
    FocusControl* FindInDirection(const FocusControl* from, float dx, float dy);
    // Moves the focus to the best control in the direction (wrapping around the screen
    // when wrapAround is set).
    void MoveFocus(float dx, float dy);

    FocusControl* GetFocused() const { return focused; }
    // Moves the focus to a control of this group (null: none).
    void SetFocus(FocusControl* control);
    FocusControl* GetFirst() const { return first; }
    int32_t Count() const;
    void SetWrapAround(bool on) { wrapAround = on; }
    bool GetWrapAround() const { return wrapAround; }
    void SetConeFactor(float k) { coneFactor = k; }

    // Flags every control for removal (start of a step) / clears every press (end).
    void FlagAllForRemoval();
    void ClearPresses();
    // The focused control gets altPressed when it can be disabled, pressed otherwise.
    void PressFocused();

private:
    void Unlink(FocusControl* control);
    void Focus(FocusControl* control);
    float Score(const FocusControl& candidate, const FocusControl& from, float dx, float dy, float maxDist) const;

    float matrices[2][16]; // used only for controls that are not 2D
    float coneFactor = 0.5f;
    bool wrapAround = false;
    FocusControl* focused = nullptr;
    FocusControl* first = nullptr;
};

namespace FocusManager {
// Every operation but SetCurrentGroup does nothing while there is no current group.
void SetCurrentGroup(ControlGroup* group);
ControlGroup* GetCurrentGroup();
// Empties and drops the current group when `group` is null or is the current one.
void ReleaseGroup(ControlGroup* group);
// The step's brackets around the state tick. The size is kept for controls that are
// not 2D only; every 2D control works on the 640 x 480 screen.
void BeginFrame(int32_t screenWidth, int32_t screenHeight);
void GetScreenSize(int32_t* width, int32_t* height);
void EndFrame();
void Add(FocusControl* control, bool selectable);
// The focused control gets altPressed when it can be disabled, pressed otherwise.
void PressFocused();
void MoveFocus(float dx, float dy);
// The focus moved in this step (menus read it to play a sound).
bool FocusChanged();
void SetFocusChanged(bool changed);
} // namespace FocusManager
