// The positional sample handle.
#include "sound/Sound3d.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/SoundListener.h"
#include "sound/pc/Sound3dSlot.h"

#include <cmath>

namespace {
// One bad component discards the whole vector, so that no NaN or infinity reaches the distance
// calculation or the voice.
Vec3 FiniteOrZero(const Vec3& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        return Vec3{0, 0, 0};
    }
    return v;
}

// The smallest distance from the point to a listener in use (32768 when none is).
float NearestListenerDistance(const Vec3& p) {
    // This is 32768 squared. Squares are compared and the root is taken once at the end, so a
    // listener farther away than 32768 also gives 32768.
    float best = 1073741824.0f;
    for (int i = 0; i < Sound::kListenerCount; ++i) {
        if (!Sound::IsListenerInUse(i)) {
            continue;
        }
        const Vec3 d = p - Sound::GetListener(i)->GetPosition();
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        if (squared < best) {
            best = squared;
        }
    }
    return std::sqrt(best);
}
} // namespace

Sound3d::Sound3d() = default;

Sound3d::~Sound3d() {
    if (m_Slot != nullptr || m_Archive != nullptr) {
        Release();
    }
}

// Starts unbound, so the assignment has nothing to release; copying an unbound handle returns
// early, both sides being null.
Sound3d::Sound3d(const Sound3d& other) : Sound3d() { *this = other; }

// Copies the binding only, not the voice or its settings. When both handles already share sample
// and archive nothing happens, so a sound that is playing goes on.
Sound3d& Sound3d::operator=(const Sound3d& other) {
    if (this == &other || (m_Sample == other.m_Sample && m_Archive == other.m_Archive)) {
        return *this;
    }
    Release();
    if (other.m_Archive != nullptr && other.m_Sample != nullptr) {
        SetSampleRecord(other.m_Archive, other.m_Sample);
    }
    return *this;
}

bool Sound3d::SetSampleByIndex(SampleArchive* archive, int index) {
    return archive != nullptr && SetSampleRecord(archive, archive->GetRecord(index));
}

// The shared way in for binding by index and by assignment; LinkInto checks that the record
// belongs to the archive.
bool Sound3d::SetSampleRecord(SampleArchive* archive, const SampleRecord* record) {
    return archive != nullptr && LinkInto(&archive->m_First3d, archive, record);
}

// Unlike the 2D handle's ClearSample, this one also stops the voice.
void Sound3d::ClearSample() {
    if (m_Slot != nullptr) {
        m_Slot->Stop();
    }
    if (m_Archive != nullptr) {
        UnlinkFrom(&m_Archive->m_First3d);
    }
}

void Sound3d::Release() {
    if (m_Slot != nullptr) {
        m_Slot->Stop();
    }
    ClearSample();
}

// Takes one token, or two when the first is SHARED: "bang" is looked up in `local`, "SHARED bang"
// in `shared`. The tokens are consumed even when the chosen archive is null, so the reader's
// position does not depend on it.
void Sound3d::ReadSample(ScriptReader* reader, SampleArchive* local, SampleArchive* shared) {
    if (reader == nullptr) {
        return;
    }
    const char* token = reader->NextToken();
    SampleArchive* archive = local;
    if (StrEqual(token, "SHARED")) {
        archive = shared;
        token = reader->NextToken();
    }
    if (archive != nullptr) {
        // A missing name is not logged here, and the handle keeps its earlier binding.
        SetSample(archive, token, false);
    }
}

void Sound3d::SetPosition(const Vec3& position) {
    if (m_Slot == nullptr) {
        return;
    }
    m_Slot->m_Position = FiniteOrZero(position);
    // The distance is measured here only while the stored one is 32768 or more, the result when no
    // listener is in range; a smaller value is left alone.
    if (m_Slot->m_Distance >= 32768.0f) {
        m_Slot->m_Distance = NearestListenerDistance(m_Slot->m_Position);
        // The pool is sorted only when the voice turns out to be within reach: with a maximum
        // distance of 50, a distance of 30 sorts and one of 50 does not.
        if (m_Sample != nullptr && static_cast<float>(m_Sample->maxDistance) > m_Slot->m_Distance) {
            Sound3dSlot::SortPool(Sound3dSlot::SORT_FORWARD);
        }
    }
    m_Slot->m_PositionDirty = 1;
}

void Sound3d::SetVelocity(const Vec3& velocity) {
    if (m_Slot == nullptr) {
        return;
    }
    m_Slot->m_Velocity = FiniteOrZero(velocity);
    m_Slot->m_VelocityDirty = 1;
}

// Without a voice the result is the origin, which a caller cannot tell from a voice placed there.
void Sound3d::GetPosition(Vec3* position) const {
    if (position != nullptr) {
        *position = m_Slot != nullptr ? m_Slot->m_Position : Vec3{0, 0, 0};
    }
}

void Sound3d::SetOrientation(const Vec3&) {}

// Copies the listener's values once; to follow a moving listener it must be called again. Without
// a voice both setters do nothing.
void Sound3d::SetToListener() {
    SoundListener* listener = Sound::GetActiveListener();
    if (listener != nullptr) {
        SetPosition(listener->GetPosition());
        SetVelocity(listener->GetVelocity());
    }
}

void Sound3d::SetDopplerFactor(float factor) {
    if (m_Slot != nullptr) {
        m_Slot->m_DopplerFactor = factor;
    }
}

// The ramp counts as a volume change, hence the volume's dirty flag.
void Sound3d::SetVolumeRamp(uint8_t flag, int32_t first, int32_t second) {
    if (m_Slot != nullptr) {
        m_Slot->m_RampFlag = flag;
        m_Slot->m_Ramp[0] = first;
        m_Slot->m_Ramp[1] = second;
        m_Slot->m_VolumeDirty = 1;
    }
}

// The range is checked before the voice, so a bad category is logged even when the handle has
// none. The category is stored on the voice, so it has to be set after one is acquired.
void Sound3d::SetCategory(int category) {
    if (category < 0 || category >= Sound::kCategoryCount) {
        DebugPrint("INVALID CATAGORY %d\n", category);
        return;
    }
    if (m_Slot != nullptr) {
        m_Slot->m_Category = static_cast<int8_t>(category);
    }
}

// 0 is also a valid category, so it does not show that a voice is missing.
int Sound3d::GetCategory() const { return m_Slot != nullptr ? m_Slot->m_Category : 0; }

// The argument is ignored; the distance SetPosition tests against is the bound record's
// maxDistance.
void Sound3d::SetMaxDistance(float) { DebugPrint("Sound3d::SetMaxDistance unsupported, remove the call to this\n"); }
void Sound3d::SetMinDistance(float) { DebugPrint("Sound3d::SetMinDistance unsupported, remove the call to this\n"); }
// Only logs and leaves voice and binding as they are; Release is the call that lets go of both.
void Sound3d::Free() { DebugPrint("Sound3d::Free unsupported, remove the call to this\n"); }
