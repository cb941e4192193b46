#pragma once
// Quantised key-frame tracks: a position and a rotation track of 16-bit values, without
// scale and without interpolation kinds. Stored as a 56-byte header
//
//   +0 i16 reserved   +2 i16 length (0 or less: no animation)   +4/+6 i16 key counts
//   +8/+12/+16 f32 scale of the x, y and z positions   +20 .. +52 nine 32-bit slots
//
// then arrays of i16, one element per key, each padded to a multiple of 4 bytes:
// position times, x, y, z; rotation times, qx, qy, qz, qw. A position component is its
// value times its axis scale, a quaternion component its value times 1/32767.

#include <cstdint>

class T_INSTANCE;
class ChunkCursor;

struct QuantisedTracks {
    static constexpr uint32_t HEADER_SIZE = 56;

    int16_t length;
    int16_t positionCount;
    int16_t rotationCount;
    float positionScale[3];
    const int16_t* positionTimes;
    const int16_t* position[3];
    const int16_t* rotationTimes;
    const int16_t* rotation[4]; // x, y, z, w
};

// Decodes the header at `header` and its arrays within `available` bytes. A length of 0
// or less gives no block (*out null) and consumes the header only. False (logged) for a
// header or arrays that do not fit, or a negative count. `bindWithoutLength` binds the
// arrays whatever the length (an archive's tracks).
bool DecodeQuantisedTracks(const uint8_t* header, uint32_t available, QuantisedTracks** out, uint32_t* consumed,
                           bool bindWithoutLength = false);
void FreeQuantisedTracks(QuantisedTracks* tracks);

// True when the header at `header` and the arrays its counts give fit `available` bytes
// (counts not negative).
bool QuantisedTracksFit(const uint8_t* header, uint32_t available);
// Fills `out` from the header and points its arrays into the bytes after it, which must
// stay as long as `out` (an archive's record), whatever the length. False, `out`
// untouched, when they cannot be read in place (a record on an odd address, or a host
// that is not little-endian) or do not fit.
bool BindQuantisedTracksInPlace(const uint8_t* header, uint32_t available, QuantisedTracks* out);

// Binds the rate float and the block at the cursor to an instance: its time becomes 0,
// its rate the block's, and with animation bit 29 of its record's flags is set. *out
// receives the decoded block (the caller keeps and frees it); the cursor moves past what
// was read. False (logged) when it does not fit.
bool LoadQuantisedTracks(T_INSTANCE* instance, ChunkCursor* cursor, QuantisedTracks** out);

// The node matrix at `time`: the rotation rows and the position, no scaling. A track
// without keys gives the identity rotation or a zero position.
void EvaluateQuantisedTracks(float* out, const QuantisedTracks* block, float time);

constexpr float QUANTISED_QUATERNION_SCALE = 3.0518509e-5f; // 1 / 32767
