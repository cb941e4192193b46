// The stage machine a state may carry: stages, the transition table keyed by 16-bit
// events, its validation (with the report in the debug log) and event handling.

#include <cstring>
#include <new>

#include "core/DebugPrint.h"
#include "states/BaseState.h"

namespace States {

namespace {

// Valid indices run from 0 to 253, so GSStage::NoStage (255) never collides with a stage, and a
// distance plus one still fits in a uint8_t below that marker.
const int kMaxStages = 254;

// One bit per possible event number, so that every distinct event of the table can be
// collected however many there are.
class EventSet {
public:
    EventSet() { Clear(); }
    void Clear() { memset(m_Bits, 0, sizeof(m_Bits)); }
    // True when the event was not in the set yet.
    bool Insert(uint16_t event) {
        // The upper ten bits of the event pick one of 1024 words and the lower six the bit inside
        // it: event 130 is word 2, bit 2.
        uint64_t& word = m_Bits[event >> 6];
        uint64_t bit = uint64_t(1) << (event & 63);
        if (word & bit) {
            return false;
        }
        word |= bit;
        return true;
    }
    // Lets a caller undo its own inserts one at a time instead of wiping all 8 KB. Removing an
    // event that is not in the set changes nothing.
    void Remove(uint16_t event) { m_Bits[event >> 6] &= ~(uint64_t(1) << (event & 63)); }

private:
    uint64_t m_Bits[65536 / 64];
};

void PrintFrameLine() {
    char line[91];
    line[0] = 'O';
    memset(line + 1, '-', 88);
    line[89] = 'O';
    line[90] = '\0';
    DebugPrint("%s\n", line);
}

} // namespace

// Gives null for an index out of range (NoStage included), for a slot without a stage and when
// there is no machine. The test of stages is needed because FreeMachine leaves stageCount as it
// was.
GSStage* BaseState::GetStage(uint8_t index) const {
    return stages && index < stageCount ? stages[index] : nullptr;
}

GSStage* BaseState::CurrentStageObject() const { return GetStage(currentStage); }

// Releases the two arrays but not the stage objects, which the state does not own through them.
// Nulling the pointers allows a repeated call, and clearing machineValid keeps SpawnEvent and
// ApplyEvent away from the freed table.
void BaseState::FreeMachine() {
    delete[] stages;
    delete[] transitions;
    stages = nullptr;
    transitions = nullptr;
    machineValid = false;
}

// Drops any earlier machine and starts an empty one, so every stage and transition has to be added
// again afterwards. Calls outside PhaseStarting are ignored.
void BaseState::CreateMachine(uint8_t count) {
    if (count < 1 || count > kMaxStages || phase != PhaseStarting) {
        return;
    }
    FreeMachine();
    // Stays 0 until both arrays exist, so after a failed allocation the range checks reject every
    // index.
    stageCount = 0;
    initialStage = GSStage::NoStage;
    stages = new (std::nothrow) GSStage*[count];
    // One cell per (from, to) pair, so 4 stages take 16 cells. The member initialisers of
    // StageTransition already make each cell empty.
    transitions = new (std::nothrow) StageTransition[size_t(count) * count];
    if (!stages || !transitions) {
        DebugPrint("STATE WARNING : no memory for a stage machine of %d stages in %s\n", count, name);
        FreeMachine();
        return;
    }
    // Raw pointers get no initial value from new, and a non-null slot counts as an added stage
    // everywhere else.
    for (int i = 0; i < count; ++i) {
        stages[i] = nullptr;
    }
    stageCount = count;
}

// Fails on a slot that is already taken; a stage cannot be replaced. Only the name pointer is
// kept, so the text must live as long as the stage. Like the other setters it revalidates at once,
// so machineValid follows every change.
bool BaseState::AddStage(uint8_t index, const char* stageName, GSStage* stage) {
    if (phase != PhaseStarting || !stages || index >= stageCount || !stageName || !stage || stages[index]) {
        return false;
    }
    stage->index = index;
    stage->owner = this;
    stage->name = stageName;
    stages[index] = stage;
    ValidateMachine(false);
    return true;
}

// The target stage may be added later; until then validation keeps the machine invalid. NoEvent is
// refused because it marks "nothing pending".
void BaseState::AddTransition(uint8_t from, uint8_t to, uint16_t event, uint8_t priority) {
    if (phase != PhaseStarting || !transitions || from >= stageCount || to >= stageCount || event == NoEvent) {
        return;
    }
    // With 4 stages, the cell from 1 to 2 is 2 * 4 + 1 = 9. A pair has one cell, so a second call
    // for the same pair replaces its event and priority.
    StageTransition& cell = transitions[size_t(to) * stageCount + from];
    cell.target = to;
    cell.priority = priority;
    cell.event = event;
    ValidateMachine(false);
}

// The default target is where ApplyEvent goes when the current stage has no transition for the
// event. Unlike in AddTransition, both stages must have been added before.
void BaseState::SetStageDefault(uint8_t stage, uint8_t target) {
    if (phase != PhaseStarting || !stages || stage >= stageCount || target >= stageCount || !stages[stage] ||
        !stages[target]) {
        return;
    }
    stages[stage]->defaultTarget = target;
    ValidateMachine(false);
}

// Works in every phase, but moves the current stage only while the state is starting, and without
// calling Enter. It is also the setter that prints the validation report, so it is best called
// after the rest of the setup.
void BaseState::SetInitialStage(uint8_t stage) {
    if (!stages || stage >= stageCount || !stages[stage]) {
        return;
    }
    initialStage = stage;
    if (phase == PhaseStarting) {
        currentStage = stage;
    }
    ValidateMachine(true);
}

// The event may be set before its transition exists; the machine is then invalid until
// AddTransition supplies one that carries it.
void BaseState::SetLeaveRequestEvent(uint16_t event) {
    if (phase != PhaseStarting || event == NoEvent) {
        return;
    }
    leaveRequestEvent = event;
    ValidateMachine(false);
}

void BaseState::SetExitStage(uint8_t stage) {
    if (phase != PhaseStarting || !stages || stage >= stageCount || !stages[stage]) {
        return;
    }
    stages[stage]->isExit = true;
    ValidateMachine(false);
}

// Scans the targets in ascending order, so the lowest one wins when several cells of a stage share
// an event: with event 7 leading from stage 0 to both 1 and 3, the cell to 1 is returned. Priority
// plays no part here. The pointer refers into the table and dies with FreeMachine.
const StageTransition* BaseState::FindTransition(uint8_t from, uint16_t event) const {
    if (event == NoEvent || !transitions || from >= stageCount) {
        return nullptr;
    }
    for (int to = 0; to < stageCount; ++to) {
        const StageTransition& cell = transitions[size_t(to) * stageCount + from];
        if (cell.target != GSStage::NoStage && cell.event == event) {
            return &cell;
        }
    }
    return nullptr;
}

bool BaseState::IsInExitStage() const {
    GSStage* stage = CurrentStageObject();
    return stage && stage->isExit;
}

// Recomputes machineValid from scratch and overwrites the distance of the stages; report only adds
// output and never changes the verdict. The flag is false from the start, so the early return
// leaves it so.
void BaseState::ValidateMachine(bool report) {
    machineValid = false;
    if (!stages || !transitions) {
        if (report) {
            DebugPrint("-O- Not Initialised\n");
        }
        return;
    }
    const int n = stageCount;
    bool valid = true;
    if (report) {
        PrintFrameLine();
        DebugPrint("%s : Internal State Machine Report\n", name);
    }

    // 3. Every transition leads to a stage; count the distinct events on the way.
    static EventSet s_Events; // 8 KB: kept out of the stack, main thread only
    // The set is static and still holds the events of the previous call.
    s_Events.Clear();
    int distinctEvents = 0;
    bool leaveEventUsed = false;
    for (int i = 0; i < n * n; ++i) {
        const StageTransition& cell = transitions[i];
        if (cell.target == GSStage::NoStage) {
            continue;
        }
        if (s_Events.Insert(cell.event)) {
            ++distinctEvents;
        }
        if (cell.event == leaveRequestEvent) {
            leaveEventUsed = true;
        }
        // Typically a transition added before its target stage; the next AddStage validates again.
        if (cell.target >= n || !stages[cell.target]) {
            valid = false;
            if (report) {
                DebugPrint("Transition for event %d goes to non-existant stage %d\n", cell.event, cell.target);
            }
        }
    }

    // 4. The leave-request event must be carried by some transition.
    if (leaveRequestEvent != NoEvent && !leaveEventUsed) {
        valid = false;
        if (report) {
            DebugPrint("LeaveRequestEvent %d does not corespond to any existing Transitions\n", leaveRequestEvent);
        }
    }

    // 5. Exits.
    int exits = 0;
    for (int i = 0; i < n; ++i) {
        if (stages[i] && stages[i]->isExit) {
            ++exits;
            if (report) {
                DebugPrint("Stage \"%s\" is a valid exit\n", stages[i]->GetName());
            }
        }
    }
    // A machine without an exit stage is invalid, even if every stage can be reached.
    if (exits == 0) {
        valid = false;
    }

    // 2. and 6. Reachability from the initial stage.
    bool haveInitial = initialStage < n && stages[initialStage];
    int isolated = 0;
    bool unreachedStage = false;
    bool unreachedExit = false;
    // Without a start there are no distances to compute, so the stages that no transition leads to
    // are counted instead. A transition from a stage to itself counts as leading to it.
    if (!haveInitial) {
        valid = false;
        for (int s = 0; s < n; ++s) {
            if (!stages[s]) {
                continue;
            }
            bool targeted = false;
            for (int from = 0; from < n && !targeted; ++from) {
                targeted = transitions[size_t(s) * n + from].target == s;
            }
            if (!targeted) {
                ++isolated;
                if (report) {
                    DebugPrint("Stage \"%s\" is isolated (has no transitione to it)\n", stages[s]->GetName());
                }
            }
        }
    } else {
        // NoStage doubles as "not reached yet", and being larger than any real distance it loses
        // every comparison below.
        for (int s = 0; s < n; ++s) {
            if (stages[s]) {
                stages[s]->distance = GSStage::NoStage;
            }
        }
        stages[initialStage]->distance = 0;
        // The transition an event takes from a stage is the one to the lowest target, so
        // each stage's first cell per distinct event is the one that counts.
        static EventSet s_Seen;
        // Each source stage has one cell per target, so it can add at most n events and the list
        // cannot overflow.
        uint16_t seenList[kMaxStages];
        bool changed = true;
        int passes = 0;
        // Repeats until no distance shrinks. Stages are visited in index order, so 0 to 1 to 2
        // settles in one pass, while 0 to 3 to 2 to 1 needs two; one more pass then finds nothing
        // to change. The limit of 2 * n bounds the loop.
        while (changed && passes < 2 * n) {
            changed = false;
            ++passes;
            for (int s = 0; s < n; ++s) {
                if (!stages[s] || stages[s]->distance == GSStage::NoStage) {
                    continue;
                }
                int seenCount = 0;
                for (int to = 0; to < n; ++to) {
                    const StageTransition& cell = transitions[size_t(to) * n + s];
                    // The emptiness test must come first, or the event of an empty cell would
                    // enter the set.
                    if (cell.target == GSStage::NoStage || !s_Seen.Insert(cell.event)) {
                        continue;
                    }
                    seenList[seenCount++] = cell.event;
                    GSStage* target = cell.target < n ? stages[cell.target] : nullptr;
                    int next = stages[s]->distance + 1;
                    if (target && next < target->distance) {
                        target->distance = static_cast<uint8_t>(next);
                        changed = true;
                    }
                }
                // Empties the shared set for the next stage, since the same event may lead
                // elsewhere from there.
                for (int i = 0; i < seenCount; ++i) {
                    s_Seen.Remove(seenList[i]);
                }
            }
        }
        if (changed && report) {
            DebugPrint("linkage search timed out\n");
        }
        for (int s = 0; s < n; ++s) {
            if (!stages[s] || stages[s]->distance == GSStage::NoStage) {
                continue;
            }
            // Following a default counts as one step: from a stage at distance 3, an unreached
            // default target gets 4.
            uint8_t d = stages[s]->defaultTarget;
            if (d < n && stages[d] && stages[s]->distance + 1 < stages[d]->distance) {
                stages[d]->distance = static_cast<uint8_t>(stages[s]->distance + 1);
            }
        }
        for (int s = 0; s < n; ++s) {
            GSStage* stage = stages[s];
            if (!stage) {
                continue;
            }
            if (stage->distance != GSStage::NoStage) {
                if (report) {
                    if (stage->isExit) {
                        DebugPrint("Exit stage \"%s\" is %d steps from the initial state\n", stage->GetName(),
                                   stage->distance);
                    } else {
                        DebugPrint("Stage      \"%s\" is %d steps from the initial state\n", stage->GetName(),
                                   stage->distance);
                    }
                }
            } else {
                // One unreached stage is enough to invalidate the machine. Slots that never got a
                // stage are skipped and do not.
                valid = false;
                if (stage->isExit) {
                    unreachedExit = true;
                } else {
                    unreachedStage = true;
                }
                if (report) {
                    if (stage->isExit) {
                        DebugPrint("No path exists from initial stage to exit stage \"%s\"\n", stage->GetName());
                    } else {
                        DebugPrint("No path exists from initial stage to stage \"%s\"\n", stage->GetName());
                    }
                }
            }
        }
    }

    if (report) {
        if (!haveInitial) {
            DebugPrint("-O- CRITICAL     - There is no initial stage\n");
        }
        if (leaveRequestEvent == NoEvent) {
            DebugPrint("-O- NON-CRITICAL - No event exists for leave requests \n");
        }
        if (unreachedStage) {
            DebugPrint("-O- CRITICAL     - some stages cannot be reachd\n");
        }
        if (unreachedExit) {
            DebugPrint("-O- CRITICAL     - Some exit paths cannot be reached\n");
        }
        if (exits > 0) {
            DebugPrint("-O- NON-CRITICAL - There are %d exit paths\n", exits);
        } else {
            DebugPrint("-O- CRITICAL     - There are no exit paths\n");
        }
        if (isolated > 0) {
            DebugPrint("-O- CRITICAL     - %d stages are isolated\n", isolated);
        }
        // The table has n * n cells, so this needs at least 4 stages; with 4, all 16 cells must
        // carry different events.
        if (distinctEvents >= 4 * n) {
            // Every event is still checked; the line only says the table is sparse.
            DebugPrint("-O- CRITICAL     - Machine is too inefficient to check properly, there are to many "
                       "different events\n");
        }
        DebugPrint(valid ? "\nMACHINE IS VALID\n" : "\nMACHINE IS INVALID\n");
        PrintFrameLine();
    }
    machineValid = valid;
}

// Holds a single pending event until ApplyEvent consumes it. True means the event went into an
// empty slot; false covers refusals and also the case where it replaced a less urgent one.
bool BaseState::SpawnEvent(uint16_t event) {
    if (!machineValid) {
        return false;
    }
    // The leave request always wins over a pending event.
    if (event != NoEvent && event == leaveRequestEvent) {
        // Emptying the slot sends the leave request through the normal path below, which stores it
        // and returns true even when it was already pending.
        pendingEvent = NoEvent;
        pendingPriority = 255;
    }
    if (pendingEvent == NoEvent && event != NoEvent) {
        const StageTransition* cell = FindTransition(currentStage, event);
        pendingEvent = event;
        // An event without a transition is still stored, because ApplyEvent may have a default
        // target for it. Priority 255 lets any event with a lower number displace it.
        pendingPriority = cell ? cell->priority : 255;
        if (!cell) {
            DebugPrint("STATE WARNING : Spawned an event for which no transition exists in %s\n", name);
        }
        return true;
    }
    if (pendingEvent == NoEvent) {
        DebugPrint("STATE WARNING : attempt to issus an invalid event %s\n", name);
        return false;
    }
    if (event == pendingEvent || pendingEvent == leaveRequestEvent || event == NoEvent) {
        return false;
    }
    const StageTransition* cell = FindTransition(currentStage, event);
    // Strictly lower numbers win: against a pending priority of 5, a 2 replaces it and another 5
    // is dropped. An event with no transition from here never replaces anything.
    if (cell && cell->priority < pendingPriority) {
        pendingEvent = event;
        pendingPriority = cell->priority;
        DebugPrint("lower priority event replaced in additional call to SpawnEvent %s\n", name);
    }
    return false;
}

// Looks the event up again from the stage that is current now, then tries that stage's default
// target, and otherwise drops the event with a warning.
void BaseState::ApplyEvent() {
    if (!machineValid || pendingEvent == NoEvent) {
        return;
    }
    const uint16_t event = pendingEvent;
    // Cleared before any Enter runs, so that an event posted by Enter is kept.
    pendingEvent = NoEvent;
    pendingPriority = 255;
    const uint8_t from = currentStage;
    const StageTransition* cell = FindTransition(from, event);
    if (cell && cell->target < stageCount && stages[cell->target]) {
        // Must precede Enter, because an event posted there is looked up from currentStage. A
        // transition back to the same stage also runs Enter again.
        currentStage = cell->target;
        stageChanged = true;
        stages[currentStage]->Enter();
        return;
    }
    GSStage* stage = GetStage(from);
    if (stage && stage->defaultTarget < stageCount && stages[stage->defaultTarget]) {
        // A stage that is its own default swallows unknown events: no Enter and no warning.
        if (stage->defaultTarget != from) {
            currentStage = stage->defaultTarget;
            stages[currentStage]->Enter();
        }
        return;
    }
    DebugPrint("STATE WARNING : no state transition exists from stage \"%s\" for event %d in state %s\n",
               stage ? stage->GetName() : "", event, name);
}

} // namespace States
