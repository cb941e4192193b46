// Pictures: reading and checking the stored record, and materials made from it on the
// GL-backed device in SDL's offscreen driver (the texture's size, what its texels
// hold, the levels kept, pictures that are refused).

#include "TestWindow.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Text.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "scene/PictureRecord.h"
#include "scene/Mesh.h"
#include "scene/T_MESHINSTANCE.h"
#include "vehicle/TrafficColours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace picture_test {

namespace {

void Word(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A picture record: the five header words, then `pixelBytes` bytes from `pixel(i)`.
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, uint32_t levels, uint32_t format, size_t pixelBytes,
                             uint8_t fill = 0x5A) {
    std::vector<uint8_t> r;
    Word(r, w);
    Word(r, h);
    Word(r, levels);
    Word(r, 0);
    Word(r, format);
    r.resize(r.size() + pixelBytes, fill);
    return r;
}

TEST(PictureRecord, AcceptsWellFormedPicturesAndFindsTheirLevels) {
    // 8 x 4 in A8R8G8B8 with three levels: 8x4, 4x2, 2x1 pixels of 4 bytes.
    std::vector<uint8_t> bytes = Picture(8, 4, 3, 21, (32 + 8 + 2) * 4);
    bytes.push_back(0xEE);  // what follows the picture stays for the next reader
    ChunkCursor cursor(bytes.data(), bytes.size());
    PictureRecord p;
    ASSERT_TRUE(ReadPictureRecord(&cursor, "ok", &p));
    EXPECT_EQ(p.width, 8u);
    EXPECT_EQ(p.height, 4u);
    EXPECT_EQ(p.levelCount, 3u);
    EXPECT_EQ(p.levels[1].width, 4u);
    EXPECT_EQ(p.levels[1].height, 2u);
    EXPECT_EQ(p.levels[1].pitch, 16u);
    EXPECT_EQ(p.levels[0].pixels, bytes.data() + 20);
    EXPECT_EQ(p.levels[1].pixels, bytes.data() + 20 + 128);
    EXPECT_EQ(p.levels[2].pixels, bytes.data() + 20 + 160);
    EXPECT_EQ(cursor.Position(), bytes.size() - 1);

    // 16-bit formats take two bytes a pixel; a long thin picture's last level may hold
    // no pixel at all (64 x 1 has seven levels, the last six 0 rows high).
    for (uint32_t format : {23u, 25u, 26u}) {
        std::vector<uint8_t> b = Picture(3, 3, 1, format, 18);
        ChunkCursor c(b.data(), b.size());
        EXPECT_TRUE(ReadPictureRecord(&c, "16-bit", &p)) << format;
    }
    std::vector<uint8_t> thin = Picture(64, 1, 7, 22, 64 * 4);
    ChunkCursor c(thin.data(), thin.size());
    EXPECT_TRUE(ReadPictureRecord(&c, "thin", &p));
}

TEST(PictureRecord, RefusesDamagedPicturesAndLeavesTheCursor) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"header cut short", std::vector<uint8_t>(19, 0)},
        {"width 0", Picture(0, 4, 1, 21, 0)},
        {"height 4097", Picture(4, 4097, 1, 21, 4 * 4097 * 4)},
        {"no level", Picture(4, 4, 0, 21, 64)},
        {"more levels than the chain", Picture(4, 4, 4, 21, 4 * 4 * 4 + 16 + 4 + 4)},
        {"format 24 has no size", Picture(4, 4, 1, 24, 32)},
        {"paletted", Picture(4, 4, 1, 41, 4096)},
        {"DXT1 cut short", Picture(8, 8, 1, 0x31545844u, 31)},
        {"paletted without palettes", Picture(4, 4, 1, 41, 0)},
        {"pixels cut short", Picture(4, 4, 1, 21, 63)},
        {"second level cut short", Picture(4, 4, 2, 21, 64 + 15)},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ChunkCursor cursor(c.bytes.data(), c.bytes.size());
        PictureRecord p;
        EXPECT_FALSE(ReadPictureRecord(&cursor, "broken", &p)) << c.what;
        EXPECT_EQ(cursor.Position(), 0u) << c.what;
        EXPECT_TRUE(log.contains("picture \"broken\"")) << c.what;
    }
}

class MaterialTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        ASSERT_NE(TestWindow(), nullptr);
        GameRendererImpl::getInstance()->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
    }
    void TearDown() override {
        D3D9ClearCreationFaults();
        Direct3D::getInstance()->setErrorState(DEVICE_ERROR_NONE);
        GrClose();
    }
    // The words of level `level` of the material's texture (A8R8G8B8).
    static std::vector<uint32_t> Texels(Material* m, UINT level, UINT* w, UINT* h) {
        auto* texture = static_cast<IDirect3DTexture9*>(m->GetTexture());
        D3DSURFACE_DESC desc{};
        std::vector<uint32_t> out;
        if (!texture || FAILED(texture->GetLevelDesc(level, &desc))) return out;
        *w = desc.Width;
        *h = desc.Height;
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return out;
        out.resize(size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y) {
            std::memcpy(&out[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                        desc.Width * 4);
        }
        texture->UnlockRect(level);
        return out;
    }
};

// A 100 x 60 picture gets a 128 x 64 texture with the picture in its top-left corner
// and transparent black around it.
TEST_F(MaterialTest, APictureSitsTopLeftInAPowerOfTwoTexture) {
    std::vector<uint8_t> bytes = Picture(100, 60, 1, 21, 0);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 100; ++x) Word(bytes, 0xFF000000u | (x << 8) | y);
    ChunkCursor cursor(bytes.data(), bytes.size());
    Material* m = Material::Create(&cursor, "PICTURE");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cursor.Position(), bytes.size());
    EXPECT_EQ(m->GetWidth(), 100u);
    EXPECT_EQ(m->GetHeight(), 60u);
    EXPECT_EQ(m->TextureWidth(), 128u);
    EXPECT_EQ(m->TextureHeight(), 64u);
    EXPECT_STREQ(m->m_Name, "PICTURE");
    EXPECT_EQ(m->m_RefCount, 1);
    UINT w = 0, h = 0;
    std::vector<uint32_t> texels = Texels(m, 0, &w, &h);
    ASSERT_EQ(texels.size(), size_t(128 * 64));
    EXPECT_EQ(texels[0], 0xFF000000u);
    EXPECT_EQ(texels[59 * 128 + 99], 0xFF000000u | (99u << 8) | 59u);
    EXPECT_EQ(texels[10 * 128 + 100], 0u);
    EXPECT_EQ(texels[60 * 128 + 5], 0u);
    EXPECT_EQ(texels[63 * 128 + 127], 0u);
    m->Release();
}

// Two levels stay two; three or more lose the smallest one (its data is never read);
// each kept level holds its own picture.
TEST_F(MaterialTest, LevelsAreLoadedAndTheSmallestOfThreeOrMoreIsDropped) {
    auto levels = [](uint32_t count) {
        std::vector<uint8_t> b = Picture(4, 4, count, 21, 0);
        for (uint32_t l = 0; l < count; ++l) {
            for (uint32_t i = 0; i < (4u >> l) * (4u >> l); ++i) Word(b, 0xFF000000u | (l + 1) * 0x40u);
        }
        return b;
    };
    std::vector<uint8_t> two = levels(2);
    ChunkCursor c2(two.data(), two.size());
    Material* m = Material::Create(&c2, "TWO");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_MipLevels, 2u);
    UINT w = 0, h = 0;
    EXPECT_EQ(Texels(m, 1, &w, &h)[0], 0xFF000080u);
    EXPECT_EQ(w, 2u);
    m->Release();

    std::vector<uint8_t> three = levels(3);
    ChunkCursor c3(three.data(), three.size());
    m = Material::Create(&c3, "THREE");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(c3.Position(), three.size());
    EXPECT_EQ(m->m_MipLevels, 2u);
    EXPECT_EQ(static_cast<IDirect3DTexture9*>(m->GetTexture())->GetLevelCount(), 2u);
    m->Release();
}

TEST_F(MaterialTest, SixteenBitPicturesKeepTheirFormat) {
    std::vector<uint8_t> bytes = Picture(2, 1, 1, 23, 0);
    bytes.insert(bytes.end(), {0x00, 0xF8, 0x1F, 0x00});  // red, blue
    ChunkCursor cursor(bytes.data(), bytes.size());
    Material* m = Material::Create(&cursor, "R5G6B5");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_Format, D3DFMT_R5G6B5);
    auto* texture = static_cast<IDirect3DTexture9*>(m->GetTexture());
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint16_t*>(locked.pBits);
    EXPECT_EQ(row[0], 0xF800);
    EXPECT_EQ(row[1], 0x001F);
    texture->UnlockRect(0);
    m->Release();
}

TEST_F(MaterialTest, DamagedPicturesGiveNoMaterialAndAFailedTextureLeavesNone) {
    std::vector<uint8_t> bytes = Picture(4, 4, 1, 41, 64);
    ChunkCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(Material::Create(&cursor, "PALETTED"), nullptr);

    // The device refuses the texture: the material is there, without a texture, and the
    // wrapper records the failure.
    std::vector<uint8_t> good = Picture(4, 4, 1, 21, 64);
    ChunkCursor c(good.data(), good.size());
    D3D9FailNextCreates(D3DERR_OUTOFVIDEOMEMORY, 1);
    Material* m = Material::Create(&c, "NOTEXTURE");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(Direct3D::getInstance()->errorState(), DEVICE_ERROR_OUT_OF_MEMORY);
    m->Release();
}


// A paletted picture of three palettes (entry i of palette p is red p, green i): one
// texture per palette; selecting beyond the palettes changes nothing.
std::vector<uint8_t> Paletted(uint32_t w, uint32_t h, uint32_t palettes) {
    std::vector<uint8_t> b = Picture(w, h, 1, 41, 0);
    Word(b, palettes);
    for (uint32_t p = 0; p < palettes; ++p) {
        for (uint32_t i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(p * 10), uint8_t(i), 0, 255});
    }
    for (uint32_t i = 0; i < w * h; ++i) b.push_back(uint8_t(i));
    return b;
}

TEST_F(MaterialTest, PalettedPicturesGetOneTexturePerPalette) {
    std::vector<uint8_t> bytes = Paletted(4, 2, 3);
    bytes.push_back(0xEE);
    ChunkCursor cursor(bytes.data(), bytes.size());
    Material* m = Material::Create(&cursor, "PAINT");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cursor.Position(), bytes.size() - 1);
    EXPECT_EQ(m->GetPaletteCount(), 3u);
    EXPECT_EQ(m->m_Format, D3DFMT_A8R8G8B8);
    IDirect3DBaseTexture9* first = m->GetTexture();
    ASSERT_NE(first, nullptr);
    m->SelectPalette(2);
    IDirect3DBaseTexture9* third = m->GetTexture();
    EXPECT_NE(third, first);
    m->SelectPalette(3);
    EXPECT_EQ(m->GetTexture(), third);
    UINT w = 0, h = 0;
    std::vector<uint32_t> texels = Texels(m, 0, &w, &h);
    ASSERT_EQ(texels.size(), size_t(4 * 2));
    EXPECT_EQ(texels[5], 0xFF000000u | (20u << 16) | (5u << 8));  // palette 2, index 5
    m->Release();
}

// A DXT1 picture of one 4 x 4 block: colour 0 pure red, colour 1 pure blue, the top
// row of indices 1 (blue), the rest 0 (red). The device holds it as A8R8G8B8.
TEST_F(MaterialTest, DxtPicturesAreDecodedIntoTheirTexture) {
    std::vector<uint8_t> bytes = Picture(4, 4, 1, 0x31545844u, 0);
    bytes.insert(bytes.end(), {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00});
    ChunkCursor cursor(bytes.data(), bytes.size());
    Material* m = Material::Create(&cursor, "DXT");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cursor.Position(), bytes.size());
    EXPECT_EQ(m->m_Format, D3DFMT_A8R8G8B8);
    UINT w = 0, h = 0;
    std::vector<uint32_t> texels = Texels(m, 0, &w, &h);
    ASSERT_EQ(texels.size(), size_t(16));
    EXPECT_EQ(texels[0], 0xFF0000FFu);
    EXPECT_EQ(texels[3], 0xFF0000FFu);
    EXPECT_EQ(texels[4], 0xFFFF0000u);
    EXPECT_EQ(texels[15], 0xFFFF0000u);
    m->Release();
}

// A palette layer over a two-palette picture whose reference palette holds (255, 128,
// 64, 200) at every entry, paint ranges 10, 20, 30 and shade 128.
TEST_F(MaterialTest, RecolourWritesPaletteTFromTheReference) {
    std::vector<uint8_t> picture = Picture(16, 16, 1, 41, 0);
    Word(picture, 2);
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 256; ++i) picture.insert(picture.end(), {255, 128, 64, 200});
    }
    for (int i = 0; i < 256; ++i) picture.push_back(uint8_t(i));
    ChunkCursor pc(picture.data(), picture.size());
    Sprite2D* image = new Sprite2D(Material::Create(&pc, "PAINT"), "PAINT");
    image->GetMaterial()->Release();

    std::vector<uint8_t> chunk;
    for (uint32_t w : {0u, 0u, 0u}) Word(chunk, w);  // base, flags/kind, anim/program
    Word(chunk, 0);                                   // sprite mode and kept bytes
    for (uint32_t w : {0u, 0u, 1u, 3u, 0u, 0xFFFFFFFFu, 255u, 3u, 3u, 0u, 0u}) Word(chunk, w);
    chunk.insert(chunk.end(), {10, 20, 30, 128});
    ChunkCursor mc(chunk.data(), chunk.size());
    PCMaterial* material = PCMaterial::Read(nullptr, &mc);
    ASSERT_NE(material, nullptr);
    material->SetImage(image);

    const int32_t neutral[10] = {0, 0, 0, 100, 100, 0, 0, 0, 100, 100};
    material->Recolour(neutral, 0);
    Material* m = image->GetMaterial();
    const uint8_t* d = m->GetPalette(0)->entries;
    EXPECT_EQ(d[0], 253);      // 255 through two truncated multiplications by 255/256
    EXPECT_EQ(d[1], 126);      // 128 likewise
    EXPECT_EQ(d[3], 200);      // range A keeps the alpha
    EXPECT_EQ(d[4 * 11 + 3], 255);  // range B is opaque
    // Range B blends colour B (253) with the shade colour by the alpha 200:
    // shade q = 128, G = ((255 x 128) >> 8) x 255 >> 8 = 126; (200 x 253 + 55 x 126) >> 8.
    EXPECT_EQ(d[4 * 11], (200 * 253 + 55 * 126) >> 8);
    // Past e1 the source colour is kept over the shade.
    EXPECT_EQ(d[4 * 25], (200 * 255 + 55 * 126) >> 8);
    EXPECT_EQ(d[4 * 31], 255);  // past e2 untouched
    EXPECT_EQ(m->GetCurrentPalette(), 0u);
    // The reference palette is never a target.
    material->Recolour(neutral, 1);
    EXPECT_EQ(m->GetPalette(1)->entries[0], 255);
    EXPECT_EQ(m->GetPalette(1)->ownsData, 0u);

    const uint8_t colours[8] = {10, 20, 30, 40, 1, 2, 3, 4};
    material->SetPaletteColours(colours, 2, 0);
    EXPECT_EQ(d[0], 30);
    EXPECT_EQ(d[1], 20);
    EXPECT_EQ(d[2], 10);
    EXPECT_EQ(d[3], 40);
    material->SetPaletteColours(colours, 2, 1);  // refused: the reference
    EXPECT_EQ(m->GetPalette(1)->entries[0], 255);
    delete material;
    delete image;
}

// A vehicle's paint: a mesh instance hands the colour record to the material of each
// group of its mesh and then to its enabled children; a LOD instance to each mesh of
// its table once (a repeated entry, or an empty one, is left out). Each material here
// is a palette layer (paint range 0..0) over its own two-palette picture whose
// reference entry 0 is mid grey (128, 128, 128).
TEST_F(MaterialTest, ApplyingAPaintColourRecoloursTheMeshesOfTheTree) {
    struct Paint {
        Sprite2D* image;
        PCMaterial* material;
        uint8_t Red() const { return image->GetMaterial()->GetPalette(0)->entries[0]; }
    };
    // The pictures' palettes stay in their records' bytes: kept until the end.
    std::vector<std::vector<uint8_t>> records;
    records.reserve(5);
    auto paint = [&records](const char* name) {
        std::vector<uint8_t>& picture = records.emplace_back(Picture(4, 4, 1, 41, 0));
        Word(picture, 2);
        for (int p = 0; p < 2; ++p) {
            for (int i = 0; i < 256; ++i) picture.insert(picture.end(), {128, 128, 128, 255});
        }
        for (int i = 0; i < 16; ++i) picture.push_back(0);
        ChunkCursor pc(picture.data(), picture.size());
        Sprite2D* image = new Sprite2D(Material::Create(&pc, name), name);
        image->GetMaterial()->Release();
        std::vector<uint8_t> chunk;
        for (uint32_t w : {0u, 0u, 0u, 0u}) Word(chunk, w);
        for (uint32_t w : {0u, 0u, 1u, 3u, 0u, 0xFFFFFFFFu, 255u, 3u, 3u, 0u, 0u}) Word(chunk, w);
        chunk.insert(chunk.end(), {0, 0, 0, 128});
        ChunkCursor mc(chunk.data(), chunk.size());
        PCMaterial* material = PCMaterial::Read(nullptr, &mc);
        material->SetImage(image);
        return Paint{image, material};
    };
    Paint body = paint("BODY"), door = paint("DOOR"), hidden = paint("HIDDEN"), near = paint("NEAR"),
          far = paint("FAR");
    auto meshOf = [](Paint& p, MeshPrimitiveGroup* group) {
        *group = MeshPrimitiveGroup{};
        group->material = p.material;
        auto* mesh = new Mesh;
        mesh->groupCount = 1;
        mesh->groups = group;
        return mesh;
    };
    MeshPrimitiveGroup groups[5];
    Mesh* meshes[5] = {meshOf(body, &groups[0]), meshOf(door, &groups[1]), meshOf(hidden, &groups[2]),
                       meshOf(near, &groups[3]), meshOf(far, &groups[4])};
    T_MESHINSTANCE root, child, off;
    T_LODINSTANCE lod;
    for (T_MESHINSTANCE* m : {&root, &child, &off, static_cast<T_MESHINSTANCE*>(&lod)}) ASSERT_TRUE(m->CreateRecord());
    root.SetMesh(meshes[0]);
    child.SetMesh(meshes[1]);
    off.SetMesh(meshes[2]);
    lod.SetTableMesh(0, 0, meshes[3]);
    lod.SetTableMesh(1, 0, meshes[3]);
    lod.SetTableMesh(3, 0, meshes[4]);
    root.AddChild(&child);
    root.AddChild(&off);
    root.AddChild(&lod);
    off.Disable();
    // A red paint: red doubled, green and blue removed, full brightness and contrast.
    TrafficColour red;
    const int32_t words[5] = {255, -255, -255, 100, 100};
    std::copy(words, words + 5, red.words);
    root.ApplyMaterialColour(&red, 0);
    // 128 x 510 >> 8 = 255, x 255 >> 8 = 254.
    EXPECT_EQ(body.Red(), 254);
    EXPECT_EQ(body.image->GetMaterial()->GetPalette(0)->entries[1], 0) << "green removed";
    EXPECT_EQ(door.Red(), 254) << "an enabled child";
    EXPECT_EQ(near.Red(), 254) << "the LOD table's first mesh";
    EXPECT_EQ(far.Red(), 254) << "and its last";
    EXPECT_EQ(hidden.Red(), 128) << "a disabled child keeps its paint";
    root.ApplyMaterialColour(nullptr, 0);
    EXPECT_EQ(body.Red(), 254) << "no colour record: nothing changes";
    root.RemoveChild(&child);
    root.RemoveChild(&off);
    root.RemoveChild(&lod);
    for (T_MESHINSTANCE* m : {&root, &child, &off, static_cast<T_MESHINSTANCE*>(&lod)}) m->SetMesh(nullptr);
    for (Mesh* m : meshes) {
        m->groupCount = 0;
        m->groups = nullptr;
        delete m;
    }
    for (Paint* p : {&body, &door, &hidden, &near, &far}) {
        delete p->material;
        delete p->image;
    }
}

TEST(BuildResourceName, AddsTheChosenSuffixes) {
    const int32_t saved = g_CurrentLanguage;
    g_CurrentLanguage = 2;
    EXPECT_STREQ(BuildResourceName("LOAD", 1), "LOAD_GER");
    EXPECT_STREQ(BuildResourceName("LOAD", 7), "LOAD_GER_PAL_PC");
    EXPECT_STREQ(BuildResourceName("LOAD", 0), "LOAD");
    g_CurrentLanguage = saved;
}

}  // namespace

} // namespace picture_test
