/*
 * Reads the texture-stage elements of a material and keeps the state that selects what they show.
 * Create picks the class from the type word, and that class's Read takes the rest, the derived
 * kinds reading their base's data before their own. Images are null after reading and are bound
 * later by number. Flip-books and palette layers then choose a frame or palette through
 * SetCurrentFrame, which clamps to what exists.
 */
#include "scene/materials/MaterialElement.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"
#include "scene/materials/ArchiveArena.h"

#include <cstring>
#include <new>

namespace {

template <class T> MaterialElement* Make(ArchiveArena* arena) {
    return arena ? static_cast<MaterialElement*>(ArenaNew<T>(arena)) : new (std::nothrow) T;
}

}  // namespace

MaterialElement* MaterialElement::Create(ChunkCursor* cursor, ArchiveArena* arena) {
    uint32_t type = 0;
    if (!cursor->ReadU32(&type)) {
        DebugPrint("ERROR: material element: the record ends before its type\n");
        return nullptr;
    }
    MaterialElement* e = nullptr;
    // Kind 2 makes the colour layer and kind 7 the environment cube, whatever their enumerator
    // names suggest.
    switch (type) {
    case KIND_TEXTURE: e = Make<TextureLayer>(arena); break;
    case KIND_FLIPBOOK: e = Make<FlipbookLayer>(arena); break;
    case KIND_ENVIRONMENT: e = Make<ColourLayer>(arena); break;
    case KIND_PALETTE: e = Make<PaletteLayer>(arena); break;
    case KIND_TEXTURE_MATRIX: e = Make<TexMatrixLayer>(arena); break;
    case KIND_TEXTURE_MATRIX_ALT: e = Make<FlipbookTexMatrixLayer>(arena); break;
    case KIND_PALETTE_FLIPBOOK: e = Make<PaletteFlipbookLayer>(arena); break;
    case KIND_LIGHTING: e = Make<EnvMapLayer>(arena); break;
    default:
        DebugPrint("ERROR: material element: type %u is not an element type (0-7)\n", type);
        return nullptr;
    }
    if (e && !e->Read(cursor)) {
        DebugPrint("ERROR: material element: the data of a type-%u element runs past the record\n", type);
        // An arena element's memory stays with the arena, but its destructor must still run,
        // because flip-book frames are on the heap.
        if (arena) {
            e->~MaterialElement();
        } else {
            delete e;
        }
        return nullptr;
    }
    return e;
}

bool TextureLayer::Read(ChunkCursor* cursor) {
    uint32_t image = 0, blend = 0;
    if (!cursor->ReadU32(&image) || !cursor->ReadU32(&blend) || !cursor->ReadU32(&m_Alpha) ||
        !cursor->ReadU32(&m_AddressU) || !cursor->ReadU32(&m_AddressV) || !cursor->ReadU32(&m_Reserved) ||
        !cursor->ReadF32(&m_Param)) {
        return false;
    }
    // A stored 0xFFFFFFFF becomes -1 here, meaning no image or opaque. The authored mode keeps the
    // stored value when SetBlendMode changes the other.
    m_ImageRef = int32_t(image);
    m_BlendMode = m_AuthoredBlendMode = int32_t(blend);
    return true;
}

TextureLayer::TextureLayer(const TextureLayer& other) : MaterialElement(other) {
    m_Stage = other.m_Stage;
    // Each layer releases its stage texture in its destructor, so a copy needs a reference of its
    // own. A field added to the class must also be copied by hand in this constructor.
    if (m_Stage.texture) m_Stage.texture->AddRef();
    m_ImageRef = other.m_ImageRef;
    m_Image = other.m_Image;
    m_BlendMode = other.m_BlendMode;
    m_Alpha = other.m_Alpha;
    m_AddressU = other.m_AddressU;
    m_AddressV = other.m_AddressV;
    m_Reserved = other.m_Reserved;
    m_Param = other.m_Param;
    m_AuthoredBlendMode = other.m_AuthoredBlendMode;
}

TextureLayer::~TextureLayer() {
    if (m_Stage.texture) m_Stage.texture->Release();
}

TextureObject* TextureLayer::GetTexture() const {
    if (m_Stage.texture) return m_Stage.texture;
    return m_Image ? m_Image->GetMaterial() : nullptr;
}

FlipbookLayer::FlipbookLayer(const FlipbookLayer& other) : TextureLayer(other) {
    m_FrameCount = other.m_FrameCount;
    m_FrameRefs = other.m_FrameRefs;
    m_CurrentFrame = other.m_CurrentFrame;
    if (m_FrameCount) {
        m_Frames = new (std::nothrow) Sprite2D*[m_FrameCount];
        if (m_Frames) {
            std::memcpy(m_Frames, other.m_Frames, sizeof(Sprite2D*) * m_FrameCount);
        } else {
            // With a count of 0 the frame accessors never touch the null array.
            m_FrameCount = 0;
        }
    }
}

FlipbookLayer::~FlipbookLayer() { delete[] m_Frames; }

bool FlipbookLayer::Read(ChunkCursor* cursor) { return TextureLayer::Read(cursor) && ReadFrames(cursor); }

bool FlipbookLayer::ReadFrames(ChunkCursor* cursor) {
    uint32_t count = 0;
    // Widened so that a damaged count cannot wrap: 0x40000001 * 4 would be 4 in 32 bits. The check
    // also bounds the allocation below by the record's size.
    if (!cursor->ReadU32(&count) || !cursor->Has(uint64_t(count) * 4)) return false;
    // The numbers stay in the record, which must outlive this element and its clones.
    m_FrameRefs = cursor->Here();
    cursor->Skip(size_t(count) * 4);
    if (count) {
        m_Frames = new (std::nothrow) Sprite2D*[count]();
        if (!m_Frames) return false;
    }
    m_FrameCount = count;
    return true;
}

// Callers must check for frames first, since with a count of 0 the count - 1 would wrap. With 4
// frames, -3 gives 0 and 9 gives 3.
uint32_t FlipbookLayer::Clamp(int32_t i) const {
    if (i < 0) return 0;
    return uint32_t(i) < m_FrameCount ? uint32_t(i) : m_FrameCount - 1;
}

Sprite2D* FlipbookLayer::GetFrame(int32_t i) const {
    return (i >= 0 && uint32_t(i) < m_FrameCount) ? m_Frames[i] : nullptr;
}

int32_t FlipbookLayer::GetFrameRef(int32_t i) const {
    return (i >= 0 && uint32_t(i) < m_FrameCount) ? ReadLES32(m_FrameRefs + 4 * size_t(i)) : -1;
}

// A flip-book without frames has nothing to write or show.
void FlipbookLayer::SetFrame(int32_t i, Sprite2D* image) {
    if (m_FrameCount) m_Frames[Clamp(i)] = image;
}

Sprite2D* FlipbookLayer::GetFrameClamped(int32_t i) const { return m_FrameCount ? m_Frames[Clamp(i)] : nullptr; }

void FlipbookLayer::SetCurrentFrame(int32_t i) {
    if (!m_FrameCount) return;
    m_CurrentFrame = Clamp(i);
    // GetTexture goes by m_Image, so a SetFrame that replaces the current frame is shown only
    // after another call of this method.
    m_Image = m_Frames[m_CurrentFrame];
}

bool PaintRanges::Read(ChunkCursor* cursor) {
    if (!cursor->Has(4)) return false;
    const uint8_t* p = cursor->Here();
    ends[0] = p[0];
    ends[1] = p[1];
    ends[2] = p[2];
    shade = p[3];
    cursor->Skip(4);
    return true;
}

bool ColourLayer::Read(ChunkCursor* cursor) {
    return cursor->ReadF32(&m_Colour[0]) && cursor->ReadF32(&m_Colour[1]) && cursor->ReadF32(&m_Colour[2]);
}

bool PaletteLayer::Read(ChunkCursor* cursor) { return TextureLayer::Read(cursor) && m_Paint.Read(cursor); }

uint32_t PaletteLayer::GetFrameCount() const {
    // Without a bound image the count is 0, so SetCurrentFrame does nothing until then.
    const Material* m = m_Image ? m_Image->GetMaterial() : nullptr;
    return m ? m->GetPaletteCount() : 0;
}

void PaletteLayer::SetCurrentFrame(int32_t i) {
    const uint32_t count = GetFrameCount();
    if (count == 0) return;
    m_CurrentPalette = i < 0 ? 0 : (uint32_t(i) < count ? uint32_t(i) : count - 1);
}

// With 3 frames this takes 28 + 4 + 12 + 4 = 48 bytes after the type word.
bool PaletteFlipbookLayer::Read(ChunkCursor* cursor) { return FlipbookLayer::Read(cursor) && m_Paint.Read(cursor); }
