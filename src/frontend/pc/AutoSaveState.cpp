/*
 * Saves the career of the player profile in small steps, one per update: it copies the old save,
 * sets a lock, serialises into memory, writes the file and removes the lock. A profile marked for
 * a name check first goes through checks of the name and the free space, which may put a question
 * to the player; the answer returns as a message that picks the next step. The lock left on disk
 * tells the next load to take the backup, so the order of the steps is what protects the old save.
 * Setup registers a busy flag and Cleanup withdraws it.
 */
#include "frontend/pc/AutoSaveState.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/PCSaveHooks.h"
#include "frontend/pc/SaveFiles.h"
#include "gameplay/ingame/SerializeCareer.h"
#include "states/StateHooks.h"
#include "trading/world/PlayerProfile.h"

#include <cstdio>
#include <new>
#include <cstring>

AutoSaveState::AutoSaveState() : m_Question(false) {
    SetName("AutoSaveState");
    m_Profile = g_PlayerProfile;
    // The mark on the profile asks for the checks before its first save; m_FirstSave is handed on
    // to the backup step later.
    if (m_Profile != nullptr && m_Profile->m_NameCheck != 0) {
        m_Step = STEP_NAME_CHECK;
        m_FirstSave = 1;
    }
}

AutoSaveState::~AutoSaveState() {
    // A state torn down without its clean-up must not leave its busy byte registered.
    if (m_Busy != 0) {
        m_Busy = 0;
        SetAutoSaveBusyFlag(nullptr);
    }
}

// The address of a member is registered, so it has to be withdrawn before this object goes;
// Cleanup does that, and the destructor if Cleanup did not run.
void AutoSaveState::Setup() { SetAutoSaveBusyFlag(&m_Busy); }

void AutoSaveState::Cleanup() {
    if (m_Pending != 0) {
        // Ended between the serialiser and the lock's removal: nothing was saved.
        KeepChanged();
    }
    if (m_LockHeld != 0 && m_WriteStarted == 0) {
        // Ended before anything was written: the lock only marks a write in progress.
        SaveFiles::RemoveLock(m_Name);
        m_LockHeld = 0;
    }
    // The serialiser's buffer is shared through GFS, so it is destroyed only if it is open for
    // saving.
    if (GFS::IsActive() && GFS::IsSaving()) {
        GFS::Destroy();
    }
    m_Busy = 0;
    SetAutoSaveBusyFlag(nullptr);
}

int32_t AutoSaveState::Update() {
    // Auto-saving switched off ends the state, unless it waits for the player's answer.
    if (!GetAutoSaveFlag() && m_WaitingForAnswer == 0) {
        return 0;
    }
    return RunStep();
}

// Puts back the changed mark that serialising took away, so that the career still counts as
// unsaved.
void AutoSaveState::KeepChanged() {
    m_Pending = 0;
    if (m_Profile != nullptr) {
        m_Profile->SetChanged();
    }
}

// Gives up this save and moves on to STEP_NEXT, which ends the state through STEP_PROFILE.
// removeLock is true while the old file is still untouched and false where no lock was made yet or
// where it must stay.
void AutoSaveState::Fail(const char* what, bool removeLock) {
    DebugPrint("ERROR: AutoSaveState: the save of \"%s\" failed (%s); the last save stays\n", m_Name, what);
    // The serialiser has cleared the profile's changed flag: the career is still to be
    // saved, so that the next check for a due auto-save takes it again.
    KeepChanged();
    if (removeLock && m_LockHeld != 0) {
        // If the removal fails the lock stays marked as held, and Cleanup tries again as long as
        // no write has begun.
        if (SaveFiles::RemoveLock(m_Name)) {
            m_LockHeld = 0;
        }
    }
    m_Data.clear();
    SetAutoSaveResult(AUTOSAVE_FAILED);
    m_Step = STEP_NEXT;
}

// Does one step and returns -1 to be called again, or 0 to end the state. Spreading the steps over
// updates keeps the file work out of a single frame.
int32_t AutoSaveState::RunStep() {
    switch (m_Step) {
    case STEP_PROFILE:
        // Only one profile is saved: STEP_NEXT raises the index, and this test then ends the
        // state.
        if (m_ProfileIndex == 1) {
            return 0;
        }
        if (m_Profile == nullptr) {
            ++m_ProfileIndex;
            return -1;
        }
        // The precision limits the read to the size of the name's array, so a name that fills it
        // without a terminator is not read past its end.
        snprintf(m_Name, sizeof(m_Name), "%.*s", static_cast<int>(sizeof(m_Profile->m_PlayerName)),
                 m_Profile->m_PlayerName);
        if (!SaveFiles::IsValidName(m_Name)) {
            Fail("the player name cannot name a save file", false);
            return -1;
        }
        m_Step = STEP_BACKUP;
        return -1;

    case STEP_BACKUP:
        // The copy has to be complete before the lock exists, because a load that finds the lock
        // relies on it.
        if (!SaveFiles::BackupSave(m_Name, m_FirstSave != 0)) {
            Fail("the backup copy", false);
            return -1;
        }
        m_Step = STEP_LOCK;
        return -1;

    case STEP_LOCK:
        if (!SaveFiles::CreateLock(m_Name)) {
            // A lock half made (created, its close failed) goes again.
            m_LockHeld = 1;
            Fail("the lock", true);
            return -1;
        }
        m_LockHeld = 1;
        m_Step = STEP_SERIALISE;
        return -1;

    case STEP_SERIALISE: {
        // Each part runs only if the one before it succeeded; Prepare and Process report success
        // with 1.
        bool ok = GFS::Prepare(GFS::MODE_SAVE, SaveFiles::CAPACITY, SaveFiles::VERSION, false, nullptr) == 1;
        ok = ok && SerializeCareer();
        ok = ok && GFS::IsActive() && GFS::Process(false) == 1;
        if (ok) {
            const int32_t total = GFS::GetTotalSize();
            const uint8_t* base = GFS::GetBase();
            ok = total > 0 && base != nullptr;
            if (ok) {
                // Copied out because the buffer is destroyed just below, while the write comes in
                // a later update.
                m_Data.assign(base, base + total);
            }
        }
        // Destroyed after success and failure alike, so that no open buffer is left behind between
        // updates.
        if (GFS::IsActive()) {
            GFS::Destroy();
        }
        if (!ok) {
            Fail("the career could not be serialised", true);
            return -1;
        }
        // From here until the lock is gone, Cleanup must mark the profile as changed again if the
        // state is ended.
        m_Pending = 1;
        m_Step = STEP_WRITE;
        return -1;
    }

    case STEP_WRITE:
        // Set before the write, so that Cleanup leaves the lock in place once the file may be half
        // written.
        m_WriteStarted = 1;
        if (!SaveFiles::WriteSave(m_Name, m_Data.data(), m_Data.size())) {
            // The lock stays: the next load restores the backup, a copy of the old save.
            Fail("writing the file", false);
            return -1;
        }
        m_Data.clear();
        m_Step = STEP_UNLOCK;
        return -1;

    case STEP_UNLOCK:
        if (!SaveFiles::RemoveLock(m_Name)) {
            // The new file is whole, but with the lock the next load takes the backup.
            Fail("removing the lock", false);
            return -1;
        }
        m_LockHeld = 0;
        m_Pending = 0;
        if (m_Profile != nullptr) {
            m_Profile->ClearChanged();
        }
        SetAutoSaveResult(AUTOSAVE_SAVED);
        m_Step = STEP_NEXT;
        return -1;

    case STEP_NEXT:
        ++m_ProfileIndex;
        m_Step = STEP_PROFILE;
        return -1;

    case STEP_END:
        return 0;

    case STEP_NAME_CHECK:
        if (m_Profile == nullptr) {
            m_Step = STEP_SPACE_CHECK;
            return -1;
        }
        snprintf(m_Name, sizeof(m_Name), "%.*s", static_cast<int>(sizeof(m_Profile->m_PlayerName)),
                 m_Profile->m_PlayerName);
        // A name that passes clears the mark, so later auto-saves skip the checks. One that fails
        // but is still a valid file name leads to the overwrite question.
        if (GSPCAutoCheckState::verifyName(m_Name, nullptr)) {
            m_Profile->m_NameCheck = 0;
            m_Step = STEP_SPACE_CHECK;
            return -1;
        }
        if (!SaveFiles::IsValidName(m_Name)) {
            Fail("the player name cannot name a save file", false);
            return -1;
        }
        // Asked once only; the following updates stay in this step until OnMessage moves it on.
        if (m_DialogShown == 0) {
            m_DialogShown = 1;
            m_WaitingForAnswer = 1;
            Ask(true);
        }
        return -1;

    case STEP_SPACE_CHECK:
        if (m_WaitingForAnswer != 0) {
            return -1;
        }
        if (!GSPCAutoCheckState::verifySpaceFunction()) {
            DebugPrint("WARNING: AutoSaveState: too little free space to save \"%s\"; auto-saving stops\n", m_Name);
            // Auto-saving is switched off just below, which would end the state in the next
            // Update; this mark keeps it alive until the message is answered.
            m_WaitingForAnswer = 1;
            Ask(false);
            SetAutoSaveFlag(false);
            SetAutoSaveResult(AUTOSAVE_NO_SPACE);
            if (m_Profile != nullptr) {
                // Makes the next auto-save begin with the checks again, after the player has
                // switched saving back on.
                m_Profile->m_NameCheck = 1;
            }
            return -1;
        }
        m_Step = STEP_PROFILE;
        return -1;

    default:
        return 0;
    }
}

// The texts are the prefix given to the dialog in Ask plus the letter of the choice:
// "OVERWRITE:AUTOSAVE" with 'Y' arrives as "OVERWRITE:AUTOSAVE:Y". Whatever matches none of them
// goes to the base class.
void AutoSaveState::OnMessage(States::GSMessage* message) {
    if (message != nullptr) {
        if (StrEqual(message->text, "OVERWRITE:AUTOSAVE:Y")) {
            if (m_Profile != nullptr) {
                // The player has agreed to replace the file, so the question does not come again
                // for this profile.
                m_Profile->m_NameCheck = 0;
            }
            m_WaitingForAnswer = 0;
            m_Step = STEP_PROFILE;
            return;
        }
        // A back press keeps the old save, as a refusal does.
        if (StrEqual(message->text, "OVERWRITE:AUTOSAVE:N") || StrEqual(message->text, "OVERWRITE:AUTOSAVE:C")) {
            // A refusal switches auto-saving off altogether, so that the same question does not
            // return at the next save.
            SetAutoSaveFlag(false);
            SetAutoSaveResult(AUTOSAVE_REFUSED);
            m_WaitingForAnswer = 0;
            m_Step = STEP_END;
            return;
        }
        if (StrEqual(message->text, "NOSPACE:AUTOSAVE:Y") || StrEqual(message->text, "NOSPACE:AUTOSAVE:C")) {
            m_WaitingForAnswer = 0;
            m_Step = STEP_END;
            return;
        }
    }
    BaseState::OnMessage(message);
}

void AutoSaveState::Ask(bool overwrite) {
    ConfirmDialogDesc desc;
    desc.title = &text::Get(TITLE_TEXT);
    if (overwrite) {
        // The description holds only pointers, so the formatted question lives in a member that
        // outlasts this call.
        text::Format(&m_Question, text::Get(OVERWRITE_QUESTION_TEXT), static_cast<const char*>(m_Name));
        desc.body = &m_Question;
    } else {
        desc.body = &text::Get(NO_SPACE_TEXT);
    }
    auto* ask = new (std::nothrow)
        GSConfirmDialogState(desc, "AutoSaveState", overwrite ? "OVERWRITE:AUTOSAVE" : "NOSPACE:AUTOSAVE");
    if (ask == nullptr) {
        DebugPrint("ERROR: AutoSaveState: no memory for the question\n");
        return;
    }
    // The choices go in before the spawn: a refused spawn deletes the dialog.
    if (overwrite) {
        ask->AddChoice(21, 'Y', false);
        ask->AddChoice(22, 'N', true);
    } else {
        ask->AddChoice(616, 'Y', true);
    }
    SpawnState(ask, false, false);
}
