// Materials of each element kind drawn as screen quads on the GL-backed device in SDL's
// offscreen driver, with their pixels read back: the texture kinds show their picture,
// frame or palette; the texture-matrix kinds move it; the colour kind adds the render
// mode's environment cube at the strength of its colour; the lighting kind holds the
// same cube where no world map lights the item. Then a recoloured palette reaching the screen, and the texture
// transform and material programs stepped tick by tick.

#include "TestWindow.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/MaterialAnimSet.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace material_kinds_render_test {

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;
constexpr uint32_t kYellow = 0xFFFFFF00u, kCyan = 0xFF00FFFFu;

void Word(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Float(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Word(out, bits);
}
void Half(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(uint16_t(v) >> 8));
}

// An 8 x 8 A8R8G8B8 picture whose left half is `left` and right half `right`.
std::vector<uint8_t> Picture(uint32_t left, uint32_t right) {
    std::vector<uint8_t> r;
    for (uint32_t w : {8u, 8u, 1u, 0u, 21u}) Word(r, w);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) Word(r, x < 4 ? left : right);
    }
    return r;
}

// A 4 x 4 paletted picture with two palettes of one colour each (the second the
// reference), every index 7.
std::vector<uint8_t> PalettedPicture(uint32_t first, uint32_t reference) {
    std::vector<uint8_t> r;
    for (uint32_t w : {4u, 4u, 1u, 0u, 41u, 2u}) Word(r, w);
    for (uint32_t c : {first, reference}) {
        for (int i = 0; i < 256; ++i) {
            r.insert(r.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        }
    }
    r.insert(r.end(), 16, 7);
    return r;
}

// The seven words of a texture layer: image, blend mode, alpha, address u and v,
// reserved, parameter.
void LayerWords(std::vector<uint8_t>& out, uint32_t type, uint32_t image) {
    for (uint32_t w : {type, image, 0xFFFFFFFFu, 255u, 1u, 1u, 0u, 0u}) Word(out, w);
}

struct Chunk {
    std::vector<uint8_t> elements;
    uint32_t count = 0;
    std::vector<int16_t> program;
    std::vector<uint8_t> textureAnimation;
    uint32_t vertexShader = 0, pixelShader = 0;

    Chunk& Texture(uint32_t type, uint32_t image) {
        LayerWords(elements, type, image);
        ++count;
        return *this;
    }
    Chunk& Frames(uint32_t type, std::initializer_list<uint32_t> images) {
        LayerWords(elements, type, 0);
        Word(elements, uint32_t(images.size()));
        for (uint32_t i : images) Word(elements, i);
        if (type == 6) elements.insert(elements.end(), {10, 20, 30, 128});
        ++count;
        return *this;
    }
    Chunk& Palette(uint32_t image) {
        LayerWords(elements, 3, image);
        elements.insert(elements.end(), {10, 20, 30, 128});
        ++count;
        return *this;
    }
    Chunk& Colour(float r, float g, float b) {
        Word(elements, 2);
        Float(elements, r);
        Float(elements, g);
        Float(elements, b);
        ++count;
        return *this;
    }
    Chunk& Lighting() {
        Word(elements, 7);
        ++count;
        return *this;
    }
    Chunk& Shaders(uint32_t vs, uint32_t ps) {
        vertexShader = vs;
        pixelShader = ps;
        return *this;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> r;
        Word(r, 0);                                                   // image base
        Word(r, 0);                                                   // flags, kind
        Word(r, (textureAnimation.empty() ? 0u : 1u) | uint32_t(program.size()) << 16);
        Word(r, 0);                                                   // sprite mode, kept bytes
        for (uint32_t w : {vertexShader, pixelShader, count}) Word(r, w);
        r.insert(r.end(), elements.begin(), elements.end());
        for (int16_t w : program) Half(r, w);
        r.insert(r.end(), textureAnimation.begin(), textureAnimation.end());
        return r;
    }
};

class MaterialKindsRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        // Image numbers: 0 red | green, 1 green, 2 blue, 3 yellow over cyan (paletted),
        // 4 black, 5 the paletted picture again.
        const std::vector<uint8_t> pictures[] = {Picture(kRed, kGreen),     Picture(kGreen, kGreen),
                                                 Picture(kBlue, kBlue),     PalettedPicture(kYellow, kCyan),
                                                 Picture(kBlack, kBlack),   PalettedPicture(kYellow, kCyan)};
        for (const std::vector<uint8_t>& p : pictures) {
            pictureBytes.push_back(p);
            ChunkCursor cursor(pictureBytes.back().data(), pictureBytes.back().size());
            Material* material = Material::Create(&cursor, "PICTURE");
            ASSERT_NE(material, nullptr);
            images.emplace_back(new Sprite2D(material, "PICTURE"));
            material->Release();
        }
    }
    void TearDown() override {
        MaterialAnimSet::Instance().Remove(nullptr, true);
        materials.clear();
        images.clear();
        GrClose();
    }
    // Reads a material from the chunk and binds its image numbers to the pictures.
    PCMaterial* Make(const Chunk& chunk) {
        chunkBytes.push_back(std::make_unique<std::vector<uint8_t>>(chunk.Bytes()));
        ChunkCursor cursor(chunkBytes.back()->data(), chunkBytes.back()->size());
        PCMaterial* m = PCMaterial::Read(nullptr, &cursor);
        EXPECT_NE(m, nullptr);
        if (!m) return nullptr;
        materials.emplace_back(m);
        for (uint32_t s = 0; s < m->record->stageCount; ++s) {
            MaterialElement* e = m->record->elements[s];
            for (uint32_t j = 0; j < e->GetFrameCount() && e->GetKind() != MaterialElement::KIND_PALETTE; ++j) {
                e->SetFrame(int32_t(j), images[size_t(e->GetFrameRef(int32_t(j)))].get());
            }
            if (e->GetImageRef() >= 0 && e->GetFrameRef(0) < 0) e->SetImage(images[size_t(e->GetImageRef())].get());
        }
        m->FinishBinding();
        m->SetImagesBound(true);
        return m;
    }
    // The material drawn as a 64 x 32 quad at (100, 100).
    TestImage Draw(PCMaterial* material) {
        renderer->beginFrame(7);
        material->Draw2D(100, 100, 100, 64, 32, 0xFFFFFFFFu, false);
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }
    // Every face of the environment cube of render mode 0 cleared to `colour`.
    void FillEnvironmentCube(uint32_t colour) {
        renderer->beginRenderTarget();
        for (uint32_t face = 0; face < 6; ++face) {
            IDirect3DSurface9* surface = nullptr;
            ASSERT_TRUE(SUCCEEDED(renderer->envMap(0).getFaceSurface(face, 0, &surface)) && surface);
            renderer->device()->SetRenderTarget(0, surface);
            renderer->device()->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
            surface->Release();
        }
        renderer->endRenderTarget();
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::vector<std::vector<uint8_t>> pictureBytes;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> chunkBytes;
    std::vector<std::unique_ptr<Sprite2D>> images;
    std::vector<std::unique_ptr<PCMaterial>> materials;
};

bool Near(uint32_t actual, uint32_t expected, int tolerance = 8) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// The left and right quarters of the 64 x 32 quad, each the colour of one half of the
// 8 x 8 picture when it is drawn unmoved.
struct Sides {
    uint32_t left, right;
};
Sides Look(const TestImage& image) { return {image.at(100 + 8, 116), image.at(100 + 56, 116)}; }

TEST_F(MaterialKindsRenderTest, EachKindShowsWhatItBinds) {
    struct Case {
        const char* what;
        Chunk chunk;
        std::function<void(PCMaterial*)> before;  // run on the material before drawing
        uint32_t left, right;
    };
    const Case cases[] = {
        {"0 texture", Chunk().Texture(0, 0), nullptr, kRed, kGreen},
        {"1 flip-book at frame 0", Chunk().Frames(1, {1, 2}), nullptr, kGreen, kGreen},
        {"1 flip-book at frame 1", Chunk().Frames(1, {1, 2}), [](PCMaterial* m) { m->SetFrame(1); }, kBlue, kBlue},
        {"1 flip-book past its frames", Chunk().Frames(1, {1, 2}), [](PCMaterial* m) { m->SetFrame(9); }, kBlue,
         kBlue},
        {"3 palette 0", Chunk().Palette(3), nullptr, kYellow, kYellow},
        {"3 palette 1", Chunk().Palette(3), [](PCMaterial* m) { m->SetFrame(1); }, kCyan, kCyan},
        {"3 palette past the last", Chunk().Palette(3), [](PCMaterial* m) { m->SetFrame(4); }, kCyan, kCyan},
        // The texture-matrix kinds feed c24-c25 to the animated-coordinates program:
        // half a texture to the right swaps the picture's halves (wrapping).
        {"4 texture matrix", Chunk().Texture(4, 0).Shaders(13, 0),
         [](PCMaterial* m) { m->SetLayerTranslation(0.5f, 0.0f, 0); }, kGreen, kRed},
        {"4 texture matrix unmoved", Chunk().Texture(4, 0).Shaders(13, 0), nullptr, kRed, kGreen},
        {"5 flip-book with a matrix", Chunk().Frames(5, {1, 0}).Shaders(13, 0),
         [](PCMaterial* m) {
             m->SetFrame(1);
             m->SetLayerTranslation(0.5f, 0.0f, 0);
         },
         kGreen, kRed},
        {"6 paletted flip-book at frame 0", Chunk().Frames(6, {3, 5}), nullptr, kYellow, kYellow},
        // Frame 1 is the second picture, shown in palette 1.
        {"6 paletted flip-book at frame 1", Chunk().Frames(6, {3, 5}), [](PCMaterial* m) { m->SetFrame(1); }, kCyan,
         kCyan},
        // The lighting kind's stage holds white when no world map lights the item: the
        // world-map program multiplies the picture by it and leaves it as it is.
        {"7 lighting behind a texture", Chunk().Texture(0, 0).Lighting().Shaders(0, 26), nullptr, kRed, kGreen},
    };
    // A dark environment cube, which no case here may show.
    FillEnvironmentCube(0xFF404040u);
    for (const Case& c : cases) {
        PCMaterial* m = Make(c.chunk);
        ASSERT_NE(m, nullptr) << c.what;
        if (c.before) c.before(m);
        const Sides seen = Look(Draw(m));
        EXPECT_TRUE(Near(seen.left, c.left)) << c.what << std::hex << ": left " << seen.left;
        EXPECT_TRUE(Near(seen.right, c.right)) << c.what << std::hex << ": right " << seen.right;
    }
}

// The colour kind binds the environment cube of the current render mode and loads its
// values into c16, whose first two components the reflection program turns into the
// strength of the cube: 5 x green + 0.25 x red where the normal gives full reflection.
// The lighting kind, with no world map lighting the item, holds the same cube: on stage
// 1 of the reflection program (a colour element behind it setting the strength) it
// shows the cube, not white.
TEST_F(MaterialKindsRenderTest, TheColourAndLightingKindsBindTheEnvironmentCube) {
    FillEnvironmentCube(0xFF808080u);
    struct Case {
        const char* what;
        Chunk chunk;
        int expected;  // grey level added over the black picture
    };
    const Case cases[] = {
        {"colour 0, 0", Chunk().Texture(0, 4).Colour(0.0f, 0.0f, 0.0f).Shaders(2, 2), 0},
        {"colour 0.4, 0.1", Chunk().Texture(0, 4).Colour(0.4f, 0.1f, 0.0f).Shaders(2, 2), int(0.6f * 128)},
        {"colour 0, 0.2", Chunk().Texture(0, 4).Colour(0.0f, 0.2f, 0.0f).Shaders(2, 2), 128},
        {"lighting before a colour", Chunk().Texture(0, 4).Lighting().Colour(0.0f, 0.1f, 0.0f).Shaders(2, 2), 64},
    };
    for (const Case& c : cases) {
        PCMaterial* m = Make(c.chunk);
        ASSERT_NE(m, nullptr) << c.what;
        const uint32_t seen = Look(Draw(m)).left;
        EXPECT_TRUE(Near(seen, 0xFF000000u | uint32_t(c.expected) * 0x010101u, 10)) << c.what << std::hex << ": "
                                                                                       << seen;
    }
}

// Recolouring palette 0 of the paint from its reference (cyan, alpha 255) with colour A
// doubling red and removing blue at brightness and contrast 100: every pixel is index 7,
// in range A (entries 0 to 10).
TEST_F(MaterialKindsRenderTest, ARecolouredPaletteReachesTheScreen) {
    PCMaterial* m = Make(Chunk().Palette(3));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(Near(Look(Draw(m)).left, kYellow, 2));
    const int32_t parameters[10] = {255, 0, -255, 100, 100, 0, 0, 0, 100, 100};
    m->Recolour(parameters, 0);
    // Red (0 x 510) >> 8 = 0; green ((255 x 255) >> 8) x 255 >> 8 = 253; blue 0.
    const uint32_t expected = 0xFF000000u | (253u << 8);
    const uint32_t seen = Look(Draw(m)).left;
    EXPECT_TRUE(Near(seen, expected, 2)) << std::hex << seen;
    EXPECT_EQ(m->GetFrame(), 0);
}

// A texture transform moving u by -1 over 120 steps (the u offset is entered negated):
// at each tick of the frame ticker the first layer's matrix is rebuilt, so after 60
// ticks the picture has moved by half its width and its halves have swapped.
TEST_F(MaterialKindsRenderTest, TheFrameTickerScrollsTheTextureTransform) {
    Chunk chunk = Chunk().Texture(4, 0).Shaders(13, 0);
    std::vector<uint8_t>& t = chunk.textureAnimation;
    for (int i = 0; i < 7; ++i) Word(t, 0);
    for (uint32_t count : {1u, 1u, 1u, 1u, 1u, 2u, 1u}) Word(t, count);
    Word(t, 120);
    auto key = [&t](float value, uint32_t time) {
        Float(t, value);
        Word(t, time);
    };
    key(1, 0);
    key(1, 0);
    key(0, 0);
    key(0, 0);
    key(0, 0);
    key(0, 0);
    key(-1, 120);
    key(0, 0);
    PCMaterial* m = Make(chunk);
    ASSERT_NE(m, nullptr);
    MaterialFrameTicker& ticker = MaterialFrameTicker::Instance();
    auto tick = [&ticker](int times) {
        static float clock = 1.0e6f;
        for (int i = 0; i < times; ++i) ticker.Update(clock += 1.0f, 0.5f);
    };
    struct Step {
        int ticks;
        uint32_t left, right;
    };
    // Ticks 1..59 move by less than half; tick 60 swaps; tick 120 wraps back to time 0.
    const Step steps[] = {{1, kRed, kGreen}, {59, kGreen, kRed}, {60, kRed, kGreen}};
    for (const Step& s : steps) {
        tick(s.ticks);
        const Sides seen = Look(Draw(m));
        EXPECT_TRUE(Near(seen.left, s.left)) << s.ticks << std::hex << ": left " << seen.left;
        EXPECT_TRUE(Near(seen.right, s.right)) << s.ticks << std::hex << ": right " << seen.right;
    }
}

// A flip-book of three frames (green, blue, red | green) running TARFRAME 2, 100, then
// SCROLL 0.5, 0 through the material animation set at 1/60 s a step (16 ms): frame 1
// shows at once, frame 2 once 100 ms have run, then the scroll moves the texture
// matrix half a texture a second.
TEST_F(MaterialKindsRenderTest, TheAnimationSetStepsTarframeAndScroll) {
    Chunk chunk = Chunk().Frames(5, {1, 2, 0}).Shaders(13, 0);
    const uint32_t half = [] {
        float f = 0.5f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }();
    chunk.program = {10, 2, 100, 15, int16_t(half & 0xFFFF), int16_t(half >> 16), 0, 0, 1, 30000};
    PCMaterial* m = Make(chunk);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetMaterialAnim(), nullptr);
    MaterialAnimSet& set = MaterialAnimSet::Instance();
    auto steps = [&set](int n) {
        for (int i = 0; i < n; ++i) set.Update(1.0f / 60.0f);
    };
    steps(1);
    EXPECT_EQ(m->GetFrame(), 1);
    EXPECT_TRUE(Near(Look(Draw(m)).left, kBlue));
    steps(6);  // 96 ms of the 100
    EXPECT_EQ(m->GetFrame(), 1);
    steps(2);  // the wait runs out: frame 1 is stored, then the step towards 2 shows it
    EXPECT_EQ(m->GetFrame(), 2);
    const Sides atTwo = Look(Draw(m));
    EXPECT_TRUE(Near(atTwo.left, kRed)) << std::hex << atTwo.left;
    EXPECT_TRUE(Near(atTwo.right, kGreen)) << std::hex << atTwo.right;
    // The second wait runs out at step 16, step 17 reaches SCROLL; one second after it
    // u has moved by 0.5.
    steps(8);
    steps(60);
    const Sides scrolled = Look(Draw(m));
    EXPECT_EQ(m->GetFrame(), 2);
    EXPECT_TRUE(Near(scrolled.left, kGreen)) << std::hex << scrolled.left;
    EXPECT_TRUE(Near(scrolled.right, kRed)) << std::hex << scrolled.right;
}

}  // namespace

} // namespace material_kinds_render_test
