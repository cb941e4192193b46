// Materials read from hand-made records: the element kinds, flip-book frames, copies,
// sprite data, the texture animation; material animation programs; meshes.

#include "Bytes.h"
#include "Headless.h"
#include "scene/ChunkCursor.h"
#include "scene/MaterialAnim.h"
#include "scene/Mesh.h"
#include "scene/PCMaterial.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace material_elements_test {

namespace {

// The header of a material record: image base, flags, kind, texture animation,
// program length, sprite mode, shader ids and element count.
Bytes Header(uint32_t elements, uint16_t textureAnim = 0, int16_t program = 0, uint8_t sprite = 0) {
    Bytes b;
    b.u32(5).s16(0x0009).s16(4).s16(int16_t(textureAnim)).s16(program);
    b.u32(sprite);
    b.u32(1).u32(2).u32(elements);
    return b;
}

Bytes& Layer(Bytes& b, uint32_t type, uint32_t image, int32_t blend = -1) {
    return b.u32(type).u32(image).u32(uint32_t(blend)).u32(200).u32(1).u32(3).u32(0).f32(0.5f);
}

Sprite2D* Fake(int n) { return reinterpret_cast<Sprite2D*>(uintptr_t(0x1000 * n)); }

TEST(PCMaterialRead, ReadsEveryElementKindAndLeavesTheCursorAfterTheProgram) {
    Bytes b = Header(8);
    Layer(b, 0, 7, 3);
    Layer(b, 1, 0).u32(4).u32(1).u32(2).u32(3).u32(4);
    b.u32(2).f32s({0.25f, 0.5f, 0.75f});
    Layer(b, 3, 8).u8(10).u8(20).u8(30).u8(255);
    Layer(b, 4, 9);
    Layer(b, 5, 0).u32(2).u32(5).u32(6);
    Layer(b, 6, 0).u32(1).u32(7).u8(1).u8(2).u8(3).u8(4);
    b.u32(7);
    const size_t end = b.b.size();
    b.u32(0xDEADBEEF);
    ChunkCursor c(b.b.data(), b.b.size());
    PCMaterial* m = PCMaterial::Read(nullptr, &c);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(c.Position(), end);
    const MaterialRecord& r = *m->record;
    EXPECT_EQ(m->ImageBase(), 5u);
    EXPECT_EQ(r.flags, 0x0009);  // bit 8 waits for the images
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.vertexShaderId, 1u);
    EXPECT_EQ(r.pixelShaderId, 2u);
    ASSERT_EQ(r.stageCount, 8u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(r.elements[i]->GetKind(), i);
    const MaterialElement* first = r.elements[0];
    EXPECT_EQ(first->GetImageRef(), 7);
    EXPECT_EQ(first->GetBlendMode(), 3);
    EXPECT_EQ(first->GetAuthoredBlendMode(), 3);
    EXPECT_EQ(first->GetAlpha(), 200u);
    EXPECT_EQ(first->GetAddressV(), 3u);
    EXPECT_FLOAT_EQ(first->GetParam(), 0.5f);
    EXPECT_EQ(r.elements[1]->GetFrameCount(), 4u);
    EXPECT_EQ(r.elements[1]->GetFrameRef(3), 4);
    EXPECT_FLOAT_EQ(r.elements[2]->GetGreen(), 0.5f);
    EXPECT_EQ(r.elements[2]->GetImageRef(), -1);
    EXPECT_EQ(r.elements[3]->GetPaintIndex(1), -1) << "shade 255: no paint ranges";
    EXPECT_EQ(r.elements[6]->GetPaintIndex(2), 3);
    EXPECT_EQ(r.elements[6]->GetShade(), 4);
    EXPECT_EQ(r.elements[7]->GetAddressU(), 3u);
    const float identityRows[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(r.elements[4]->GetTextureMatrix(), identityRows, sizeof identityRows), 0);
    EXPECT_EQ(r.elements[0]->GetTextureMatrix(), nullptr);
    delete m;
}

TEST(PCMaterialRead, RefusesDamagedRecordsAndUnknownElementTypes) {
    LogCapture log;
    Bytes unknown = Header(1);
    unknown.u32(8);
    Bytes cut = Header(1);
    Layer(cut, 1, 0).u32(3).u32(1);
    Bytes program = Header(0, 0, 4);
    program.s16s({7, 0});
    for (Bytes* b : {&unknown, &cut, &program}) {
        ChunkCursor c(b->b.data(), b->b.size());
        EXPECT_EQ(PCMaterial::Read(nullptr, &c), nullptr);
    }
    EXPECT_TRUE(log.contains("type 8 is not an element type"));
}

TEST(PCMaterialRead, SpriteRecordsFollowTheTextureAnimation) {
    Bytes b = Header(1, 1, 0, 7 | 0x20);
    Layer(b, 4, 0);
    // Texture animation: one key per track, length 12.
    for (int i = 0; i < 7; ++i) b.u32(0);
    for (int i = 0; i < 7; ++i) b.u32(1);
    b.u32(12);
    b.f32(1).u32(0).f32(1).u32(0).f32(0).u32(0).f32(0).u32(0).f32(0).u32(0).f32(-0.25f).u32(0).f32(0.5f).u32(0);
    b.f32s({2, -0.5f, 3, 4, 5, 6, 7, 8, 90, 9}).u32(0).u8(1).u8(0).u8(0).u8(0);
    ChunkCursor c(b.b.data(), b.b.size());
    PCMaterial* m = PCMaterial::Read(nullptr, &c);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->record->glowParams, nullptr);
    EXPECT_FLOAT_EQ(m->record->glowParams->facingIntensity, 2.0f);
    EXPECT_FLOAT_EQ(m->record->glowParams->maximumDistance, 90.0f);
    EXPECT_EQ(m->record->glowParams->doubleSided, 1);
    EXPECT_TRUE(m->IsSprite());
    // Frame 12 evaluates as frame 0: the u offset enters negated, the v offset not.
    m->StepTextureAnimation(12);
    const float* rows = m->FirstLayer()->GetMatrix();
    EXPECT_FLOAT_EQ(rows[3], 0.25f);
    EXPECT_FLOAT_EQ(rows[7], 0.5f);
    // The trail: bit 5 available and off; on moves it to bit 7.
    m->SetTrailOn(true);
    EXPECT_EQ(m->record->glow, 0x87);
    m->SetTrailOn(false);
    EXPECT_EQ(m->record->glow, 0x27);
    delete m;
}

TEST(PCMaterialRead, BuiltInSpritesAndSpriteSettersOnAPlainMaterial) {
    Bytes b = Header(0, 0, 0, 4);
    ChunkCursor c(b.b.data(), b.b.size());
    PCMaterial* m = PCMaterial::Read(nullptr, &c);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->record->glowParams->sideIntensity, -0.25f);
    EXPECT_FLOAT_EQ(m->record->glowParams->distanceScale, 8.0f);
    delete m;

    PCMaterial plain;
    LogCapture log;
    plain.SetSpriteSize(1, 2, 3, 4);
    EXPECT_TRUE(log.contains("Setting sprite data on material that is not a sprite!"));
    EXPECT_EQ(plain.record->glow & 7, 7);
    EXPECT_FLOAT_EQ(plain.record->glowParams->sideHeight, 4.0f);
}

// A material of two layers (a ground map and its detail picture) with the given shaders
// loses the detail layer: the detail shaders become their plain kind, the lit and the
// animated detail ones their lit and animated plain kind; a material without a detail
// shader keeps both layers and its shaders.
TEST(MaterialDetail, DetailShadersBecomeTheirPlainKindWithTheFirstLayerAlone) {
    struct Case {
        uint32_t vs, ps;
        bool dropped;
        uint32_t vsAfter, psAfter;
    } cases[] = {
        {4, 4, true, 0, 0},     // detail, detail mod 2x: simple
        {5, 5, true, 0, 0},     // simple-detail-simple, detail add
        {8, 7, true, 1, 1},     // lit detail, lit detail mod 2x: lit simple
        {15, 6, true, 13, 0},   // detail with animated co-ordinates, detail subtract
        {0, 8, true, 0, 0},     // a plain vertex shader with the masked detail pixel shader
        {0, 0, false, 0, 0},    // plain: both layers kept
        {3, 3, false, 3, 3},    // lit cubic (its second layer is the cube map)
        {13, 9, false, 13, 9},  // animated co-ordinates and a mask
    };
    for (const Case& c : cases) {
        Bytes b;
        b.u32(5).s16(0x0009).s16(0).s16(0).s16(0).u32(0).u32(c.vs).u32(c.ps).u32(2);
        Layer(b, 0, 7);
        Layer(b, 0, 8);
        ChunkCursor cursor(b.b.data(), b.b.size());
        PCMaterial* m = PCMaterial::Read(nullptr, &cursor);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->DropDetailLayers(), c.dropped) << c.vs << "/" << c.ps;
        const MaterialRecord& r = *m->record;
        EXPECT_EQ(r.vertexShaderId, c.vsAfter) << c.vs << "/" << c.ps;
        EXPECT_EQ(r.pixelShaderId, c.psAfter) << c.vs << "/" << c.ps;
        ASSERT_EQ(r.stageCount, c.dropped ? 1u : 2u) << c.vs << "/" << c.ps;
        EXPECT_EQ(r.elements[0]->GetImageRef(), 7) << "the first layer stays";
        EXPECT_FALSE(m->DropDetailLayers()) << "once is enough";
        delete m;
    }
}

TEST(MaterialElements, FlipbookFramesClampAndAnEmptyFlipbookDoesNothing) {
    Bytes b = Header(2);
    Layer(b, 1, 0).u32(4).u32(0).u32(1).u32(2).u32(3);
    Layer(b, 5, 0).u32(0);
    ChunkCursor c(b.b.data(), b.b.size());
    PCMaterial* m = PCMaterial::Read(nullptr, &c);
    ASSERT_NE(m, nullptr);
    MaterialElement* book = m->record->elements[0];
    for (int i = 0; i < 4; ++i) book->SetFrame(i, Fake(i + 1));
    book->SetCurrentFrame(9);
    EXPECT_EQ(book->GetCurrentFrame(), 3u);
    EXPECT_EQ(book->GetImage(), Fake(4));
    book->SetFrame(6, Fake(9));
    EXPECT_EQ(book->GetFrame(3), Fake(9));
    EXPECT_EQ(book->GetFrame(4), nullptr);
    EXPECT_EQ(book->GetFrame(-1), nullptr);
    MaterialElement* empty = m->record->elements[1];
    empty->SetFrame(0, Fake(1));
    empty->SetCurrentFrame(2);
    EXPECT_EQ(empty->GetFrameClamped(0), nullptr);
    EXPECT_EQ(empty->GetImage(), nullptr);
    delete m;
}

TEST(MaterialCopies, ACopyDrawsWithItsSourceUntilItUsesItsOwnRecord) {
    Bytes b = Header(1);
    Layer(b, 0, 0, 2);
    ChunkCursor c(b.b.data(), b.b.size());
    PCMaterial* source = PCMaterial::Read(nullptr, &c);
    ASSERT_NE(source, nullptr);
    PCMaterial* a = source->Clone();
    PCMaterial* b2 = source->Clone();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->record, source->record);
    EXPECT_EQ(source->CopiesLink(), b2);
    EXPECT_EQ(b2->CopiesLink(), a);
    a->UseOwnRecord();
    a->SetBlendMode(-1);
    EXPECT_EQ(a->FirstLayer()->GetBlendMode(), -1);
    EXPECT_EQ(source->FirstLayer()->GetBlendMode(), 2);
    // A copy deleted on its own leaves the chain; the source deletes the rest.
    delete b2;
    EXPECT_EQ(source->CopiesLink(), a);
    EXPECT_EQ(source->FirstLayer()->GetBlendMode(), 2) << "the source's elements are untouched";
    delete source;
}

TEST(MaterialCopies, ASpriteSetterOnACopyLeavesItsSourceAlone) {
    struct Case {
        const char* setter;
        void (*set)(PCMaterial*);
        float GlowParams::*field;
        float value;
    } cases[] = {
        {"intensity", [](PCMaterial* m) { m->SetSpriteIntensity(3.0f, 0.5f, false); }, &GlowParams::sideIntensity,
         0.5f},
        {"size", [](PCMaterial* m) { m->SetSpriteSize(2, 3, 4, 5); }, &GlowParams::sideHeight, 5.0f},
        {"third", [](PCMaterial* m) { m->SetSpriteThird(0.25f, 0.75f); }, &GlowParams::sideAngle, 0.75f},
        {"data",
         [](PCMaterial* m) {
             GlowParams p{};
             p.maximumDistance = 42.0f;
             m->SetSpriteData(p);
         },
         &GlowParams::maximumDistance, 42.0f},
    };
    for (const Case& c : cases) {
        // Sprite mode 4 (the built-in record: edge intensity -0.25, fade distance 8),
        // trail available but off.
        Bytes b = Header(1, 0, 0, 4 | 0x20);
        Layer(b, 0, 0);
        ChunkCursor cursor(b.b.data(), b.b.size());
        PCMaterial* source = PCMaterial::Read(nullptr, &cursor);
        ASSERT_NE(source, nullptr);
        const GlowParams* sourceSprite = source->record->glowParams;
        ASSERT_NE(sourceSprite, nullptr);
        PCMaterial* copy = source->Clone();
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->record, source->record);
        c.set(copy);
        // The copy draws with its own record now, with its own sprite data in mode 7.
        EXPECT_EQ(copy->record, &copy->ownRecord) << c.setter;
        EXPECT_EQ(copy->record->glow, 0x27) << c.setter;
        ASSERT_NE(copy->record->glowParams, nullptr);
        EXPECT_EQ(copy->record->glowParams->*c.field, c.value) << c.setter;
        EXPECT_NE(copy->FirstLayer(), source->FirstLayer()) << c.setter;
        // The source keeps its record, its mode and its sprite, also once the copy is gone.
        delete copy;
        EXPECT_EQ(source->record, &source->ownRecord);
        EXPECT_EQ(source->record->glow, 0x24) << c.setter;
        EXPECT_EQ(source->record->glowParams, sourceSprite) << c.setter;
        EXPECT_FLOAT_EQ(source->record->glowParams->sideIntensity, -0.25f) << c.setter;
        EXPECT_FLOAT_EQ(source->record->glowParams->distanceScale, 8.0f) << c.setter;
        EXPECT_EQ(source->CopiesLink(), nullptr);
        delete source;
    }
}

// A texture object that counts its references, as a canvas's texture does.
class CountedTexture : public TextureObject {
public:
    IDirect3DBaseTexture9* GetTexture() override { return nullptr; }
    void CheckRequirements() override {}
};

TEST(MaterialCopies, AStageTextureReplacesTheImageAndIsHeldByEveryCopy) {
    Bytes b = Header(1);
    Layer(b, 0, 0);
    ChunkCursor c(b.b.data(), b.b.size());
    PCMaterial* source = PCMaterial::Read(nullptr, &c);
    ASSERT_NE(source, nullptr);
    MaterialStage* stage = source->GetFirstStage();
    ASSERT_NE(stage, nullptr);
    auto* texture = new CountedTexture;  // the caller's reference
    texture->AddRef();
    stage->texture = texture;  // the stage's reference
    EXPECT_EQ(source->FirstLayer()->GetTexture(), texture);
    PCMaterial* copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    copy->UseOwnRecord();
    EXPECT_EQ(copy->FirstLayer()->GetTexture(), texture);
    EXPECT_EQ(texture->m_RefCount, 3);
    delete source;  // deletes its copies too
    EXPECT_EQ(texture->m_RefCount, 1);
    texture->Release();
    // A material without elements has no stage to take a texture.
    Bytes none = Header(0);
    ChunkCursor c2(none.b.data(), none.b.size());
    PCMaterial* bare = PCMaterial::Read(nullptr, &c2);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetFirstStage(), nullptr);
    delete bare;
}

// Runs `updates` updates of 100 ms and lists the frame shown by each. A wait starts
// counting at the update after the one that set it: a wait of 500 ms at 100 ms steps
// holds its frame for six updates.
std::vector<int> Frames(const std::vector<int16_t>& words, int updates, int32_t stepMs = 100) {
    Bytes b;
    for (int16_t w : words) b.s16(w);
    MaterialAnim anim;
    anim.SetProgram(b.b.data(), int16_t(words.size()));
    std::vector<int> out;
    for (int i = 0; i < updates; ++i) {
        anim.Update(float(stepMs) / 1000.0f);
        out.push_back(anim.GetShownFrame());
    }
    return out;
}

TEST(MaterialAnimProgram, RunsTheStoredPrograms) {
    // Show 0, wait 500, show 1, wait 500: frame 0 at once, then alternating.
    EXPECT_EQ(Frames({7, 0, 1, 500, 7, 1, 1, 500}, 14),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}));
    // An offset of 1000 before frame 2, once.
    EXPECT_EQ(Frames({4, 1000, 7, 2}, 11).back(), 2);
    EXPECT_EQ(Frames({4, 1000, 7, 2}, 9).back(), 0);
    // RFRAME 3, 3 always shows 3.
    EXPECT_EQ(Frames({8, 3, 3}, 3), (std::vector<int>{3, 3, 3}));
    // TARFRAME 5 from 2 with waits of 100 ms, then frame 9.
    EXPECT_EQ(Frames({7, 2, 10, 5, 100, 7, 9, 1, 10000}, 9), (std::vector<int>{2, 3, 3, 4, 4, 5, 5, 9, 9}));
}

TEST(MaterialAnimProgram, ProgramsThatNeverWaitEndTheirStep) {
    // "TIME 0" forever, and a loop without a step-ending instruction.
    EXPECT_EQ(Frames({1, 0}, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Frames({2, 1000, 6}, 3), (std::vector<int>{0, 0, 0}));
    // A random range given backwards takes its first value.
    EXPECT_EQ(Frames({8, 4, 2}, 2), (std::vector<int>{4, 4}));
}

TEST(MaterialAnimProgram, ScrollingWrapsOncePastOne) {
    Bytes b;
    b.s16(15).f32(0.5f).f32(0.0f).s16(1).s16(30000);
    MaterialAnim anim;
    anim.SetProgram(b.b.data(), int16_t(b.b.size() / 2));
    for (int i = 0; i < 31; ++i) anim.Update(0.1f);
    EXPECT_NEAR(anim.GetScrollU(), 0.5f, 1e-4f);
}

TEST(MeshRead, ReadsGroupsAndTheirPrimitiveRecords) {
    Bytes b;
    b.u32(1).u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0).u32(0xFFFFFFFFu);
    b.u32(7).u32(8).u32(9).u32(0xFFFFFFFFu).u32(2);
    // Group 0: a list of 300 indices over 120 vertices, a bone palette of 3, a strip
    // of 10 indices, an unknown type.
    b.u32(0).u32(1).u32(2).u32(0).u32(120).u32(0).u32(0).u32(4);
    b.u32(0).u32(0).u32(300).u32(0).u32(120);
    b.u32(1).u32(3).u32(4).u32(5).u32(6);
    b.u32(2).u32(0).u32(10).u32(0).u32(12);
    b.u32(77);
    // Group 1: a list whose vertex count is 0.
    b.u32(1).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(1);
    b.u32(0).u32(0).u32(30).u32(0).u32(0);
    ChunkCursor c(b.b.data(), b.b.size());
    Mesh mesh;
    ASSERT_TRUE(mesh.Read("MESH", &c));
    EXPECT_EQ(c.Position(), b.b.size());
    EXPECT_EQ(mesh.flags, 1u);
    ASSERT_EQ(mesh.groupCount, 2u);
    const MeshPrimitiveGroup& g = mesh.groups[0];
    ASSERT_EQ(g.drawRecordCount, 4u);
    EXPECT_EQ(g.drawRecords[0]->primitiveCount, 100u);
    EXPECT_EQ(g.drawRecords[1]->startIndex, 3u);
    EXPECT_EQ(g.drawRecords[1]->bones[2], 6u);
    EXPECT_EQ(g.drawRecords[2]->primitiveCount, 8u) << "a strip of 10 indices holds 8 triangles";
    EXPECT_EQ(g.drawRecords[3], nullptr);
    EXPECT_EQ(mesh.groups[1].drawRecords[0]->primitiveCount, 0u);
    EXPECT_EQ(mesh.groups[1].materialRef, 1u);

    LogCapture log;
    for (size_t cut : {size_t(20), size_t(60), b.b.size() - 4}) {
        ChunkCursor short_(b.b.data(), cut);
        Mesh broken;
        EXPECT_FALSE(broken.Read("BROKEN", &short_)) << cut;
        EXPECT_EQ(broken.groupCount, 0u);
    }
}

}  // namespace

} // namespace material_elements_test
