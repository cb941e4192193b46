// The plain (2D) sample handle.
#include "sound/Sound.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/pc/SoundSlot.h"

Sound::Sound() = default;

Sound::~Sound() {
    if (m_Slot != nullptr || m_Archive != nullptr) {
        Release();
    }
}

bool Sound::SetSampleByIndex(SampleArchive* archive, int index) {
    // A bad index makes GetRecord return null, which LinkInto logs and refuses.
    return archive != nullptr && LinkInto(&archive->m_First2d, archive, archive->GetRecord(index));
}

void Sound::ClearSample() {
    if (m_Archive != nullptr) {
        UnlinkFrom(&m_Archive->m_First2d);
    }
}

void Sound::Release() {
    // ClearSample does not touch the voice here, so the voice is stopped first, while the sample
    // is still bound.
    if (m_Slot != nullptr) {
        m_Slot->Stop();
    }
    ClearSample();
}

bool Sound::AcquireSlot() {
    // Noted beforehand because AcquireFrontVoice also returns true for a voice already held; only
    // a newly taken one calls for a sort.
    const bool had = m_Slot != nullptr;
    if (!AcquireFrontVoice()) {
        return false;
    }
    if (!had) {
        SoundSlot::SortPool(SoundSlot::SORT_FORWARD);
    }
    return true;
}

void Sound::SetFrequency(uint32_t samplesPerSecond) {
    if (m_Slot != nullptr) {
        m_Slot->SetFrequency(samplesPerSecond);
    }
}

void Sound::CleFreear() { DebugPrint("Sound::CleFreear unsupported, remove the call to this\n"); }

// Gives b when either value is NaN.
float MinFloat(float a, float b) { return a < b ? a : b; }
