#pragma once
// The base of the gameplay states that run through the same eight stages: Setup, Intro,
// Play, then Won or Lost, Outro and Finished, with Leave Req reachable from every stage
// before Finished. The stage machine is built once in Setup; each stage's work is a
// virtual operation that derived states fill in, and the state ends only by reaching
// an exit stage (its Update always answers -1).

#include "states/BaseState.h"
#include "states/GSStage.h"

#include <cstdint>

class T_ARCBANK;
class Archive;

class GSStagedState : public States::BaseState {
public:
    enum Stage : uint8_t { SETUP = 0, INTRO, PLAY, WON, LOST, OUTRO, FINISHED, LEAVE_REQ, STAGE_COUNT };
    // The machine's events: each names the stage it leads to (2 has no transition).
    enum Event : uint16_t { TO_INTRO = 0, TO_PLAY = 1, TO_WON = 3, TO_LOST = 4, TO_OUTRO = 5, TO_FINISHED = 6,
                            TO_LEAVE = 7 };
    // UpdatePlay's results.
    enum Result : int32_t { GOING_ON = -1, WON_RESULT = 0, WON_RESULT_ALT = 1, LOST_RESULT = 2 };

    explicit GSStagedState(uint32_t argument);
    ~GSStagedState() override = default;

    void Setup() override;
    int32_t Update() override;

    // The fourteen stage operations, in their order.
    virtual void StepHook() {}
    virtual void OnNotify(int32_t /*value*/) {}
    virtual int32_t UpdateSetup() { return 0; }
    virtual int32_t UpdateIntro() { return 0; }
    virtual int32_t UpdatePlay() { return GOING_ON; }
    virtual int32_t UpdateWon() { return 0; }
    virtual int32_t UpdateLost() { return 0; }
    virtual int32_t UpdateOutro() { return 0; }
    virtual void OnSetupDone() {}
    virtual void OnIntroDone() {}
    virtual void OnWon() {}
    virtual void OnLost() {}
    virtual void OnResultDone() {}
    // Keeps the argument; 0 or 1 is won (OnWon, to Won), 2 lost (OnLost, to Lost); any
    // other result changes nothing more. The answer is the result.
    virtual int32_t EndPlay(int32_t result, uint32_t argument);

    // Before Play the result waits for the first Play tick; in Play it ends play now;
    // later it is ignored and the current stage number is the answer.
    int32_t SetResult(int32_t result, uint32_t argument);
    bool HasWon() const { return m_Won; }
    bool IsInOutro() const { return GetCurrentStage() == OUTRO; }
    uint8_t GetStage() const { return GetCurrentStage(); }
    uint32_t GetArgument() const { return m_Argument; }
    int32_t GetPendingResult() const { return m_PendingResult; }
    uint32_t GetResultArgument() const { return m_ResultArgument; }
    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }
    // Whether the chase or encounter shows itself now (a police chase with its chase
    // flag, a biker chase or a hobo encounter with its widget playing): a speed camera
    // then pays without its flash. False for every other state.
    virtual bool IsChaseShowing() const { return false; }

protected:
    // One stage step of the running stage; every branch answers -1.
    int32_t RunStage();

    States::GSStage m_Stages[STAGE_COUNT];
    uint32_t m_Argument = 0;
    bool m_Won = false;
    int32_t m_PendingResult = -1;
    uint32_t m_ResultArgument = 0;
    int32_t m_Kind = 0;
};

// Streams "CRATE.ARC" into the bank slot when a profile exists, its trailer hold has a
// container, the bank is given and the slot is empty; otherwise logs and leaves the slot.
// True when the archive was asked for.
bool LoadStolenCrateArchive(T_ARCBANK* bank, Archive** slot);
