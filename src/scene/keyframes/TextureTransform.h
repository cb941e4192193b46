#pragma once
// Texture transform animation: seven key lists (scale of u and v, rotations about x, y
// and z in degrees, offsets of u and v) evaluated at a time and composed into the 4 x 4
// texture matrix a material layer passes on.
//
// Stored with the material: a 60-byte header (+0 seven 32-bit slots, +28 seven i32 key
// counts, +56 i32 length), then the keys of tracks 0 to 6 in order, each {f32 value,
// i32 time}, times ascending. Decoded into a native TextureTransformTracks.

#include <cstdint>

class ChunkCursor;

struct TextureTransformKey {
    float value;
    int32_t time;
};

struct TextureTransformTracks {
    static constexpr int TRACK_COUNT = 7;
    static constexpr uint32_t HEADER_SIZE = 60;
    enum Track { SCALE_U = 0, SCALE_V, ROTATE_X, ROTATE_Y, ROTATE_Z, OFFSET_U, OFFSET_V };

    const TextureTransformKey* keys[TRACK_COUNT];
    int32_t counts[TRACK_COUNT];
    int32_t length; // the period, in the caller's time units
};

// Decodes the block at the cursor and moves the cursor past its keys. False (logged)
// when a count is negative or the keys pass the record.
bool DecodeTextureTransformTracks(ChunkCursor* cursor, TextureTransformTracks** out);
void FreeTextureTransformTracks(TextureTransformTracks* tracks);

// The texture matrix at `time` (already reduced by the caller modulo the length): the
// coordinate is moved so that (0.5, 0.5) lies at the origin, shifted by the offsets
// (u negated), rotated about x, y and z, scaled and moved back. A track without keys
// gives its neutral value (scale 1, angle 0, offset 0).
void BuildTextureTransform(const TextureTransformTracks* tracks, int32_t time, float* out);
