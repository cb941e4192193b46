/*
 * Turns the skidding of registered wheels into strips of textured quads just above the ground.
 * Init makes the wheel and foot records and starts streaming the images; once those are in, Update
 * steps each wheel, stretching one open quad per wheel and committing finished ones to a ring that
 * all wheels share. Render draws the ring and then the open quads. Wheels and feet know their
 * records by slots counted from 1, with 0 for unregistered, and the records stay packed when one
 * is removed.
 */
#include "world/env/Skids.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "world/movers/Character.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct WheelRecord {
    SkidSource* wheel = nullptr;
    SkidMarkState mark;
};

struct FootRecord {
    Character* character = nullptr;
    SkidMarkState mark;
    uint32_t foot = 0;
};

struct SkidsState {
    std::unique_ptr<WheelRecord[]> wheels;
    int32_t wheelCount = 0;
    std::unique_ptr<FootRecord[]> feet;
    int32_t footCount = 0;
    Archive* archive = nullptr;
    bool waitingForImages = false;
    int32_t imageCount = 0;
    void* images[Skids::MAX_KINDS] = {};
    // Equal read and write positions mean an empty ring, so it holds at most RING - 1 quads.
    SkidQuad ring[Skids::RING] = {};
    int32_t read = 0;
    int32_t write = 0;
    // The open quad of the wheel record with the same index; the two must move together.
    SkidQuad current[Skids::MAX_WHEELS] = {};
    // The vertices one draw hands to the mark image (four per quad).
    SpriteWorldVertex vertices[Skids::RING * 4] = {};
};

SkidsState& SkidsData() {
    static std::unique_ptr<SkidsState> s(new SkidsState);
    return *s;
}

constexpr uint32_t kResetColour = 0x80808080u;
const float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// The start, last point and colour are left as they are, because StepWheel writes them before it
// reads them.
void ClearMark(SkidMarkState& m) {
    m.direction = Vec3{0.0f, 0.0f, 0.0f};
    m.deviation = 0.0f;
    m.intensity = 0.0f;
    m.state = 0;
}

void SetVertex(SkidVertex& v, const Vec3& p, uint32_t colour) {
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.colour = colour;
}

void SetTextureCoordinates(SkidQuad& q) {
    for (int i = 0; i < 4; ++i) {
        q.v[i].u = kUV[i][0];
        q.v[i].v = kUV[i][1];
    }
}

// Scales all four bytes, alpha included, by intensity / 256: a byte of 200 at intensity 128
// becomes 100. The intensity must lie between 0 and 256, or a product could spill into the next
// byte.
uint32_t Scaled(uint32_t colour, int32_t intensity) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t byte = (colour >> shift) & 0xFFu;
        out |= ((byte * static_cast<uint32_t>(intensity)) >> 8) << shift;
    }
    return out;
}

void Commit(const SkidQuad& quad) {
    SkidsState& s = SkidsData();
    s.ring[s.write] = quad;
    s.write = (s.write + 1) % Skids::RING;
    // When the write position catches up with the read position the oldest quad is given up;
    // without this step a full ring would look empty.
    if (s.write == s.read) s.read = (s.read + 1) % Skids::RING;
}

// The mark of one wheel for this step.
void StepWheel(WheelRecord& r, SkidQuad& quad) {
    // The mark's state is 0 with no mark, 1 once a start point is stored, and 2 while there is an
    // open quad to draw.
    SkidSource* wheel = r.wheel;
    SkidMarkState& m = r.mark;
    const int32_t intensity = Skids::EaseIntensity(static_cast<int32_t>(m.intensity), wheel->GetSkidAmount());
    m.intensity = static_cast<float>(intensity);
    m.colour = Skids::MarkColour(wheel->GetSkidColour());
    // Too faint a skid, or a low physics detail, ends the strip. An open quad is committed with
    // the alpha of its far edge cleared, so the mark fades out instead of stopping at a hard edge.
    if (intensity < 16 || wheel->GetPhysicsDetail() <= 1) {
        if (m.state == 2) {
            quad.v[2].colour &= 0x00FFFFFFu;
            quad.v[3].colour &= 0x00FFFFFFu;
            Commit(quad);
        }
        m.state = 0;
        return;
    }
    const SkidSource::Contact contact = wheel->GetSkidContact();
    const Vec3 n = contact.hit ? contact.normal : Vec3{0.0f, 1.0f, 0.0f};
    // Raised along the normal so that the mark does not lie in the same plane as the ground and
    // flicker against it.
    const Vec3 p = contact.position + n * Skids::LIFT;
    const uint32_t colour = Scaled(m.colour, intensity);
    switch (m.state) {
    case 0:
        m.start = p;
        m.state = 1;
        m.deviation = 0.0f;
        break;
    case 1: {
        m.state = 2;
        const Vec3 d = p - m.start;
        m.direction = m.lastDirection = d.Normalised();
        m.last = p;
        // After a jump this long the quad is dropped: in state 0 it is neither drawn nor
        // committed, and the next marking step stores a new start point.
        if (d.Length() > Skids::BREAK_DISTANCE) m.state = 0;
        const Vec3 side = m.direction.Cross(n) * Skids::HALF_WIDTH;
        // The near edge of a strip's first quad has zero colour and alpha, so the mark fades in.
        // The corners go round the quad in the order of kUV.
        SetVertex(quad.v[0], m.start + side, 0);
        SetVertex(quad.v[1], m.start - side, 0);
        SetVertex(quad.v[2], p - side, colour);
        SetVertex(quad.v[3], p + side, colour);
        SetTextureCoordinates(quad);
        break;
    }
    default: {
        const Vec3 d = p - m.start;
        const Vec3 u = d.Normalised();
        const float length = d.Length();
        const float along = u.Dot(m.direction);
        const float across = 1.0f - along * along;
        // How far the wheel has strayed sideways from the quad's direction: length times the sine
        // of the angle between them. With length 0.5 and a cosine of 0.8, the sine is 0.6 and the
        // offset 0.3. The clamp covers a cosine that rounding has pushed just past 1.
        const float lateral = length * std::sqrt(across > 0.0f ? across : 0.0f);
        if (length > Skids::BREAK_DISTANCE) m.state = 0;
        // The quad is closed when it is long enough, when the path has strayed by 0.1, or when it
        // bends back by more than 0.05: after a deviation of 0.08, an offset of 0.02 closes it.
        if (length >= Skids::QUAD_LENGTH || lateral >= 0.1f || lateral + 0.05f < m.deviation) {
            m.deviation = 0.0f;
            // Committed before its corners change, so the stored quad ends at the previous step's
            // point and the new one runs from there to p.
            Commit(quad);
            m.start = m.last;
            m.direction = m.lastDirection;
            m.lastDirection = (p - m.last).Normalised();
            m.last = p;
            // The old far edge becomes the new near edge, corner for corner and with its colour,
            // which leaves no gap or jump in tint between the quads.
            const SkidVertex oldEnd[2] = {quad.v[3], quad.v[2]};
            quad.v[0] = oldEnd[0];
            quad.v[1] = oldEnd[1];
            const Vec3 side = m.lastDirection.Cross(n) * Skids::HALF_WIDTH;
            SetVertex(quad.v[2], p - side, colour);
            SetVertex(quad.v[3], p + side, colour);
        } else {
            // Still nearly straight: only the far edge moves to the new point, and the offset is
            // kept for the next step's bend test.
            m.deviation = lateral;
            const Vec3 side = u.Cross(n) * Skids::HALF_WIDTH;
            SetVertex(quad.v[2], p - side, colour);
            SetVertex(quad.v[3], p + side, colour);
            m.last = p;
            m.lastDirection = u;
        }
        // Needed after a commit too, since the corners carried over still hold the texture
        // coordinates of a far edge.
        SetTextureCoordinates(quad);
        break;
    }
    }
}

// The quads as one draw of the mark image, textured and tinted by their colours.
void DrawQuads(Sprite2D* image, const SkidQuad* quads, int32_t count) {
    // The vertex buffer is shared by all draws and has room for RING quads, so count must not
    // exceed that.
    SkidsState& s = SkidsData();
    int32_t n = 0;
    for (int32_t q = 0; q < count; ++q) {
        for (const SkidVertex& v : quads[q].v) s.vertices[n++] = SpriteWorldVertex{v.x, v.y, v.z, v.colour, v.u, v.v};
    }
    if (n > 0) image->DrawWorldQuads(s.vertices, n);
}

} // namespace

namespace Skids {

int32_t EaseIntensity(int32_t current, int32_t amount) {
    // Aims at 2/7 of the amount and covers 2/7 of the gap per step. For 700 the target is 200, and
    // from 0 the values go 57, 97 and so on. Integer division stops the approach once the gap is
    // below 4, so it settles at 197.
    const int32_t target = (2 * amount) / 7;
    return current + (2 * (target - current)) / 7;
}

uint32_t MarkColour(uint32_t ground) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t b = (ground >> shift) & 0xFFu;
        // Each channel is roughly doubled, capped at 255 and inverted: 0 gives 255, 64 gives 127,
        // and 128 or more gives 0. Alpha is always full.
        const uint32_t scaled = b * 512u / 255u;
        out |= (255u - (scaled < 255u ? scaled : 255u)) << shift;
    }
    return out;
}

void Init(const char* archiveName, int32_t imageCount, T_ARCBANK* bank) {
    SkidsState& s = SkidsData();
    // Clears the slots of wheels and feet still registered and lets go of the former archive
    // before their pointers are overwritten below.
    Release();
    s.imageCount = imageCount < 0 ? 0 : (imageCount > MAX_KINDS ? MAX_KINDS : imageCount);
    s.waitingForImages = true;
    if (bank != nullptr) {
        const int32_t slots = T_ARCBANK::SlotsForArchive(archiveName, bank, false);
        s.archive = bank->StreamArchive(archiveName, slots, -1, 0);
    } else {
        s.archive = StreamArchive(archiveName, -1);
    }
    // A failed allocation leaves a null pointer, which the functions using the records test for;
    // IsInitialised then reports false for the wheels.
    s.wheels.reset(new (std::nothrow) WheelRecord[MAX_WHEELS]);
    s.feet.reset(new (std::nothrow) FootRecord[MAX_FEET]);
    s.wheelCount = 0;
    s.footCount = 0;
    UnregisterAll();
}

bool LoadArchive(const char* archiveName, int32_t imageCount, T_ARCBANK* bank) {
    Init(archiveName, imageCount, bank);
    // The records exist even when streaming fails, so wheels can still register, but Update
    // returns early and lays no marks.
    if (SkidsData().archive == nullptr) {
        DebugPrint("ERROR: Skids::LoadArchive: %s did not stream; no skid marks\n", archiveName);
        return false;
    }
    DebugPrint("Skids::LoadArchive %s with %d kinds\n", archiveName, SkidsData().imageCount);
    return true;
}

bool IsInitialised() { return SkidsData().wheels != nullptr; }

void RegisterWheel(SkidSource* wheel) {
    SkidsState& s = SkidsData();
    if (!s.wheels || wheel == nullptr) return;
    if (s.wheelCount >= MAX_WHEELS) {
        DebugPrint("ERROR too many wheels registered for skidding\n");
        return;
    }
    WheelRecord& r = s.wheels[s.wheelCount];
    r.wheel = wheel;
    ClearMark(r.mark);
    ++s.wheelCount;
    // Taken after the increment, so the first wheel gets slot 1. The slot is kept in a byte.
    wheel->SetSkidSlot(static_cast<uint8_t>(s.wheelCount));
}

void UnregisterWheel(SkidSource* wheel) {
    SkidsState& s = SkidsData();
    if (!s.wheels || wheel == nullptr) return;
    const int32_t slot = wheel->GetSkidSlot();
    // The record must still name this wheel, so a second call or an outdated slot changes nothing.
    if (slot == 0 || s.wheelCount <= 0 || slot > s.wheelCount || s.wheels[slot - 1].wheel != wheel) return;
    --s.wheelCount;
    const int32_t last = s.wheelCount;
    // The last record fills the hole. With five wheels, removing slot 2 moves the record at index
    // 4 to index 1, and its wheel is told slot 2.
    if (slot - 1 != last) {
        // The whole record and the quad it is laying move, not only the wheel.
        s.wheels[slot - 1] = s.wheels[last];
        s.current[slot - 1] = s.current[last];
        s.wheels[slot - 1].wheel->SetSkidSlot(static_cast<uint8_t>(slot));
    }
    s.wheels[last] = WheelRecord{};
    wheel->SetSkidSlot(0);
}

uint8_t RegisterFoot(Character* character, uint32_t foot) {
    SkidsState& s = SkidsData();
    if (!s.feet) {
        DebugPrint("ERROR skids not initialised\n");
        return 0;
    }
    if (s.footCount >= MAX_FEET) {
        DebugPrint("ERROR too many Characters feet are registered for marks\n");
        return 0;
    }
    FootRecord& r = s.feet[s.footCount];
    r.character = character;
    r.foot = foot;
    ClearMark(r.mark);
    ++s.footCount;
    // Only feet 0 and 1 have a place on the character; for another foot number the return value is
    // the sole record of the slot.
    if (character && foot < 2) character->m_FootSkidSlots[foot] = static_cast<uint8_t>(s.footCount);
    return static_cast<uint8_t>(s.footCount);
}

void UnregisterFoot(Character* character, uint8_t slot) {
    SkidsState& s = SkidsData();
    if (!s.feet || slot == 0 || slot > s.footCount || s.feet[slot - 1].character != character) return;
    --s.footCount;
    const int32_t last = s.footCount;
    if (slot - 1 != last) {
        s.feet[slot - 1] = s.feet[last];
        FootRecord& moved = s.feet[slot - 1];
        // The foot that moved must learn its new slot, or its later unregistering would not match
        // a record.
        if (moved.character && moved.foot < 2) moved.character->m_FootSkidSlots[moved.foot] = slot;
    }
    s.feet[last] = FootRecord{};
}

void ResetMarks() {
    SkidsState& s = SkidsData();
    for (int32_t i = 0; s.wheels && i < s.wheelCount; ++i) {
        s.wheels[i].mark.state = 0;
        s.wheels[i].mark.intensity = 0.0f;
        s.wheels[i].mark.colour = kResetColour;
    }
    for (int32_t i = 0; s.feet && i < s.footCount; ++i) {
        s.feet[i].mark.state = 0;
        s.feet[i].mark.intensity = 0.0f;
        s.feet[i].mark.colour = kResetColour;
    }
    // Equal positions empty the ring, so the old quads need no clearing. Registrations are kept.
    s.read = 0;
    s.write = 0;
}

void UnregisterAll() {
    SkidsState& s = SkidsData();
    DebugPrint("Skids::UnregisterAll\n");
    // The slots are cleared through the records, so this must come before the records are blanked.
    // It also calls into each registered wheel, which therefore has to unregister before it is
    // destroyed.
    for (int32_t i = 0; s.wheels && i < s.wheelCount; ++i) {
        if (s.wheels[i].wheel) s.wheels[i].wheel->SetSkidSlot(0);
    }
    for (int32_t i = 0; s.feet && i < s.footCount; ++i) {
        FootRecord& r = s.feet[i];
        if (r.character && r.foot < 2) r.character->m_FootSkidSlots[r.foot] = 0;
    }
    for (int32_t i = 0; s.wheels && i < MAX_WHEELS; ++i) s.wheels[i] = WheelRecord{};
    for (int32_t i = 0; s.feet && i < MAX_FEET; ++i) s.feet[i] = FootRecord{};
    s.wheelCount = 0;
    s.footCount = 0;
    ResetMarks();
}

void Update() {
    SkidsState& s = SkidsData();
    if (s.waitingForImages) {
        // No wheel is stepped until the archive is in, so no marks build up before there is an
        // image to draw them with.
        if (s.archive == nullptr || !s.archive->IsLoaded()) return;
        s.waitingForImages = false;
        for (int32_t i = 0; i < s.imageCount; ++i) {
            char name[16];
            snprintf(name, sizeof(name), "skid%d", i);
            s.images[i] = static_cast<ArchivePC*>(s.archive)->GetImage(name, false);
            if (s.images[i]) static_cast<Sprite2D*>(s.images[i])->SetBlend(0);
        }
    }
    for (int32_t i = 0; s.wheels && i < s.wheelCount; ++i) {
        if (s.wheels[i].wheel) StepWheel(s.wheels[i], s.current[i]);
    }
}

void Render() {
    SkidsState& s = SkidsData();
    if (s.waitingForImages || s.archive == nullptr || s.images[0] == nullptr) return;
    static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    GrSetWorldMatrix(kIdentity);
    auto* image = static_cast<Sprite2D*>(s.images[0]);
    image->SetBlend(1);
    GrSetOptionalState(0);
    // Marks are seen from above and below alike.
    GrSetCullMode(0);
    // A run that does not wrap takes one draw. With read at 5 and write at 2, the quads from 5 to
    // the ring's end are drawn first, then 0 and 1; a second run of none draws nothing.
    if (s.read < s.write) {
        DrawQuads(image, &s.ring[s.read], s.write - s.read);
    } else if (s.write < s.read) {
        DrawQuads(image, &s.ring[s.read], RING - s.read);
        DrawQuads(image, &s.ring[0], s.write);
    }
    for (int32_t i = 0; s.wheels && i < s.wheelCount; ++i) {
        // The open quads are not in the ring yet; drawing them here lets a mark reach right up to
        // its wheel.
        if (s.wheels[i].mark.state == 2) DrawQuads(image, &s.current[i], 1);
    }
    GrSetCullMode(2);
    GrSetOptionalState(32768);
}

void Release() {
    SkidsState& s = SkidsData();
    // Comes first because it needs the records, freed below, to find the wheels and characters
    // whose slots it clears.
    UnregisterAll();
    if (s.archive) ReleaseArchive(&s.archive);
    s.waitingForImages = false;
    // The images were looked up in the archive just released, so their pointers must not be kept.
    for (void*& image : s.images) image = nullptr;
    s.wheels.reset();
    s.feet.reset();
}

int32_t GetWheelCount() { return SkidsData().wheelCount; }
int32_t GetFootCount() { return SkidsData().footCount; }
SkidSource* GetWheel(int32_t index) {
    return SkidsData().wheels && index >= 0 && index < SkidsData().wheelCount ? SkidsData().wheels[index].wheel : nullptr;
}
Character* GetFootCharacter(int32_t index) {
    return SkidsData().feet && index >= 0 && index < SkidsData().footCount ? SkidsData().feet[index].character : nullptr;
}
const SkidMarkState* GetWheelMark(int32_t index) {
    return SkidsData().wheels && index >= 0 && index < SkidsData().wheelCount ? &SkidsData().wheels[index].mark : nullptr;
}
const SkidQuad* GetCurrentQuad(int32_t index) {
    return index >= 0 && index < MAX_WHEELS ? &SkidsData().current[index] : nullptr;
}
// Adding RING keeps the difference from going negative after a wrap: read 5 and write 2 give RING
// - 3.
int32_t GetRingCount() { return (SkidsData().write - SkidsData().read + RING) % RING; }
const SkidQuad* GetRingQuad(int32_t index) {
    if (index < 0 || index >= GetRingCount()) return nullptr;
    // Index 0 is the oldest quad still held.
    return &SkidsData().ring[(SkidsData().read + index) % RING];
}
Archive* GetArchive() { return SkidsData().archive; }
void* GetImage(int32_t kind) { return kind >= 0 && kind < MAX_KINDS && !SkidsData().waitingForImages ? SkidsData().images[kind] : nullptr; }
bool IsWaitingForImages() { return SkidsData().waitingForImages; }

} // namespace Skids
