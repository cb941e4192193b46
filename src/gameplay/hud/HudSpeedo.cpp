/*
 * Loads the speedometer's pictures and layout from an archive and draws the dial with two turning
 * needles, plus a ring around the mini-map. TakeArchive fills the images and the layout,
 * SetTargets gives the values to approach, Update moves the shown values towards them, and Draw
 * turns those into angles. Both needles share the point returned by Pivot. The image pointers come
 * from the archive, so Reset or another TakeArchive has to run before that archive goes.
 */
#include "gameplay/hud/HudSpeedo.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "gameplay/map/Map.h"
#include "scene/ChunkCursor.h"
#include "states/StateServices.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr const char* kImageNames[HudSpeedo::IMAGE_COUNT] = {
    "LO_GHOSTED", "LO_SELECTED", "HI_GHOSTED", "HI_SELECTED", "REV_GHOSTED", "REV_SELECTED",
    "LIGHTFLASH", "SPEEDO",      "NEEDLE",     "DAMAGE",      "MAPTRIM"};

} // namespace

// Fills a local copy and assigns it only after every check has passed, so on failure the caller's
// layout stays as it was. A null file is reported as 0 bytes.
bool DialsOffset::Read(const void* data, int32_t size, const char* archiveName, DialsOffset* out) {
    const char* where = archiveName ? archiveName : "";
    if (!data || size < kSize) {
        DebugPrint("ERROR: DialsOffset of %s holds %d bytes, not %d: the speedometer is left out\n", where,
                   data ? size : 0, kSize);
        return false;
    }
    if (size > kSize) {
        DebugPrint("WARNING: DialsOffset of %s holds %d bytes; the %d after byte %d are not read\n", where, size,
                   size - kSize, kSize);
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    DialsOffset d;
    d.pivotX = ReadLES32(p + 24);
    d.pivotY = ReadLES32(p + 28);
    d.needlePivotU = ReadLEFloat(p + 32);
    d.needlePivotV = ReadLEFloat(p + 36);
    d.baseAngle = ReadLEFloat(p + 40);
    d.degreesPerMph = ReadLEFloat(p + 44);
    d.damageSweep = ReadLEFloat(p + 48);
    // One infinite or not-a-number field would spread through the needle's sines, cosines and
    // rounded positions, so the whole layout is refused.
    for (float f : {d.needlePivotU, d.needlePivotV, d.baseAngle, d.degreesPerMph, d.damageSweep}) {
        if (!std::isfinite(f)) {
            DebugPrint("ERROR: DialsOffset of %s holds a value that is not a number: the speedometer is left out\n",
                       where);
            return false;
        }
    }
    *out = d;
    return true;
}

HudSpeedo::HudSpeedo() {
    SetBorderWidth(0);
    m_Speed.rate = 150.0f;
    m_Damage.rate = 50.0f;
    Reset();
}

// Damage goes back to 100 rather than 0, so after a reset the needle swings down to the real
// value: with a target of 0 and a rate of 50 that takes 2 seconds.
void HudSpeedo::Reset() {
    for (Sprite2D*& image : m_Images) image = nullptr;
    m_Dial = DialsOffset{};
    m_HasDial = false;
    m_Speed.value = m_Speed.target = 0.0f;
    m_Damage.value = m_Damage.target = 100.0f;
}

// Starts from a full reset, so a null archive or a missing picture leaves null images behind
// instead of those of the previous archive.
void HudSpeedo::TakeArchive(Archive* source) {
    Reset();
    ArchivePC* pc = static_cast<ArchivePC*>(source);
    if (pc) {
        for (int i = 0; i < IMAGE_COUNT; ++i) m_Images[i] = static_cast<Sprite2D*>(pc->GetImage(kImageNames[i], false));
        int32_t size = 0;
        const void* dial = pc->GetFile("DialsOffset", &size, false);
        m_HasDial = DialsOffset::Read(dial, size, pc->GetFileName(), &m_Dial);
    }
    const Sprite2D* speedo = m_Images[SPEEDO];
    // Without a dial picture the element has no size and sits at 615, 470 itself; a 128 x 128 dial
    // is placed at 487, 342.
    const int32_t w = speedo ? speedo->GetWidth() : 0, h = speedo ? speedo->GetHeight() : 0;
    SetSize(w, h, true);
    SetPosition(615 - w, 470 - h, true);
    m_Speed.value = m_Speed.target = 0.0f;
    m_Damage.value = m_Damage.target = 100.0f;
}

void HudSpeedo::Update() {
    GUIElement::Update();
    const float dt = States::GetStepTime();
    m_Speed.Update(dt);
    m_Damage.Update(dt);
}

// Only the upper end is limited. A base of 180 with 2 degrees per mph shows 280 at 50 mph.
float HudSpeedo::NeedleAngle() const {
    return std::min(m_Dial.baseAngle + m_Dial.degreesPerMph * m_Speed.value, kMaxNeedleAngle);
}

// Half damage is the middle of the swing: 50 gives 0, while 0 and 100 give minus and plus half the
// sweep. With a sweep of 2, a damage of 75 gives 0.5 radians.
float HudSpeedo::DamageAngle() const { return (m_Damage.value * 0.01f - 0.5f) * m_Dial.damageSweep; }

void HudSpeedo::Pivot(float* x, float* y) const {
    int32_t left = 0, top = 0;
    GetClientArea(&left, &top, nullptr, nullptr);
    *x = float(left + m_Dial.pivotX);
    *y = float(top + m_Dial.pivotY);
}

void HudSpeedo::Draw() {
    Sprite2D* dial = m_Images[SPEEDO];
    if (!dial || !m_HasDial) return;
    int32_t left = 0, top = 0;
    GetClientArea(&left, &top, nullptr, nullptr);
    dial->DrawSized(left, top, kDialDepth, dial->GetWidth(), dial->GetHeight(), kDialColour);
    float px, py;
    Pivot(&px, &py);
    if (Sprite2D* needle = m_Images[NEEDLE]) {
        // Turned about the needle picture's own pivot, a quarter turn on from the angle.
        const float angle = NeedleAngle() + 90.0f;
        const float c = std::cos(angle * kDegrees), s = std::sin(angle * kDegrees);
        const float w = float(needle->GetWidth()), h = float(needle->GetHeight());
        // Offset of the picture's pivot from its centre, in pixels: a fraction of 0.75 on a width
        // of 100 gives 25.
        const float qx = (m_Dial.needlePivotU - 0.5f) * w, qy = (m_Dial.needlePivotV - 0.5f) * h;
        // The offset is rotated and taken from the dial's pivot, which gives the centre that keeps
        // the picture's pivot fixed there. With an offset of (25, 0) and a drawn angle of 90 the
        // centre lies 25 pixels above the pivot.
        const float cx = px - (qx * c - qy * s), cy = py - (qx * s + qy * c);
        needle->DrawRotated(int32_t(std::lround(cx)), int32_t(std::lround(cy)), kNeedleDepth, needle->GetWidth(),
                            needle->GetHeight(), angle, 0xFFFFFFFFu);
    }
    if (Sprite2D* damage = m_Images[DAMAGE]) {
        const float a = DamageAngle();
        const float half = float(damage->GetHeight()) / 2.0f;
        // The centre lies half a picture height from the pivot, so the needle's end stays on it.
        // At angle 0 the picture hangs straight down, and positive angles carry it to the left.
        const float cx = px - std::sin(a) * half, cy = py + std::cos(a) * half;
        // DamageAngle works in radians, so the angle is converted to degrees here, the unit the
        // speed needle also passes.
        damage->DrawRotated(int32_t(std::lround(cx)), int32_t(std::lround(cy)), kDamageDepth, damage->GetWidth(),
                            damage->GetHeight(), a / kDegrees, 0xFFFFFFFFu);
    }
}

HudMapTrim::HudMapTrim() { SetBorderWidth(0); }

void HudMapTrim::Draw() {
    if (!m_Map || !m_Image) return;
    // Centred where the map draws its picture (its position is its centre).
    const int32_t w = m_Image->GetWidth(), h = m_Image->GetHeight();
    const int32_t x = int32_t(std::lround(m_Map->GetX())) - w / 2, y = int32_t(std::lround(m_Map->GetY())) - h / 2;
    // The ring takes its opacity from the map, so the two fade together.
    const uint32_t alpha = uint32_t(std::clamp(int32_t(m_Map->GetOpacity() * 255.0f), 0, 255));
    m_Image->DrawSized(x, y, m_Map->GetDepth() + 5, w, h, (alpha << 24) | 0x00FFFFFFu);
}
