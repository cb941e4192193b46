/*
 * Holds one reference on a named speech bank and queues lines from it once it is loaded. The first
 * Load takes the reference and later calls only watch the bank's state, until a flag marks the
 * load as ended. Release gives the reference back and clears that flag, so a new Load can follow.
 */
#include "states/widgets/GSFESpeech.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"

const char* GSFESpeech::s_BankName = "FESpeech_IN";

namespace {

// The listed bank of that name, without taking a reference on it.
SpeechBank* Listed(const char* name) {
    for (SoundArchive* a = SpeechBank::GetFirst(); a != nullptr; a = a->GetNextInList()) {
        if (StrEqualNoCase(a->GetName(), name)) return static_cast<SpeechBank*>(a);
    }
    return nullptr;
}

} // namespace

GSFESpeech::~GSFESpeech() { SoundArchive::Release(&m_Bank); }

int32_t GSFESpeech::Load() {
    if (m_LoadEnded) return 0;
    if (m_Bank == nullptr) {
        m_Bank = SpeechBank::Reference(s_BankName);
        if (m_Bank == nullptr) {
            DebugPrint("GSFESpeech screwed up.\n");
            m_LoadEnded = true;
            return 0;
        }
    }
    // Checked before IsLoaded, so a failed bank ends the poll instead of being waited for.
    if (m_Bank->GetState() == SoundArchive::STATE_FAILED) {
        DebugPrint("WARNING: speech bank %s failed to load; the front end runs without speech\n", s_BankName);
        SoundArchive::Release(&m_Bank);
        m_LoadEnded = true;
        return 0;
    }
    if (!m_Bank->IsLoaded()) return -1;
    m_LoadEnded = true;
    return 0;
}

void GSFESpeech::Say(const char* lineName) {
    if (m_Bank == nullptr || !m_Bank->IsLoaded()) return;
    m_Bank->QueueLine(lineName, nullptr, nullptr, 1.0f);
}

int32_t GSFESpeech::Release() {
    if (m_Bank != nullptr) {
        // Stopped while our reference still holds the bank the lines come from.
        speech::Stop(true);
        SoundArchive::Release(&m_Bank);
    }
    m_LoadEnded = false;
    // Our pointer is already null, so each poll finds the bank by name. References counted now
    // belong to others.
    const SpeechBank* listed = Listed(s_BankName);
    // Gone, held by someone else, or failed (a failed bank stays listed): nothing to wait for.
    if (listed == nullptr || listed->GetReferences() > 0 || listed->GetState() == SoundArchive::STATE_FAILED) {
        return 0;
    }
    return -1;
}
