// The map panel's set-up, its bounds script, its icon records and their fades. The
// drawing is in MapDraw.cpp.

#include "gameplay/map/Map.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// ---- MapIconEntry ----

const Matrix4& MapIconEntry::CurrentMatrix() {
    // A live object comes before the provider. With neither, the matrix stored last is returned,
    // so the icon keeps its last position. The reference is to the entry's own field and changes
    // with the next call.
    if (const PositionedObject* o = GetObject()) {
        matrix = o->GetMatrix();
    } else if (provider) {
        provider->GetIconMatrix(&matrix);
    }
    return matrix;
}

// Turns the local heading by the 3 by 3 rotation part of the matrix; the translation is left out
// because a direction has no position. A local heading of (0, 0, 1) yields elements 8, 9 and 10,
// normalised.
Vec3 MapIconEntry::Heading() {
    const Matrix4& m = CurrentMatrix();
    const Vec3 h{localHeading.x * m.m[0] + localHeading.y * m.m[4] + localHeading.z * m.m[8],
                 localHeading.x * m.m[1] + localHeading.y * m.m[5] + localHeading.z * m.m[9],
                 localHeading.x * m.m[2] + localHeading.y * m.m[6] + localHeading.z * m.m[10]};
    return h.Normalised();
}

// Copies all but the prev and next links, which belong to the list the record is in; the caller
// links the record afterwards.
void MapIconEntry::CopyFrom(const MapIconEntry& o) {
    matrix = o.matrix;
    drawCallback = o.drawCallback;
    userData = o.userData;
    object.Set(o.object.Get());
    localHeading = o.localHeading;
    provider = o.provider;
    colour = o.colour;
    image = o.image;
    rimImage = o.rimImage;
    material = o.material;
    visibility = o.visibility;
    width = o.width;
    height = o.height;
    offsetX = o.offsetX;
    offsetY = o.offsetY;
    fade = o.fade;
    rotates = o.rotates;
    pinned = o.pinned;
    scaled = o.scaled;
    held = o.held;
    onTop = o.onTop;
    group = o.group;
    free = o.free;
}

// ---- Map ----

namespace {

// The next token as a number of the script, or false (logged) when it is missing or not
// a finite number.
bool ReadNumber(ScriptReader& reader, const char* keyword, bool integer, float* out) {
    const char* token = reader.NextToken();
    char* end = nullptr;
    // An empty token has to be ruled out first, because it would parse as 0 with nothing left
    // over.
    if (token && token[0] != '\0') {
        if (integer) {
            // The whole token must be a decimal number, so "12abc" is refused. The limit also
            // refuses the extreme values strtol returns on overflow. The result is stored as a
            // float, so integers above 16777216 may be rounded.
            const long value = std::strtol(token, &end, 10);
            if (*end == '\0' && value >= -1000000000L && value <= 1000000000L) {
                *out = float(value);
                return true;
            }
        } else {
            const float value = std::strtof(token, &end);
            // strtof accepts "inf" and "nan" and returns infinity on overflow; isfinite refuses
            // them all.
            if (*end == '\0' && std::isfinite(value)) {
                *out = value;
                return true;
            }
        }
    }
    DebugPrint("ERROR: Map::ReadScript: %s wants a number, found '%s'\n", keyword, token ? token : "");
    return false;
}

// Stops at the first bad number. Entries before it have been written by then, so callers must not
// use the array after false.
bool ReadNumbers(ScriptReader& reader, const char* keyword, bool integer, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!ReadNumber(reader, keyword, integer, &out[i])) return false;
    }
    return true;
}

} // namespace

Map::Map() : m_Pulse(false) {
    m_Pulse.min = 0.0f;
    m_Pulse.max = 1.0f;
    // A value of 1 with a rate of 0 keeps the map at full alpha until the pulse is changed.
    m_Pulse.value = 1.0f;
    m_Pulse.rate = 0.0f;
    m_Centre.visibility = 0; // drawn once SetCentre has filled it
}

Map::~Map() { Clear(); }

// Empties the map first, so after any failure m_SetUp is false and adding, removing or updating
// icons does nothing. The archive has to be an ArchivePC, since it is cast without a check.
bool Map::Init(Archive* archive, const char* scriptName, uint16_t capacity) {
    Clear();
    m_Capacity = capacity;
    m_Archive = archive;
    // ReadScript works from m_Archive and this name, so both are stored before it is called.
    std::snprintf(m_ScriptName, sizeof m_ScriptName, "%s", scriptName ? scriptName : "");
    if (!archive) return false;
    if (!ReadScript()) return false;
    m_Image = static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage("IMG_MAP", false));
    if (!m_Image) {
        DebugPrint("ERROR: Map::Init: archive %s has no picture IMG_MAP; the map stays empty\n",
                   archive->GetFileName());
        return false;
    }
    // The picture is clamped at its edges: off the picture the map shows its border.
    m_Image->SetBlend(0);
    // AllocateIcons chains the records in front of m_Free, so the list must start out empty.
    m_Active = nullptr;
    m_Free = nullptr;
    AllocateIcons();
    m_ZoomTarget = m_Zoom = m_ZoomRate = 1.0f;
    m_HeadingUp = true;
    m_Mask = nullptr;
    m_Pulse.min = 0.0f;
    m_Pulse.max = 1.0f;
    m_Pulse.value = 1.0f;
    m_Pulse.rate = 0.0f;
    for (int i = 0; i < 3; ++i) m_Tint[i] = m_TintTarget[i] = 255;
    // At this rate a step time of 0.05 changes tint and icon fades by 25 of 255.
    m_FadeRate = 2.0f;
    m_MaskColour = 0xFFFFFFFFu;
    m_Count = 0;
    m_SetUp = true;
    return true;
}

bool Map::ReadScript() {
    int32_t size = 0;
    const void* text = m_Archive->GetFile(m_ScriptName, &size, false);
    if (!text || size <= 0) {
        DebugPrint("**********Map::ReadScript: failed to load map script from archive %s\n", m_Archive->GetFileName());
        return false;
    }
    ScriptReader reader;
    if (!reader.OpenBuffer(text, size, m_ScriptName)) {
        DebugPrint("**********Map::ReadScript: failed to load map script from archive %s\n", m_Archive->GetFileName());
        return false;
    }
    bool ok = true;
    float values[3];
    for (;;) {
        const char* token = reader.NextToken();
        // An empty token marks the end of the script unless it was a quoted string; an empty
        // quoted string goes on and is reported as an unexpected command.
        if (reader.GetTokenLength() == 0 && reader.GetTokenKind() != SCRIPT_TOKEN_STRING) break;
        if (reader.TokenIs("MIN") || reader.TokenIs("MAX")) {
            // Noted before the numbers are read, because reading moves the reader on and TokenIs
            // would then test a number.
            const bool min = reader.TokenIs("MIN");
            if (!(ok = ReadNumbers(reader, min ? "MIN" : "MAX", false, values, 3))) break;
            (min ? m_Min : m_Max) = Vec3{values[0], values[1], values[2]};
        } else if (reader.TokenIs("WIDTH") || reader.TokenIs("HEIGHT")) {
            const bool width = reader.TokenIs("WIDTH");
            if (!(ok = ReadNumbers(reader, width ? "WIDTH" : "HEIGHT", true, values, 1))) break;
            (width ? m_ScriptWidth : m_ScriptHeight) = int32_t(values[0]);
        } else if (reader.TokenIs("SEG_WIDTH") || reader.TokenIs("SEG_HEIGHT")) {
            // The number is read only to move past it, so that the next token is a keyword again.
            if (!(ok = ReadNumbers(reader, token, true, values, 1))) break;
        } else if (reader.TokenIs("BKGDCOLOUR")) {
            if (!(ok = ReadNumbers(reader, "BKGDCOLOUR", true, values, 3))) break;
        } else {
            DebugPrint("Unexpected command in script: %s%s%s\n", "'", token, "'");
            ok = false;
            break;
        }
    }
    // The loop leaves by break instead of return, so the reader is closed after errors as well.
    reader.CloseAll();
    // The map lies in the x and z plane: both spans must be positive, while y is not checked.
    if (ok && !(m_Max.x > m_Min.x && m_Max.z > m_Min.z)) {
        DebugPrint("ERROR: Map::ReadScript: %s in %s spans no area (MIN %g %g, MAX %g %g)\n", m_ScriptName,
                   m_Archive->GetFileName(), double(m_Min.x), double(m_Min.z), double(m_Max.x), double(m_Max.z));
        ok = false;
    }
    return ok;
}

// Resets the hold slots and puts the new records on the free list. If the allocation fails the map
// works with no records, and AddIcon returns null.
void Map::AllocateIcons() {
    for (int i = 0; i < kHoldSlots; ++i) {
        m_HoldSlots[i].SetMatrix(Matrix4::Identity());
        m_HoldInUse[i] = 0;
    }
    // One record less than the capacity.
    m_RecordCount = m_Capacity > 1 ? m_Capacity - 1 : 0;
    m_Records.reset(m_RecordCount > 0 ? new (std::nothrow) MapIconEntry[size_t(m_RecordCount)] : nullptr);
    if (!m_Records) m_RecordCount = 0;
    // Runs backwards so that record 0 ends up at the head and is handed out first.
    for (int32_t i = m_RecordCount - 1; i >= 0; --i) {
        MapIconEntry* e = &m_Records[size_t(i)];
        e->free = 1;
        e->prev = nullptr;
        e->next = m_Free;
        m_Free = e;
    }
}

// Deletes the records, so each pointer AddIcon returned becomes invalid. The centre is not one of
// those records and is reset field by field.
void Map::Clear() {
    m_Active = nullptr;
    m_Free = nullptr;
    m_Records.reset();
    m_RecordCount = 0;
    for (int i = 0; i < kHoldSlots; ++i) {
        m_HoldSlots[i].SetMatrix(Matrix4::Identity());
        m_HoldInUse[i] = 0;
    }
    m_Image = nullptr;
    m_Mask = nullptr;
    m_Centre.object.Set(nullptr);
    m_Centre.provider = nullptr;
    m_Centre.image = nullptr;
    m_Centre.rimImage = nullptr;
    m_Centre.material = nullptr;
    m_Centre.drawCallback = nullptr;
    m_Centre.matrix = Matrix4::Identity();
    m_Centre.visibility = 0;
    m_CentreSet = false;
    m_Count = 0;
    m_SetUp = false;
}

// Puts the record at the head, so the newest icon comes first. The caller must already have taken
// it off the free list, because its next link is overwritten here.
void Map::PushActive(MapIconEntry* e) {
    e->free = 0;
    e->prev = nullptr;
    e->next = m_Active;
    if (m_Active) m_Active->prev = e;
    m_Active = e;
    ++m_Count;
}

void Map::FillRecord(MapIconEntry* e, const MapIcon& icon, bool centre) {
    e->drawCallback = icon.drawCallback;
    e->userData = icon.userData;
    e->object.Set(icon.object);
    // An icon with an object ignores its provider, the same precedence CurrentMatrix uses.
    e->provider = icon.object ? nullptr : icon.provider;
    e->matrix = Matrix4::Identity();
    e->localHeading = icon.localHeading;
    e->colour = icon.colour;
    e->image = icon.image;
    e->material = icon.material;
    e->visibility = icon.visibility;
    e->offsetX = icon.offsetX;
    e->offsetY = icon.offsetY;
    e->rotates = icon.rotates;
    e->onTop = icon.onTop;
    // A width below 1 replaces both sizes: width 0 with height 20 becomes 10 by 10. The height is
    // not tested by itself.
    if (icon.width < 1) {
        e->width = e->height = 10;
    } else {
        e->width = icon.width;
        e->height = icon.height;
    }
    // The centre is in no group and is not held or faded through here, so these fields of its
    // record keep their values.
    if (!centre) {
        e->rimImage = icon.rimImage;
        e->pinned = icon.pinned;
        e->scaled = icon.scaled;
        e->group = icon.group;
        e->held = 0;
        e->fade = 0;
    }
}

// Returns null when the map is not set up, no icon is given or the records are used up. The map
// keeps ownership, and a removed record is reused for a later icon, so drop the pointer after
// removal.
MapIconEntry* Map::AddIcon(const MapIcon* icon) {
    if (!m_SetUp || !icon || !m_Free) return nullptr;
    MapIconEntry* e = m_Free;
    m_Free = e->next;
    PushActive(e);
    FillRecord(e, *icon, false);
    return e;
}

void Map::SetCentre(const MapIcon* icon) {
    if (!m_SetUp || !icon) return;
    FillRecord(&m_Centre, *icon, true);
    m_CentreSet = true;
}

// With hold the icon stays listed and fades out at its last position, and Update removes it at the
// end. It goes at once without hold, when no slot is left, or when it is already held. A second
// removal of a free record does nothing.
void Map::RemoveIcon(MapIconEntry* e, bool hold) {
    if (!m_SetUp || !e || e->free) return;
    if (hold && !e->held) {
        for (int i = 0; i < kHoldSlots; ++i) {
            if (m_HoldInUse[i]) continue;
            m_HoldInUse[i] = 1;
            // The position is copied before the slot replaces the object, because CurrentMatrix
            // still reads that object.
            m_HoldSlots[i].SetMatrix(e->CurrentMatrix());
            e->object.Set(&m_HoldSlots[i]);
            e->provider = nullptr;
            e->held = 1;
            e->fade = 1;
            return;
        }
    }
    if (!m_Active) return;
    // Gives the hold slot back, found by comparing addresses, so another icon can use it.
    if (e->held) {
        for (int i = 0; i < kHoldSlots; ++i) {
            if (e->object.Get() == &m_HoldSlots[i]) {
                m_HoldSlots[i].SetMatrix(Matrix4::Identity());
                m_HoldInUse[i] = 0;
            }
        }
        e->held = 0;
    }
    if (e->prev) {
        e->prev->next = e->next;
    } else {
        m_Active = e->next;
    }
    if (e->next) e->next->prev = e->prev;
    e->object.Set(nullptr);
    e->provider = nullptr;
    e->free = 1;
    e->prev = nullptr;
    e->next = m_Free;
    m_Free = e;
    --m_Count;
}

void Map::RemoveIconGroup(uint8_t group, bool hold) {
    for (MapIconEntry* e = m_Active; e;) {
        // Taken before the removal, which points e->next into the free list and would lead the
        // walk astray.
        MapIconEntry* next = e->next;
        if (e->group == group) RemoveIcon(e, hold);
        e = next;
    }
}

void Map::RemoveObjectIcons(const Object* object) {
    // Icons placed by a provider have a null object, so a null argument would otherwise remove
    // them all. Held icons now refer to their slot, so they do not match and finish their fade.
    if (!object) return;
    for (MapIconEntry* e = m_Active; e;) {
        MapIconEntry* next = e->next;
        if (e->object.Get() == object) RemoveIcon(e, false);
        e = next;
    }
}

void Map::SetIconColour(MapIconEntry* e, uint32_t colour, int32_t onTop) {
    if (!m_SetUp || !e) return;
    e->colour = colour;
    // An onTop of -1 leaves the present setting alone.
    if (onTop != -1) e->onTop = uint8_t(onTop);
}

void Map::SetObjectIconColour(const Object* object, uint32_t colour, int32_t onTop) {
    for (MapIconEntry* e = m_Active; e; e = e->next) {
        if (e->object.Get() == object) SetIconColour(e, colour, onTop);
    }
}

void Map::StartIconFade(MapIconEntry* e, int32_t mode) {
    if (!m_SetUp || !e) return;
    // For an icon of alpha 200, mode 1 starts at -199 and counts up to 0, so it appears; mode 2
    // starts at 1 and counts up to 200, so it disappears. Any other mode shows it at once.
    e->fade = mode == 1 ? int16_t(1 - e->Alpha()) : mode == 2 ? int16_t(1) : int16_t(0);
}

bool Map::IsIconFadeDone(const MapIconEntry* e) const {
    // The two resting values are 0, fully shown, and the icon's own alpha, fully faded. A null
    // record counts as done.
    return !e || e->fade == 0 || e->fade == e->Alpha();
}

// Adds to the icons already here and stops when the records run out. Each copy goes to the head,
// so A, B, C in the other map become C, B, A here.
void Map::CopyIcons(const Map* other, bool copyCentre) {
    if (!m_SetUp || !other) return;
    if (copyCentre) {
        m_Centre.CopyFrom(other->m_Centre);
        m_CentreSet = other->m_CentreSet;
    }
    for (const MapIconEntry* o = other->m_Active; o && m_Free; o = o->next) {
        MapIconEntry* e = m_Free;
        m_Free = e->next;
        e->CopyFrom(*o);
        PushActive(e);
    }
}

void Map::SetZoom(float zoom, bool instant) {
    m_ZoomTarget = zoom;
    if (instant) m_Zoom = zoom;
}

void Map::SetSize(int32_t w, int32_t h) { GUIElement::SetSize(w, h, true); }

void Map::SetRimRadius(float radius) {
    // Limited to half the shorter side of the target size: at 200 by 100 a radius of 80 becomes
    // 50. SetSize does not adjust it again, so set the size first.
    m_RimRadius = std::min(radius, std::min(GetTargetWidth() * 0.5f, GetTargetHeight() * 0.5f));
}

void Map::SetColour(uint8_t r, uint8_t g, uint8_t b, bool instant) {
    m_TintTarget[0] = r;
    m_TintTarget[1] = g;
    m_TintTarget[2] = b;
    if (instant) std::memcpy(m_Tint, m_TintTarget, sizeof m_Tint);
}

// Call it after Init, which clears the mask and supplies the picture handed over here. A null
// material takes the mask away.
void Map::SetMask(PCMaterial* material) {
    m_Mask = material;
    if (!material) return;
    // The mask blends over what is behind it and is clamped at its edges; the picture
    // becomes its first texture.
    material->SetBlendMode(2);
    material->SetWrap(false);
    if (m_Image) material->SetImage(m_Image);
}

void Map::SetMaskColour(uint32_t colour) { m_MaskColour = colour; }

int32_t Map::CountHeldSlots() const {
    int32_t n = 0;
    for (uint8_t used : m_HoldInUse) n += used ? 1 : 0;
    return n;
}

int32_t Map::GetIconAlpha(const MapIconEntry* e) const {
    // The map's alpha and the fade are subtracted, not multiplied: icon 200 on a map at 128 gives
    // 73, and icon 200 with fade 150 on a full map gives 50. The sum is then limited to 0 to 255.
    const int32_t a = e->Alpha() + int32_t(m_Alpha) - 255 - std::abs(int32_t(e->fade));
    if (a < 1) return 0;
    if (a > 254) return 255;
    return a;
}

void Map::Update() {
    if (!m_SetUp) return;
    const float dt = States::GetStepTime();
    // Zoom toward its target, landing on it once within one rate of it.
    if (m_Zoom != m_ZoomTarget) {
        const float step = dt * m_ZoomRate;
        m_Zoom += m_Zoom < m_ZoomTarget ? step : -step;
        // Compared with the rate and not the step: at a rate of 1, a zoom from 1 to 3 moves
        // gradually until just past 2 and then jumps to 3.
        if (std::fabs(m_ZoomTarget - m_Zoom) < m_ZoomRate) m_Zoom = m_ZoomTarget;
    }
    m_Pulse.Update(dt);
    m_Alpha = uint8_t(std::clamp(int32_t(255.0f * m_Pulse.value), 0, 255));
    // Tint.
    const int32_t tintStep = int32_t(dt * m_FadeRate * 255.0f);
    // A step time too short for one whole unit changes nothing in this update.
    if (tintStep > 0 && std::memcmp(m_Tint, m_TintTarget, sizeof m_Tint) != 0) {
        for (int i = 0; i < 3; ++i) {
            const int32_t c = m_Tint[i], t = m_TintTarget[i];
            // A channel closer than one step takes the target itself, so it cannot overshoot or
            // leave 0 to 255.
            m_Tint[i] = uint8_t(std::abs(t - c) < tintStep ? t : c < t ? c + tintStep : c - tintStep);
        }
    }
    // Icon fades; a held record goes once its fade has ended.
    const int32_t step = int32_t(dt * m_FadeRate * -255.0f);
    for (MapIconEntry* e = m_Active; e;) {
        // Saved because RemoveIcon may move e to the free list during this pass.
        MapIconEntry* next = e->next;
        const int32_t alpha = e->Alpha();
        if (e->fade != 0 && e->fade != alpha) {
            const int32_t before = e->fade;
            int32_t after = before - step;
            bool ended = false;
            // An appearing icon ends exactly at 0; a disappearing one is limited to its alpha in
            // the same way below.
            if (before < 0 && after >= 0) {
                after = 0;
                ended = true;
            } else if (before > 0 && after >= alpha) {
                after = alpha;
                ended = true;
            }
            e->fade = int16_t(after);
            // Returns both the record and its hold slot. A faded icon that is not held stays in
            // the list, invisible, until it is removed.
            if (ended && e->held) RemoveIcon(e, false);
        }
        e = next;
    }
    GUIElement::Update();
}
