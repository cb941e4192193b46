/*
 * Carries the part of an archive's life that does not depend on its format: naming, the shared use
 * of a bank slot, and the lists that update and delete archives. SetName sets the first loading
 * state, and the derived class's Update takes it from there. UpdateUse turns a ready archive
 * unused and back, and List::UpdateAll deletes those it finds unused after their update.
 */
#include "sound/SoundArchive.h"

#include "core/ArcBank.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"

#include <cstring>

SoundArchive::SoundArchive()
    : m_Name{}, m_State(STATE_NONE), m_Keep(0), m_References(1), m_BankSlot(nullptr), m_NextInList(nullptr) {}

SoundArchive::~SoundArchive() {
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    ReleaseBankSlot();
}

bool SoundArchive::SetName(const char* name) {
    // The scan stops at 32 characters, so an unterminated name is not read further. 31 characters
    // pass and fill the array with their terminator.
    const size_t length = name ? strnlen(name, NAME_LENGTH) : 0;
    if (name == nullptr || length >= static_cast<size_t>(NAME_LENGTH)) {
        DebugPrint("ERROR: sound archive name %.40s%s is longer than %d characters\n", name ? name : "(null)",
                   length >= static_cast<size_t>(NAME_LENGTH) ? "..." : "", NAME_LENGTH - 1);
        m_State = STATE_FAILED;
        return false;
    }
    memcpy(m_Name, name, length);
    m_Name[length] = '\0';
    m_State = STATE_OPEN_HEADER;
    return true;
}

void SoundArchive::UpdateUse(bool inUse) {
    if (m_State == STATE_READY && m_References <= 0 && !m_Keep && !inUse) {
        m_State = STATE_UNUSED;
    } else if (m_State == STATE_UNUSED && m_References > 0) {
        m_State = STATE_READY;
    }
}

void SoundArchive::TakeBankSlot(T_BANKSLOT* slot) {
    // Taking the slot already held must change nothing: releasing it first could drop its count
    // from 1 to 0 and free the run about to be used.
    if (slot == nullptr || slot == m_BankSlot) {
        return;
    }
    ReleaseBankSlot();
    m_BankSlot = slot;
    ++slot->useCount;
}

void SoundArchive::ReleaseBankSlot() {
    T_BANKSLOT* slot = m_BankSlot;
    if (slot == nullptr) {
        return;
    }
    m_BankSlot = nullptr;
    if (slot->useCount > 0) {
        --slot->useCount;
    }
    if (slot->useCount == 0 && slot->bank != nullptr) {
        slot->bank->FreeSlots(slot);
    }
}

// --- lists -----------------------------------------------------------------------------

bool SoundArchive::List::Exists(const char* name) const {
    for (SoundArchive* a = m_Head; a; a = a->m_NextInList) {
        if (StrEqualNoCase(a->m_Name, name)) {
            return true;
        }
    }
    return false;
}

SoundArchive* SoundArchive::List::Find(const char* name) const {
    for (SoundArchive* a = m_Head; a; a = a->m_NextInList) {
        if (StrEqualNoCase(a->m_Name, name)) {
            a->AddReference();
            return a;
        }
    }
    return nullptr;
}

void SoundArchive::List::Link(SoundArchive* archive) {
    if (archive == nullptr) {
        return;
    }
    archive->m_NextInList = m_Head;
    m_Head = archive;
}

void SoundArchive::List::Unlink(SoundArchive* archive) {
    // Walks the addresses of the links, so removing the head needs no case of its own; an archive
    // not listed changes nothing.
    for (SoundArchive** link = &m_Head; *link; link = &(*link)->m_NextInList) {
        if (*link == archive) {
            *link = archive->m_NextInList;
            archive->m_NextInList = nullptr;
            return;
        }
    }
}

void SoundArchive::List::UpdateAll(float frameTime) {
    SoundArchive* next = nullptr;
    for (SoundArchive* a = m_Head; a; a = next) {
        // Read before the update, because the archive may be deleted below and its link with it.
        next = a->m_NextInList;
        a->Update(frameTime);
        if (a->GetState() == STATE_UNUSED) {
            Unlink(a);
            delete a;
        }
    }
}

void SoundArchive::List::DeleteAll() {
    while (m_Head != nullptr) {
        SoundArchive* archive = m_Head;
        // The head moves on first, so the list no longer holds the archive when its destructor
        // runs.
        m_Head = archive->m_NextInList;
        archive->m_NextInList = nullptr;
        delete archive;
    }
}
