#pragma once
// Loads the career of one save, one step per update:
//   0  an interrupted auto-save is recovered (its good backup restored over the save);
//      a lock that could not be cleared makes the load use the backup;
//   1  the trading world is read again from its text (before every read of a save);
//   2  the save (or its backup) read whole and checked;
//   3  the save serialiser checks the header, version and checksum;
//   4  the career read; the traders rate their stock again;
//   5  the profile takes the file's name; "SAVE_LOADED" to the parent;
//   6  the save-loaded flag; the end.
// A save that fails any check is tried again from its backup. When neither loads, the
// profile is reset and the world read again, the failure message is shown,
// "CORRUPT_SAVE" goes to the parent (7), and the state ends at select or back (8).

#include "core/LString.h"
#include "states/BaseState.h"
#include "states/gui/Dialog.h"

#include <cstdint>
#include <vector>

class GSPCLoadGameState : public States::BaseState {
public:
    enum Step : int32_t {
        STEP_RECOVER = 0,
        STEP_WORLD = 1,
        STEP_READ = 2,
        STEP_CHECK = 3,
        STEP_CAREER = 4,
        STEP_NAME = 5,
        STEP_DONE = 6,
        STEP_FAILED = 7,
        STEP_WAIT = 8,
    };
    static constexpr uint32_t FAILURE_TEXT = 0x0500004B;
    static constexpr int32_t NAME_CAPACITY = 64;

    // The save's name (at most 63 characters are kept).
    explicit GSPCLoadGameState(const char* saveName);
    ~GSPCLoadGameState() override;

    void Setup() override;
    int32_t Update() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    bool UsesBackup() const { return m_UseBackup != 0; }
    const FadeInDialog& GetDialog() const { return m_Dialog; }

private:
    // The current file could not be had: the backup next, or the failure.
    void FallBack(bool worldTouched);
    void PostToParent(const char* text);

    lstring m_Message;
    FadeInDialog m_Dialog;
    char m_Name[NAME_CAPACITY] = {};
    int32_t m_Step = STEP_RECOVER;
    uint8_t m_UseBackup = 0;
    uint8_t m_WorldFresh = 0; // the world holds its text's values, untouched by a read
    uint8_t m_ResetDone = 0;
    std::vector<uint8_t> m_Bytes;
};
