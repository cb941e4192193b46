#pragma once
// Key-frame track blocks: a position, a rotation and a scale track (with its own axis
// rotation), each with 16-bit integer key times, stored in archive records behind an
// animation-rate float and a 52-byte header:
//
//   +0  i16 length (key-time units; 0: no animation)   +2/+4/+6 i16 key counts
//   +8 .. +44  ten 32-bit slots (filled at load in the original; never read from a file)
//   +48/+49/+50 u8 interpolation kinds of position, rotation and scale   +51 pad
//
// followed by the arrays, packed and unaligned, each present only under its condition:
// position times (i16) and values (3 f32), rotation times and quaternions (x, y, z, w),
// scale times, scale-axis quaternions, then scale values; then the parameter arrays:
// position TcbKey (kind 2) or BezierKey (kind 1), rotation TcbKey (kind 2), scale TcbKey
// (kind 2) or BezierKey (kind 1).
//
// Blocks are decoded into a native KeyframeTracks with aligned arrays, kept for as long
// as the archive that held the bytes. Interpolation kinds above 3 are decoded as kind 0
// (they store no parameters).

#include "core/Maths.h"
#include "scene/keyframes/Quaternion.h"

#include <cstdint>

class T_INSTANCE;
class ChunkCursor;

// Interpolation kinds.
constexpr uint8_t KEYFRAME_LINEAR = 0; // linear values, spherical linear rotations
constexpr uint8_t KEYFRAME_BEZIER = 1; // cubic Bezier through stored controls; smooth rotations
constexpr uint8_t KEYFRAME_TCB = 2;    // TCB spline with ease
constexpr uint8_t KEYFRAME_SMOOTH = 3; // Catmull-Rom with time-weighted tangents; smooth rotations

struct TcbKey {
    float tension;
    float continuity;
    float bias;
    float easeTo;   // ease at the end of the segment that arrives at this key
    float easeFrom; // ease at the start of the segment that leaves this key
};

// Absolute control points: `in` for the segment arriving at the key, `out` for the one leaving it.
struct BezierKey {
    Vec3 in;
    Vec3 out;
};

struct KeyframeTracks {
    static constexpr uint32_t HEADER_SIZE = 52;

    int16_t length;
    int16_t positionCount;
    int16_t rotationCount;
    int16_t scaleCount;
    const int16_t* positionTimes;
    const Vec3* positionValues;
    const int16_t* rotationTimes;
    const Quat* rotationValues;
    const int16_t* scaleTimes;
    const Vec3* scaleValues;
    const Quat* scaleAxes;
    const TcbKey* positionTcb;     // position kind 2
    const BezierKey* positionBezier; // position kind 1
    const TcbKey* rotationTcb;     // rotation kind 2
    const TcbKey* scaleTcb;        // scale kind 2 (values and axis rotations)
    const BezierKey* scaleBezier;  // scale kind 1 (values)
    uint8_t positionKind;
    uint8_t rotationKind;
    uint8_t scaleKind;
};

// Decodes the 52-byte header at `header` and the arrays after it, within `available`
// bytes. `withParameters` false reads no parameter arrays and takes every kind as 0
// (the archive's float tracks). A length of 0 gives no block (*out null) and consumes
// only the header. False (logged) when the header or an array passes `available` or a
// count is negative. *consumed: the bytes from the header to just past the last array.
// `bindWithoutLength` binds the arrays of a block of length 0 too (an archive's tracks,
// whose length is the animation's).
bool DecodeKeyframeTracks(const uint8_t* header, uint32_t available, bool withParameters, KeyframeTracks** out,
                          uint32_t* consumed, bool bindWithoutLength = false);
void FreeKeyframeTracks(KeyframeTracks* tracks);

// Binds the block at the cursor (its animation-rate float, then the header) to a
// key-framed instance: its time becomes 0 and its rate the block's; bits 28 to 31 of its
// record's flags are cleared; a block of length 0 leaves it without track block, else it
// gets the block (which it then owns) and bit 29. The cursor moves past the header, and
// past the arrays when the length is not 0. False (logged) for a block that does not fit.
bool LoadKeyframeTracks(T_INSTANCE* instance, ChunkCursor* cursor);

// The two keys around `time` in a track of `count` (at least 1) ascending key times, and
// the fraction of the way from key *lo to key *hi: clamped to the first key before it
// and to the last after it; at an exact key time that key with fraction 0 (the pair
// that starts at it); 0.5 between two keys of equal time.
float FindKeyInterval(float time, int32_t count, const int16_t* times, int32_t* lo, int32_t* hi);
