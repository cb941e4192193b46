/*
 * Binds a handle to an archive's record, gets it a voice from the pool, and passes settings on to
 * that voice. SetSample turns a name into an index and calls the derived handle's
 * SetSampleByIndex, which comes back to LinkInto with the list head for its kind. Settings live on
 * the voice, not on the handle, so a call made without a voice is dropped: a voice has to be
 * acquired before volume, pitch or Play have any effect. Binding and voice are separate, and
 * UnlinkFrom clears only the binding.
 */
#include "sound/SampleHandle.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Sound3d.h"
#include "sound/SoundHandleValues.h"
#include "sound/pc/Sound3dSlot.h"
#include "sound/pc/SoundSlot.h"

// A volume of 20000 becomes 16383 and -5 becomes 0; the name serves only the warning.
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
    // Written as a negated test so that a NaN factor also gives 0, along with zero and negative
    // ones.
    if (!(f > 0.0)) {
        return 0;
    }
    // Converting a double too large for the integer type is undefined in C++, hence the cap first.
    // In range the fraction is dropped: 11025 times 1.5 is 16537.5 and gives 16537.
    return f >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(f);
}

template <class Handle, class Voice>
bool SampleHandle<Handle, Voice>::SetSample(SampleArchive* archive, const char* name, bool warn) {
    if (archive == nullptr) {
        return false;
    }
    // Not strict, so that a missing name is logged only below, and only when `warn` is set.
    const int index = archive->FindSampleIndex(name, false);
    if (index < 0) {
        if (warn) {
            DebugPrint("ERROR %s not found in SampleArchive %s\n", name ? name : "(null)", archive->GetName());
        }
        return false;
    }
    // The cast reaches the derived class without a virtual call; each Handle type must define
    // SetSampleByIndex.
    return static_cast<Handle*>(this)->SetSampleByIndex(archive, index);
}

template <class Handle, class Voice>
bool SampleHandle<Handle, Voice>::IsLooping() const {
    // Only the value 1 loops; other non-zero values do not.
    return m_Sample != nullptr && m_Sample->loop == 1;
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::Play() {
    if (m_Slot != nullptr) {
        m_Slot->RequestStart();
    }
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::Stop() {
    if (m_Slot != nullptr) {
        m_Slot->Stop();
    }
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::SetVolume(int32_t volume) {
    if (m_Slot != nullptr) {
        // A positional voice's category scales it once, where it becomes an attenuation.
        m_Slot->SetVolume(ClampHandleVolume(volume, m_Sample ? m_Sample->name : ""));
    }
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::SetPitch(float factor) {
    // The factor applies to the record's rate, not to the voice's current one, so setting 2 twice
    // still gives double the rate, not four times.
    if (m_Slot != nullptr && m_Sample != nullptr) {
        m_Slot->SetFrequency(ScaledRate(m_Sample->rate, factor));
    }
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::SetLoopTimeout(float seconds) {
    if (m_Slot != nullptr) {
        m_Slot->SetLoopTimeout(seconds);
    }
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::SetUserWord(uint16_t word) {
    if (m_Slot != nullptr) {
        m_Slot->SetUserWord(word);
    }
}

template <class Handle, class Voice>
void SampleHandle<Handle, Voice>::SetPriority(uint8_t priority) {
    if (m_Slot == nullptr) {
        return;
    }
    // The old priority decides the sort direction, so it is compared before it is overwritten; the
    // new one is stored before the sort, which has to see it.
    if (priority > m_Slot->GetPriority()) {
        m_Slot->SetPriority(priority);
        Voice::SortPool(SoundVoice::SORT_FORWARD);
    } else if (priority < m_Slot->GetPriority()) {
        m_Slot->SetPriority(priority);
        Voice::SortPool(SoundVoice::SORT_BACKWARD);
    }
}

template <class Handle, class Voice>
bool SampleHandle<Handle, Voice>::AcquireFrontVoice() {
    if (m_Sample == nullptr || !m_Sample->usable) {
        return false;
    }
    // A handle that already has a voice keeps it, whatever the pool's front is now.
    if (m_Slot != nullptr) {
        return true;
    }
    Voice* front = Voice::GetSorted(0);
    // An equal priority takes the voice over: a sample of priority 100 displaces a front voice of
    // 100 but not one of 101.
    if (front == nullptr || (front->GetHandle() != nullptr && front->GetPriority() > m_Sample->priority)) {
        return false;
    }
    front->AssignSlot(static_cast<Handle*>(this));
    // Success is read from m_Slot, which the voice sets on the handle when it accepts it.
    return m_Slot != nullptr;
}

// All refusals come before the old binding is touched, so a failed call leaves the handle bound as
// it was.
template <class Handle, class Voice>
bool SampleHandle<Handle, Voice>::LinkInto(Handle** head, SampleArchive* archive, const SampleRecord* record) {
    if (archive == nullptr || record == nullptr || archive->IndexOf(record) < 0) {
        DebugPrint("ERROR sample record is not in SampleArchive %s\n", archive ? archive->GetName() : "");
        return false;
    }
    if (!record->usable) {
        DebugPrint("ERROR sample %s of SampleArchive %s is damaged and not used\n", record->name, archive->GetName());
        return false;
    }
    // This has to precede the read of *head, because Release may change that same list. If this
    // handle were the head, reading first would make it its own successor.
    if (m_Archive != nullptr) {
        DebugPrint("WARNING sound handle bound again without ClearSample; the old binding is cleared\n");
        static_cast<Handle*>(this)->Release();
    }
    m_Next = *head;
    *head = static_cast<Handle*>(this);
    m_Sample = record;
    m_Archive = archive;
    return true;
}

template <class Handle, class Voice>
bool SampleHandle<Handle, Voice>::UnlinkFrom(Handle** head) {
    // Walks the links rather than the handles, so removing the head needs no special case. When
    // the handle is not found, its fields stay unchanged.
    for (Handle** link = head; *link; link = &(*link)->m_Next) {
        if (*link == this) {
            *link = m_Next;
            m_Sample = nullptr;
            m_Archive = nullptr;
            m_Next = nullptr;
            return true;
        }
    }
    DebugPrint("ERROR corruption in %s sound archive list\n", m_Archive ? m_Archive->GetName() : "");
    return false;
}

// The member bodies are visible only in this file, so both handle types are instantiated here;
// another handle type would need its own line.
template class SampleHandle<Sound, SoundSlot>;
template class SampleHandle<Sound3d, Sound3dSlot>;
