#pragma once
// Writes the player's career to NAME.GVX, one file-system step per update so that no
// frame waits on more than one of them:
//   8  name check: a new profile whose name already has a save asks before overwriting;
//   9  space check: too little room asks the player to make some, and auto-saving stops;
//   0  the profile (once);
//   6  NAME.GVX to the backup (only a good save, and only without a lock), synced;
//   5  the lock;
//   1  the career serialised into memory;
//   2  the temp file written, flushed, checked and renamed over NAME.GVX;
//   7  the lock removed and the folder synced, which also makes step 2's rename
//      durable: only now is the result 1 ("saved");
//   3  the next profile slot; 4 the end.
// A normal run is 0, 6, 5, 1, 2, 7, 3, 0. Any failure ends with result 4 ("failed"),
// logged; the old save and its backup stay as they were, and a lock that stays behind
// makes the next load restore the backup. Only result 1 leaves the profile marked
// unchanged: a failure, or an end between the serialiser (which clears the mark) and
// the lock's removal, marks it changed, so that it is saved at the next chance.
//
// While it runs its busy byte is registered, so that a second auto-save request is
// ignored. Every update first ends the state when auto-saving is off.

#include "core/LString.h"
#include "states/BaseState.h"

#include <cstdint>
#include <vector>

class PlayerProfile;

class AutoSaveState : public States::BaseState {
public:
    enum Step : int32_t {
        STEP_PROFILE = 0,
        STEP_SERIALISE = 1,
        STEP_WRITE = 2,
        STEP_NEXT = 3,
        STEP_END = 4,
        STEP_LOCK = 5,
        STEP_BACKUP = 6,
        STEP_UNLOCK = 7,
        STEP_NAME_CHECK = 8,
        STEP_SPACE_CHECK = 9,
    };
    static constexpr uint32_t OVERWRITE_QUESTION_TEXT = 0x0500004F;
    static constexpr uint32_t NO_SPACE_TEXT = 0x0500004A;
    static constexpr uint32_t TITLE_TEXT = 665;

    AutoSaveState();
    ~AutoSaveState() override;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    int32_t GetStep() const { return m_Step; }
    bool IsBusy() const { return m_Busy != 0; }

private:
    // One step; the state's update answer (-1 to go on, 0 to end).
    int32_t RunStep();
    // Ends the run with result 4 (logged), removing the lock when this run made it and
    // nothing was written over the save.
    void Fail(const char* what, bool removeLock);
    // Marks the profile changed again: this run has not saved it.
    void KeepChanged();
    // Opens the confirm dialog of the overwrite (true) or the no-space question.
    void Ask(bool overwrite);

    int32_t m_Step = STEP_PROFILE;
    int32_t m_ProfileIndex = 0;
    uint8_t m_Busy = 1;
    PlayerProfile* m_Profile = nullptr;
    char m_Name[32] = {};
    uint8_t m_DialogShown = 0;
    uint8_t m_WaitingForAnswer = 0;
    uint8_t m_FirstSave = 0; // the profile's first save under its name
    uint8_t m_LockHeld = 0;  // this run made the lock
    uint8_t m_WriteStarted = 0;
    uint8_t m_Pending = 0;   // serialised, and not yet saved
    std::vector<uint8_t> m_Data;
    lstring m_Question; // the overwrite question's body, formatted with the name
};
