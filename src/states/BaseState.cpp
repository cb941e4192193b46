// The state base: construction, the fields' small operations and the bookkeeping that
// keeps route caches and pending messages from naming states that are gone.

#include "states/BaseState.h"

#include <cstring>

#include "core/DebugPrint.h"

namespace States {

// Head of a doubly linked list of all live states; the constructor adds at the front and the
// destructor unlinks.
BaseState* BaseState::s_FirstLive = nullptr;

// Null gives an empty text. A longer one is cut to TextCapacity - 1 characters, and the terminator
// is written by hand because strncpy adds none when it cuts.
void GSMessage::SetText(const char* newText) {
    text[0] = '\0';
    if (newText) {
        strncpy(text, newText, TextCapacity - 1);
        text[TextCapacity - 1] = '\0';
    }
}

// The sender is not compared, so equal messages from two different states match.
bool GSMessage::SameContent(const GSMessage& other) const {
    return value == other.value && code == other.code && fromMenu == other.fromMenu &&
           itemId == other.itemId && priority == other.priority &&
           strncmp(text, other.text, TextCapacity) == 0;
}

BaseState::BaseState() {
    name[0] = '\0';
    flags = SetupDue | StartDue | StopDue | CleanupDue | ControlInhibitor | SubStatesFollowInhibitors |
            ClearInputAfterChild;
    nextLive = s_FirstLive;
    if (s_FirstLive) {
        s_FirstLive->prevLive = this;
    }
    s_FirstLive = this;
}

BaseState::~BaseState() {
    // The engine tears a state down (Shutdown) before deleting it; the destructor only
    // frees the machine's arrays for a state that was never torn down and makes sure
    // nothing keeps pointing at this object.
    FreeMachine();
    ForgetReferences();
    // A state without a predecessor is the head of the list, so the head moves on instead.
    if (prevLive) {
        prevLive->nextLive = nextLive;
    } else {
        s_FirstLive = nextLive;
    }
    if (nextLive) {
        nextLive->prevLive = prevLive;
    }
}

// Searches the routes and messages of every live state. A route to this state becomes invalid, but
// a message from it stays queued with a null sender, which its receiver must expect.
void BaseState::ForgetReferences() {
    for (BaseState* s = s_FirstLive; s; s = s->nextLive) {
        for (Route& route : s->routes) {
            if (route.valid && route.target == this) {
                route.valid = false;
                route.target = nullptr;
            }
        }
        for (GSMessage& message : s->messages) {
            if (message.sender == this) {
                message.sender = nullptr;
            }
        }
    }
}

int32_t BaseState::Unload() {
    flags |= UnloadNoValue;
    return 0;
}

void BaseState::SetName(const char* newName) {
    if (!newName) {
        return;
    }
    // Looks at no more than 31 characters, enough to tell a name of 30, which is kept, from a
    // longer one.
    size_t length = strnlen(newName, MaxNameLength + 1);
    if (length > MaxNameLength) {
        DebugPrint("STATE WARNING : name \"%.30s...\" is longer than %d characters, kept \"%s\"\n", newName,
                   static_cast<int>(MaxNameLength), name);
        return;
    }
    memcpy(name, newName, length);
    name[length] = '\0';
}

void BaseState::SetLayerRange(uint32_t min, uint32_t max) {
    // The upper bound is limited first, so that min is compared with its final value: 70000..80000
    // becomes 65535..65535, and 500..100 becomes 100..100.
    if (max > 65535) {
        max = 65535;
    }
    if (min > max) {
        min = max;
    }
    layerMin = min;
    layerMax = max;
}

uint32_t BaseState::GetLayerAt(int where, int32_t offset) const {
    // Signed 64-bit arithmetic keeps a negative offset from wrapping before the clamp: in
    // 100..200, the bottom with offset -5 gives 95 and then 100.
    int64_t layer;
    if (where == LayerBottom) {
        layer = static_cast<int64_t>(layerMin) + offset;
    } else if (where == LayerTop) {
        layer = static_cast<int64_t>(layerMax) + offset;
    } else {
        // Each bound is halved by itself, so two odd bounds round down twice: 3 and 5 give 3, not
        // 4.
        layer = static_cast<int64_t>(layerMin / 2) + static_cast<int64_t>(layerMax / 2) + offset;
    }
    if (layer < static_cast<int64_t>(layerMin)) {
        layer = layerMin;
    }
    if (layer > static_cast<int64_t>(layerMax)) {
        layer = layerMax;
    }
    return static_cast<uint32_t>(layer);
}

void BaseState::SetDrawInhibitor(bool on) {
    bool current = (flags & DrawInhibitor) != 0;
    // Marks a real change only; setting the value it already has leaves the mark as it was.
    if (current != on) {
        flags |= DrawInhibitorChanged;
    }
    if (on) {
        flags |= DrawInhibitor;
    } else {
        flags &= ~DrawInhibitor;
    }
}

void BaseState::SetControlInhibitor(bool on) {
    bool current = (flags & ControlInhibitor) != 0;
    if (current != on) {
        flags |= ControlInhibitorChanged;
    }
    if (on) {
        flags |= ControlInhibitor;
    } else {
        flags &= ~ControlInhibitor;
    }
}

// Starts a transition and calls its hook once, before the flag is set; repeated requests do
// nothing. A request to maximise is ignored while the state is still minimising, a case that
// EndMinimise handles.
void BaseState::SetMinimized(bool minimise) {
    if (minimise) {
        if (!(flags & (Minimised | Minimising))) {
            OnMinimize();
            flags |= Minimising;
        }
    } else if ((flags & Minimised) && !(flags & Maximising)) {
        OnMaximize();
        flags |= Maximising;
    }
}

void BaseState::EndMinimise() {
    if (flags & Minimising) {
        // The state never became Minimised, so OnMaximize is not called.
        flags &= ~Minimising;
    } else if (flags & Minimised) {
        SetMinimized(false);
    }
}

// Marks this state and, recursively, its child and active sub-states; queued, waiting and cascaded
// ones are not marked.
void BaseState::RequestReload() {
    flags |= Reloading;
    if (child) {
        child->RequestReload();
    }
    for (BaseState* sub : subStates) {
        if (sub) {
            sub->RequestReload();
        }
    }
}

BaseState* BaseState::GetDeepestChild() {
    BaseState* state = this;
    while (state->child) {
        state = state->child;
    }
    return state;
}

// An index outside the slots gives null, the same as an empty slot.
BaseState* BaseState::GetSubStateSlot(int slot) const {
    return slot >= 0 && slot < SubStateSlots ? subStates[slot] : nullptr;
}

BaseState* BaseState::GetWaitingSubStateSlot(int slot) const {
    return slot >= 0 && slot < SubStateSlots ? waitingSubStates[slot] : nullptr;
}

BaseState* BaseState::GetCascadedSubStateSlot(int slot) const {
    return slot >= 0 && slot < SubStateSlots ? cascadedSubStates[slot] : nullptr;
}

} // namespace States
