#include "sound/SoundArchive.h"

#include "core/ArcBank.h"
#include "core/DebugPrint.h"

#include <cstring>

SoundArchive::SoundArchive() : m_Name{}, m_State(STATE_NONE), m_Keep(0), m_References(1), m_BankSlot(nullptr) {}

SoundArchive::~SoundArchive() {
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    ReleaseBankSlot();
}

bool SoundArchive::SetName(const char* name) {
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

void SoundArchive::TakeBankSlot(T_BANKSLOT* slot) {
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
