#pragma once
// Reading what the renderer queued: the vertices of a batch from the 32-byte pool,
// turned back into virtual-screen coordinates; and hand-made picture records.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A queued screen vertex back on the 640 x 480 virtual screen.
struct QueuedVertex {
    float x, y, depth;
    uint32_t colour;
    float u, v;
};

// The vertices of a batch, read through a lock of the pool's buffer (the screen
// mapping undone for a 640 x 480 screen).
inline std::vector<QueuedVertex> BatchVertices(GameRendererImpl* r, const PrimitiveBatch* batch) {
    std::vector<QueuedVertex> out;
    IDirect3DVertexBuffer9* buffer = r->pool32().buffer();
    void* data = nullptr;
    if (!buffer || batch->vertexCount == 0 ||
        FAILED(buffer->Lock(batch->firstVertex * 32, batch->vertexCount * 32, &data, D3DLOCK_READONLY))) {
        return out;
    }
    for (uint32_t i = 0; i < batch->vertexCount; ++i) {
        PoolVertex32 p;
        std::memcpy(&p, static_cast<const uint8_t*>(data) + size_t(i) * 32, 32);
        out.push_back({p.x + 320.5f, 240.5f - p.y, 65535.0f - p.z, p.colour, p.u0, p.v0});
    }
    buffer->Unlock();
    return out;
}

inline std::vector<QueuedVertex> ScreenBatchVertices(GameRendererImpl* r, uint32_t index) {
    return BatchVertices(r, r->screenBatches()[index]);
}

// A picture record of A8R8G8B8 words (one level).
inline std::vector<uint8_t> PictureBytes(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> r;
    auto word = [&r](uint32_t v) {
        for (int i = 0; i < 4; ++i) r.push_back(uint8_t(v >> (8 * i)));
    };
    word(w);
    word(h);
    word(1);
    word(0);
    word(21);
    for (size_t i = 0; i < size_t(w) * h; ++i) word(i < argb.size() ? argb[i] : 0);
    return r;
}
