/*
 * Simulates and draws short-lived particles that belong to numbered systems. One ring of records
 * serves the whole store, and a doubly linked list per system, newest first, threads through it. A
 * particle keeps its birth values; its place, speed and colour are worked out from the time since
 * birth on the store's clock, so update just advances that clock and unlinks what has expired.
 * Rendering walks the list of each system in use and builds quads in view space. The sp functions
 * at the end pass calls to the renderer's store; createSystem comes first, since its index is what
 * they take.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "scene/PCMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kQuadVertices = 6;
constexpr uint32_t kBatchClassPlain = 22;
constexpr uint32_t kBatchClassTextured = 18;

// Materials carry no opacity or texture mode until the material records arrive: a
// system draws at full opacity, and with the white texture when it has no material.
int32_t MaterialOpacity(const PCMaterial*) { return 128; }
// Without a material the quads are drawn opaque (alpha 255).
uint32_t Opaque(const PCMaterial* m, uint32_t colour) { return m ? colour : colour | 0xFF000000u; }
// The caller only compares the result with -1, which stands for no material or a material without
// stages.
int32_t MaterialTextureMode(const PCMaterial* m) { return m && m->record->stageCount > 0 ? 0 : -1; }

// Halved channels start at 127 at most, so 128 is the ceiling of the half-range colours kept here.
int32_t Clamp128(int32_t v) { return v < 0 ? 0 : v > 128 ? 128 : v; }

// Treats the point as a row vector, so row 3 of the matrix is the translation. There is no divide
// by w, which suits world and view matrices but not a projection.
void TransformPoint(const D3DMATRIX& m, const float p[3], float out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

void SetIdentity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

// Asked before a quad is added, so that the six vertices go in together or not at all.
bool RoomForQuad(GameRendererImpl* r) { return r->stagedVertexCount() + kQuadVertices <= GameRendererImpl::kStagingCapacity; }

// Corners 0-3 of a quad (view space) as two triangles 0, 1, 2 and 0, 2, 3.
void AddParticleQuad(GameRendererImpl* r, const float corners[4][3], uint32_t colour) {
    static const float kParticleUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    static const int kParticleOrder[kQuadVertices] = {0, 1, 2, 0, 2, 3};
    for (int k : kParticleOrder) {
        r->addWorldVertex({corners[k][0], corners[k][1], corners[k][2], colour, kParticleUV[k][0], kParticleUV[k][1], 0.0f, 0.0f});
    }
}

// The corners go round the rectangle from (-x, +y): centre (0, 0) with hw 2 and hh 1 gives (-2,
// 1), (2, 1), (2, -1), (-2, -1). AddParticleQuad depends on that order for its triangles and
// texture coordinates.
void AxisAlignedQuad(const float c[3], float hw, float hh, float out[4][3]) {
    const float xy[4][2] = {{c[0] - hw, c[1] + hh}, {c[0] + hw, c[1] + hh}, {c[0] + hw, c[1] - hh}, {c[0] - hw, c[1] - hh}};
    for (int k = 0; k < 4; ++k) {
        out[k][0] = xy[k][0];
        out[k][1] = xy[k][1];
        out[k][2] = c[2];
    }
}

}  // namespace

// ---- Systems ----

int32_t ParticleStore::createSystem(PCMaterial* material, const float vector[3], const float colourRates[4],
                                    float rotationSpeed, float widthGrowth, float heightGrowth, float life,
                                    uint32_t recordFlags, float startWidth, float startHeight, uint32_t colour,
                                    uint32_t word) {
    // Takes the lowest free slot and returns its index, or -1 when every slot is in use.
    for (int32_t n = 0; n < kSystemCount; ++n) {
        ParticleSystem& s = m_Systems[n];
        if (s.inUse) continue;
        // Clears what the slot's last system left behind; the flags below are only ever added to,
        // so they must start clean.
        s = {};
        s.material = material;
        if (vector) std::memcpy(s.vector, vector, sizeof s.vector);
        // The record gives red, green, blue, alpha per second; the system keeps half of
        // each (particle colours are halved too) in the order blue, green, red, alpha.
        const float rates[4] = {colourRates ? colourRates[2] : 0.0f, colourRates ? colourRates[1] : 0.0f,
                                colourRates ? colourRates[0] : 0.0f, colourRates ? colourRates[3] : 0.0f};
        bool changes = false;
        for (int c = 0; c < 4; ++c) {
            // Truncation comes before the change test: a rate of 1.5 halves to 0.75 and is stored
            // as 0, so by itself it does not mark the system as changing colour.
            s.colourRates[c] = TruncToInt(rates[c] * 0.5f);
            changes = changes || s.colourRates[c] != 0;
        }
        s.rotationSpeed = rotationSpeed;
        s.widthGrowth = widthGrowth;
        s.heightGrowth = heightGrowth;
        s.life = life;
        s.inUse = 1;
        if (recordFlags & kRecordMotionBlur) s.flags |= ParticleSystem::FLAG_MOTION_BLUR;
        if (recordFlags & kRecordMotionStreak) s.flags |= ParticleSystem::FLAG_MOTION_STREAK;
        if (changes) s.flags |= ParticleSystem::FLAG_COLOUR_CHANGE;
        s.startWidth = startWidth;
        s.startHeight = startHeight;
        s.colour = colour;
        s.word = word;
        return n;
    }
    return -1;
}

// Only marks the slot free. Its particles stay linked and go on ageing in update, but render skips
// them; clearSystem is what unlinks them.
void ParticleStore::killSystem(int32_t index) {
    if (index >= 0 && index < kSystemCount) m_Systems[index].inUse = 0;
}

// Works on the list, whether or not the system is in use. The loop ends because unlink moves the
// head on to the next particle each time.
void ParticleStore::clearSystem(int32_t index) {
    if (index < 0 || index >= kSystemCount) return;
    while (m_Heads[index]) unlink(m_Heads[index]);
}

// ---- Particles ----

// A record is in a list when a newer particle links to it or it heads its system's
// list. Its life does not tell: a record of life 0 may still be linked.
bool ParticleStore::linked(const Particle* p) const {
    return p->previous != nullptr || (p->system < uint32_t(kSystemCount) && m_Heads[p->system] == p);
}

// The particle must be linked when this is called, because the system's count drops without a
// check. Neighbours and head are patched before the particle's own links are cleared, since both
// steps read them.
void ParticleStore::unlink(Particle* p) {
    int32_t n = int32_t(p->system);
    if (p->previous) p->previous->next = p->next;
    if (p->next) p->next->previous = p->previous;
    if (n >= 0 && n < kSystemCount) {
        if (m_Heads[n] == p) m_Heads[n] = p->next;
        --m_Counts[n];
    }
    p->next = p->previous = nullptr;
    p->life = 0.0f;
}

void ParticleStore::add(int32_t system, const float position[3], const float velocity[3],
                        const float acceleration[3], uint32_t colour, float startAngle, float startWidth,
                        float startHeight, float streakFactor) {
    // An index of -1 from a failed createSystem ends here, and the particle is dropped silently.
    if (system < 0 || system >= kSystemCount) return;
    const ParticleSystem& s = m_Systems[system];
    // A particle of no life would be linked while counting as free: the system takes none.
    if (!(s.life > 0.0f)) return;
    Particle* p = &m_Ring[m_Next];
    // When the ring has gone full circle, this slot may hold a particle that is still alive,
    // perhaps of another system. It gives way to the new one, and must leave its list before the
    // record is wiped, or its neighbours would keep pointing at the reused slot.
    if (linked(p)) unlink(p);
    m_Next = m_Next + 1 >= kParticleCount ? 0 : m_Next + 1;
    *p = {};
    p->life = s.life;
    std::memcpy(p->start, position, sizeof p->start);
    std::memcpy(p->velocity, velocity, sizeof p->velocity);
    std::memcpy(p->acceleration, acceleration, sizeof p->acceleration);
    // Halves the four channels at once; the mask removes the bit each channel would receive from
    // its neighbour. 0xFF804020 shifts to 0x7FC02010 and is masked to 0x7F402010.
    p->colour = (colour >> 1) & 0x7F7F7F7Fu;
    p->startAngle = startAngle;
    p->startWidth = startWidth;
    p->startHeight = startHeight;
    // Age is measured from here, so the clock must not be set back while particles are linked.
    p->birthTime = m_Clock;
    p->system = uint32_t(system);
    p->streakFactor = streakFactor;
    // New particles go in at the head. The old head's back link has to be set too, because
    // linked() and unlink() rely on it.
    p->next = m_Heads[system];
    if (p->next) p->next->previous = p;
    m_Heads[system] = p;
    ++m_Counts[system];
}

void ParticleStore::update(float dt) {
    // The clock and the remaining lives move by the same dt, so age and life stay in step. A life
    // of 1 with steps of 0.25 ends on the fourth update, when it reaches 0.
    m_Clock += dt;
    for (int32_t n = 0; n < kSystemCount; ++n) {
        for (Particle* p = m_Heads[n]; p;) {
            // Read before unlink, which sets the particle's next to null.
            Particle* next = p->next;
            p->life -= dt;
            if (p->life <= 0.0f) unlink(p);
            p = next;
        }
    }
}

// Empties the ring but leaves the systems as they are. Heads and counts have to be cleared along
// with the records, or the lists would lead into blank ones; with no particle left, the clock can
// restart at 0.
void ParticleStore::resetParticles() {
    std::memset(static_cast<void*>(m_Ring), 0, sizeof m_Ring);
    m_Next = 0;
    m_Clock = 0.0f;
    for (int32_t n = 0; n < kSystemCount; ++n) {
        m_Heads[n] = nullptr;
        m_Counts[n] = 0;
    }
}

void ParticleStore::resetSystems() {
    for (ParticleSystem& s : m_Systems) s = {};
    resetParticles();
}

// Evaluates start + v * t + a * t * t / 2 directly, so no error builds up from frame to frame.
// Start 0, velocity 10 and acceleration -4 give 20 - 8 = 12 at t 2.
void ParticleStore::positionAt(const Particle& p, float out[3]) const {
    float t = m_Clock - p.birthTime;
    for (int i = 0; i < 3; ++i) out[i] = p.start[i] + p.velocity[i] * t + p.acceleration[i] * 0.5f * t * t;
}

// The slope of positionAt at the same moment: velocity 10 with acceleration -4 is down to 2 at t
// 2.
void ParticleStore::velocityAt(const Particle& p, float out[3]) const {
    float t = m_Clock - p.birthTime;
    for (int i = 0; i < 3; ++i) out[i] = p.velocity[i] + p.acceleration[i] * t;
}

uint32_t ParticleStore::colourAt(const Particle& p, int32_t opacity) const {
    // An index out of range falls back to system 0, to keep the read inside the array.
    const ParticleSystem& s = m_Systems[p.system < uint32_t(kSystemCount) ? p.system : 0];
    // A system without colour change returns the halved birth colour as stored; clamping and
    // opacity apply only further down.
    if (!(s.flags & ParticleSystem::FLAG_COLOUR_CHANGE)) return p.colour;
    float t = m_Clock - p.birthTime;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {  // blue, green, red
        // Blue 100 with a stored rate of -40 is 40 after 1.5 seconds, and stays at 0 once the sum
        // turns negative.
        int32_t v = Clamp128(int32_t((p.colour >> (8 * c)) & 0xFF) + TruncToInt(float(s.colourRates[c]) * t));
        out |= uint32_t(v) << (8 * c);
    }
    int32_t a = Clamp128(int32_t(p.colour >> 24) + TruncToInt(float(s.colourRates[3]) * t));
    // Opacity counts 128 as full: alpha 64 at opacity 64 becomes 32, and at 128 it is unchanged.
    a = a * opacity / 128;
    return out | uint32_t(a) << 24;
}

// ---- Drawing ----

void ParticleStore::render(GameRendererImpl* r) {
    D3DMATRIX identity;
    SetIdentity(&identity);
    r->setWorldMatrix(identity);
    // Kept as copies, because both matrices are replaced for the drawing and put back at the end.
    const D3DMATRIX savedWorld = r->worldMatrix();
    const D3DMATRIX savedView = r->viewMatrix();
    // The drawers take points through this product themselves and submit view-space vertices.
    // World and view are therefore set to identity below; otherwise the vertices would be
    // transformed twice.
    g_MatrixMultiply(&savedWorld.m[0][0], &savedView.m[0][0], &m_WorldView.m[0][0]);
    r->setWorldMatrix(identity);
    r->setViewMatrix(identity);
    r->setMaterial(nullptr);
    // Systems without a material draw as plain opaque quads.
    const int32_t savedBlend = r->blendMode2D();
    r->setBlendMode2D(-1);
    for (int32_t n = 0; n < kSystemCount; ++n) {
        const ParticleSystem& s = m_Systems[n];
        if (!s.inUse) continue;
        // Streak is tested first, so a system with both motion flags is drawn as streaks.
        if (s.flags & ParticleSystem::FLAG_MOTION_STREAK) {
            drawStreaks(r, n);
        } else if (s.flags & ParticleSystem::FLAG_MOTION_BLUR) {
            drawBlurred(r, n);
        } else {
            drawSimple(r, n);
        }
    }
    r->setBlendMode2D(savedBlend);
    r->setWorldMatrix(savedWorld);
    r->setViewMatrix(savedView);
}

// Returns false for an empty system before a primitive is begun. A drawer must therefore call
// endPrimitive3D after a true result and return at once after a false one.
bool ParticleStore::openBatch(GameRendererImpl* r, const ParticleSystem& s, int32_t n) {
    if (m_Counts[n] == 0) return false;
    r->setMaterial(s.material);
    r->beginPrimitive3D(D3DPT_TRIANGLELIST,
                        MaterialTextureMode(s.material) != -1 ? kBatchClassTextured : kBatchClassPlain);
    return true;
}

// Spreads the corners in view space around the transformed centre, at one depth, so the quads face
// the camera.
void ParticleStore::drawSimple(GameRendererImpl* r, int32_t n) {
    const ParticleSystem& s = m_Systems[n];
    if (!openBatch(r, s, n)) return;
    const int32_t opacity = MaterialOpacity(s.material);
    for (const Particle* p = m_Heads[n]; p; p = p->next) {
        // Leaves the loop rather than the method, so the batch is still closed. As the list runs
        // newest first, the older particles are the ones left out.
        if (!RoomForQuad(r)) {
            DebugPrint("spRenderParticlesSimple: Too many vertices in one submission\n");
            break;
        }
        float world[3], c[3];
        positionAt(*p, world);
        TransformPoint(m_WorldView, world, c);
        // A centre at or behind the camera plane drops the whole quad.
        if (c[2] <= 0.0f) continue;
        float t = m_Clock - p->birthTime;
        // Growth is per second of age: start width 2 and growth 1 make a width of 5 at t 3, so hw
        // is 2.5.
        float hw = (t * s.widthGrowth + p->startWidth) * 0.5f;
        float hh = (t * s.heightGrowth + p->startHeight) * 0.5f;
        float a = t * s.rotationSpeed + p->startAngle;
        float corners[4][3];
        if (a == 0.0f) {
            AxisAlignedQuad(c, hw, hh, corners);
        } else {
            float sn = std::sin(a), cs = std::cos(a);
            const float xy[4][2] = {{c[0] - sn * hw - cs * hh, c[1] + sn * hh - cs * hw},
                                    {c[0] + sn * hw - cs * hh, c[1] + cs * hw + sn * hh},
                                    {c[0] + sn * hw + cs * hh, c[1] + cs * hw - sn * hh},
                                    {c[0] - sn * hw + cs * hh, c[1] - cs * hw - sn * hh}};
            for (int k = 0; k < 4; ++k) {
                corners[k][0] = xy[k][0];
                corners[k][1] = xy[k][1];
                corners[k][2] = c[2];
            }
        }
        AddParticleQuad(r, corners, Opaque(s.material, colourAt(*p, opacity)));
    }
    r->endPrimitive3D();
}

// Stretches a quad between the particle's position and a second point along its velocity, and
// widens it sideways to the view. The corners are built in world space and transformed one by one,
// so the two ends can differ in depth.
void ParticleStore::drawStreaks(GameRendererImpl* r, int32_t n) {
    const ParticleSystem& s = m_Systems[n];
    if (!openBatch(r, s, n)) return;
    const int32_t opacity = MaterialOpacity(s.material);
    // The third column holds the view's depth axis in world coordinates, which is the space the
    // cross product below works in.
    const float forward[3] = {m_WorldView.m[0][2], m_WorldView.m[1][2], m_WorldView.m[2][2]};
    for (const Particle* p = m_Heads[n]; p; p = p->next) {
        if (!RoomForQuad(r)) {
            DebugPrint("spRenderParticlesMotionStreak: Too many vertices in one submission\n");
            break;
        }
        float head[3], v[3], tail[3], d[3];
        positionAt(*p, head);
        velocityAt(*p, v);
        for (int i = 0; i < 3; ++i) {
            // A velocity of (4, 0, 0) with a factor of 0.25 sets the tail 1 unit from the head
            // along x.
            tail[i] = head[i] + v[i] * p->streakFactor;
            d[i] = head[i] - tail[i];
        }
        float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A motionless particle has length 0. Skipping the division keeps NaN out of the corners;
        // side then stays zero as well, and the quad shrinks to a point.
        if (length != 0.0f) {
            for (float& x : d) x /= length;
        }
        // Cross product of the depth axis and the streak direction, which is at right angles to
        // both. It becomes 0 when the particle moves straight along the view, hence the second
        // length check.
        float side[3] = {forward[1] * d[2] - forward[2] * d[1], forward[2] * d[0] - forward[0] * d[2],
                         forward[0] * d[1] - forward[1] * d[0]};
        float sideLength = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        if (sideLength != 0.0f) {
            for (float& x : side) x /= sideLength;
        }
        float t = m_Clock - p->birthTime;
        // Growth weighs half as much here as in the other two drawers: start width 2 and growth 1
        // give 2 at t 4, where they would give 3.
        float w = (t * s.widthGrowth * 0.5f + p->startWidth) * 0.5f;
        // With head, head, tail, tail as bases, these signs lead round the outline, so the two
        // triangles do not cross.
        const float signs[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
        float corners[4][3];
        bool behind = false;
        for (int k = 0; k < 4; ++k) {
            const float* base = k < 2 ? head : tail;
            float worldCorner[3] = {base[0] + side[0] * w * signs[k], base[1] + side[1] * w * signs[k],
                                    base[2] + side[2] * w * signs[k]};
            TransformPoint(m_WorldView, worldCorner, corners[k]);
            behind = behind || corners[k][2] <= 0.0f;
        }
        // One corner at or behind the camera plane is enough to drop the streak; nothing is
        // clipped.
        if (behind) continue;
        AddParticleQuad(r, corners, Opaque(s.material, colourAt(*p, opacity)));
    }
    r->endPrimitive3D();
}

// Fakes blur by repeating the quad at evenly spaced points back along the velocity, starting at
// the particle itself. Rotation is not applied, and the number of copies rises with speed.
void ParticleStore::drawBlurred(GameRendererImpl* r, int32_t n) {
    const ParticleSystem& s = m_Systems[n];
    if (!openBatch(r, s, n)) return;
    const bool changes = (s.flags & ParticleSystem::FLAG_COLOUR_CHANGE) != 0;
    for (const Particle* p = m_Heads[n]; p; p = p->next) {
        float position[3], v[3];
        positionAt(*p, position);
        velocityAt(*p, v);
        float speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // The limits are squared speeds, which saves a square root: 12.25 is 3.5 squared and 20.25
        // is 4.5 squared. A speed of 2.5 gives 6.25, so 4 copies.
        int copies = speed2 < 1.0f      ? 2
                     : speed2 < 4.0f    ? 3
                     : speed2 < 9.0f    ? 4
                     : speed2 < 12.25f  ? 5
                     : speed2 < 16.0f   ? 6
                     : speed2 < 20.25f  ? 7
                                        : 8;
        float step[3];
        // The copies share out 0.04 seconds of travel. At speed 2.5 with 4 copies the step is
        // 0.025, and the last copy lies 0.075 behind.
        for (int i = 0; i < 3; ++i) step[i] = v[i] * -0.04f / float(copies);
        float t = m_Clock - p->birthTime;
        float hw = (t * s.widthGrowth + p->startWidth) * 0.5f;
        float hh = (t * s.heightGrowth + p->startHeight) * 0.5f;
        // Alpha is forced to 255 with or without a material, so the alpha rate has no effect in
        // this drawer.
        uint32_t colour = (changes ? colourAt(*p, 128) : p->colour) | 0xFF000000u;
        for (int k = 0; k < copies; ++k) {
            // Ends only the copies of this particle; the outer loop goes on through the list, and
            // no message is printed.
            if (!RoomForQuad(r)) break;
            float world[3] = {position[0] + step[0] * float(k), position[1] + step[1] * float(k),
                              position[2] + step[2] * float(k)};
            float c[3];
            TransformPoint(m_WorldView, world, c);
            if (c[2] <= 0.0f) continue;
            float corners[4][3];
            AxisAlignedQuad(c, hw, hh, corners);
            AddParticleQuad(r, corners, colour);
        }
    }
    r->endPrimitive3D();
}

// ---- The render API's particle functions ----

namespace {
ParticleStore& Store() { return GameRendererImpl::getInstance()->particles(); }
}  // namespace

int32_t spCreateParticleSystem(PCMaterial* material, const float vector[3], const float colourRates[4],
                               float rotationSpeed, float widthGrowth, float heightGrowth, float life,
                               uint32_t recordFlags, float startWidth, float startHeight, uint32_t colour,
                               uint32_t word) {
    return Store().createSystem(material, vector, colourRates, rotationSpeed, widthGrowth, heightGrowth, life,
                                recordFlags, startWidth, startHeight, colour, word);
}

void spKillParticleSystem(int32_t index) { Store().killSystem(index); }

void spClearParticleSystem(int32_t index) { Store().clearSystem(index); }

// Colour and size come from the system. Its colour is stored unhalved, and add halves it for the
// particle.
void spAddParticle(int32_t system, const float position[3], const float velocity[3], const float acceleration[3],
                   float startAngle) {
    ParticleStore& store = Store();
    const ParticleSystem& s = store.system(system);
    store.add(system, position, velocity, acceleration, s.colour, startAngle, s.startWidth, s.startHeight, 0.25f);
}

// The caller chooses colour and size, while life, growth and colour rates still come from the
// system.
void spAddParticleEx(int32_t system, const float position[3], const float velocity[3], const float acceleration[3],
                     uint32_t colour, float startAngle, float startWidth, float startHeight) {
    Store().add(system, position, velocity, acceleration, colour, startAngle, startWidth, startHeight, 0.25f);
}

void spAddStreakParticle(int32_t system, const float position[3], const float velocity[3],
                         const float acceleration[3], float streakFactor, float extraWidth) {
    ParticleStore& store = Store();
    // Neither the angle nor the height is read by drawStreaks, so extraWidth is what sets this
    // particle's size apart from the system's there.
    const ParticleSystem& s = store.system(system);
    store.add(system, position, velocity, acceleration, s.colour, 0.0f, s.startWidth + extraWidth, s.startWidth,
              streakFactor);
}

void spUpdateParticles(float dt) { Store().update(dt); }

void spRenderParticles() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->particles().render(r);
}

// The systems survive, so indexes held by callers stay usable.
void spResetParticles() { Store().resetParticles(); }

// Frees the systems too, so indexes handed out earlier no longer stand for them and the next one
// created gets slot 0.
void spResetParticleSystems() { Store().resetSystems(); }
