#include "scene/keyframes/ArchiveAnimation.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "scene/ChunkCursor.h"
#include "scene/T_INSTANCE.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/QuantisedTracks.h"

#include <cmath>
#include <new>

namespace {

// Steps a root-motion sum may take: more than any stored length (16-bit key times).
constexpr int32_t kMaxRootSteps = 65536;

Quat DequantiseRotation(const QuantisedTracks* b, int32_t k) {
    return Quat{b->rotation[0][k] * QUANTISED_QUATERNION_SCALE, b->rotation[1][k] * QUANTISED_QUATERNION_SCALE,
                b->rotation[2][k] * QUANTISED_QUATERNION_SCALE, b->rotation[3][k] * QUANTISED_QUATERNION_SCALE};
}

Vec3 DequantisePosition(const QuantisedTracks* b, int32_t k) {
    return Vec3{b->position[0][k] * b->positionScale[0], b->position[1][k] * b->positionScale[1],
                b->position[2][k] * b->positionScale[2]};
}

Vec3 Mix(const Vec3& a, const Vec3& b, float f) {
    return Vec3{(1.0f - f) * a.x + f * b.x, (1.0f - f) * a.y + f * b.y, (1.0f - f) * a.z + f * b.z};
}

Quat SlerpKeys(const Quat& a, const Quat& b, float f) { return QuatNormaliseOrIdentity(QuatSlerp(a, b, f)); }

// A vector track of a float block at t (key lo alone at an exact key time).
Vec3 VectorAt(int32_t count, const int16_t* times, const Vec3* values, float t, const Vec3& empty) {
    if (count <= 0) {
        return empty;
    }
    int32_t lo = 0, hi = 0;
    const float f = FindKeyInterval(t, count, times, &lo, &hi);
    return f == 0.0f ? values[lo] : Mix(values[lo], values[hi], f);
}

Quat QuatAt(int32_t count, const int16_t* times, const Quat* values, float t) {
    if (count <= 0) {
        return Quat::Identity();
    }
    int32_t lo = 0, hi = 0;
    const float f = FindKeyInterval(t, count, times, &lo, &hi);
    return SlerpKeys(values[lo], values[hi], f);
}

} // namespace

ArchiveAnimation::ArchiveAnimation(const char* name, uint32_t length, float frameRate, uint32_t trackCount)
    : m_Name(name), m_Length(length), m_FrameRate(frameRate), m_TrackCount(trackCount), m_Tracks(nullptr) {
    if (trackCount > 0) {
        m_Tracks = new (std::nothrow) ArchiveTrack*[trackCount]();
    }
}

ArchiveAnimation::~ArchiveAnimation() { delete[] m_Tracks; }

const ArchiveTrack* ArchiveAnimation::Track(int32_t i) const {
    if (m_Tracks == nullptr || i < 0 || static_cast<uint32_t>(i) >= m_TrackCount) {
        return nullptr;
    }
    return m_Tracks[i];
}

void ArchiveAnimation::SetTrack(int32_t i, ArchiveTrack* track) {
    if (m_Tracks != nullptr && i >= 0 && static_cast<uint32_t>(i) < m_TrackCount) {
        m_Tracks[i] = track;
    }
}

const char* ArchiveAnimation::GetTrackName(int32_t i) {
    const ArchiveTrack* track = Track(i);
    return track ? track->name : nullptr;
}

KeyframeTracks* ArchiveAnimation::GetFloatTrack(int32_t i) {
    const ArchiveTrack* track = Track(i);
    return track ? track->floatBlock : nullptr;
}

QuantisedTracks* ArchiveAnimation::GetQuantisedTrack(int32_t i) {
    const ArchiveTrack* track = Track(i);
    return track ? track->quantised : nullptr;
}

void ArchiveAnimation::BindToTree(T_INSTANCE* node) {
    if (node == nullptr || m_TrackCount == 0) {
        return;
    }
    if (StrEqualNoCase(GetTrackName(0), node->GetName())) {
        int32_t index = 0;
        node->BindAnimations(this, &index);
    }
}

void ArchiveAnimation::BindToSkin(T_INSTANCE* node) {
    if (node != nullptr && node->IsSkinned()) {
        if (T_INSTANCE* root = node->GetBoneRoot()) {
            BindToTree(root);
        }
    }
}

// ---- Evaluation ---------------------------------------------------------------------------

void ArchiveAnimation::GetTrackTranslation(int32_t i, float t, Vec3& out) {
    const ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    if (const QuantisedTracks* q = track->quantised) {
        if (q->positionCount <= 0) {
            out = Vec3{0.0f, 0.0f, 0.0f};
            return;
        }
        int32_t lo = 0, hi = 0;
        const float f = FindKeyInterval(t, q->positionCount, q->positionTimes, &lo, &hi);
        out = f == 0.0f ? DequantisePosition(q, lo) : Mix(DequantisePosition(q, lo), DequantisePosition(q, hi), f);
        return;
    }
    if (const KeyframeTracks* b = track->floatBlock) {
        out = VectorAt(b->positionCount, b->positionTimes, b->positionValues, t, Vec3{0.0f, 0.0f, 0.0f});
    }
}

void ArchiveAnimation::GetTrackRotation(int32_t i, float t, Quat& out) {
    const ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    if (const QuantisedTracks* q = track->quantised) {
        if (q->rotationCount <= 0) {
            out = Quat::Identity();
            return;
        }
        int32_t lo = 0, hi = 0;
        const float f = FindKeyInterval(t, q->rotationCount, q->rotationTimes, &lo, &hi);
        out = SlerpKeys(DequantiseRotation(q, lo), DequantiseRotation(q, hi), f);
        return;
    }
    if (const KeyframeTracks* b = track->floatBlock) {
        out = QuatAt(b->rotationCount, b->rotationTimes, b->rotationValues, t);
    }
}

void ArchiveAnimation::GetTrackScale(int32_t i, float t, Vec3& out) {
    const ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    if (track->quantised != nullptr) {
        out = Vec3{1.0f, 1.0f, 1.0f};
        return;
    }
    if (const KeyframeTracks* b = track->floatBlock) {
        out = VectorAt(b->scaleCount, b->scaleTimes, b->scaleValues, t, Vec3{1.0f, 1.0f, 1.0f});
    }
}

void ArchiveAnimation::GetTrackScaleAxis(int32_t i, float t, Quat& out) {
    const ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    if (track->quantised != nullptr) {
        out = Quat::Identity();
        return;
    }
    if (const KeyframeTracks* b = track->floatBlock) {
        out = QuatAt(b->scaleCount, b->scaleTimes, b->scaleAxes, t);
    }
}

void ArchiveAnimation::GetRootDisplacement(int32_t i, float start, float step, Vec3& out) {
    out = Vec3{0.0f, 0.0f, 0.0f};
    const ArchiveTrack* track = Track(i);
    const QuantisedTracks* q = track ? track->quantised : nullptr;
    if (q == nullptr || q->positionCount <= 0 || !std::isfinite(start) || !(step >= 0.0f) || !std::isfinite(step)) {
        return;
    }
    const int32_t length = q->length;
    const float whole = std::floor(start);
    // Times outside the 16-bit key times match no key: nothing to add.
    if (whole < -65536.0f || whole > 65536.0f) {
        return;
    }
    const int32_t count = q->positionCount;
    const int16_t* times = q->positionTimes;
    int32_t j = static_cast<int32_t>(whole) + 1;
    if (j == length) {
        j = 0;
    }
    const float stepWhole = std::floor(step);
    const int32_t n = stepWhole > static_cast<float>(kMaxRootSteps) ? kMaxRootSteps : static_cast<int32_t>(stepWhole);
    const float b = step - stepWhole;
    Vec3 sum{0.0f, 0.0f, 0.0f};
    int32_t k = 0;
    float w = start - whole;
    auto add = [&](float weight) {
        const Vec3 d = DequantisePosition(q, k);
        sum = Vec3{sum.x + weight * d.x, sum.y + weight * d.y, sum.z + weight * d.z};
    };
    for (int32_t s = 0; s < n; ++s) {
        if (times[k] < j) {
            const int32_t from = k;
            do {
                k = (k + 1) % count;
            } while (times[k] < j && k != from);
        }
        if (times[k] == j) {
            add(w);
        }
        j = (j + 1 == length) ? 0 : j + 1;
        w = 1.0f;
    }
    if (b > 0.0f) {
        if (times[k] != j) {
            const int32_t from = k;
            do {
                k = (k + 1) % count;
            } while (times[k] != j && k != from);
        }
        if (times[k] == j) {
            add(b);
        }
    }
    out = sum;
}

float ArchiveAnimation::AverageVelocity(int axis) {
    if (m_TrackCount == 0 || m_Length == 0) {
        return 0.0f;
    }
    const int32_t last = static_cast<int32_t>(m_TrackCount) - 1;
    const QuantisedTracks* q = GetQuantisedTrack(last);
    if (q == nullptr || !StrEqualNoCase(GetTrackName(last), "RELATIVE")) {
        return 0.0f;
    }
    float s = 0.0f;
    for (int32_t k = 0; k < q->positionCount; ++k) {
        if (axis == 2 && q->positionTimes[k] <= 0) {
            continue;
        }
        s += q->position[axis][k] * q->positionScale[axis];
    }
    return s / GetLength() * GetFrameRate();
}

// ---- The archive's entries -------------------------------------------------------------------

namespace {

bool CreateAnimation(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    if (entry->record == nullptr || entry->size < ArchiveAnimation::HEAD_SIZE) {
        DebugPrint("ERROR: archive %s: animation %d (\"%s\") is shorter than its head\n", archive->GetFileName(),
                   index, entry->name);
        return false;
    }
    const uint8_t* r = entry->record;
    const uint32_t count = ReadLE32(r + 8);
    // One 32-bit slot per track follows the head.
    if (count > (entry->size - ArchiveAnimation::HEAD_SIZE) / 4) {
        DebugPrint("ERROR: archive %s: animation %d (\"%s\") has %u tracks in %u bytes\n", archive->GetFileName(),
                   index, entry->name, count, entry->size);
        return false;
    }
    ArchiveAnimation* animation = new ArchiveAnimation(entry->name, ReadLE32(r), ReadLEFloat(r + 4), count);
    if (animation == nullptr || !animation->IsValid()) {
        DebugPrint("ERROR: archive %s: no memory for animation \"%s\"\n", archive->GetFileName(), entry->name);
        delete animation;
        return true;
    }
    entry->object = animation;
    return true;
}

// The tracks after the animation's entry.
bool MapAnimation(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    ArchiveAnimation* animation = static_cast<ArchiveAnimation*>(entry->object);
    if (animation == nullptr) {
        return true;
    }
    const int32_t wanted = animation->GetTrackCount();
    const int32_t entries = archive->GetEntryCount() - 1; // the name block is last
    int32_t found = 0;
    for (int32_t i = index + 1; i < entries && found < wanted; ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        if (e->type == ArchiveAnimation::TYPE_ANIMATION) {
            break;
        }
        if ((e->type == ArchiveAnimation::TYPE_FLOAT_TRACK || e->type == ArchiveAnimation::TYPE_QUANTISED_TRACK) &&
            e->object != nullptr) {
            animation->SetTrack(found++, static_cast<ArchiveTrack*>(e->object));
        }
    }
    if (found < wanted) {
        DebugPrint("WARNING: archive %s: animation \"%s\" names %d tracks but %d follow it; it keeps those\n",
                   archive->GetFileName(), entry->name, wanted, found);
        animation->SetTrackCount(static_cast<uint32_t>(found));
    }
    return true;
}

void DestroyAnimation(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<ArchiveAnimation*>(entry->object);
    entry->object = nullptr;
}

bool CreateTrack(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    const bool quantised = entry->type == ArchiveAnimation::TYPE_QUANTISED_TRACK;
    ArchiveTrack* track = new ArchiveTrack;
    if (track == nullptr) {
        DebugPrint("ERROR: archive %s: no memory for track \"%s\"\n", archive->GetFileName(), entry->name);
        return true;
    }
    track->name = entry->name;
    uint32_t consumed = 0;
    const bool ok = quantised
                        ? DecodeQuantisedTracks(entry->record, entry->size, &track->quantised, &consumed, true)
                        : DecodeKeyframeTracks(entry->record, entry->size, false, &track->floatBlock, &consumed, true);
    if (!ok) {
        DebugPrint("ERROR: archive %s: track %d (\"%s\") does not fit its %u bytes\n", archive->GetFileName(), index,
                   entry->name, entry->size);
        delete track;
        return false;
    }
    entry->object = track;
    return true;
}

void DestroyTrack(ArchivePC*, ArchiveEntry* entry) {
    ArchiveTrack* track = static_cast<ArchiveTrack*>(entry->object);
    if (track != nullptr) {
        FreeKeyframeTracks(track->floatBlock);
        FreeQuantisedTracks(track->quantised);
        delete track;
    }
    entry->object = nullptr;
}

} // namespace

void RegisterArchiveAnimationTypes() {
    ArchivePC::RegisterType(ArchiveAnimation::TYPE_ANIMATION, {&CreateAnimation, &MapAnimation, &DestroyAnimation});
    ArchivePC::RegisterType(ArchiveAnimation::TYPE_FLOAT_TRACK, {&CreateTrack, nullptr, &DestroyTrack});
    ArchivePC::RegisterType(ArchiveAnimation::TYPE_QUANTISED_TRACK, {&CreateTrack, nullptr, &DestroyTrack});
}
