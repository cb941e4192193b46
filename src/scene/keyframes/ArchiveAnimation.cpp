/*
 * Loads animations and their tracks from an archive and samples them by track index and time. At
 * load, the create callbacks check each record and build an object over it, and the map callback
 * then gathers the tracks following an animation into its table. Key data stays undecoded until a
 * track is first asked for: quantised headers are then decoded together for the whole animation,
 * float blocks one at a time. The samplers prefer the quantised block and fall back to the float
 * one. Tables and decoded blocks of a loaded animation belong to the archive, so it has to outlive
 * them.
 */
#include "scene/keyframes/ArchiveAnimation.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"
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

// The arrays are indexed by component first, then by key. Rounding to 16 bits leaves the result
// only roughly of unit length, so callers pass it through SlerpKeys.
Quat DequantiseRotation(const QuantisedTracks* b, int32_t k) {
    return Quat{b->rotation[0][k] * QUANTISED_QUATERNION_SCALE, b->rotation[1][k] * QUANTISED_QUATERNION_SCALE,
                b->rotation[2][k] * QUANTISED_QUATERNION_SCALE, b->rotation[3][k] * QUANTISED_QUATERNION_SCALE};
}

// Unlike rotations, which share one constant scale, each axis has a scale of its own stored in the
// block.
Vec3 DequantisePosition(const QuantisedTracks* b, int32_t k) {
    return Vec3{b->position[0][k] * b->positionScale[0], b->position[1][k] * b->positionScale[1],
                b->position[2][k] * b->positionScale[2]};
}

// Linear blend: with f 0.25, components 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5.
Vec3 Mix(const Vec3& a, const Vec3& b, float f) {
    return Vec3{(1.0f - f) * a.x + f * b.x, (1.0f - f) * a.y + f * b.y, (1.0f - f) * a.z + f * b.z};
}

Quat SlerpKeys(const Quat& a, const Quat& b, float f) { return QuatNormaliseOrIdentity(QuatSlerp(a, b, f)); }

// A vector track of a float block at t (key lo alone at an exact key time).
Vec3 VectorAt(int32_t count, const int16_t* times, const Vec3* values, float t, const Vec3& empty) {
    // An empty track has no value to read even at index 0, so the caller's neutral value stands
    // in: zero for positions, one for scales.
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
    // There is no shortcut for f = 0 as in VectorAt, so a single key is normalised too.
    return SlerpKeys(values[lo], values[hi], f);
}

} // namespace

// The table starts with null slots. If its allocation fails, the count is kept and the table stays
// null, which is how IsValid detects it.
ArchiveAnimation::ArchiveAnimation(const char* name, uint32_t length, float frameRate, uint32_t trackCount)
    : m_Name(name), m_Length(length), m_FrameRate(frameRate), m_TrackCount(trackCount), m_Tracks(nullptr),
      m_OwnsTracks(false), m_HeadersDecoded(false), m_Archive(nullptr) {
    if (trackCount > 0) {
        m_Tracks = new (std::nothrow) ArchiveTrack*[trackCount]();
        m_OwnsTracks = true;
    }
}

// Only a table allocated by the constructor is freed. The tracks themselves are not deleted, as
// they belong to whoever made them.
ArchiveAnimation::~ArchiveAnimation() {
    if (m_OwnsTracks) {
        delete[] m_Tracks;
    }
}

// Replaces the table with one that is borrowed from now on, and clears the decoded flag so that
// the new tracks get their headers on the next access. A null table leaves the animation with no
// tracks.
void ArchiveAnimation::UseTracks(ArchivePC* archive, ArchiveTrack** table, uint32_t count) {
    if (m_OwnsTracks) {
        delete[] m_Tracks;
    }
    m_Archive = archive;
    m_HeadersDecoded = false;
    m_Tracks = table;
    m_TrackCount = table != nullptr ? count : 0;
    m_OwnsTracks = false;
}

// Works in two passes: the first counts the tracks still needing a header, the second fills one
// block allocated for them all. Each slot must hold a track by then, as the slots are read without
// a null test.
void ArchiveAnimation::DecodeQuantisedHeaders() {
    // Set before any work, so a failed allocation is not retried on every access. The tracks
    // concerned then have no block and the samplers leave their outputs alone.
    m_HeadersDecoded = true;
    uint32_t wanted = 0;
    for (uint32_t i = 0; i < m_TrackCount; ++i) {
        const ArchiveTrack* t = m_Tracks[i];
        wanted += t->quantised == nullptr && t->quantisedRecord && t->record != nullptr ? 1 : 0;
    }
    if (wanted == 0) {
        return;
    }
    QuantisedTracks* headers = static_cast<QuantisedTracks*>(MemAlloc(sizeof(QuantisedTracks) * wanted));
    if (headers == nullptr || (m_Archive != nullptr && !m_Archive->AdoptMemory(headers))) {
        DebugPrint("ERROR: animation \"%s\": no memory for its track headers\n", m_Name ? m_Name : "");
        if (m_Archive == nullptr) {
            MemFree(headers);
        }
        return;
    }
    QuantisedTracks* next = headers;
    for (uint32_t i = 0; i < m_TrackCount; ++i) {
        ArchiveTrack* t = m_Tracks[i];
        if (t->quantised != nullptr || !t->quantisedRecord || t->record == nullptr) {
            continue;
        }
        const uint8_t* record = t->record;
        // Cleared before decoding, so a bad record is tried and logged only once.
        t->record = nullptr;
        if (BindQuantisedTracksInPlace(record, t->recordSize, next)) {
            // The slot is used up only on success. If the second of three tracks cannot be bound
            // in place, the third takes slot 1 and slot 2 stays unused.
            t->quantised = next++;
            continue;
        }
        // A record off the 16-bit grid: its arrays are copied out.
        QuantisedTracks* copy = nullptr;
        uint32_t consumed = 0;
        if (DecodeQuantisedTracks(record, t->recordSize, &copy, &consumed, true) && copy != nullptr &&
            (m_Archive == nullptr || m_Archive->AdoptMemory(copy))) {
            t->quantised = copy;
        } else {
            DebugPrint("ERROR: quantised track \"%s\" could not be decoded\n", t->name ? t->name : "");
        }
    }
}

// A block that is already there, decoded earlier or set by code, is returned at once. Otherwise
// the record gets its single attempt, and after a failure later calls return null without logging
// again.
KeyframeTracks* ArchiveAnimation::FloatBlock(ArchiveTrack* track) {
    if (track->floatBlock == nullptr && !track->quantisedRecord && track->record != nullptr) {
        const uint8_t* record = track->record;
        track->record = nullptr; // one attempt
        uint32_t consumed = 0;
        KeyframeTracks* block = nullptr;
        if (!DecodeKeyframeTracks(record, track->recordSize, false, &block, &consumed, true) || block == nullptr) {
            DebugPrint("ERROR: float track \"%s\" could not be decoded\n", track->name ? track->name : "");
            return nullptr;
        }
        if (m_Archive != nullptr && !m_Archive->AdoptMemory(block)) {
            DebugPrint("ERROR: no memory to keep float track \"%s\"\n", track->name ? track->name : "");
            return nullptr;
        }
        track->floatBlock = block;
    }
    return track->floatBlock;
}

// The way in for the samplers and block getters: it checks the index and makes sure the quantised
// headers exist before anyone looks at a track's blocks.
ArchiveTrack* ArchiveAnimation::Track(int32_t i) {
    if (m_Tracks == nullptr || i < 0 || static_cast<uint32_t>(i) >= m_TrackCount) {
        return nullptr;
    }
    if (!m_HeadersDecoded) {
        DecodeQuantisedHeaders();
    }
    return m_Tracks[i];
}

// An index outside the table is ignored. The decoded flag is not reset here, so a track that still
// has a quantised record to decode must be set before the first call to Track.
void ArchiveAnimation::SetTrack(int32_t i, ArchiveTrack* track) {
    if (m_Tracks != nullptr && i >= 0 && static_cast<uint32_t>(i) < m_TrackCount) {
        m_Tracks[i] = track;
    }
}

// Reads the slot directly instead of going through Track, so looking up names does not trigger any
// decoding.
const char* ArchiveAnimation::GetTrackName(int32_t i) {
    if (m_Tracks == nullptr || i < 0 || static_cast<uint32_t>(i) >= m_TrackCount) {
        return nullptr;
    }
    return m_Tracks[i]->name;
}

KeyframeTracks* ArchiveAnimation::GetFloatTrack(int32_t i) {
    ArchiveTrack* track = Track(i);
    return track ? FloatBlock(track) : nullptr;
}

QuantisedTracks* ArchiveAnimation::GetQuantisedTrack(int32_t i) {
    const ArchiveTrack* track = Track(i);
    return track ? track->quantised : nullptr;
}

void ArchiveAnimation::BindToTree(T_INSTANCE* node) {
    if (node == nullptr || m_TrackCount == 0) {
        return;
    }
    // Only the top node's name is compared here, without regard to case. On a mismatch the tree
    // keeps the bindings it had.
    if (StrEqualNoCase(GetTrackName(0), node->GetName())) {
        int32_t index = 0;
        node->BindAnimations(this, &index);
    }
}

void ArchiveAnimation::BindToSkin(T_INSTANCE* node) {
    if (node != nullptr && node->IsSkinned()) {
        if (T_INSTANCE* root = node->GetBoneRoot()) {
            // Binding comes first because the length copied below is read back from the root. That
            // copy happens even when the names differ and nothing new was bound.
            BindToTree(root);
            // The skin's time runs over its skeleton's new length.
            node->SetAnimLength(root->GetAnimLength());
        }
    }
}

// ---- Evaluation ---------------------------------------------------------------------------

void ArchiveAnimation::GetTrackTranslation(int32_t i, float t, Vec3& out) {
    ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    // The quantised block is tested first, so FloatBlock is never asked to decode anything for a
    // track that has one.
    if (const QuantisedTracks* q = track->quantised) {
        if (q->positionCount <= 0) {
            out = Vec3{0.0f, 0.0f, 0.0f};
            return;
        }
        int32_t lo = 0, hi = 0;
        const float f = FindKeyInterval(t, q->positionCount, q->positionTimes, &lo, &hi);
        // Exactly on a key the second position is neither dequantised nor blended in.
        out = f == 0.0f ? DequantisePosition(q, lo) : Mix(DequantisePosition(q, lo), DequantisePosition(q, hi), f);
        return;
    }
    if (const KeyframeTracks* b = FloatBlock(track)) {
        out = VectorAt(b->positionCount, b->positionTimes, b->positionValues, t, Vec3{0.0f, 0.0f, 0.0f});
    }
}

void ArchiveAnimation::GetTrackRotation(int32_t i, float t, Quat& out) {
    ArchiveTrack* track = Track(i);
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
        // Both keys are dequantised even when f is 0, as the slerp helper also does the
        // normalising.
        out = SlerpKeys(DequantiseRotation(q, lo), DequantiseRotation(q, hi), f);
        return;
    }
    if (const KeyframeTracks* b = FloatBlock(track)) {
        out = QuatAt(b->rotationCount, b->rotationTimes, b->rotationValues, t);
    }
}

void ArchiveAnimation::GetTrackScale(int32_t i, float t, Vec3& out) {
    ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    // Has to come before FloatBlock, which returns null for such a track and would leave the
    // output unset.
    if (track->quantised != nullptr) {
        out = Vec3{1.0f, 1.0f, 1.0f};
        return;
    }
    if (const KeyframeTracks* b = FloatBlock(track)) {
        out = VectorAt(b->scaleCount, b->scaleTimes, b->scaleValues, t, Vec3{1.0f, 1.0f, 1.0f});
    }
}

void ArchiveAnimation::GetTrackScaleAxis(int32_t i, float t, Quat& out) {
    ArchiveTrack* track = Track(i);
    if (track == nullptr) {
        return;
    }
    if (track->quantised != nullptr) {
        out = Quat::Identity();
        return;
    }
    if (const KeyframeTracks* b = FloatBlock(track)) {
        // The axes share the count and times of the scale values, so the same t picks the same
        // pair of keys here and in GetTrackScale.
        out = QuatAt(b->scaleCount, b->scaleTimes, b->scaleAxes, t);
    }
}

void ArchiveAnimation::GetRootDisplacement(int32_t i, float start, float step, Vec3& out) {
    // Cleared first, so each early return below means no displacement.
    out = Vec3{0.0f, 0.0f, 0.0f};
    const ArchiveTrack* track = Track(i);
    const QuantisedTracks* q = track ? track->quantised : nullptr;
    // Written as !(step >= 0) so that a NaN step is refused along with negative ones. Infinite
    // values must go too, since converting them to an integer further down is undefined.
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
    // The first frame considered is the one after the start's whole frame. In an animation of 30
    // frames, a start of 29.4 gives 30, which wraps to frame 0.
    int32_t j = static_cast<int32_t>(whole) + 1;
    if (j == length) {
        j = 0;
    }
    const float stepWhole = std::floor(step);
    // Capping the count while it is still a float keeps the conversion defined and bounds the loop
    // for a huge step.
    const int32_t n = stepWhole > static_cast<float>(kMaxRootSteps) ? kMaxRootSteps : static_cast<int32_t>(stepWhole);
    const float b = step - stepWhole;
    Vec3 sum{0.0f, 0.0f, 0.0f};
    int32_t k = 0;
    float w = start - whole;
    // Captures k by reference, so it adds the key the cursor stands on at the time of the call.
    auto add = [&](float weight) {
        const Vec3 d = DequantisePosition(q, k);
        sum = Vec3{sum.x + weight * d.x, sum.y + weight * d.y, sum.z + weight * d.z};
    };
    for (int32_t s = 0; s < n; ++s) {
        if (times[k] < j) {
            // Remembers where the search began, so it ends after one full round when every key
            // lies before frame j.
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
            // This search looks for the exact frame in either direction of the wrap. If a full
            // round finds no such key, the fraction adds nothing.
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
    // Guards two things: a last index of -1 when there are no tracks, and the division by the
    // length at the end.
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
    // The summed displacement per frame times frames per second: 60 units over 30 frames at 15
    // frames per second give 60 / 30 * 15 = 30 per second.
    return s / GetLength() * GetFrameRate();
}

// ---- The archive's entries -------------------------------------------------------------------

namespace {

bool CreateAnimation(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    // The size is checked before any field of the head is read.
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
    void* memory = archive->TakeObjectMemory(sizeof(ArchiveAnimation));
    if (memory == nullptr) {
        DebugPrint("ERROR: archive %s: no memory for animation \"%s\"\n", archive->GetFileName(), entry->name);
        // Running out of memory is not reported as a bad record: the entry keeps no object, and
        // MapAnimation passes over it.
        return true;
    }
    // The tracks are attached when the archive is mapped.
    entry->object = new (memory) ArchiveAnimation(entry->name, ReadLE32(r), ReadLEFloat(r + 4), 0);
    return true;
}

bool IsTrackType(uint8_t type) {
    return type == ArchiveAnimation::TYPE_FLOAT_TRACK || type == ArchiveAnimation::TYPE_QUANTISED_TRACK;
}

// The tracks after the animation's entry, in a table from the object block (each track
// entry follows one animation only: the tables together need at most a slot per track).
bool MapAnimation(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    ArchiveAnimation* animation = static_cast<ArchiveAnimation*>(entry->object);
    if (animation == nullptr) {
        return true;
    }
    const uint32_t wanted = ReadLE32(entry->record + 8);
    const int32_t entries = archive->GetEntryCount() - 1; // the name block is last
    uint32_t found = 0;
    int32_t end = index + 1;
    // First pass, finding how many tracks there are and where they end. With 3 wanted and the
    // entries track, other type, track, animation following, it stops at that animation with 2
    // found.
    for (; end < entries && found < wanted; ++end) {
        const ArchiveEntry* e = archive->GetEntry(end);
        if (e->type == ArchiveAnimation::TYPE_ANIMATION) {
            break;
        }
        // A track that got no memory has no object and is not counted, so the table never holds a
        // null slot.
        found += IsTrackType(e->type) && e->object != nullptr ? 1 : 0;
    }
    if (found < wanted) {
        DebugPrint("WARNING: archive %s: animation \"%s\" names %u tracks but %u follow it; it keeps those\n",
                   archive->GetFileName(), entry->name, wanted, found);
    }
    if (found == 0) {
        return true;
    }
    ArchiveTrack** table = static_cast<ArchiveTrack**>(archive->TakeObjectMemory(sizeof(ArchiveTrack*) * found));
    if (table == nullptr) {
        DebugPrint("ERROR: archive %s: no memory for the tracks of animation \"%s\"\n", archive->GetFileName(),
                   entry->name);
        return true;
    }
    uint32_t n = 0;
    // Second pass over the same range with the same test, so it fills exactly the slots counted
    // above.
    for (int32_t i = index + 1; i < end; ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        if (IsTrackType(e->type) && e->object != nullptr) {
            table[n++] = static_cast<ArchiveTrack*>(e->object);
        }
    }
    animation->UseTracks(archive, table, n);
    return true;
}

// A float block's counts against its record (its arrays are decoded on first use).
bool FloatTrackFits(const uint8_t* r, uint32_t size) {
    if (size < KeyframeTracks::HEADER_SIZE) {
        return false;
    }
    // The counts are signed 16-bit values. Negative ones are refused before the sum, where
    // conversion to unsigned would turn them into huge numbers.
    const int32_t np = ReadLES16(r + 2), nr = ReadLES16(r + 4), ns = ReadLES16(r + 6);
    return np >= 0 && nr >= 0 && ns >= 0 &&
           KeyframeTracks::HEADER_SIZE + 14ull * np + 18ull * nr + 30ull * ns <= size;
}

// Handles both track types and decodes nothing: it checks that the arrays fit and notes where the
// record is. The fit test matters because decoding happens much later, when the entry can no
// longer be refused.
bool CreateTrack(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    const bool quantised = entry->type == ArchiveAnimation::TYPE_QUANTISED_TRACK;
    const bool fits = quantised ? QuantisedTracksFit(entry->record, entry->size) : FloatTrackFits(entry->record, entry->size);
    if (!fits) {
        DebugPrint("ERROR: archive %s: track %d (\"%s\") does not fit its %u bytes\n", archive->GetFileName(), index,
                   entry->name, entry->size);
        return false;
    }
    void* memory = archive->TakeObjectMemory(sizeof(ArchiveTrack));
    if (memory == nullptr) {
        DebugPrint("ERROR: archive %s: no memory for track \"%s\"\n", archive->GetFileName(), entry->name);
        return true;
    }
    ArchiveTrack* track = new (memory) ArchiveTrack;
    track->name = entry->name;
    // The record is kept by pointer, so its memory has to stay in place for decoding and for
    // quantised arrays bound in place.
    track->record = entry->record;
    track->recordSize = entry->size;
    track->quantisedRecord = quantised;
    entry->object = track;
    return true;
}

} // namespace

void RegisterArchiveAnimationTypes() {
    // Only animations have a map step, as tracks are complete once created and are collected by
    // the animation before them.
    ArchivePC::RegisterType(ArchiveAnimation::TYPE_ANIMATION, {&CreateAnimation, &MapAnimation, nullptr});
    ArchivePC::RegisterType(ArchiveAnimation::TYPE_FLOAT_TRACK, {&CreateTrack, nullptr, nullptr});
    ArchivePC::RegisterType(ArchiveAnimation::TYPE_QUANTISED_TRACK, {&CreateTrack, nullptr, nullptr});
    // An animation; a track and its share of the track tables (one slot per track entry).
    ArchivePC::ReserveObjectBytes(ArchiveAnimation::TYPE_ANIMATION, sizeof(ArchiveAnimation));
    // Rounds the track up to a multiple of 8 and adds one table pointer. With 8-byte pointers the
    // struct takes 40 bytes, so 48 are reserved. If CreateTrack or MapAnimation takes more from
    // the object block, this sum has to grow with it.
    const uint32_t track = static_cast<uint32_t>(((sizeof(ArchiveTrack) + 7) & ~7u) + sizeof(ArchiveTrack*));
    ArchivePC::ReserveObjectBytes(ArchiveAnimation::TYPE_FLOAT_TRACK, track);
    ArchivePC::ReserveObjectBytes(ArchiveAnimation::TYPE_QUANTISED_TRACK, track);
}
