// The plain (2D) sample handle.
#include "sound/Sound.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/SoundHandleValues.h"
#include "sound/pc/SoundSlot.h"

#include <cmath>
#include <cstdint>

int32_t ClampHandleVolume(int32_t volume, const char* sampleName) {
    if (volume > Sound::kMaxVolume) {
        DebugPrint("WARNING volume clipped at maximum for sample %s\n", sampleName);
        return Sound::kMaxVolume;
    }
    if (volume < 0) {
        DebugPrint("WARNING volume clipped at minimum for sample %s\n", sampleName);
        return 0;
    }
    return volume;
}

uint32_t ScaledRate(uint32_t rate, float factor) {
    const double f = static_cast<double>(rate) * static_cast<double>(factor);
    if (!(f > 0.0)) {
        return 0;
    }
    return f >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(f);
}

Sound::Sound() : m_Sample(nullptr), m_Slot(nullptr), m_Next(nullptr), m_Archive(nullptr) {}

Sound::~Sound() {
    if (m_Slot != nullptr || m_Archive != nullptr) {
        Release();
    }
}

bool Sound::SetSample(SampleArchive* archive, const char* name, bool warn) {
    if (archive == nullptr) {
        return false;
    }
    const int index = archive->FindSampleIndex(name, false);
    if (index < 0) {
        if (warn) {
            DebugPrint("ERROR %s not found in SampleArchive %s\n", name ? name : "(null)", archive->GetName());
        }
        return false;
    }
    return SetSampleByIndex(archive, index);
}

bool Sound::SetSampleByIndex(SampleArchive* archive, int index) {
    const SampleRecord* record = archive ? archive->GetRecord(index) : nullptr;
    if (record == nullptr) {
        DebugPrint("ERROR sample index %d is not in SampleArchive %s\n", index, archive ? archive->GetName() : "");
        return false;
    }
    if (!record->usable) {
        DebugPrint("ERROR sample %s of SampleArchive %s is damaged and not used\n", record->name, archive->GetName());
        return false;
    }
    if (m_Archive != nullptr) {
        // Linked twice, the archive's list would lose handles: the old binding goes first.
        DebugPrint("WARNING sound handle bound again without ClearSample; the old binding is cleared\n");
        Release();
    }
    m_Next = archive->m_First2d;
    archive->m_First2d = this;
    m_Sample = record;
    m_Archive = archive;
    return true;
}

void Sound::ClearSample() {
    if (m_Archive == nullptr) {
        return;
    }
    for (Sound** link = &m_Archive->m_First2d; *link; link = &(*link)->m_Next) {
        if (*link == this) {
            *link = m_Next;
            m_Sample = nullptr;
            m_Archive = nullptr;
            m_Next = nullptr;
            return;
        }
    }
    DebugPrint("ERROR corruption in %s sound archive list\n", m_Archive->GetName());
}

void Sound::Release() {
    if (m_Slot != nullptr) {
        m_Slot->Stop();
    }
    ClearSample();
}

bool Sound::AcquireSlot() {
    if (m_Sample == nullptr || !m_Sample->usable) {
        return false;
    }
    if (m_Slot != nullptr) {
        return true;
    }
    SoundSlot* front = SoundSlot::GetSorted(0);
    if (front == nullptr || (front->GetHandle() != nullptr && front->GetPriority() > m_Sample->priority)) {
        return false;
    }
    front->AssignSlot(this);
    SoundSlot::SortPool(SoundSlot::SORT_FORWARD);
    return m_Slot != nullptr;
}

void Sound::Play() {
    if (m_Slot != nullptr) {
        m_Slot->m_StartRequest = 1;
        m_Slot->m_Countdown = m_Slot->m_LoopTimeout;
    }
}

void Sound::Stop() {
    if (m_Slot != nullptr) {
        m_Slot->Stop();
    }
}

void Sound::SetVolume(int32_t volume) {
    if (m_Slot == nullptr) {
        return;
    }
    volume = ClampHandleVolume(volume, m_Sample ? m_Sample->name : "");
    if (volume != m_Slot->m_Volume) {
        m_Slot->m_Volume = volume;
        m_Slot->m_VolumeDirty = 1;
    }
}

void Sound::SetFrequency(uint32_t samplesPerSecond) {
    if (m_Slot != nullptr && samplesPerSecond != m_Slot->m_Frequency) {
        m_Slot->m_Frequency = samplesPerSecond;
        m_Slot->m_FrequencyDirty = 1;
    }
}

void Sound::SetPitch(float factor) {
    if (m_Slot != nullptr && m_Sample != nullptr) {
        SetFrequency(ScaledRate(m_Sample->rate, factor));
    }
}

void Sound::SetLoopTimeout(float seconds) {
    if (m_Slot != nullptr) {
        m_Slot->m_LoopTimeout = seconds;
    }
}

void Sound::SetUserWord(uint16_t word) {
    if (m_Slot != nullptr) {
        m_Slot->m_UserWord = word;
    }
}

void Sound::SetPriority(uint8_t priority) {
    if (m_Slot == nullptr) {
        return;
    }
    if (priority > m_Slot->m_Priority) {
        m_Slot->SetPriority(priority);
        SoundSlot::SortPool(SoundSlot::SORT_FORWARD);
    } else if (priority < m_Slot->m_Priority) {
        m_Slot->SetPriority(priority);
        SoundSlot::SortPool(SoundSlot::SORT_BACKWARD);
    }
}

bool Sound::IsLooping() const { return m_Sample != nullptr && m_Sample->loop == 1; }

void Sound::CleFreear() { DebugPrint("Sound::CleFreear unsupported, remove the call to this\n"); }

float MinFloat(float a, float b) { return a < b ? a : b; }
