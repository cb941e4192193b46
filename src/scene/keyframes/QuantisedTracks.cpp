/*
 * Turns a stored block of 16-bit position and rotation keys into a QuantisedTracks and evaluates
 * it to a 4 x 4 matrix at a given time. The arrays are either copied behind the struct in one
 * allocation (DecodeQuantisedTracks) or pointed at where they lie in the record
 * (BindQuantisedTracksInPlace). Both give the same struct, so EvaluateQuantisedTracks does not
 * care which was used, but ownership differs: a decoded block goes to FreeQuantisedTracks, a bound
 * one borrows the record's bytes. LoadQuantisedTracks adds the instance side, reading a rate float
 * ahead of the block and starting the node's animation.
 */
#include "scene/keyframes/QuantisedTracks.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "scene/ChunkCursor.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/Quaternion.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

// Stored size in bytes of an array of `count` 16-bit values, rounded up to a multiple of 4: 2
// values take 4 bytes, 3 take 8. The count must not be negative: -1 wraps round to a size of 0 and
// would pass a size check.
uint64_t Padded(int32_t count) { return (2ull * static_cast<uint64_t>(count) + 3) & ~3ull; }

// Copies `count` values and moves *in by the padded size, so it lands on the next array. The copy
// itself is packed without padding.
const int16_t* ReadQuantisedArray(int16_t* out, int32_t count, const uint8_t** in) {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = ReadLES16(*in + 2 * i);
    }
    *in += Padded(count);
    return out;
}

// Stored 32767 becomes about 1. Rounding to 16 bits leaves the result slightly off unit length, so
// it is normalised before it becomes a matrix.
Quat Dequantise(const QuantisedTracks* b, int32_t i) {
    return Quat{b->rotation[0][i] * QUANTISED_QUATERNION_SCALE, b->rotation[1][i] * QUANTISED_QUATERNION_SCALE,
                b->rotation[2][i] * QUANTISED_QUATERNION_SCALE, b->rotation[3][i] * QUANTISED_QUATERNION_SCALE};
}

} // namespace

bool DecodeQuantisedTracks(const uint8_t* header, uint32_t available, QuantisedTracks** out, uint32_t* consumed,
                           bool bindWithoutLength) {
    *out = nullptr;
    *consumed = 0;
    if (header == nullptr || available < QuantisedTracks::HEADER_SIZE) {
        DebugPrint("ERROR: quantised block: %u bytes do not hold its header\n", available);
        return false;
    }
    const int16_t length = ReadLES16(header + 2);
    const int32_t np = ReadLES16(header + 4);
    const int32_t nr = ReadLES16(header + 6);
    // The counts are not looked at here, so a block without animation is accepted whatever they
    // hold, and the caller skips 56 bytes.
    if (length <= 0 && !bindWithoutLength) {
        *consumed = QuantisedTracks::HEADER_SIZE;
        return true;
    }
    // Has to come before the size sum, because Padded needs counts of 0 or more.
    if (np < 0 || nr < 0) {
        DebugPrint("ERROR: quantised block: negative key counts %d, %d\n", np, nr);
        return false;
    }
    const uint64_t bytes = QuantisedTracks::HEADER_SIZE + 4 * Padded(np) + 5 * Padded(nr);
    if (bytes > available) {
        DebugPrint("ERROR: quantised block: %d and %d keys need %llu bytes, %u are there\n", np, nr,
                   static_cast<unsigned long long>(bytes), available);
        return false;
    }
    // The arrays start at the struct's size rounded up to 16, in the same allocation, so a single
    // MemFree releases both.
    const size_t head = (sizeof(QuantisedTracks) + 15) & ~static_cast<size_t>(15);
    // Sized for the packed copy, not the stored form: 3 position and 2 rotation keys need 4 * 3 +
    // 5 * 2 = 22 values, 44 bytes, where the record spends 4 * 8 + 5 * 4 = 52.
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(head + 2 * static_cast<size_t>(4 * np + 5 * nr) + 2));
    if (block == nullptr) {
        DebugPrint("ERROR: quantised block: no memory\n");
        return false;
    }
    // The struct is cleared next, so a track without keys keeps null array pointers beside its
    // count of 0.
    QuantisedTracks* t = reinterpret_cast<QuantisedTracks*>(block);
    *t = QuantisedTracks{};
    int16_t* values = reinterpret_cast<int16_t*>(block + head);
    t->length = length;
    t->positionCount = static_cast<int16_t>(np);
    t->rotationCount = static_cast<int16_t>(nr);
    for (int i = 0; i < 3; ++i) {
        t->positionScale[i] = ReadLEFloat(header + 8 + 4 * i);
    }
    // From here `in` walks the padded record while `values` walks the packed copy; the two advance
    // by different amounts when a count is odd.
    const uint8_t* in = header + QuantisedTracks::HEADER_SIZE;
    if (np > 0) {
        t->positionTimes = ReadQuantisedArray(values, np, &in);
        values += np;
        for (int i = 0; i < 3; ++i, values += np) {
            t->position[i] = ReadQuantisedArray(values, np, &in);
        }
    }
    if (nr > 0) {
        t->rotationTimes = ReadQuantisedArray(values, nr, &in);
        values += nr;
        for (int i = 0; i < 4; ++i, values += nr) {
            t->rotation[i] = ReadQuantisedArray(values, nr, &in);
        }
    }
    *out = t;
    *consumed = static_cast<uint32_t>(in - header);
    return true;
}

// For blocks from DecodeQuantisedTracks. A struct filled by BindQuantisedTracksInPlace belongs to
// its caller and must not come here.
void FreeQuantisedTracks(QuantisedTracks* tracks) { MemFree(tracks); }

// Applies the same size rule as DecodeQuantisedTracks but ignores the length and logs nothing. The
// sign tests stand first so that Padded never sees a negative count.
bool QuantisedTracksFit(const uint8_t* header, uint32_t available) {
    if (header == nullptr || available < QuantisedTracks::HEADER_SIZE) {
        return false;
    }
    const int32_t np = ReadLES16(header + 4);
    const int32_t nr = ReadLES16(header + 6);
    return np >= 0 && nr >= 0 && QuantisedTracks::HEADER_SIZE + 4 * Padded(np) + 5 * Padded(nr) <= available;
}

bool BindQuantisedTracksInPlace(const uint8_t* header, uint32_t available, QuantisedTracks* out) {
    // Evaluation reads the arrays as native int16_t, so byte order and alignment must already
    // match. A null header passes the alignment test and is turned down by QuantisedTracksFit.
    if (std::endian::native != std::endian::little || (reinterpret_cast<uintptr_t>(header) & 1) != 0 ||
        !QuantisedTracksFit(header, available)) {
        return false;
    }
    const int32_t np = ReadLES16(header + 4);
    const int32_t nr = ReadLES16(header + 6);
    QuantisedTracks t{};
    t.length = ReadLES16(header + 2);
    t.positionCount = static_cast<int16_t>(np);
    t.rotationCount = static_cast<int16_t>(nr);
    for (int i = 0; i < 3; ++i) {
        t.positionScale[i] = ReadLEFloat(header + 8 + 4 * i);
    }
    // Every array starts on a 4-byte step after the header: 16-bit aligned in place.
    const uint8_t* at = header + QuantisedTracks::HEADER_SIZE;
    // Hands out the current array and steps over its padding, so the calls below must follow the
    // stored order: times first, then components.
    auto next = [&at](int32_t count) {
        const int16_t* array = reinterpret_cast<const int16_t*>(at);
        at += Padded(count);
        return array;
    };
    if (np > 0) {
        t.positionTimes = next(np);
        for (int i = 0; i < 3; ++i) {
            t.position[i] = next(np);
        }
    }
    if (nr > 0) {
        t.rotationTimes = next(nr);
        for (int i = 0; i < 4; ++i) {
            t.rotation[i] = next(nr);
        }
    }
    *out = t;
    return true;
}

bool LoadQuantisedTracks(T_INSTANCE* instance, ChunkCursor* cursor, QuantisedTracks** out) {
    *out = nullptr;
    // 4 bytes of rate and the 56-byte header must be there before either is read; this also keeps
    // Remaining() - 4 below from wrapping.
    if (instance == nullptr || !cursor->Has(4 + QuantisedTracks::HEADER_SIZE)) {
        DebugPrint("ERROR: quantised block does not fit its record\n");
        return false;
    }
    const float rate = ReadLEFloat(cursor->Here());
    uint32_t consumed = 0;
    // On failure the node and the cursor are left as they were, because both are changed only
    // after decoding succeeds.
    if (!DecodeQuantisedTracks(cursor->Here() + 4, cursor->Remaining() - 4, out, &consumed)) {
        return false;
    }
    T_NODE* node = static_cast<T_NODE*>(instance);
    node->SetTimeField(0.0f);
    node->SetAnimRate(rate);
    // A block of length 0 or less still sets time and rate, but leaves *out null and the node
    // without the animated flag.
    if (*out != nullptr) {
        node->ModifyFlags(0, NODE_ANIMATED);
    }
    cursor->Skip(4 + static_cast<size_t>(consumed));
    return true;
}

// With a null argument `out` is not written, so the caller's matrix keeps its former content.
void EvaluateQuantisedTracks(float* out, const QuantisedTracks* block, float time) {
    if (out == nullptr || block == nullptr) {
        return;
    }
    float r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (block->rotationCount > 0) {
        int32_t lo = 0, hi = 0;
        const float f = FindKeyInterval(time, block->rotationCount, block->rotationTimes, &lo, &hi);
        const Quat a = Dequantise(block, lo);
        const Quat b = Dequantise(block, hi);
        // At an exact key the stored quaternion is used as it is; the blend in between is not
        // normalised by QuatSlerp, hence the step after it.
        const Quat q = f == 0.0f ? a : f == 1.0f ? b : QuatSlerp(a, b, f);
        QuatToRows(QuatNormaliseOrIdentity(q), r);
    }
    float p[3] = {0.0f, 0.0f, 0.0f};
    if (block->positionCount > 0) {
        int32_t lo = 0, hi = 0;
        const float f = FindKeyInterval(time, block->positionCount, block->positionTimes, &lo, &hi);
        for (int i = 0; i < 3; ++i) {
            const float scale = block->positionScale[i];
            // Values 100 and 200 with scale 0.01 and f = 0.25 give 0.75 * 1 + 0.25 * 2 = 1.25.
            p[i] = (1.0f - f) * (block->position[i][lo] * scale) + f * (block->position[i][hi] * scale);
        }
    }
    // Row-vector layout: the rotation rows fill elements 0 to 11 with a 0 in the fourth column,
    // and the position goes to 12, 13 and 14.
    for (int i = 0; i < 3; ++i) {
        out[i * 4 + 0] = r[i][0];
        out[i * 4 + 1] = r[i][1];
        out[i * 4 + 2] = r[i][2];
        out[i * 4 + 3] = 0.0f;
        out[12 + i] = p[i];
    }
    out[15] = 1.0f;
}
