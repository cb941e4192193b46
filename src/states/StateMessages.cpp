// Messages between states (broadcast by name, the bounded queue, the route cache) and
// spawning: children, queued and cascade children, sub-states, waiting and cascaded
// sub-states.

#include <cstring>

#include "core/DebugPrint.h"
#include "states/BaseState.h"

namespace States {

// --- Messages ---

void BaseState::OnMessage(GSMessage* message) {
    if (!message || message->text[0] == '\0') {
        return;
    }
    if (strcmp(message->text, "ST_Minimize") == 0) {
        SetMinimized(true);
    } else if (strcmp(message->text, "ST_Maximize") == 0) {
        SetMinimized(false);
    } else if (strcmp(message->text, "ST_LeaveState") == 0) {
        LeaveState();
    }
}

// Gives the message the neutral priority 0. ProcessMessages calls this for each waiting message
// before it sorts, and throws away those left with a priority below 0, so a negative value set
// here would mean "drop it".
void BaseState::SetMessagePriority(GSMessage* message) {
    if (message) {
        message->priority = 0;
    }
}

int BaseState::CountPendingMessages() const {
    int count = 0;
    for (const GSMessage& message : messages) {
        count += message.pending ? 1 : 0;
    }
    return count;
}

void BaseState::ClearMessages() {
    for (GSMessage& message : messages) {
        message.pending = false;
    }
}

// Copies the message into the first free slot and overwrites the copy's priority and pending mark,
// so what the caller had in those two fields does not matter. With no free slot the message is
// lost and the result is false. Nothing is handled here; that waits for ProcessMessages.
bool BaseState::EnqueueMessage(const GSMessage& message) {
    for (GSMessage& slot : messages) {
        if (!slot.pending) {
            slot = message;
            slot.priority = 0;
            slot.pending = true;
            return true;
        }
    }
    DebugPrint("STATE WARNING : dropped message on %s, to many messages\n", name);
    return false;
}

// Stores the route at the cursor, which then steps downwards and wraps: starting from 0 the writes
// go to slot 0, then RouteSlots - 1, then RouteSlots - 2. Once the table is full, each new route
// therefore replaces the oldest one.
void BaseState::RememberRoute(BaseState* target, const GSMessage& message) {
    if (routeNext < 0 || routeNext >= RouteSlots) {
        routeNext = 0;
    }
    Route& route = routes[routeNext];
    route.target = target;
    route.message = message;
    route.valid = true;
    routeNext = static_cast<int8_t>(routeNext == 0 ? RouteSlots - 1 : routeNext - 1);
}

// Floods the tree from the given state through sub-states, child and parent, so any starting point
// reaches the ancestors and their other branches too. The flag doubles as the visited mark;
// without it the child and parent links would recurse forever. Queued, waiting and cascaded states
// are not followed.
void BaseState::MarkForWalk(BaseState* state) {
    if (!state || (state->flags & WalkFlag)) {
        return;
    }
    state->flags |= WalkFlag;
    for (BaseState* sub : state->subStates) {
        MarkForWalk(sub);
    }
    MarkForWalk(state->child);
    MarkForWalk(state->parent);
}

// Follows the same links as MarkForWalk and clears the flag on entry, so a state gets the message
// at most once and the marks are gone when the walk ends. Delivery only queues the message, so no
// handler can change the tree in the middle of the walk.
void BaseState::WalkAndDeliver(BaseState* state, const char* targetName, const GSMessage& message, bool& delivered) {
    if (!state || !(state->flags & WalkFlag)) {
        return;
    }
    state->flags &= ~WalkFlag;
    if (!targetName || strcmp(state->name, targetName) == 0) {
        if (state->EnqueueMessage(message)) {
            delivered = true;
            // The recursion stays on the broadcasting object, so the route goes into the sender's
            // cache and not into that of the receiving state. A message refused by a full queue
            // leaves no route.
            RememberRoute(state, message);
        }
    }
    for (BaseState* sub : state->subStates) {
        WalkAndDeliver(sub, targetName, message, delivered);
    }
    WalkAndDeliver(state->child, targetName, message, delivered);
    WalkAndDeliver(state->parent, targetName, message, delivered);
}

bool BaseState::Broadcast(const char* targetName, GSMessage* message) {
    if (!message) {
        return false;
    }
    // 1. A cached route to a state of that name for the same message skips the walk.
    if (targetName) {
        for (const Route& route : routes) {
            // The stored copy was taken after the sender was filled in, so it already names this
            // state as sender and can be queued as it is. On a hit the target queue's answer is
            // final: a full queue gives false and no walk follows.
            if (route.valid && route.target && route.message.SameContent(*message) &&
                strcmp(route.target->name, targetName) == 0) {
                return route.target->EnqueueMessage(route.message);
            }
        }
    }
    // 2. Walking the tree costs; a state that does it too often is named in the log.
    broadcastPressure = static_cast<uint8_t>(broadcastPressure > 253 ? 255 : broadcastPressure + 2);
    // Each walk adds 2 and each tick takes 1 away in AdvanceTimer. With one walk per tick the
    // value after the walks runs 2, 3, 4 and so on, so the warning starts at the 31st. The sum
    // stops at 255 instead of wrapping to a small number.
    if (broadcastPressure >= 32) {
        DebugPrint("STATE WARNING Exccessive calls to Broadcast for %s\n", name);
    }
    // 3.-4. Deliver to every state of the tree with that name (all for a null name).
    message->sender = this;
    message->pending = true;
    // Marking has to be complete before the delivery walk, because that walk turns back at a state
    // without the mark.
    MarkForWalk(this);
    bool delivered = false;
    WalkAndDeliver(this, targetName, *message, delivered);
    return delivered;
}

bool BaseState::Broadcast(const char* targetName, const char* text, int32_t value) {
    GSMessage message;
    message.SetText(text);
    message.value = value;
    // A text message carries code -1, unless the overload that takes both a text and a code is
    // used.
    message.code = -1;
    return Broadcast(targetName, &message);
}

bool BaseState::Broadcast(const char* targetName, int32_t code, int32_t value) {
    GSMessage message;
    message.code = code;
    message.value = value;
    return Broadcast(targetName, &message);
}

bool BaseState::Broadcast(const char* targetName, const char* text, int32_t code, int32_t value) {
    GSMessage message;
    message.SetText(text);
    message.code = code;
    message.value = value;
    return Broadcast(targetName, &message);
}

// Rates the waiting messages, drops those rated below 0, sorts the slots and then handles each
// message once. The priorities are worked out anew on each call, so a value left from an earlier
// tick has no effect.
void BaseState::ProcessMessages() {
    for (GSMessage& message : messages) {
        if (message.pending) {
            SetMessagePriority(&message);
        }
    }
    for (GSMessage& message : messages) {
        if (!message.pending) {
            // Free slots get -1 so that the sort below moves them behind the messages rated 0 or
            // higher.
            message.priority = -1;
        } else if (message.priority < 0) {
            message.pending = false;
        }
    }
    // Stable exchange sort by descending priority: free slots go last and messages of
    // equal priority keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < MessageSlots; ++i) {
            // Only a strictly greater priority swaps. Priorities 0, 2, -1, 2 become 2, 2, 0, -1,
            // with the two 2s in their old order; swapping equal ones would also keep the loop
            // running forever.
            if (messages[i + 1].priority > messages[i].priority) {
                GSMessage held = messages[i];
                messages[i] = messages[i + 1];
                messages[i + 1] = held;
                swapped = true;
            }
        }
    }
    // The slot is freed before its message is handled: a message the handler sends (to
    // this state itself, say) may take that slot, and must not be cleared after it.
    for (GSMessage& message : messages) {
        // A message sent to this state by a handler takes the lowest free slot. If slot 0 is being
        // handled while slots 1 and 2 wait, a first new message goes to slot 0 and stays until the
        // next call, while a second goes to slot 3 and is still handled in this pass.
        if (message.pending) {
            GSMessage handled = message;
            message.pending = false;
            OnMessage(&handled);
        }
    }
}

// --- Spawning ---

bool BaseState::Holds(const BaseState* state) const {
    if (state == child || state == queuedChild || state == cascadeChild) {
        return true;
    }
    for (int i = 0; i < SubStateSlots; ++i) {
        if (state == subStates[i] || state == waitingSubStates[i] || state == cascadedSubStates[i]) {
            return true;
        }
    }
    return false;
}

// Refuses this state itself, a state being deleted, one with another parent and one already held
// here. A state whose parent is this one but which sits in no slot passes: Tick empties a cascaded
// slot first and then hands that state to SpawnSubState. A refusal here deletes nothing.
bool BaseState::CanAdopt(const BaseState* state, const char* operation) const {
    if (state == this || state->beingDeleted || (state->parent && (state->parent != this || Holds(state)))) {
        DebugPrint("STATE WARNING : %s on %s with a state that is already in the tree, ignored\n", operation, name);
        return false;
    }
    return true;
}

void BaseState::RefuseState(BaseState* state, const char* why) {
    DebugPrint("STATE WARNING %s on %s : state %s deleted\n", why, name, state->name);
    // With the parent cleared, the teardown of the refused state neither calls this state's
    // clean-up handler nor unlinks anything from it. The state is deleted, so the caller's pointer
    // is dead afterwards.
    state->parent = nullptr;
    KillState(state);
}

// What happens depends on the phase: a running parent takes the state as child or queues it behind
// the current one, a starting parent keeps it as cascade child, and a leaving one deletes it. A
// null state asks the current child to leave.
void BaseState::SpawnState(BaseState* state, bool defer, bool minimise) {
    if (!state) {
        if (child) {
            child->LeaveState();
        }
        return;
    }
    if (!CanAdopt(state, "SpawnState")) {
        return;
    }
    if (phase == PhaseRunning) {
        state->parent = this;
        if (!child) {
            child = state;
        } else {
            if (queuedChild) {
                DebugPrint("STATE WARNING Attempted to spawn 2 states on %s\n", name);
                // Only one state can be queued, and the newest wins. The member is emptied before
                // the deletion, so code run by the teardown cannot find the dying state through
                // it.
                BaseState* dying = queuedChild;
                queuedChild = nullptr;
                KillState(dying);
            }
            queuedChild = state;
            // The state that has the child decides whether it stays while the new one waits.
            if (!keepChildOnSpawn) {
                child->LeaveState();
            }
        }
        // While the flag is set, a new child is not ticked in the same parent tick that took it
        // in. Tick clears the flag after its first pass, so the delay lasts one tick.
        if (defer) {
            flags |= DeferChild;
        } else {
            flags &= ~DeferChild;
        }
        // A state that is already minimised, or on its way there, is not started on it again.
        // RunningPart polls UpdateMinimize from here on until it reports the end.
        if (minimise && !(flags & (Minimised | Minimising))) {
            OnMinimize();
            flags |= Minimising;
        }
    } else if (phase == PhaseStarting) {
        SetCascadeChild(state, defer);
    } else {
        RefuseState(state, "Failed to spawn state (parent is leaving)");
    }
}

void BaseState::SpawnStateWithId(int32_t id, BaseState* state, bool defer, bool minimise) {
    // The id is set first: a refused state is deleted by SpawnState.
    if (state && CanAdopt(state, "SpawnStateWithId")) {
        state->subStateId = id;
        SpawnState(state, defer, minimise);
    } else if (!state) {
        SpawnState(nullptr, defer, minimise);
    }
}

void BaseState::SetCascadeChild(BaseState* state, bool defer) {
    if (state && !CanAdopt(state, "SetCascadeChild")) {
        return;
    }
    if (!cascadeChild) {
        if (state) {
            cascadeChild = state;
            state->parent = this;
            if (defer) {
                flags |= DeferChild;
            } else {
                flags &= ~DeferChild;
            }
        }
        return;
    }
    // Unlike the queued child, the first cascade child wins and the later one is deleted. Its
    // parent is cleared so that its teardown does not reach this state.
    if (state) {
        state->parent = nullptr;
        KillState(state);
    }
    DebugPrint("STATE WARNING: Attempt to set 2 cascade children on %s : Second one deleted\n", name);
}

// The id acts as a key: a free id puts the state into an active slot at once, while a taken id
// makes it wait until the active holder has gone. A starting parent stores it for later, and a
// leaving one deletes it.
void BaseState::SpawnSubState(int32_t id, BaseState* state, bool defer, bool exclusive) {
    if (!state) {
        DebugPrint("Null pointer passed to 'SpawnSubState' : possible allocation failure in %s\n", name);
        return;
    }
    if (!CanAdopt(state, "SpawnSubState")) {
        return;
    }
    if (phase == PhaseStarting) {
        CascadeSubState(id, state);
        return;
    }
    if (phase != PhaseRunning) {
        RefuseState(state, "Failed to spawn sub-state (parent is leaving)");
        return;
    }
    state->subStateId = id;
    BaseState* active = FindActiveSubState(id);
    if (!active) {
        int slot = 0;
        while (slot < SubStateSlots && subStates[slot]) {
            ++slot;
        }
        if (slot == SubStateSlots) {
            DebugPrint("STATE WARNING Failed to spawn sub-state on %s\n", name);
            RefuseState(state, "Sub-state slots full");
            return;
        }
        subStates[slot] = state;
        state->flags |= IsSubState;
        state->parent = this;
        ++subStateCount;
        if (defer) {
            flags |= DeferChild;
        } else {
            flags &= ~DeferChild;
        }
        // A deferred sub-state is marked as already ticked, so a scan in progress passes over it;
        // the next scan clears the marks. The changed flag makes a running scan start over and
        // find the new slot.
        subStateTicked[slot] = defer;
        flags |= SubStatesChanged;
        // An exclusive sub-state clears the field: the other active ones are asked to leave and
        // keep their slots until they end, while waiting ones have not started and are deleted
        // directly.
        if (exclusive) {
            for (BaseState* other : subStates) {
                if (other && other != state) {
                    other->LeaveState();
                }
            }
            for (BaseState*& waiting : waitingSubStates) {
                if (waiting) {
                    BaseState* dying = waiting;
                    waiting = nullptr;
                    KillState(dying);
                }
            }
        }
        return;
    }

    // An active sub-state has this id: the new one waits for it.
    int slot = -1;
    // At most one state waits per id. With id 3 active and A waiting for it, spawning B with id 3
    // deletes A and gives its slot to B.
    for (int i = 0; i < SubStateSlots; ++i) {
        if (waitingSubStates[i] && waitingSubStates[i]->subStateId == id) {
            DebugPrint("STATE WARNING Attempted to spawn 2 sub-states on %s ---- oldest deleted\n", name);
            BaseState* dying = waitingSubStates[i];
            waitingSubStates[i] = nullptr;
            KillState(dying);
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        for (int i = 0; i < SubStateSlots; ++i) {
            if (!waitingSubStates[i]) {
                slot = i;
                break;
            }
        }
    }
    if (slot < 0) {
        DebugPrint("STATE WARNING Failed to spawn sub-state on %s\n", name);
        RefuseState(state, "Waiting sub-state slots full");
        return;
    }
    waitingSubStates[slot] = state;
    state->flags |= IsSubState;
    state->parent = this;
    flags |= DeferChild;
    // Without exclusive only the holder of this id has to go. With it, the active sub-states are
    // asked to leave and the other waiting ones are deleted. PromoteWaitingSubStates moves the new
    // state in once its id is free.
    if (!exclusive) {
        active->LeaveState();
    } else {
        for (BaseState* other : subStates) {
            if (other) {
                other->LeaveState();
            }
        }
        for (BaseState*& waiting : waitingSubStates) {
            if (waiting && waiting != state) {
                BaseState* dying = waiting;
                waiting = nullptr;
                KillState(dying);
            }
        }
    }
}

void BaseState::CascadeSubState(int32_t id, BaseState* state) {
    if (!state) {
        DebugPrint("Null pointer passed to 'CascadeSubState' : possible allocation failure in %s\n", name);
        return;
    }
    if (!CanAdopt(state, "CascadeSubState")) {
        return;
    }
    if (phase == PhaseRunning) {
        DebugPrint("STATE WARNING attempt to cascade sub-state on %s resolved to SpawnSubState\n", name);
        SpawnSubState(id, state, true, false);
        return;
    }
    // The value -1 means no free slot and -2 means the id is already stored. Both refuse the new
    // state, so here the older one stays, unlike among the waiting sub-states.
    int slot = -1;
    for (int i = 0; i < SubStateSlots; ++i) {
        if (cascadedSubStates[i] && cascadedSubStates[i]->subStateId == id) {
            slot = -2;
            break;
        }
        if (!cascadedSubStates[i] && slot == -1) {
            slot = i;
        }
    }
    if (slot < 0) {
        DebugPrint("STATE WARNING Failed to cascade spawn sub-state on %s\n", name);
        RefuseState(state, "Cascaded sub-state refused");
        return;
    }
    cascadedSubStates[slot] = state;
    state->flags |= IsSubState;
    state->parent = this;
    state->subStateId = id;
}

BaseState* BaseState::GetSubState(int32_t id) const {
    BaseState* best = nullptr;
    for (BaseState* sub : subStates) {
        // Among sub-states with the same id the lowest phase value wins, and a tie keeps the lower
        // slot.
        if (sub && sub->subStateId == id && (!best || sub->phase < best->phase)) {
            best = sub;
        }
    }
    return best;
}

} // namespace States
