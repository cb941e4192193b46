/*
 * Reads materials from archive records, clones them and changes their state. Each material has a
 * record of its own, but all drawing state is reached through the record pointer, which in a fresh
 * copy leads to the source's record. A setter that writes through that pointer therefore also
 * changes the source until the copy takes its own record. Read comes first and FinishBinding
 * later, once the images can be looked up. A source keeps its copies in a chain and deletes those
 * still alive when it is destroyed, while a copy destroyed earlier takes itself out.
 */
#include "scene/PCMaterial.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"
#include "scene/keyframes/TextureTransform.h"
#include "scene/materials/ArchiveArena.h"
#include "scene/materials/MaterialAnimReader.h"

#include <cstring>
#include <new>

namespace {

constexpr float kHalfPi = 1.5707963267948966f;

// The built-in light-sprite records of sprite modes 1 to 6: intensity facing and edge,
// the four sizes, the third pair, maximum and fade distance, angle, two-sided.
const GlowParams kBuiltInSprites[6] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 1000.0f, 0, 1},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 1000.0f, 0, 1},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 1000.0f, 0, 1},
    {1.0f, -0.25f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 8.0f, 0, 0},
    {1.0f, -0.66f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 1000.0f, 0, 1},
    {1.0f, -1.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 150.0f, 5.0f, 0, 0},
};

// The angle word of the records (pi/2) as the record stores it.
uint32_t AngleWord() {
    uint32_t bits;
    // The record field is an integer, so the float's bits are copied unchanged: pi/2 becomes
    // 0x3FC90FDB.
    std::memcpy(&bits, &kHalfPi, 4);
    return bits;
}

// The mode must be 1 to 6, as it indexes the table at mode - 1: mode 4 takes the fourth row. Read
// calls this only for a mode that is neither 0 nor kSpriteOwnRecord.
GlowParams BuiltInSprite(int mode) {
    GlowParams p = kBuiltInSprites[mode - 1];
    p.unused = AngleWord();
    return p;
}

// A 48-byte light-sprite record, field by field.
bool ReadSpriteRecord(ChunkCursor* c, GlowParams* p) {
    // One check covers all the reads below, whose results are therefore not tested: ten floats (40
    // bytes), the angle word (4) and the last word (4).
    if (!c->Has(48)) return false;
    float* fields[] = {&p->facingIntensity, &p->sideIntensity, &p->facingWidth, &p->facingHeight,
                       &p->sideWidth,       &p->sideHeight,    &p->facingAngle, &p->sideAngle,
                       &p->maximumDistance, &p->distanceScale};
    for (float* f : fields) c->ReadF32(f);
    c->ReadU32(&p->unused);
    // Only the first byte of the last word is used; the other three are skipped with it.
    p->doubleSided = *c->Here();
    c->Skip(4);
    return true;
}

}  // namespace

// Both the record pointer and the tick's owner lead back into this object, so a material must stay
// at the address where it was built.
PCMaterial::PCMaterial() : record(&ownRecord) { m_Tick.owner = this; }

// Returns null after any failure, with everything built so far destroyed. Memory taken from an
// arena stays with the arena.
PCMaterial* PCMaterial::Read(ArchivePC* archive, ChunkCursor* cursor, ArchiveArena* arena) {
    PCMaterial* m = arena ? ArenaNew<PCMaterial>(arena) : new (std::nothrow) PCMaterial;
    if (!m) return nullptr;
    m->m_InArena = arena != nullptr;
    // A material read into an arena is destroyed in place; its memory is the arena's.
    auto discard = [m] {
        if (m->m_InArena) {
            m->~PCMaterial();
        } else {
            delete m;
        }
    };
    MaterialRecord& r = m->ownRecord;
    uint16_t programLength = 0;
    uint32_t count = 0;
    const uint8_t* program = nullptr;
    // The final Has(4) covers the glow byte and the three kept bytes, which are taken straight
    // from the data below.
    if (!cursor->ReadU32(&m->m_ImageBase) || !cursor->ReadU16(&r.flags) || !cursor->ReadU16(&r.kind) ||
        !cursor->ReadU16(&r.textureAnimation) || !cursor->ReadU16(&programLength) || !cursor->Has(4)) {
        DebugPrint("ERROR: material: the record ends inside its header\n");
        discard();
        return nullptr;
    }
    // A stored length above 32767 turns negative here (0xFFFF becomes -1) and then counts as no
    // program, since only a length above 0 is read.
    r.programLength = int16_t(programLength);
    r.glow = cursor->Here()[0];
    std::memcpy(r.kept, cursor->Here() + 1, 3);
    cursor->Skip(4);
    // The count is held against the remaining data before it sizes an allocation; the 64-bit
    // product cannot wrap.
    if (!cursor->ReadU32(&r.vertexShaderId) || !cursor->ReadU32(&r.pixelShaderId) || !cursor->ReadU32(&count) ||
        !cursor->Has(uint64_t(count) * 4)) {
        DebugPrint("ERROR: material: the record ends inside its header\n");
        discard();
        return nullptr;
    }
    // The images are bound after the archive's objects exist.
    r.flags = uint16_t(r.flags & ~FLAG_ENABLED);
    if (count) {
        r.elements = arena ? static_cast<MaterialElement**>(arena->Allocate(sizeof(MaterialElement*) * count))
                           : new (std::nothrow) MaterialElement*[count]();
        if (!r.elements) {
            discard();
            return nullptr;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        MaterialElement* e = MaterialElement::Create(cursor, arena);
        if (!e) {
            // The stage count covers only finished elements, because the destructor walks that
            // many. If the third element fails (i = 2), elements 0 and 1 are destroyed and the
            // unset slots are not touched.
            r.stageCount = i;
            discard();
            return nullptr;
        }
        r.elements[i] = e;
        r.stageCount = i + 1;
    }
    if (r.programLength > 0) {
        if (!cursor->Has(uint64_t(r.programLength) * 2)) {
            DebugPrint("ERROR: material: its animation program runs past the record\n");
            discard();
            return nullptr;
        }
        // The program is not copied here: this pointer into the cursor's data is what is handed to
        // the animation at the end.
        program = cursor->Here();
        cursor->Skip(size_t(r.programLength) * 2);
    }
    // The texture-transform block and the sprite record follow the program; the
    // cursor stays after the program.
    ChunkCursor after = *cursor;
    if (r.textureAnimation != 0) {
        if (!DecodeTextureTransformTracks(&after, &r.textureAnim)) {
            DebugPrint("ERROR: material: its texture animation is damaged\n");
            discard();
            return nullptr;
        }
        // A block of no length cannot be stepped: it stays, unregistered.
        if (r.textureAnim->length > 0) {
            // The result is remembered so that the destructor removes only a tick that was added.
            // This also holds when the sprite record below fails and the material is discarded.
            m->m_Ticking = MaterialFrameTicker::Instance().Add(&m->m_Tick);
        } else {
            DebugPrint("WARNING: material: a texture animation of length %d is not stepped\n",
                       int(r.textureAnim->length));
        }
    }
    const int spriteMode = r.glow & 7;
    if (spriteMode == kSpriteOwnRecord) {
        if (!ReadSpriteRecord(&after, &m->m_OwnSprite)) {
            DebugPrint("ERROR: material: its light-sprite record runs past the record\n");
            discard();
            return nullptr;
        }
        // The pointer leads into this object, which is why Clone has to redirect it to the copy's
        // own sprite data.
        r.glowParams = &m->m_OwnSprite;
    } else if (spriteMode != 0) {
        m->m_OwnSprite = BuiltInSprite(spriteMode);
        r.glowParams = &m->m_OwnSprite;
    }
    m->m_IsSprite = spriteMode != 0;
    // The animation joins the global set only once the material is whole.
    if (program) r.materialAnim = CreateMaterialAnim(archive, m, program, r.programLength);
    return m;
}

// Gives each element the image of its frame 0, unless it has no frames or that frame's reference
// is negative, and looks up both shaders by their ids. FLAG_ENABLED stays clear here;
// SetImagesBound sets it.
void PCMaterial::FinishBinding() {
    for (uint32_t i = 0; i < record->stageCount; ++i) {
        MaterialElement* e = record->elements[i];
        if (e && e->GetFrameCount() > 0 && e->GetFrameRef(0) >= 0) e->SetImage(e->GetFrameClamped(0));
    }
    record->vertexShader = GrFindVertexShader(record->vertexShaderId);
    record->pixelShader = GrFindPixelShader(record->pixelShaderId);
}

// Replaces detail shaders by their plain counterparts and keeps only the first stage.
// VS_LIT_DETAIL with PS_LIT_DETAIL_MOD2X, for example, becomes VS_LIT_SIMPLE with PS_LIT_SIMPLE.
// Returns true only if a shader changed; with no detail shader in use, the stages are left alone
// too.
bool PCMaterial::DropDetailLayers() {
    uint32_t vs = record->vertexShaderId, ps = record->pixelShaderId;
    switch (vs) {
    case VS_DETAIL:
    case VS_SIMPLE_DETAIL_SIMPLE: vs = VS_SIMPLE; break;
    case VS_LIT_DETAIL: vs = VS_LIT_SIMPLE; break;
    case VS_DETAIL_UV_ANIM: vs = VS_SIMPLE_UV_ANIM; break;
    default: break;
    }
    switch (ps) {
    case PS_DETAIL_MOD2X:
    case PS_DETAIL_ADD:
    case PS_DETAIL_SUB:
    case PS_DETAIL_MOD2X_MASK: ps = PS_SIMPLE; break;
    case PS_LIT_DETAIL_MOD2X: ps = PS_LIT_SIMPLE; break;
    default: break;
    }
    // A copy drawing with its source's record leaves it to the source.
    if (record != &ownRecord || (vs == ownRecord.vertexShaderId && ps == ownRecord.pixelShaderId)) return false;
    ownRecord.vertexShaderId = vs;
    ownRecord.pixelShaderId = ps;
    ownRecord.vertexShader = GrFindVertexShader(vs);
    ownRecord.pixelShader = GrFindPixelShader(ps);
    // The stages past the first go as DeleteOwnElements lets them go.
    for (uint32_t i = 1; i < ownRecord.stageCount; ++i) {
        MaterialElement*& e = ownRecord.elements[i];
        if (m_InArena) {
            if (e) e->~MaterialElement();
        } else {
            delete e;
        }
        // The element is gone whichever way it was destroyed, so no pointer to it may remain in
        // the array.
        e = nullptr;
    }
    // With the count cut to 1, the destructor's walk ends before the emptied slots. A count of 0
    // stays 0.
    if (ownRecord.stageCount > 1) ownRecord.stageCount = 1;
    return true;
}

// Builds a heap copy whose own record is complete, with cloned elements, but which at first draws
// with the record this material uses. Because everything is prepared here, a later switch only has
// to change the record pointer.
PCMaterial* PCMaterial::Clone() {
    PCMaterial* copy = new (std::nothrow) PCMaterial;
    if (!copy) return nullptr;
    MaterialRecord& r = copy->ownRecord;
    const MaterialRecord& s = *record;
    r.flags = s.flags;
    r.kind = s.kind;
    r.textureAnimation = s.textureAnimation;
    r.programLength = s.programLength;
    r.glow = s.glow;
    std::memcpy(r.kept, s.kept, 3);
    r.vertexShaderId = s.vertexShaderId;
    r.vertexShader = s.vertexShader;
    r.pixelShaderId = s.pixelShaderId;
    r.pixelShader = s.pixelShader;
    // The own record shares the source's animation, texture animation and sprite
    // data, so that it draws the same once it is used.
    r.materialAnim = s.materialAnim;
    r.textureAnim = s.textureAnim;
    copy->m_OwnSprite = m_OwnSprite;
    copy->m_IsSprite = m_IsSprite;
    // Sprite data inside this material is replaced by the copy's duplicate, so later sprite
    // changes on the two stay apart. A pointer to any other sprite data is kept as it is.
    r.glowParams = s.glowParams == &m_OwnSprite ? &copy->m_OwnSprite : s.glowParams;
    if (s.stageCount) {
        r.elements = new (std::nothrow) MaterialElement*[s.stageCount]();
        if (!r.elements) {
            delete copy;
            return nullptr;
        }
        for (uint32_t i = 0; i < s.stageCount; ++i) {
            // Empty slots stay empty, so code that walks the stages has to expect null elements.
            r.elements[i] = s.elements[i] ? s.elements[i]->Clone() : nullptr;
            r.stageCount = i + 1;
        }
    }
    copy->m_ImageBase = m_ImageBase;
    // From here on the copy shares the record, and what is set through it shows on both.
    copy->record = record;
    copy->m_IsCopy = true;
    // A copy of a copy joins the chain of the material that owns the record.
    PCMaterial* source = m_IsCopy && m_Source ? m_Source : this;
    copy->m_Source = source;
    // The link field has two roles: in a source it is the head of the chain, in a copy the next
    // older copy. Cloning A into B and then B into C gives the chain A, C, B.
    copy->m_CopiesLink = source->m_CopiesLink;
    source->m_CopiesLink = copy;
    return copy;
}

// Works on the own record, never on a shared one, so a copy cannot destroy its source's elements.
// In an arena the elements are only destroyed in place and the array is left where it is.
void PCMaterial::DeleteOwnElements() {
    for (uint32_t i = 0; i < ownRecord.stageCount; ++i) {
        if (m_InArena) {
            if (ownRecord.elements[i]) ownRecord.elements[i]->~MaterialElement();
        } else {
            delete ownRecord.elements[i];
        }
    }
    if (!m_InArena) delete[] ownRecord.elements;
    ownRecord.elements = nullptr;
    ownRecord.stageCount = 0;
}

void PCMaterial::Unlink(PCMaterial* copy) {
    // Walking the links themselves rather than the materials lets the head and a middle entry be
    // removed in the same way. A copy that is not in the chain changes nothing.
    for (PCMaterial** p = &m_CopiesLink; *p; p = &(*p)->m_CopiesLink) {
        if (*p == copy) {
            *p = copy->m_CopiesLink;
            return;
        }
    }
}

// A copy deletes only the elements it cloned and leaves its source's chain; a source
// deletes its own elements and the copies still alive. The texture animation block
// belongs to the material that read it.
PCMaterial::~PCMaterial() {
    // The ticker holds a pointer to m_Tick inside this object, so it has to let go before anything
    // is torn down.
    if (m_Ticking) MaterialFrameTicker::Instance().Remove(&m_Tick);
    if (m_IsCopy) {
        // The source is null when the source itself is deleting this copy; the chain is then
        // already taken care of.
        if (m_Source) m_Source->Unlink(this);
        DeleteOwnElements();
        return;
    }
    DeleteOwnElements();
    // Any copy still in the chain dies with its source, so another holder must have deleted or
    // dropped its copy before then.
    while (m_CopiesLink) {
        PCMaterial* copy = m_CopiesLink;
        m_CopiesLink = copy->m_CopiesLink;
        // Without this the copy's destructor would call back into the source that is being
        // destroyed.
        copy->m_Source = nullptr;
        delete copy;
    }
    // Copies have returned above, since they hold the same pointer and must not free the block a
    // second time.
    if (ownRecord.textureAnim) FreeTextureTransformTracks(ownRecord.textureAnim);
}

void PCMaterial::SetBlendMode(int32_t mode) {
    if (MaterialElement* e = FirstLayer()) e->SetBlendMode(mode);
}

void PCMaterial::SetDepthWrite(bool on) {
    // The flag is stored negated, so switching depth writes on clears the bit. SetDepthTest works
    // the same way.
    record->flags = on ? uint16_t(record->flags & ~FLAG_NO_DEPTH_WRITE) : uint16_t(record->flags | FLAG_NO_DEPTH_WRITE);
}

void PCMaterial::SetDepthTest(bool on) {
    record->flags = on ? uint16_t(record->flags & ~FLAG_NO_DEPTH_TEST) : uint16_t(record->flags | FLAG_NO_DEPTH_TEST);
}

void PCMaterial::SetLayerTranslation(float u, float v, int32_t layer) {
    // A layer out of range or an empty slot is ignored.
    if (layer >= 0 && uint32_t(layer) < record->stageCount && record->elements[layer]) {
        record->elements[layer]->SetTranslation(u, v);
    }
}

void PCMaterial::StepTextureAnimation(int32_t frame) {
    const TextureTransformTracks* tracks = record->textureAnim;
    MaterialElement* e = FirstLayer();
    // The length test also protects the remainder below from a division by zero.
    if (!tracks || tracks->length <= 0 || !e) return;
    int32_t time = frame % tracks->length;
    // The remainder takes the sign of the frame, so a negative one is moved up into range: with
    // length 30, frame 65 gives 5, and frame -7 gives -7 and then 23.
    if (time < 0) time += tracks->length;
    float m[16];
    BuildTextureTransform(tracks, time, m);
    e->SetMatrix(m);
}

void PCMaterial::SetImagesBound(bool bound) {
    record->flags = bound ? uint16_t(record->flags | FLAG_ENABLED) : uint16_t(record->flags & ~FLAG_ENABLED);
}

void PCMaterial::SetImage(Sprite2D* image) {
    if (MaterialElement* e = FirstLayer()) e->SetImage(image);
}

// Takes over the first layer's current image, its frames, three paint indices and shade, then
// marks the images as bound. If either material has no first layer, nothing changes, not even the
// flag.
void PCMaterial::CopyImagesFrom(const PCMaterial* other) {
    MaterialElement* mine = FirstLayer();
    const MaterialElement* theirs = other ? other->FirstLayer() : nullptr;
    if (!mine || !theirs) return;
    mine->SetImage(theirs->GetImage());
    const uint32_t frames = theirs->GetFrameCount();
    for (uint32_t j = 0; j < frames; ++j) mine->SetFrame(int32_t(j), theirs->GetFrameClamped(int32_t(j)));
    for (int32_t i = 0; i < 3; ++i) mine->SetPaintIndex(i, uint8_t(theirs->GetPaintIndex(i)));
    mine->SetShade(theirs->GetShade());
    SetImagesBound(true);
}

bool PCMaterial::HasImage() const {
    const MaterialElement* e = FirstLayer();
    return e && e->GetImage();
}

void PCMaterial::SetWrap(bool wrap) {
    if (MaterialElement* e = FirstLayer()) {
        e->SetAddressU(wrap ? 1 : 3);
        e->SetAddressV(wrap ? 1 : 3);
    }
}

int32_t PCMaterial::GetWidth() const {
    const MaterialElement* e = FirstLayer();
    // The size comes from the image's own Material; a missing layer, image or Material gives 0.
    const Material* m = e && e->GetImage() ? e->GetImage()->GetMaterial() : nullptr;
    return m ? int32_t(m->GetWidth()) : 0;
}

int32_t PCMaterial::GetHeight() const {
    const MaterialElement* e = FirstLayer();
    const Material* m = e && e->GetImage() ? e->GetImage()->GetMaterial() : nullptr;
    return m ? int32_t(m->GetHeight()) : 0;
}

bool PCMaterial::HasTextureMatrix() const {
    const MaterialElement* e = FirstLayer();
    return e && e->GetKind() == MaterialElement::KIND_TEXTURE_MATRIX;
}

bool PCMaterial::HasPaintRange() const {
    const MaterialElement* e = FirstLayer();
    // A paint index of 0 counts as no paint range.
    return e && e->GetPaintIndex(0) > 0;
}

bool PCMaterial::HasTwoPaintRanges() const {
    const MaterialElement* e = FirstLayer();
    // Only the first two of the three paint indices are looked at.
    return e && e->GetPaintIndex(0) > 0 && e->GetPaintIndex(1) > 0;
}

void PCMaterial::SetFrame(int32_t i) {
    if (MaterialElement* e = FirstLayer()) e->SetCurrentFrame(i);
}

int32_t PCMaterial::GetFrame() const {
    const MaterialElement* e = FirstLayer();
    return e ? int32_t(e->GetCurrentFrame()) : 0;
}

int32_t PCMaterial::GetFrameCount() const {
    const MaterialElement* e = FirstLayer();
    return e ? int32_t(e->GetFrameCount()) : 0;
}

// Only logs; the setters that call it store their values all the same, and MakeSprite then
// switches the record to them.
void PCMaterial::SpriteSetterWarning() const {
    if (!m_IsSprite) DebugPrint("Setting sprite data on material that is not a sprite!\n");
}

void PCMaterial::SetSpriteIntensity(float facing, float edge, bool twoSided) {
    SpriteSetterWarning();
    m_OwnSprite.facingIntensity = facing;
    m_OwnSprite.sideIntensity = edge;
    m_OwnSprite.doubleSided = twoSided ? 1 : 0;
    MakeSprite();
}

// Changes the four sizes alone. The other fields keep what m_OwnSprite holds, for instance the
// built-in values that Read put there for modes 1 to 6.
void PCMaterial::SetSpriteSize(float widthFacing, float heightFacing, float widthEdge, float heightEdge) {
    SpriteSetterWarning();
    m_OwnSprite.facingWidth = widthFacing;
    m_OwnSprite.facingHeight = heightFacing;
    m_OwnSprite.sideWidth = widthEdge;
    m_OwnSprite.sideHeight = heightEdge;
    MakeSprite();
}

void PCMaterial::SetSpriteThird(float facing, float edge) {
    SpriteSetterWarning();
    m_OwnSprite.facingAngle = facing;
    m_OwnSprite.sideAngle = edge;
    MakeSprite();
}

void PCMaterial::SetSpriteData(const GlowParams& data) {
    SpriteSetterWarning();
    // Replaces every field, including the angle word, unlike the setters above.
    m_OwnSprite = data;
    MakeSprite();
}

void PCMaterial::MakeSprite() {
    // A copy still drawing with its source's record takes its own first: the record
    // then points at this material's sprite data, and the source is left as it was.
    if (m_IsCopy && record != &ownRecord) UseOwnRecord();
    // Only the low three bits, the sprite mode, are replaced; the higher bits, among them the two
    // that SetTrailOn uses, stay as they are.
    record->glow = uint8_t((record->glow & ~7) | kSpriteOwnRecord);
    record->glowParams = &m_OwnSprite;
}

// Moves the mode between bit 0x20 (off) and bit 0x80 (on): 0x27 becomes 0x87 when switched on and
// 0x27 again when switched off. With neither bit set, both calls do nothing, so a material without
// a trail does not gain one.
void PCMaterial::SetTrailOn(bool on) {
    uint8_t& mode = record->glow;
    if (on) {
        if (mode & 0x20) mode = uint8_t((mode | 0x80) & ~0x20);
    } else if (mode & 0x80) {
        mode = uint8_t((mode & ~0x80) | 0x20);
    }
}

void PCMaterial::SelectPalette(int32_t i) {
    if (MaterialElement* e = FirstLayer()) e->SelectPalette(i);
}
