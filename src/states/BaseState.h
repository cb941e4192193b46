#pragma once
// The base of every game state. States form one tree under the root: each state has
// at most one child (stacked on top of it), up to eight sub-states that run beside it
// under small ids, a queued child, a cascade child, waiting and cascaded sub-states,
// and one parent. The engine drives a state only through its virtual operations, from
// the per-step tick, the two drawing passes and the message delivery.
//
// Ownership: the code that spawns a state allocates it and hands it to the engine;
// from then on its parent owns it and deletes it with KillState after it has ended.
// A state the engine refuses is deleted by the engine at once (with a log line), so
// handing a state over always hands over its ownership.
//
// Driving the tree from outside (the root is a state without parent that never leaves):
//   start-up:        root.Tick(); then spawn the top state with root.SpawnState(...)
//   every fixed step: root.Tick()
//   every frame:      root.PreRender() (between saving and restoring the random seeds),
//                     then root.Render(false)
//   exit:             root.KillChildState(); root.Shutdown()
// The step time and the controllers' input clearing come through StateServices.h.

#include <cstdint>

#include "states/GSMessage.h"
#include "states/GSStage.h"

namespace States {

class BaseState {
public:
    // The flag word.
    enum Flag : uint32_t {
        SubStatesChanged = 1u << 0,
        WalkFlag = 1u << 1,
        Minimised = 1u << 2,
        Maximising = 1u << 3,
        Minimising = 1u << 4,
        DeferChild = 1u << 5,
        SetupDue = 1u << 7,
        StartDue = 1u << 8,
        StopDue = 1u << 9,
        CleanupDue = 1u << 10,
        UnloadNoValue = 1u << 11,
        ChildEnded = 1u << 12,
        DrawInhibitor = 1u << 14,
        ControlInhibitor = 1u << 15,
        DrawInhibitorChanged = 1u << 16,
        ControlInhibitorChanged = 1u << 17,
        Reloading = 1u << 19,
        SubStatesFollowInhibitors = 1u << 23,
        ClearInputAfterChild = 1u << 25,
        IsSubState = 1u << 30,
        Ended = 1u << 31,
    };
    // The start flag word.
    enum StartFlag : uint32_t {
        LeaveWhileStarting = 1u << 0,
        LeaveRequested = 1u << 1,
    };
    enum Phase : int8_t { PhaseStarting = 0, PhaseRunning = 1, PhaseLeaving = 2, PhaseLeft = 3 };
    // Where values of GetLayerAt.
    enum LayerWhere : int { LayerBottom = 0, LayerMiddle = 1, LayerTop = 2 };

    enum { NameCapacity = 32, MaxNameLength = 30, SubStateSlots = 8, MessageSlots = 32, RouteSlots = 4 };
    enum : uint16_t { NoEvent = 0xFFFF };

    struct Route {
        BaseState* target = nullptr; // not owning; invalidated when the target is torn down
        GSMessage message;
        bool valid = false;
    };

    BaseState();
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;

    // --- The virtual operations, in their fixed order. ---
    // Releases nothing of the tree: the engine tears a state down before deleting it.
    virtual ~BaseState();
    virtual void DrawLoad() {}
    virtual void PreDraw() {}
    virtual void Draw() {}
    virtual void DrawReload() {}
    virtual void DrawUnload() {}
    virtual void Setup() {}
    virtual int32_t Load() { return 0; }
    virtual void Start() {}
    // Every concrete state defines it; -1 goes on, any other value asks to leave.
    virtual int32_t Update() = 0;
    virtual void Reserved10() {}
    virtual void Reserved11(int32_t) {}
    virtual void Stop() {}
    virtual int32_t Unload();
    virtual void Cleanup() {}
    virtual void Control() {}
    virtual void OnMaximize() {}
    virtual void OnMaximized() {}
    virtual int32_t UpdateMaximize() { return 0; }
    virtual void OnMinimize() {}
    virtual void OnMinimized() {}
    virtual int32_t UpdateMinimize() { return 0; }
    virtual int32_t Reload() { return 0; }
    virtual void OnLeaveRequested() {}
    virtual void Reserved24() {}
    virtual void OnChildSetup() {}
    virtual void OnChildCleanup() {}
    virtual void OnChildEnded(BaseState* /*state*/, bool /*isSubState*/) {}
    virtual void OnStageChanged(uint8_t /*stage*/) {}
    virtual void Reserved29() {}
    virtual void Reserved30() {}
    virtual void OnMessage(GSMessage* message);
    virtual void SetMessagePriority(GSMessage* message);
    virtual bool CanStart() { return true; }
    virtual bool CanLeave() { return true; }
    virtual void Reserved35(int32_t, int32_t, int32_t) {}

    // --- Fields and small operations. ---
    // Takes the name when it has at most 30 characters; null or longer keeps the old one.
    void SetName(const char* newName);
    const char* GetName() const { return name; }
    void SetLayerRange(uint32_t min, uint32_t max);
    uint32_t GetLayerAt(int where, int32_t offset) const;
    uint32_t GetLayerMin() const { return layerMin; }
    uint32_t GetLayerMax() const { return layerMax; }
    void SetDrawInhibitor(bool on);
    void SetControlInhibitor(bool on);
    void SetMinimized(bool minimise);
    // Shows the state again after a child that minimised it has ended: a minimise still
    // under way is cut short, a finished one is undone (SetMinimized(false)).
    void EndMinimise();
    void RequestReload();
    bool HasActiveChild() const { return child != nullptr; }
    BaseState* GetDeepestChild();

    BaseState* GetParent() const { return parent; }
    BaseState* GetChild() const { return child; }
    BaseState* GetQueuedChild() const { return queuedChild; }
    BaseState* GetCascadeChild() const { return cascadeChild; }
    BaseState* GetSubStateSlot(int slot) const;
    BaseState* GetWaitingSubStateSlot(int slot) const;
    BaseState* GetCascadedSubStateSlot(int slot) const;
    int GetSubStateCount() const { return subStateCount; }
    int32_t GetSubStateId() const { return subStateId; }
    int8_t GetPhase() const { return phase; }
    uint32_t GetFlags() const { return flags; }
    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    uint32_t GetStartFlags() const { return startFlags; }
    int32_t GetChildResult() const { return childResult; }
    float GetTimer() const { return timer; }
    // A pausable timer stands still while the state machine's timer pause is set.
    void SetTimerPausable(bool pausable) { timerPausable = pausable; }
    bool IsTimerPausable() const { return timerPausable; }
    bool IsEnded() const { return (flags & Ended) != 0; }
    bool IsBeingDeleted() const { return beingDeleted; }

    // --- Tick and life cycle. ---
    int32_t Tick();
    int32_t TickInhibited();
    void LeaveState();
    // Tears down and deletes a state held by this one; nothing for null or this state.
    void KillState(BaseState* state);
    void Shutdown();
    void KillChildState();
    bool DiscardPendingStates();

    // --- Stage machine. ---
    void CreateMachine(uint8_t count);
    bool AddStage(uint8_t index, const char* stageName, GSStage* stage);
    void AddTransition(uint8_t from, uint8_t to, uint16_t event, uint8_t priority);
    void SetStageDefault(uint8_t stage, uint8_t target);
    void SetInitialStage(uint8_t stage);
    void SetLeaveRequestEvent(uint16_t event);
    void SetExitStage(uint8_t stage);
    bool SpawnEvent(uint16_t event);
    void ApplyEvent();
    const StageTransition* FindTransition(uint8_t from, uint16_t event) const;
    bool IsInExitStage() const;
    bool IsMachineValid() const { return machineValid; }
    uint8_t GetCurrentStage() const { return currentStage; }
    uint16_t GetPendingEvent() const { return pendingEvent; }
    uint8_t GetStageCount() const { return stageCount; }
    GSStage* GetStage(uint8_t index) const;

    // --- Messages. ---
    bool Broadcast(const char* targetName, GSMessage* message);
    bool Broadcast(const char* targetName, const char* text, int32_t value);
    bool Broadcast(const char* targetName, int32_t code, int32_t value);
    bool Broadcast(const char* targetName, const char* text, int32_t code, int32_t value);
    void ClearMessages();
    void ProcessMessages();
    const GSMessage& GetMessageSlot(int slot) const { return messages[slot & (MessageSlots - 1)]; }
    int CountPendingMessages() const;
    const Route& GetRoute(int slot) const { return routes[slot & (RouteSlots - 1)]; }

    // --- Spawning. Each takes ownership of the state it is given. ---
    void SpawnState(BaseState* state, bool defer, bool minimise);
    void SpawnStateWithId(int32_t id, BaseState* state, bool defer, bool minimise);
    void SetCascadeChild(BaseState* state, bool defer);
    void SpawnSubState(int32_t id, BaseState* state, bool defer, bool exclusive);
    void CascadeSubState(int32_t id, BaseState* state);
    BaseState* GetSubState(int32_t id) const;

    // --- Drawing passes. ---
    void PreRender();
    void Render(bool noBrackets);

protected:
    char name[NameCapacity];
    BaseState* parent = nullptr; // not owning
    int32_t childResult = -1;
    int8_t phase = PhaseStarting;
    bool freezeWhenMinimised = true;
    bool drawWhenMinimised = false;
    bool drawAfterChild = false;
    bool keepChildOnSpawn = false;
    bool beingDeleted = false;
    bool timerPausable = false;
    float timer = 0.0f;
    uint32_t flags = 0;
    uint32_t startFlags = LeaveWhileStarting;
    BaseState* child = nullptr;
    BaseState* subStates[SubStateSlots] = {};

    // Stage machine.
    GSStage** stages = nullptr;
    StageTransition* transitions = nullptr;
    uint8_t stageCount = 0;
    uint8_t currentStage = 0;
    uint8_t initialStage = GSStage::NoStage;
    uint16_t pendingEvent = NoEvent;
    uint16_t leaveRequestEvent = NoEvent;
    uint8_t pendingPriority = 255;
    bool machineValid = false;
    bool stageChanged = true;

    int8_t routeNext = 0;
    int32_t subStateId = 0;
    uint32_t timerDirection = 0; // 0 counts up, 1 counts down, other values stand still
    BaseState* queuedChild = nullptr;
    BaseState* cascadeChild = nullptr;
    bool subStateTicked[SubStateSlots] = {};
    BaseState* waitingSubStates[SubStateSlots] = {};
    BaseState* cascadedSubStates[SubStateSlots] = {};
    GSMessage messages[MessageSlots];
    Route routes[RouteSlots];
    uint8_t subStateCount = 0;
    uint8_t broadcastPressure = 0;
    uint8_t drawInhibitorChanges = 0;
    uint8_t controlInhibitorChanges = 0;
    uint32_t layerMin = 0;
    uint32_t layerMax = 65535;

private:
    // Leaving, the common step; true when the phase became 2.
    bool TryLeave();
    bool TryStart();
    void SetPhase(int8_t newPhase);
    void AdvanceTimer();
    void CountControlInhibitorChange();
    void ScanSubStates(bool reduced);
    void RunningPart(int32_t& result);
    void LeavingPart(int32_t& result);
    bool HasActiveSubStates() const { return subStateCount > 0; }
    BaseState* FindActiveSubState(int32_t id) const;
    void PromoteWaitingSubStates();
    // Deletes a state that the engine refuses (it has been handed over), with a log line.
    void RefuseState(BaseState* state, const char* why);
    // False (with a log) for null, for this state and for a state already held in a tree,
    // which must not be adopted a second time.
    bool CanAdopt(const BaseState* state, const char* operation) const;
    bool Holds(const BaseState* state) const;

    void FreeMachine();
    void ValidateMachine(bool report);
    GSStage* CurrentStageObject() const;

    // Copies a message into this state's queue; false (with a log) when it is full.
    bool EnqueueMessage(const GSMessage& message);
    void RememberRoute(BaseState* target, const GSMessage& message);
    static void MarkForWalk(BaseState* state);
    void WalkAndDeliver(BaseState* state, const char* targetName, const GSMessage& message, bool& delivered);

    void DrawSelf(bool noBrackets, bool withStage);
    void CountDrawInhibitorChange();

    // Every live state, so that a state going away can be struck out of every route
    // cache and every pending message that names it.
    void ForgetReferences();
    BaseState* nextLive = nullptr;
    BaseState* prevLive = nullptr;
    static BaseState* s_FirstLive;
};

} // namespace States
