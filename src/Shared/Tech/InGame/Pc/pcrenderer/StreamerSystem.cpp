/*
 * Turns reports of moving lights into fading strips on the virtual screen. AddLight finds a ribbon
 * by its two keys and links a point to it, Update builds triangles from the linked points and then
 * ages them, and Draw submits what the last Update left. Within a frame the reports therefore come
 * before the update, and the update before the drawing. Points and vertices live in arrays sized
 * once per manager, while the system charges managers against a byte budget that is bookkeeping
 * and not the storage itself.
 */
#include "core/Maths.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <new>

StreamerSystem g_StreamerSystem;

// ---- Ribbon ----

StreamerPoint* StreamerRibbon::allocatePoint() {
    const int32_t length = manager->trailLength;
    if (pointCount >= length || length <= 0) return nullptr;
    // A lowered trailLength shrinks the part of the array searched here; points beyond it stay
    // linked until they age out.
    const int32_t records = std::min(length, manager->pointsPerRibbon);
    for (int32_t k = 0; k < records; ++k) {
        StreamerPoint* p = &points[(pointCount + k) % records];
        if (p->age >= 0) continue;
        p->age = length;
        p->older = newest;
        p->newer = nullptr;
        if (newest) newest->newer = p;
        newest = p;
        if (!oldest) oldest = p;
        ++pointCount;
        return p;
    }
    return nullptr;
}

// Unlinks the point and marks its record free with age -1. Losing the last point also gives up the
// ribbon, so another light can claim it.
void StreamerRibbon::FreePoint(StreamerPoint* p) {
    if (!p || p->age < 0) return;
    if (p->older) p->older->newer = p->newer;
    if (p->newer) p->newer->older = p->older;
    if (oldest == p) oldest = p->newer;
    if (newest == p) newest = p->older;
    if (!oldest && !newest) active = 0;
    p->older = p->newer = nullptr;
    p->age = -1;
    --pointCount;
}

StreamerPoint* StreamerRibbon::AddPoint(const float position[3], float w, const float d[2]) {
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    StreamerPoint* p = nullptr;
    if (length > 0.01f) {
        p = allocatePoint();
        if (p) {
            // The offset is the motion turned by a right angle and scaled to w: d = (3, 4) with w
            // = 3 gives (-2.4, 1.8).
            p->offsetX = -d[1] / length * w;
            p->offsetY = d[0] / length * w;
            // A first or resting point has no direction of its own and takes that of the first
            // move after it; left at zero, the strip would narrow to nothing there.
            if (p->older && p->older->offsetX == 0.0f && p->older->offsetY == 0.0f) {
                p->older->offsetX = p->offsetX;
                p->older->offsetY = p->offsetY;
            }
        }
    } else if (newest && newest->older) {
        // A light that stays put keeps its newest point alive instead of adding more.
        p = newest;
        p->age = manager->trailLength;
        p->offsetX = p->offsetY = 0.0f;
    } else {
        p = allocatePoint();
        if (p) p->offsetX = p->offsetY = 0.0f;
    }
    // Steps count up to 10 pixels and are smoothed, so brightness changes gradually: from rest, a
    // step of 10 gives 4, then 6.4.
    smoothedSpeed = std::min(length, 10.0f) * 0.4f + smoothedSpeed * 0.6f;
    if (p) {
        p->x = position[0];
        p->y = position[1];
        p->depth = position[2];
    }
    return p;
}

void StreamerRibbon::Draw() {
    if (!manager || !manager->material || vertexCount <= 0) return;
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setMaterial(manager->material);
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const RibbonVertex& v = vertices[i];
        r->addScreenVertex({v.x, v.y, v.depth, v.colour, v.u, v.v, 0.0f, 0.0f});
    }
    r->endPrimitive();
}

// ---- Manager ----

StreamerManager::StreamerManager(int32_t points, int32_t ribbons, int32_t linger, float scale, PCMaterial* m)
    : material(m), trailLength(points - 1), ribbonCount(ribbons), lingerFrames(linger), widthScale(scale),
      capacity(ribbons), pointsPerRibbon(points) {
    // Room for 8 vertices per point plus 48, while build writes 6 per point. The ribbons keep raw
    // pointers into these vectors, so the vectors must not be resized afterwards.
    const size_t vertexArea = size_t(points) * 8 + 48;
    m_Ribbons.resize(size_t(ribbons));
    m_Points.resize(size_t(points) * size_t(ribbons));
    m_Vertices.resize(vertexArea * size_t(ribbons));
    for (int32_t n = 0; n < ribbons; ++n) {
        StreamerRibbon& r = m_Ribbons[size_t(n)];
        r.manager = this;
        r.points = &m_Points[size_t(n) * size_t(points)];
        r.vertices = &m_Vertices[size_t(n) * vertexArea];
        for (int32_t k = 0; k < points; ++k) r.points[k] = {nullptr, nullptr, 0, 0, 0, 0, 0, -1, 0};
    }
}

// Limits only go down, so they stay within the arrays sized by the constructor. Ribbons past a
// lowered count get no more reports, but Update and Draw still visit them until they fade out.
void StreamerManager::SetLimits(int32_t length, int32_t ribbons, int32_t linger, float scale) {
    if (length > 0 && length < trailLength) trailLength = length;
    if (ribbons > 0 && ribbons < ribbonCount) ribbonCount = ribbons;
    if (linger > 0 && linger < lingerFrames) lingerFrames = linger;
    if (scale >= 0.0f) widthScale = scale;
}

// Ribbons stay active and keep their keys, so a light finds its old ribbon again but starts a new
// trail, with no streak from its former position. Without reports, build counts linger down and
// gives the ribbon up.
void StreamerManager::Reset() {
    for (StreamerRibbon& r : m_Ribbons) {
        for (int32_t k = 0; k < pointsPerRibbon; ++k) {
            r.points[k].age = -1;
            r.points[k].older = r.points[k].newer = nullptr;
        }
        r.oldest = r.newest = nullptr;
        r.pointCount = 0;
        r.vertexCount = 0;
    }
}

// The factor shortens the linger count in build and leaves the colours alone.
void StreamerManager::SetFade(float value) { fade = std::clamp(value, 0.0f, 1.0f); }

void StreamerManager::AddLight(uint32_t key1, const int32_t screen[3], float distance, float size, int32_t red,
                               int32_t green, int32_t blue, uint32_t key2) {
    if (disabled || trailLength == 0 || !(distance > 0.0f)) return;
    float w = distance < 0.001f ? 0.0f : 480.0f / distance * size * widthScale;
    if (!(screen[0] > 0 && screen[0] < 640 && screen[1] > 0 && screen[1] < 480 && w > 1.0f)) return;
    StreamerRibbon* ribbon = nullptr;
    // The whole range is searched for the light's own ribbon before a free one is taken; otherwise
    // a light could claim an earlier free slot and own two ribbons.
    for (int32_t n = 0; n < ribbonCount && !ribbon; ++n) {
        StreamerRibbon& r = m_Ribbons[size_t(n)];
        if (r.active && r.key1 == key1 && r.key2 == key2) ribbon = &r;
    }
    for (int32_t n = 0; n < ribbonCount && !ribbon; ++n) {
        StreamerRibbon& r = m_Ribbons[size_t(n)];
        if (!r.active) {
            r.key1 = key1;
            r.key2 = key2;
            r.active = 1;
            ribbon = &r;
        }
    }
    if (!ribbon) return;
    // Widths from 3 to 48 all become 3, and larger ones are divided by 16. The two rules meet at
    // 48 / 16 = 3, so the width doesn't jump; 64 gives 4.
    if (w > 48.0f) {
        w *= 0.0625f;
    } else if (w > 3.0f) {
        w = 3.0f;
    }
    const float position[3] = {float(screen[0]), float(screen[1]), float(screen[2])};
    float d[2] = {0.0f, 0.0f};
    if (ribbon->newest) {
        d[0] = ribbon->newest->x - position[0];
        d[1] = ribbon->newest->y - position[1];
    } else {
        // Set once as a trail starts: its ends must be at least 10 pixels apart, or w when that is
        // more, before build draws it.
        ribbon->minimumLengthSquared = w > 10.0f ? w * w : 100.0f;
    }
    if (StreamerPoint* p = ribbon->AddPoint(position, w, d)) {
        ribbon->colour[0] = red;
        ribbon->colour[1] = green;
        ribbon->colour[2] = blue;
        p->givenDepth = screen[2];
    } else {
        ribbon->colour[0] = ribbon->colour[1] = ribbon->colour[2] = 0;
        if (!ribbon->newest) {
            ribbon->active = 0;
        } else {
            ribbon->newest->givenDepth = screen[2];
        }
    }
}

void StreamerManager::Update() {
    if (!material) return;
    for (StreamerRibbon& r : m_Ribbons) {
        if (r.active) build(r);
    }
}

void StreamerManager::build(StreamerRibbon& r) {
    // Reached by a ribbon that is active without points, as after Reset.
    if (r.pointCount == 0) {
        if (--r.linger <= 0) r.active = 0;
        return;
    }
    r.linger = TruncToInt(float(lingerFrames) * fade);
    const float brightness = std::clamp((r.smoothedSpeed - 1.2f) * 0.1f, 0.0f, 1.0f);
    int32_t n = r.pointCount;
    if (r.newest && r.oldest) {
        const float dx = r.newest->x - r.oldest->x, dy = r.newest->y - r.oldest->y;
        // Too short a trail draws nothing, but its points still age below.
        if (dx * dx + dy * dy < r.minimumLengthSquared) n = 0;
    }
    r.vertexCount = 0;
    if (n >= 2 && r.newest && r.newest->older) {
        const int32_t amount = TruncToInt(brightness * 65536.0f);
        const int32_t step = amount / n;
        // Rounded down to a multiple of step so that n segments end at exactly 0: brightness 0.5
        // is 32768, and with n = 3 the step is 10922 and the level starts at 32766.
        int32_t level = step * n;
        // Scales the channels by a 16-bit fraction, where 65536 is full. Alpha stays 255, so the
        // trail fades towards black and not by transparency.
        auto colourAt = [&r](int32_t l) {
            uint32_t c = 0xFF000000u;
            for (int i = 0; i < 3; ++i) {
                const int64_t v = (int64_t(std::clamp(r.colour[i], 0, 255)) * l) >> 16;
                c |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * (2 - i));
            }
            return c;
        };
        const int32_t room = r.manager->pointsPerRibbon * 8 + 48;
        const StreamerPoint* newest = r.newest;
        // Extends the strip ahead of the light by its last step: points at x 100 and 110 give 120.
        // With this extra point, n points make n segments.
        StreamerPoint virtualPoint = *newest;
        virtualPoint.x = newest->x + (newest->x - newest->older->x);
        virtualPoint.y = newest->y + (newest->y - newest->older->y);
        const StreamerPoint* a = &virtualPoint;
        const StreamerPoint* b = newest;
        float va = 0.0f;
        while (b && r.vertexCount + 6 <= room) {
            const uint32_t colourA = colourAt(level);
            level -= step;
            const uint32_t colourB = colourAt(level);
            RibbonVertex* v = r.vertices + r.vertexCount;
            v[0] = {a->x + a->offsetX, a->y + a->offsetY, a->depth, colourA, 0.0f, va};
            v[1] = {a->x - a->offsetX, a->y - a->offsetY, a->depth, colourA, 1.0f, va};
            v[2] = {b->x - b->offsetX, b->y - b->offsetY, b->depth, colourB, 1.0f, 0.9f};
            v[3] = v[2];
            v[4] = {b->x + b->offsetX, b->y + b->offsetY, b->depth, colourB, 0.0f, 0.9f};
            v[5] = v[0];
            r.vertexCount += 6;
            va = 0.5f;
            a = b;
            b = b->older;
        }
    }
    // Ageing follows building, so a point with age 1 is still built once more. The older link is
    // read first because FreePoint clears it.
    for (StreamerPoint* p = r.newest; p;) {
        StreamerPoint* older = p->older;
        if (--p->age <= 0) r.FreePoint(p);
        p = older;
    }
}

void StreamerManager::Draw() {
    for (StreamerRibbon& r : m_Ribbons) {
        if (r.active) r.Draw();
    }
}

// ---- System ----

int64_t StreamerSystem::ManagerSize(int32_t points, int32_t ribbons) {
    const int64_t p = points, r = ribbons;
    // The ribbon term is rounded up to 16 bytes: 10 points and 8 ribbons cost 3632 * 8 + 32 + 48 =
    // 29136.
    return (p * 240 + 1232) * r + ((r * 4 + 15) & ~int64_t(15)) + 48;
}

void StreamerSystem::CreateManager(int32_t points, int32_t ribbons, int32_t linger, float widthScale) {
    if (m_Count >= kMaxManagers) return;
    if (m_FreeBytes <= 0) {
        DebugPrint("No free memory in StreamerSystem!\n");
        return;
    }
    if (points < 2 || ribbons < 1) {
        DebugPrint("StreamerSystem: a manager needs at least 2 points and 1 ribbon (%d, %d)\n", int(points),
                   int(ribbons));
        return;
    }
    const int64_t size = ManagerSize(points, ribbons);
    if (size > m_FreeBytes) {
        DebugPrint("No space for a StreamerManager of size %d in StreamerSystem!\n",
                   int(std::min<int64_t>(size, INT32_MAX)));
        return;
    }
    // The manager keeps the material set at this moment; a later SetMaterial doesn't reach it.
    StreamerManager* m = new (std::nothrow) StreamerManager(points, ribbons, linger, widthScale, m_Material);
    if (!m) return;
    m_Managers[m_Count++] = m;
    m_FreeBytes -= int32_t(size);
}

// Also forgets the material, so it must be set again before new managers are made.
void StreamerSystem::Reset() {
    for (int32_t n = 0; n < m_Count; ++n) {
        m_Managers[n]->Reset();
        delete m_Managers[n];
        m_Managers[n] = nullptr;
    }
    m_Count = 0;
    currentIndex = 0;
    m_FreeBytes = kArenaSize;
    m_Material = nullptr;
}

void StreamerSystem::SetCurrentMirror(bool on) {
    if (currentIndex >= 0 && currentIndex < m_Count) m_Managers[currentIndex]->mirror = on ? 1 : 0;
}

bool StreamerSystem::IsCurrentMirror() const {
    return currentIndex >= 0 && currentIndex < m_Count && m_Managers[currentIndex]->mirror != 0;
}

void StreamerSystem::ResetManagers() {
    for (int32_t n = 0; n < m_Count; ++n) m_Managers[n]->Reset();
}

void StreamerSystem::LightTrails(int32_t ribbons, int32_t length, float widthScale) {
    for (int32_t n = 0; n < m_Count; ++n) {
        // The extra 1 applies to the trail length only; a length of 0 or below is passed as 0,
        // which SetLimits ignores.
        m_Managers[n]->SetLimits(length > 0 ? length + 1 : 0, ribbons, length, widthScale);
    }
}

void StreamerSystem::UpdateManagers() {
    for (int32_t n = 0; n < m_Count; ++n) m_Managers[n]->Update();
}

void StreamerSystem::DrawManagers() {
    for (int32_t n = 0; n < m_Count; ++n) m_Managers[n]->Draw();
}
