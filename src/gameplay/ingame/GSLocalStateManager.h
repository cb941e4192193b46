#pragma once
// The local-state manager: at most six requests for gameplay states (local messages),
// ordered by priority. Each step it drops the requests that can no longer run, asks
// the states in the way of the first one to leave, and starts it as the host's
// sub-state whose id is the message's type code. It also offers local events from the
// active land regions and forwards the step's triggers.
//
// The states of the type codes belong to their own parts of the game: each registers
// its maker (SetMaker). A request that makes no state (no maker for its type, or a mode
// its maker does not know) is dropped with a log line when it reaches the head of the
// queue.

#include "gameplay/ingame/GSLocalMessage.h"

#include <cstdint>

namespace States {
class BaseState;
}
class GameLaunchInfo;
class GSStagedState;

// What the manager needs of the state that hosts it (the in-game state).
class LocalStateHost {
public:
    virtual States::BaseState* HostState() = 0;
    virtual void LeaveRoad() = 0;
    virtual void ReturnToRoad() = 0;
    virtual void StartGame(const GameLaunchInfo& launch) = 0;
    virtual void FinishGame() = 0;
    virtual void CreateModeBanks(bool local, bool roaming, bool onRoad, bool vehicleSound, bool secondSky) = 0;
    virtual void ReleaseBank(int32_t which) = 0;

protected:
    ~LocalStateHost() = default;
};

class GSLocalStateManager {
public:
    static constexpr int32_t SLOTS = 6;
    static constexpr int32_t TYPES = 18;
    // Makes the state of a message (the type's own constructor with the payload); null
    // when the message names no state of the type (it is then dropped with a log line).
    using Maker = States::BaseState* (*)(const GSLocalMessage& message);

    struct TypeRecord {
        int32_t running = -1; // 1 running
        States::BaseState* state = nullptr;
        uint8_t leaveRequested = 0;
    };

    GSLocalStateManager();
    void SetHost(LocalStateHost* host) { m_Host = host; }
    // Every queue slot and record emptied, the flags cleared, the region latch 1.
    void Reset();

    static void SetMaker(int32_t type, Maker maker);
    static Maker GetMaker(int32_t type);
    static int32_t TypePriority(int32_t type);
    static int32_t ModePriority(int32_t mode);

    // Queues a copy in priority order; a duplicate (same type and mode, anywhere in the
    // six slots) or a full queue drops it silently. False when dropped.
    bool Enqueue(const GSLocalMessage& message);
    void RemoveAt(int32_t position);
    void RemoveType(int32_t type);
    // Once per step: pending pops, pruning, then the head is started when its way is clear.
    void Update();
    // Asks a running state of the type to leave and drops its queued requests: false;
    // true when none runs.
    bool EndType(int32_t type);
    // The running record of a type ends with its state.
    void Forget(States::BaseState* state, int32_t type);
    bool TakeCutSceneFadeDone();
    // -2 the second sky, -1 the on-road banks and the second sky, 6 roaming, 7 local.
    void ReleaseModeBanks(int32_t code);
    // The region-started local events (every unpaused step).
    void ScanRegions();
    // The step's triggers and the running states' step hooks (in the event pass).
    void CheckTriggers();

    bool IsRunning(int32_t type) const;
    States::BaseState* GetRunning(int32_t type) const;
    // The running staged state of the type, or null.
    GSStagedState* GetStaged(int32_t type) const;
    int32_t GetCount() const { return m_Count; }
    // The queued message at an order position (null for an empty position).
    const GSLocalMessage* GetQueued(int32_t position) const;
    const TypeRecord& GetRecord(int32_t type) const { return m_Records[type]; }
    bool IsLoadScreenPushed() const { return m_LoadScreenPushed != 0; }
    bool IsPopLoadScreenPending() const { return m_PopLoadScreenPending != 0; }
    bool IsPopFadePending() const { return m_PopFadePending != 0; }
    void SetCutSceneFadeDone() { m_CutSceneFade = 1; }

private:
    void Prune();
    bool ClearWay(GSLocalMessage& head);
    void Spawn(GSLocalMessage& head);
    void StartState(States::BaseState* state, int32_t type, GSLocalMessage* message);
    // After the trading post: the town's character loading as type 13.
    void StartTownCharacters();
    // Asks a running type to leave once per spawn; true when it was running.
    bool Leave(int32_t type);
    int32_t RunningKind(int32_t type) const;
    // A hobo encounter runs whose hobo has boarded the trailer.
    bool HoboAboard() const;
    // A biker chase runs with one of its riders busy (leaping, aboard or falling).
    bool BikerRiderActive() const;
    bool CommonTail();
    int32_t HeadPosition() const;
    void Post(const GSLocalMessage& message);

    LocalStateHost* m_Host = nullptr;
    int32_t m_Count = 0;
    GSLocalMessage m_Slots[SLOTS];
    int32_t m_Order[SLOTS];
    TypeRecord m_Records[TYPES];
    uint8_t m_PopFadePending = 0;
    uint8_t m_LoadScreenPushed = 0;
    uint8_t m_PopLoadScreenPending = 0;
    uint8_t m_CutSceneFade = 0;
    uint8_t m_RegionLatch = 1;
};

// Set while the player is in a transition zone (trigger 167); g_TransitionZone itself
// lives beside the flash overlay that reads it.
