/*
 * Turns packed little-endian key-frame records into one native allocation and attaches it to a
 * node. Decoding checks the header, the counts and the total byte size before it allocates, then
 * reads the arrays in file order while carving their aligned places out of the block. The loader
 * reads the rate in front of the header, decodes, and changes the node and the cursor only once
 * decoding has succeeded. The 16-bit key search used by the evaluators is also here, as a thin
 * wrapper over the shared template.
 */
#include "scene/keyframes/KeyframeTracks.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "scene/ChunkCursor.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/KeySearch.h"

#include <cstddef>

namespace {

// Rounds up to a multiple of 16: 17 becomes 32, while 0 and 16 stay.
size_t Align16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

Vec3 ReadVec3(const uint8_t* p) { return Vec3{ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8)}; }

Quat ReadQuat(const uint8_t* p) { return Quat{ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8), ReadLEFloat(p + 12)}; }

// Hands out aligned pieces of one allocation.
struct Carver {
    uint8_t* at;
    template <class T>
    T* Take(int32_t count) {
        T* result = reinterpret_cast<T*>(at);
        // There is no bounds check here: the size computed in DecodeKeyframeTracks must cover
        // every Take. Pieces are 16-byte aligned relative to the start of the block.
        at += Align16(sizeof(T) * static_cast<size_t>(count));
        return result;
    }
};

// Reads `count` elements of `stride` bytes from the input cursor `in` into `out`.
template <class T, class Read>
const T* ReadArray(T* out, int32_t count, uint32_t stride, const uint8_t** in, Read read) {
    // Advances the caller's cursor by the file stride, not by sizeof(T), so the native layout may
    // differ from the packed one. A count of 0 reads nothing.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = read(*in);
        *in += stride;
    }
    return out;
}

TcbKey ReadTcb(const uint8_t* p) {
    return TcbKey{ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8), ReadLEFloat(p + 12), ReadLEFloat(p + 16)};
}

BezierKey ReadBezier(const uint8_t* p) { return BezierKey{ReadVec3(p), ReadVec3(p + 12)}; }

int16_t ReadTime(const uint8_t* p) { return ReadLES16(p); }

// An unknown kind must become linear before sizes are computed, since the kind decides which
// parameter arrays are expected.
uint8_t KnownKind(uint8_t kind) { return kind <= KEYFRAME_SMOOTH ? kind : KEYFRAME_LINEAR; }

} // namespace

bool DecodeKeyframeTracks(const uint8_t* header, uint32_t available, bool withParameters, KeyframeTracks** out,
                          uint32_t* consumed, bool bindWithoutLength) {
    *out = nullptr;
    *consumed = 0;
    if (header == nullptr || available < KeyframeTracks::HEADER_SIZE) {
        DebugPrint("ERROR: key-frame block: %u bytes do not hold its header\n", available);
        return false;
    }
    const int16_t length = ReadLES16(header);
    const int32_t np = ReadLES16(header + 2);
    const int32_t nr = ReadLES16(header + 4);
    const int32_t ns = ReadLES16(header + 6);
    const uint8_t positionKind = withParameters ? KnownKind(header[48]) : KEYFRAME_LINEAR;
    const uint8_t rotationKind = withParameters ? KnownKind(header[49]) : KEYFRAME_LINEAR;
    const uint8_t scaleKind = withParameters ? KnownKind(header[50]) : KEYFRAME_LINEAR;
    if (length == 0 && !bindWithoutLength) {
        // No animation: the arrays are not bound and the data after the header is the
        // record's next data.
        *consumed = KeyframeTracks::HEADER_SIZE;
        return true;
    }
    // Must precede the size arithmetic, where a negative count would convert to a huge unsigned
    // value.
    if (np < 0 || nr < 0 || ns < 0) {
        DebugPrint("ERROR: key-frame block: negative key counts %d, %d, %d\n", np, nr, ns);
        return false;
    }
    const uint64_t positionParams = positionKind == KEYFRAME_TCB ? 20 : positionKind == KEYFRAME_BEZIER ? 24 : 0;
    const uint64_t rotationParams = rotationKind == KEYFRAME_TCB ? 20 : 0;
    const uint64_t scaleParams = scaleKind == KEYFRAME_TCB ? 20 : scaleKind == KEYFRAME_BEZIER ? 24 : 0;
    // Per key, 14 is a time and three floats, 18 a time and a quaternion, 30 a time, a quaternion
    // and three floats. Two linear position keys alone need 52 + 28 = 80 bytes. The 64-bit sum
    // cannot overflow with 16-bit counts.
    const uint64_t bytes = KeyframeTracks::HEADER_SIZE + np * (14 + positionParams) + nr * (18 + rotationParams) +
                           ns * (30 + scaleParams);
    if (bytes > available) {
        DebugPrint("ERROR: key-frame block: %d, %d and %d keys need %llu bytes, %u are there\n", np, nr, ns,
                   static_cast<unsigned long long>(bytes), available);
        return false;
    }
    // Position and scale reserve room for BezierKey whatever their kind; at six floats it also
    // covers the five of a TcbKey, so the size is an upper bound.
    const size_t size = Align16(sizeof(KeyframeTracks)) + Align16(sizeof(int16_t) * np) +
                        Align16(sizeof(Vec3) * np) + Align16(sizeof(int16_t) * nr) + Align16(sizeof(Quat) * nr) +
                        Align16(sizeof(int16_t) * ns) + Align16(sizeof(Vec3) * ns) + Align16(sizeof(Quat) * ns) +
                        Align16(sizeof(BezierKey) * np) + Align16(sizeof(TcbKey) * nr) +
                        Align16(sizeof(BezierKey) * ns);
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(size));
    if (block == nullptr) {
        DebugPrint("ERROR: key-frame block: no memory for %zu bytes\n", size);
        return false;
    }
    Carver carve{block};
    KeyframeTracks* t = carve.Take<KeyframeTracks>(1);
    *t = KeyframeTracks{};
    t->length = length;
    t->positionCount = static_cast<int16_t>(np);
    t->rotationCount = static_cast<int16_t>(nr);
    t->scaleCount = static_cast<int16_t>(ns);
    t->positionKind = positionKind;
    t->rotationKind = rotationKind;
    t->scaleKind = scaleKind;

    const uint8_t* in = header + KeyframeTracks::HEADER_SIZE;
    // All reads share the cursor in, so these blocks must stay in file order. A track without keys
    // keeps the null pointers set by the value initialisation.
    if (np > 0) {
        t->positionTimes = ReadArray(carve.Take<int16_t>(np), np, 2, &in, ReadTime);
        t->positionValues = ReadArray(carve.Take<Vec3>(np), np, 12, &in, ReadVec3);
    }
    if (nr > 0) {
        t->rotationTimes = ReadArray(carve.Take<int16_t>(nr), nr, 2, &in, ReadTime);
        t->rotationValues = ReadArray(carve.Take<Quat>(nr), nr, 16, &in, ReadQuat);
    }
    if (ns > 0) {
        t->scaleTimes = ReadArray(carve.Take<int16_t>(ns), ns, 2, &in, ReadTime);
        // The file holds the axis rotations before the values.
        t->scaleAxes = ReadArray(carve.Take<Quat>(ns), ns, 16, &in, ReadQuat);
        t->scaleValues = ReadArray(carve.Take<Vec3>(ns), ns, 12, &in, ReadVec3);
    }
    // Parameter arrays follow the keys of all three tracks, not their own track's keys.
    if (positionKind == KEYFRAME_TCB) {
        t->positionTcb = ReadArray(carve.Take<TcbKey>(np), np, 20, &in, ReadTcb);
    } else if (positionKind == KEYFRAME_BEZIER) {
        t->positionBezier = ReadArray(carve.Take<BezierKey>(np), np, 24, &in, ReadBezier);
    }
    if (rotationKind == KEYFRAME_TCB) {
        t->rotationTcb = ReadArray(carve.Take<TcbKey>(nr), nr, 20, &in, ReadTcb);
    }
    if (scaleKind == KEYFRAME_TCB) {
        t->scaleTcb = ReadArray(carve.Take<TcbKey>(ns), ns, 20, &in, ReadTcb);
    } else if (scaleKind == KEYFRAME_BEZIER) {
        t->scaleBezier = ReadArray(carve.Take<BezierKey>(ns), ns, 24, &in, ReadBezier);
    }
    *out = t;
    *consumed = static_cast<uint32_t>(in - header);
    return true;
}

// The struct and its arrays are one allocation with the struct at its start, so this one call
// releases everything; the array pointers must not be freed on their own.
void FreeKeyframeTracks(KeyframeTracks* tracks) { MemFree(tracks); }

bool LoadKeyframeTracks(T_INSTANCE* instance, ChunkCursor* cursor) {
    if (instance == nullptr || cursor == nullptr || !cursor->Has(4 + KeyframeTracks::HEADER_SIZE)) {
        DebugPrint("ERROR: key-frame block does not fit its record\n");
        return false;
    }
    const float rate = ReadLEFloat(cursor->Here());
    KeyframeTracks* tracks = nullptr;
    uint32_t consumed = 0;
    // The 4 bytes skipped are the rate. On failure the node and the cursor have not been touched
    // yet.
    if (!DecodeKeyframeTracks(cursor->Here() + 4, cursor->Remaining() - 4, true, &tracks, &consumed)) {
        return false;
    }
    // The cast is unchecked, so the instance passed in must really be a T_NODE.
    T_NODE* node = static_cast<T_NODE*>(instance);
    node->SetTimeField(0.0f);
    node->SetAnimRate(rate);
    // The flags are cleared first and NODE_ANIMATED is set again below only if a block was
    // decoded, so a record of length 0 leaves the node without it.
    node->ModifyFlags(NODE_KEYFRAMED | NODE_ANIMATED | NODE_DRIVEN_BY_PARENT | NODE_NOT_TAKING_PART, 0);
    node->TakeKeyframeTracks(tracks);
    if (tracks != nullptr) {
        node->ModifyFlags(0, NODE_ANIMATED);
    }
    // consumed counts from the header, so the rate's 4 bytes are added.
    cursor->Skip(4 + static_cast<size_t>(consumed));
    return true;
}

float FindKeyInterval(float time, int32_t count, const int16_t* times, int32_t* lo, int32_t* hi) {
    // With times 0, 10 and 20, a time of 15 gives keys 1 and 2 and the fraction 0.5.
    return FindKeyIntervalBy(time, count, [times](int32_t i) { return times[i]; }, lo, hi);
}
