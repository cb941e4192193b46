/*
 * Decodes seven key lists into one native block and evaluates them to a texture matrix.
 * DecodeTextureTransformTracks checks the counts and size before allocating, then places all keys
 * one after another behind the struct. BuildTextureTransform samples the tracks through TrackValue
 * and multiplies the partial matrices in a fixed order, which matters because rotation, scale and
 * translation do not commute.
 */
#include "scene/keyframes/TextureTransform.h"

#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "core/Memory.h"
#include "scene/ChunkCursor.h"
#include "scene/keyframes/KeySearch.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Without keys a scale track gives 1 and the others 0, and a single key holds for all times
// without a search. Otherwise the two keys around the time are blended linearly: 10 and 20 at f =
// 0.25 give 12.5.
float TrackValue(const TextureTransformTracks* t, int track, int32_t time) {
    const int32_t count = t->counts[track];
    const TextureTransformKey* keys = t->keys[track];
    if (count < 1 || keys == nullptr) {
        return track <= TextureTransformTracks::SCALE_V ? 1.0f : 0.0f;
    }
    if (count == 1) {
        return keys[0].value;
    }
    int32_t lo = 0, hi = 0;
    const float f =
        FindKeyIntervalBy(static_cast<float>(time), count, [keys](int32_t i) { return keys[i].time; }, &lo, &hi);
    return keys[lo].value + (keys[hi].value - keys[lo].value) * f;
}

// The product goes to a local array first, so the multiplication does not overwrite the matrix it
// is still reading.
void Multiply(float* accumulated, const Matrix4& next) {
    float product[16];
    g_MatrixMultiply(accumulated, next.m, product);
    for (int i = 0; i < 16; ++i) {
        accumulated[i] = product[i];
    }
}

} // namespace

bool DecodeTextureTransformTracks(ChunkCursor* cursor, TextureTransformTracks** out) {
    *out = nullptr;
    if (!cursor->Has(TextureTransformTracks::HEADER_SIZE)) {
        DebugPrint("ERROR: texture transform block does not fit its record\n");
        return false;
    }
    const uint8_t* h = cursor->Here();
    int32_t counts[TextureTransformTracks::TRACK_COUNT];
    // 64 bits wide because seven counts near the 32-bit limit would overflow a 32-bit sum, and the
    // size check relies on this total.
    uint64_t keys = 0;
    for (int i = 0; i < TextureTransformTracks::TRACK_COUNT; ++i) {
        counts[i] = ReadLES32(h + 28 + 4 * i);
        if (counts[i] < 0) {
            DebugPrint("ERROR: texture transform block: track %d has %d keys\n", i, counts[i]);
            return false;
        }
        keys += static_cast<uint64_t>(counts[i]);
    }
    if (!cursor->Has(TextureTransformTracks::HEADER_SIZE + 8 * keys)) {
        DebugPrint("ERROR: texture transform block: %llu keys pass the record\n", static_cast<unsigned long long>(keys));
        return false;
    }
    const size_t headBytes = (sizeof(TextureTransformTracks) + 15) & ~static_cast<size_t>(15);
    // Struct and keys share one allocation, which is why FreeTextureTransformTracks needs a single
    // MemFree.
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(headBytes + sizeof(TextureTransformKey) * keys));
    if (block == nullptr) {
        DebugPrint("ERROR: texture transform block: no memory\n");
        return false;
    }
    TextureTransformTracks* t = reinterpret_cast<TextureTransformTracks*>(block);
    TextureTransformKey* k = reinterpret_cast<TextureTransformKey*>(block + headBytes);
    t->length = ReadLES32(h + 56);
    const uint8_t* in = h + TextureTransformTracks::HEADER_SIZE;
    for (int i = 0; i < TextureTransformTracks::TRACK_COUNT; ++i) {
        t->counts[i] = counts[i];
        // An empty track also gets a pointer, to where the next track's keys begin, so readers
        // must test the count and not the pointer.
        t->keys[i] = k;
        for (int32_t j = 0; j < counts[i]; ++j, in += 8) {
            *k++ = TextureTransformKey{ReadLEFloat(in), ReadLES32(in + 4)};
        }
    }
    // The cursor moves on success only; the failures above leave it at the header.
    cursor->Skip(static_cast<size_t>(in - h));
    *out = t;
    return true;
}

void FreeTextureTransformTracks(TextureTransformTracks* tracks) { MemFree(tracks); }

// A null argument leaves `out` untouched. The time is used as given, without wrapping it to the
// length.
void BuildTextureTransform(const TextureTransformTracks* tracks, int32_t time, float* out) {
    if (tracks == nullptr || out == nullptr) {
        return;
    }
    float v[TextureTransformTracks::TRACK_COUNT];
    for (int i = 0; i < TextureTransformTracks::TRACK_COUNT; ++i) {
        v[i] = TrackValue(tracks, i, time);
    }
    const float ax = v[TextureTransformTracks::ROTATE_X] * kDegreesToRadians;
    const float ay = v[TextureTransformTracks::ROTATE_Y] * kDegreesToRadians;
    const float az = v[TextureTransformTracks::ROTATE_Z] * kDegreesToRadians;
    Matrix4 rx, ry, rz;
    Matrix4AxisRotations(ax, ay, az, &rx, &ry, &rz);
    const Matrix4 scale{{v[TextureTransformTracks::SCALE_U], 0, 0, 0, 0, v[TextureTransformTracks::SCALE_V], 0, 0, 0,
                         0, 1, 0, 0, 0, 0, 1}};
    const Matrix4 back{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}};
    // The first matrix joins the move to the origin with the offsets, so offsets are rotated and
    // scaled too. With scale 2, u offset 0.25 and no rotation, u = 0.5 becomes -0.25, then -0.5,
    // and ends at 0.
    Matrix4 result{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f - v[TextureTransformTracks::OFFSET_U],
                    v[TextureTransformTracks::OFFSET_V] - 0.5f, -0.5f, 1}};
    Multiply(result.m, rx);
    Multiply(result.m, ry);
    Multiply(result.m, rz);
    Multiply(result.m, scale);
    Multiply(result.m, back);
    for (int i = 0; i < 16; ++i) {
        out[i] = result.m[i];
    }
}
