// The per-step tick that moves every state of the tree through its phases, the
// reduced tick of held-back sub-states, the leave request and the teardown.

#include <cstring>

#include "core/DebugPrint.h"
#include "states/BaseState.h"
#include "states/StateServices.h"

namespace States {

namespace {
// A child pass repeats only while children are promoted or spawned in it; the cap only
// guards against a state that ends and replaces its child endlessly within one tick.
const int kMaxChildPasses = 64;
// The same for the restarts of the sub-state scan.
const int kMaxSubStateScans = 64;
} // namespace

// The timer restarts with each phase, so it measures time within the current one.
void BaseState::SetPhase(int8_t newPhase) {
    phase = newPhase;
    timer = 0.0f;
}

// Direction 0 counts up, 1 counts down and other values hold the timer. The broadcast pressure
// falls by 1 even while a pause holds the timer still.
void BaseState::AdvanceTimer() {
    const bool heldStill = timerPausable && TimersPaused();
    if (!heldStill && timerDirection == 0) {
        timer += GetStepTime();
    } else if (!heldStill && timerDirection == 1) {
        timer -= GetStepTime();
    }
    if (broadcastPressure > 0) {
        --broadcastPressure;
    }
}

// Moves a starting or running state to the leaving phase if CanLeave agrees. A running state with
// a machine must also have reached an exit stage. The result is false when nothing changed.
bool BaseState::TryLeave() {
    if (phase != PhaseStarting && phase != PhaseRunning) {
        return false;
    }
    if (!CanLeave()) {
        return false;
    }
    if (phase == PhaseRunning && machineValid && !IsInExitStage()) {
        return false;
    }
    // The phase changes before the children are asked, so a LeaveState call that comes back to
    // this state returns at once. The children end in their own ticks, and LeavingPart waits for
    // them.
    SetPhase(PhaseLeaving);
    if (child) {
        child->LeaveState();
    }
    for (BaseState* sub : subStates) {
        if (sub) {
            sub->LeaveState();
        }
    }
    return true;
}

bool BaseState::TryStart() {
    if (phase != PhaseStarting || !CanStart()) {
        return false;
    }
    SetPhase(PhaseRunning);
    return true;
}

// Counts ticks in a row in which the inhibitor changed, not single changes: a tick without one
// resets the count to 0. The log line appears from the 32nd such tick on.
void BaseState::CountControlInhibitorChange() {
    if (flags & ControlInhibitorChanged) {
        if (controlInhibitorChanges < 255) {
            ++controlInhibitorChanges;
        }
    } else {
        controlInhibitorChanges = 0;
    }
    flags &= ~ControlInhibitorChanged;
    if (controlInhibitorChanges >= 32) {
        DebugPrint("STATE WARNING : Exccessive calls to contol inhibitor for %s\n", name);
    }
}

// A sub-state that is leaving still counts as active until its slot is emptied, which is what
// holds back a waiting one with the same id.
BaseState* BaseState::FindActiveSubState(int32_t id) const {
    for (BaseState* sub : subStates) {
        if (sub && sub->subStateId == id) {
            return sub;
        }
    }
    return nullptr;
}

// Moves a waiting sub-state into an active slot once no active one has its id. It sets the changed
// flag, so that the running scan starts over and ticks the newcomer in the same step.
void BaseState::PromoteWaitingSubStates() {
    for (BaseState*& waiting : waitingSubStates) {
        if (!waiting || FindActiveSubState(waiting->subStateId)) {
            continue;
        }
        int freeSlot = -1;
        for (int slot = SubStateSlots - 1; slot >= 0; --slot) {
            if (!subStates[slot]) {
                freeSlot = slot;
                break;
            }
        }
        if (freeSlot < 0) {
            return; // it keeps waiting until a slot frees
        }
        subStates[freeSlot] = waiting;
        waiting = nullptr;
        ++subStateCount;
        flags |= SubStatesChanged;
    }
}

// Ticks each active sub-state once, removes those that ended and lets waiting ones take over. The
// marks survive a restart of the scan: if slot 1 spawns a sub-state into slot 0, the next round
// ticks slot 0 and skips slot 1.
void BaseState::ScanSubStates(bool reduced) {
    memset(subStateTicked, 0, sizeof(subStateTicked));
    for (int scan = 0; scan < kMaxSubStateScans; ++scan) {
        for (int slot = 0; slot < SubStateSlots; ++slot) {
            BaseState* sub = subStates[slot];
            if (!sub) {
                continue;
            }
            if (!subStateTicked[slot]) {
                subStateTicked[slot] = true;
                if (reduced) {
                    sub->TickInhibited();
                } else {
                    sub->Tick();
                }
            }
            sub = subStates[slot]; // the tick may have changed the slots
            if (sub && (sub->flags & Ended)) {
                // The handler runs while the ended sub-state is still alive and in its slot, so it
                // can be examined. The handler may also change the slot, hence the comparison
                // before the deletion.
                OnChildEnded(sub, true);
                if (subStates[slot] == sub) {
                    subStates[slot] = nullptr;
                    if (subStateCount > 0) {
                        --subStateCount;
                    }
                    KillState(sub);
                }
                flags |= ChildEnded;
                // The emptied slot loses its mark, so a sub-state promoted into it is ticked in
                // this scan. An ending alone does not restart the scan; a promotion just below
                // sets the changed flag again.
                subStateTicked[slot] = false;
                flags &= ~SubStatesChanged;
            }
            PromoteWaitingSubStates();
            if (flags & SubStatesChanged) {
                break;
            }
        }
        if (!(flags & SubStatesChanged)) {
            return;
        }
        flags &= ~SubStatesChanged;
    }
    DebugPrint("STATE WARNING : sub-states of %s kept changing, scan stopped\n", name);
}

// Runs once per tick in the running phase: finishes a reload, applies the machine's event, moves
// the minimising along and then decides whether the state updates. The result stays -1 until
// Update returns something else.
void BaseState::RunningPart(int32_t& result) {
    if (flags & Reloading) {
        if (Reload() != -1) {
            flags &= ~Reloading;
        }
    }
    if (machineValid) {
        ApplyEvent();
    }
    // UpdateMinimize and UpdateMaximize return -1 while their transition goes on. Minimising is
    // looked at first, so a maximise waits until it has finished.
    if (flags & Minimising) {
        if (UpdateMinimize() != -1) {
            OnMinimized();
            flags &= ~Minimising;
            flags |= Minimised;
        }
    } else if (flags & Maximising) {
        if (UpdateMaximize() != -1) {
            OnMaximized();
            flags &= ~(Minimised | Maximising);
        }
    }

    bool updates;
    // The inhibitor counts only while there is a child. Without one the state updates even if the
    // flag is still set.
    if (child && (flags & ControlInhibitor)) {
        updates = false;
    } else if ((flags & (Minimised | Minimising)) && freezeWhenMinimised) {
        updates = false;
    } else if ((flags & ChildEnded) && (flags & ClearInputAfterChild)) {
        // The input is cleared before this state updates, so a key press that closed the child is
        // not taken by its parent as well.
        ClearAllControllerInput();
        updates = true;
    } else if (flags & Reloading) {
        updates = false;
    } else {
        updates = true;
    }

    if (updates) {
        // Start waits for the first tick that may update, so a state blocked from the beginning
        // starts later, directly before its first Update.
        if (flags & StartDue) {
            Start();
            flags &= ~StartDue;
        }
        if (machineValid) {
            if (stageChanged) {
                // The mark is cleared before the handler runs, so a stage change made inside the
                // handler is reported on the next update and not lost.
                stageChanged = false;
                OnStageChanged(currentStage);
            }
            if (GSStage* stage = CurrentStageObject()) {
                stage->Update();
            }
            // In an exit stage the state's own Update does not run.
            if (machineValid && !IsInExitStage()) {
                result = Update();
                if (result != -1) {
                    TryLeave();
                }
            }
        } else {
            result = Update();
            if (result != -1) {
                TryLeave();
            }
        }
    }
    // Checked outside the update block, so a state that is inhibited or frozen can still leave
    // once its machine is in an exit stage.
    if (phase == PhaseRunning && machineValid && IsInExitStage()) {
        TryLeave();
    }
}

// Takes the steps of leaving in a fixed order: reload, pending states, child, sub-states, Stop,
// Unload, clean-up. Each early return means that something still needs time, and the next tick
// comes back here.
void BaseState::LeavingPart(int32_t& result) {
    flags &= ~UnloadNoValue;
    if (flags & Reloading) {
        if (Reload() == -1) {
            return;
        }
        flags &= ~Reloading;
    }
    // Pending states go first; otherwise one of them would take the place of the child that is now
    // leaving.
    DiscardPendingStates();
    if (child) {
        child->LeaveState();
        return;
    }
    if (HasActiveSubStates()) {
        return;
    }
    // If Setup never ran there is nothing to undo, so Stop, Unload and Cleanup are skipped and the
    // state leaves with value 0.
    bool setupRan = !(flags & SetupDue);
    if (setupRan && (flags & StopDue)) {
        Stop();
        flags &= ~StopDue;
    }
    // Unload is polled until it returns something other than -1, while Stop runs once because its
    // flag is cleared. A final value of 5 becomes the result of Tick, and so the parent's
    // childResult, unless UnloadNoValue is set.
    int32_t value = setupRan ? Unload() : 0;
    if (value == -1) {
        if (!(flags & UnloadNoValue)) {
            result = -1;
        }
        return;
    }
    if (!(flags & UnloadNoValue)) {
        result = value;
    }
    SetPhase(PhaseLeft);
    if (!setupRan) {
        if (parent) {
            parent->OnChildCleanup();
        }
        flags &= ~CleanupDue;
    } else if (flags & CleanupDue) {
        if (parent) {
            parent->OnChildCleanup();
        }
        Cleanup();
        flags &= ~CleanupDue;
    }
    timer = 0.0f;
}

// Order matters here: child, then sub-states, then messages, then this state's own update. A state
// with nothing to wait for can go from running to ended within one call, because the leaving and
// left steps follow directly.
int32_t BaseState::Tick() {
    // 1. Housekeeping.
    int32_t result = -1;
    AdvanceTimer();
    // An ended child's result stays readable for one more tick, unless a new child's result
    // replaces it. The tick after that resets it to -1.
    if (!(flags & ChildEnded)) {
        childResult = -1;
    } else {
        flags &= ~ChildEnded;
    }
    if (!(flags & SetupDue) && (flags & CleanupDue)) {
        Control();
    }

    // 2. Starting.
    bool skipRunning = false;
    if (phase == PhaseStarting) {
        if (flags & SetupDue) {
            // The phase is still starting during Setup, so states spawned there are kept as
            // cascade states and become active only after TryStart.
            Setup();
            if (parent) {
                parent->OnChildSetup();
            }
            flags &= ~SetupDue;
        }
        bool ready = true;
        if (flags & Reloading) {
            if (Reload() != -1) {
                flags &= ~Reloading;
            } else {
                ready = false;
            }
        }
        if (ready) {
            // Load is polled once per tick until it returns something other than -1. A leave
            // request recorded meanwhile is acted on only then, and the state leaves without
            // having run.
            result = Load();
            ready = result != -1;
        }
        if (ready) {
            if (startFlags & LeaveRequested) {
                DiscardPendingStates();
                TryLeave();
            } else if (TryStart()) {
                bool promoted = false;
                if (cascadeChild) {
                    child = cascadeChild;
                    cascadeChild = nullptr;
                    promoted = true;
                }
                for (BaseState*& cascaded : cascadedSubStates) {
                    if (cascaded) {
                        BaseState* sub = cascaded;
                        // The slot is emptied first, because CanAdopt refuses a state that is
                        // still held. The phase is already running, so SpawnSubState activates it
                        // instead of storing it again.
                        cascaded = nullptr;
                        SpawnSubState(sub->subStateId, sub, false, false);
                    }
                }
                if (promoted && (flags & DeferChild)) {
                    // A deferred cascade child also puts off this state's messages and first
                    // update until the next tick.
                    skipRunning = true;
                }
            }
        }
    }

    // 3. The child passes.
    if (!skipRunning) {
        bool firstPass = true;
        for (int pass = 0; pass < kMaxChildPasses; ++pass) {
            bool again = false;
            bool promoted = false;
            bool tickedChild = false;
            if (child) {
                // The child is remembered because its tick may remove or replace it. The ending
                // below applies only if the same child is still in place.
                BaseState* ticked = child;
                tickedChild = true;
                childResult = ticked->Tick();
                if (child == ticked) {
                    if (ticked->flags & Ended) {
                        // An ended child reports 0 when it gave no value, so -1 keeps the meaning
                        // "no result".
                        if (childResult == -1) {
                            childResult = 0;
                        }
                        OnChildEnded(ticked, false);
                        KillState(ticked);
                        child = nullptr;
                        flags |= ChildEnded;
                        if (queuedChild) {
                            child = queuedChild;
                            queuedChild = nullptr;
                            promoted = true;
                        }
                    }
                } else if (!child && queuedChild) {
                    // The child vanished during its own tick.
                    child = queuedChild;
                    queuedChild = nullptr;
                    promoted = true;
                }
            } else if (queuedChild) {
                child = queuedChild;
                queuedChild = nullptr;
                promoted = true;
            }
            if (promoted && !(flags & DeferChild)) {
                again = true;
            }
            // Sub-states, messages and the running part belong to the first pass only. Later
            // passes just tick children that arrived in between, so the state itself never updates
            // twice in one tick.
            if (firstPass) {
                if (subStateCount > 0) {
                    ScanSubStates((child != nullptr) && (flags & ControlInhibitor) &&
                                  (flags & SubStatesFollowInhibitors));
                }
                ProcessMessages();
                if (phase == PhaseRunning) {
                    RunningPart(result);
                }
                // Covers a child that arrived during this pass. If Update spawns one in pass 0
                // without defer, pass 1 ticks it in the same step.
                if (!tickedChild && child && !(flags & DeferChild)) {
                    again = true;
                }
                flags &= ~DeferChild;
            }
            firstPass = false;
            if (!again) {
                break;
            }
            if (pass == kMaxChildPasses - 1) {
                DebugPrint("STATE WARNING : children of %s kept changing, passes stopped\n", name);
            }
        }
    }

    // 4. Leaving.
    if (phase == PhaseLeaving) {
        LeavingPart(result);
    }

    // 5. Left.
    if (phase == PhaseLeft && !child && !HasActiveSubStates()) {
        // Ended is only a mark. The parent sees it after this tick, calls OnChildEnded and deletes
        // the state.
        flags &= ~ChildEnded;
        flags |= Ended;
    }

    // 6. The control inhibitor count.
    CountControlInhibitorChange();
    return result;
}

// Keeps a held-back state and its descendants alive without Setup, Load, Start or Update. Timers,
// messages and machine events go on, so it can enter the leaving phase here, but only a full Tick
// completes the leaving. The result is -1, which means no value.
int32_t BaseState::TickInhibited() {
    AdvanceTimer();
    if (!(flags & SetupDue) && (flags & CleanupDue)) {
        Control();
    }
    if (phase == PhaseStarting && !(flags & SetupDue) && (flags & Reloading)) {
        if (Reload() != -1) {
            flags &= ~Reloading;
        }
    }
    if (child) {
        childResult = child->TickInhibited();
    }
    memset(subStateTicked, 0, sizeof(subStateTicked));
    for (int slot = 0; slot < SubStateSlots; ++slot) {
        if (subStates[slot] && !subStateTicked[slot]) {
            subStateTicked[slot] = true;
            subStates[slot]->TickInhibited();
        }
    }
    ProcessMessages();
    if (phase == PhaseRunning) {
        if (flags & Reloading) {
            if (Reload() != -1) {
                flags &= ~Reloading;
            }
        }
        if (machineValid) {
            ApplyEvent();
            if (IsInExitStage()) {
                TryLeave();
            }
        }
    } else if (phase == PhaseLeaving) {
        if (flags & Reloading) {
            if (Reload() != -1) {
                flags &= ~Reloading;
            }
        }
    }
    CountControlInhibitorChange();
    return -1;
}

// Asks the state to leave; the deletion comes later, from the parent. A state already leaving or
// left ignores the call, so repeated requests do no harm.
void BaseState::LeaveState() {
    if (phase != PhaseStarting && phase != PhaseRunning) {
        return;
    }
    if (phase == PhaseRunning && machineValid) {
        if (GSStage* stage = CurrentStageObject()) {
            stage->OnLeaveRequested();
        }
        if (!IsInExitStage()) {
            // A running machine is not cut off. It gets the leave event, and the state leaves once
            // an exit stage is reached; if it is already in one, no event is needed.
            SpawnEvent(leaveRequestEvent);
        }
        startFlags |= LeaveRequested;
        return;
    }
    OnLeaveRequested();
    DiscardPendingStates();
    // A starting state without LeaveWhileStarting only records the request below, and Tick acts on
    // it once loading is done.
    if (phase == PhaseRunning || (phase == PhaseStarting && (startFlags & LeaveWhileStarting))) {
        if (!parent) {
            // The root only passes the request on; it never leaves.
            if (child) {
                child->LeaveState();
            }
            for (BaseState* sub : subStates) {
                if (sub) {
                    sub->LeaveState();
                }
            }
        } else {
            // The children are asked even if CanLeave then refuses this state, so they may go
            // while it stays.
            if (child || HasActiveSubStates()) {
                for (BaseState* sub : subStates) {
                    if (sub) {
                        sub->LeaveState();
                    }
                }
                if (child) {
                    child->LeaveState();
                }
            }
            TryLeave();
        }
    }
    startFlags |= LeaveRequested;
}

void BaseState::KillState(BaseState* state) {
    if (!state || state == this || state->beingDeleted) {
        return;
    }
    // Set before the teardown, so a nested KillState on the same state returns early instead of
    // deleting it twice.
    state->beingDeleted = true;
    state->Shutdown();
    delete state;
}

// Takes the state apart while the object is still whole: clean-up first, then the child and
// pending states, the machine and the sub-states, and last the link from the parent.
void BaseState::Shutdown() {
    // 1. No route cache may keep pointing here.
    ForgetReferences();
    // 2. Clean-up, when it is still due.
    if (!(flags & SetupDue) && (flags & CleanupDue)) {
        if (parent) {
            parent->OnChildCleanup();
        }
        Cleanup();
        flags &= ~CleanupDue;
    }
    // 3.-4. The child, the pending states, the machine and the sub-states.
    if (child) {
        OnChildEnded(child, false);
    }
    DiscardPendingStates();
    if (child) {
        BaseState* dying = child;
        // The child pointer stays set during the deletion, because the child's own teardown
        // compares it before unlinking. Sub-states skip that step, so their slots are emptied
        // beforehand.
        KillState(dying);
        child = nullptr;
    }
    FreeMachine();
    for (BaseState*& sub : subStates) {
        if (sub) {
            BaseState* dying = sub;
            sub = nullptr;
            KillState(dying);
        }
    }
    subStateCount = 0;
    // 5. Unlink from the parent.
    if (parent && !(flags & IsSubState) && parent->child == this) {
        parent->child = nullptr;
        parent->flags |= ChildEnded;
    }
}

// Deletes the child at once, without a leaving phase. The queued and cascade states go first, so
// none is left to take its place; sub-states are not touched.
void BaseState::KillChildState() {
    if (queuedChild) {
        BaseState* dying = queuedChild;
        queuedChild = nullptr;
        KillState(dying);
    }
    if (cascadeChild) {
        BaseState* dying = cascadeChild;
        cascadeChild = nullptr;
        KillState(dying);
    }
    if (child) {
        BaseState* dying = child;
        KillState(dying); // its teardown unlinks it and sets ChildEnded
        child = nullptr;
    }
}

// Deletes only states that have not become active yet; the child and the active sub-states stay.
// Each slot is emptied before its state is deleted, and the result tells whether there was one.
bool BaseState::DiscardPendingStates() {
    bool any = false;
    if (cascadeChild) {
        BaseState* dying = cascadeChild;
        cascadeChild = nullptr;
        KillState(dying);
        any = true;
    }
    if (queuedChild) {
        BaseState* dying = queuedChild;
        queuedChild = nullptr;
        KillState(dying);
        any = true;
    }
    for (BaseState*& waiting : waitingSubStates) {
        if (waiting) {
            BaseState* dying = waiting;
            waiting = nullptr;
            KillState(dying);
            any = true;
        }
    }
    for (BaseState*& cascaded : cascadedSubStates) {
        if (cascaded) {
            BaseState* dying = cascaded;
            cascaded = nullptr;
            KillState(dying);
            any = true;
        }
    }
    return any;
}

} // namespace States
