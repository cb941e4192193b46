// A sprite array of 200 entries (one step's update and the draw of every entry), alone
// and beside a shown front-end backdrop (its gradient, thirty twinkling stars, two star
// rows and two ornaments, one step and one draw), against a plain loop drawing the same
// quads with the same materials, in turns in one run. Goal: at most 1.5 times the plain
// loop.
//
// The pictures come from a small archive written at start, which stands in for the
// shared menu archive (the backdrop's materials are looked up there). Both sides queue
// into the renderer's screen batches, which are dropped unrendered after each side, on
// the offscreen driver's llvmpipe.
#include "ArchiveWriter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/LString.h"
#include "core/RandNum.h"
#include "platform/win32/Window.h"
#include "scene/PCMaterial.h"
#include "scene/SceneArchiveTypes.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/widgets/MenuBackdrop.h"
#include "states/widgets/MenuItemArray.h"

#include "InTurns.h"
#include "ScreenBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSprites = 200;

struct Quad {
    int32_t x, y;
    uint32_t depth;
    int32_t w, h;
};

// One draw of a backdrop material as the widgets asked for it.
struct MaterialCall {
    enum Kind { RECT, TURNED, VERTICES } kind;
    PCMaterial* material;
    int32_t x, y;
    uint32_t depth;
    int32_t w, h;
    float angle;
    uint32_t colour;
    std::vector<PCMaterial::ScreenVertex> vertices;
};

// Stands in for a material for one draw: records each call and passes it on.
struct RecordingMaterial : PCMaterial {
    RecordingMaterial(PCMaterial* real, std::vector<MaterialCall>* calls) : real(real), calls(calls) {}
    int32_t GetWidth() const override { return real->GetWidth(); }
    int32_t GetHeight() const override { return real->GetHeight(); }
    void Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, uint32_t colour, bool in3D) override {
        calls->push_back({MaterialCall::RECT, real, x, y, depth, w, h, 0.0f, colour, {}});
        real->Draw2D(x, y, depth, w, h, colour, in3D);
    }
    void Draw2DRotated(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float angle,
                       uint32_t colour) override {
        calls->push_back({MaterialCall::TURNED, real, x, y, depth, w, h, angle, colour, {}});
        real->Draw2DRotated(x, y, depth, w, h, angle, colour);
    }
    void DrawVertices2D(const ScreenVertex* v, int32_t count) override {
        calls->push_back({MaterialCall::VERTICES, real, 0, 0, 0, 0, 0, 0.0f, 0, {v, v + count}});
        real->DrawVertices2D(v, count);
    }
    PCMaterial* real;
    std::vector<MaterialCall>* calls;
};

struct Bench {
    std::unique_ptr<MenuItemArray> array;
    std::unique_ptr<MenuBackdrop> backdrop;
    std::vector<Quad> quads; // what the array's draw hands the sprite
    std::vector<MaterialCall> backdropCalls; // what the backdrop's draw hands its materials
    uint32_t colour = 0;
    Sprite2D* sprite = nullptr;
    Archive* archive = nullptr;
    float step = 1.0f / 60.0f;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;
using screenbench::Renderer;

void WidgetStep(Bench& b) {
    b.array->Update();
    b.array->Draw();
}

void BackdropStep(Bench& b) {
    b.backdrop->Update();
    b.backdrop->DrawAll();
}

void PlainBackdrop(Bench& b) {
    for (const MaterialCall& c : b.backdropCalls) {
        switch (c.kind) {
        case MaterialCall::RECT: c.material->Draw2D(c.x, c.y, c.depth, c.w, c.h, c.colour, false); break;
        case MaterialCall::TURNED: c.material->Draw2DRotated(c.x, c.y, c.depth, c.w, c.h, c.angle, c.colour); break;
        case MaterialCall::VERTICES:
            c.material->DrawVertices2D(c.vertices.data(), int32_t(c.vertices.size()));
            break;
        }
    }
}

void PlainLoop(Bench& b) {
    for (const Quad& q : b.quads) b.sprite->DrawSized(q.x, q.y, q.depth, q.w, q.h, b.colour);
}

// A picture record of w x h A8R8G8B8 pixels of one colour.
std::string Picture(uint32_t w, uint32_t h, uint32_t colour) {
    std::string picture;
    auto put = [&picture](uint32_t word) {
        for (int i = 0; i < 4; ++i) picture += char(word >> (8 * i));
    };
    for (uint32_t word : {w, h, 1u, 0u, 21u}) put(word);
    for (uint32_t i = 0; i < w * h; ++i) put(colour);
    return picture;
}

Sprite2D* LoadSprite(Bench& b) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/gv-menu-array-bench";
    std::filesystem::create_directories(dir);
    struct Pic {
        const char* name;
        uint32_t w, h;
    };
    const Pic pictures[] = {{"CHIP", 32, 32},      {"TWINKLYSTAR", 16, 16}, {"STARSTRIPSTAR", 16, 16},
                            {"MENUSTRIP", 128, 8}, {"DIAMONDS", 64, 16},    {"BLANKMATERIAL", 4, 4}};
    std::string manifest;
    for (const Pic& p : pictures) {
        const std::string file = std::string(p.name) + ".bin";
        std::ofstream(dir + "/" + file, std::ios::binary) << Picture(p.w, p.h, 0xFFC08040u);
        manifest += "entry 1 " + std::string(p.name) + "_IMG " + file + "\n";
        manifest += "material " + std::string(p.name) + "\nlayer 0 image=" + p.name + "_IMG\n";
    }
    std::vector<arcwriter::Entry> entries;
    std::string error;
    if (!arcwriter::ParseManifest(manifest, dir, &entries, &error)) {
        std::fprintf(stderr, "MenuItemArrayBench: %s\n", error.c_str());
        return nullptr;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    std::ofstream(dir + "/arraybench.arc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ArchivePC::Install();
    RegisterRendererArchiveTypes();
    RegisterSceneArchiveTypes();
    b.archive = LoadArchive((dir + "/arraybench").c_str());
    ArchivePC* pc = dynamic_cast<ArchivePC*>(b.archive);
    return pc ? static_cast<Sprite2D*>(pc->GetImage("CHIP_IMG")) : nullptr;
}

// A shown backdrop two seconds in (everything visible), and the calls of one draw.
void SetUpBackdrop(Bench& b) {
    GSMenuGraphics::SharedArc = b.archive;
    RandNum::SetSeeds(12345, 67890);
    b.backdrop = std::make_unique<MenuBackdrop>();
    MenuBackdrop& d = *b.backdrop;
    d.Show();
    for (int s = 0; s < 120; ++s) d.Update();
    // One draw through recording stand-ins of its materials, then the real ones back.
    std::vector<std::unique_ptr<RecordingMaterial>> recorders;
    auto stand_in = [&](PCMaterial* real) -> PCMaterial* {
        if (real == nullptr) return nullptr;
        recorders.push_back(std::make_unique<RecordingMaterial>(real, &b.backdropCalls));
        return recorders.back().get();
    };
    std::vector<std::function<void()>> restore;
    for (int32_t i = 0; i < d.Stars().GetCount(); ++i) {
        PCMaterial* real = d.Stars().StarAt(i).material;
        d.Stars().StarAt(i).material = stand_in(real);
        restore.push_back([&d, i, real] { d.Stars().StarAt(i).material = real; });
    }
    for (MenuStarRow* row : {&d.LeftRow(), &d.RightRow()}) {
        PCMaterial* real = row->GetMaterial();
        row->SetMaterial(stand_in(real));
        restore.push_back([row, real] { row->SetMaterial(real); });
    }
    for (MenuImage* image : std::initializer_list<MenuImage*>{&d.TopStrip(), &d.BottomStrip(), &d.TopDiamonds(),
                                                             &d.BottomDiamonds()}) {
        PCMaterial* real = image->GetImage();
        image->SetImage(stand_in(real), false);
        restore.push_back([image, real] { image->SetImage(real, false); });
    }
    d.Draw();
    for (auto& r : restore) r();
    // The gradient: one quad of the blank material.
    PCMaterial* blank = GSMenuGraphics::LoadMaterial("BLANKMATERIAL");
    const uint32_t depth = uint32_t(d.GetBaseDepth());
    b.backdropCalls.push_back({MaterialCall::VERTICES, blank, 0, 0, 0, 0, 0, 0.0f, 0,
                               {{0.0f, 0.0f, depth, GSMenuGraphics::kBackdropTop, 0.0f, 0.0f},
                                {640.0f, 0.0f, depth, GSMenuGraphics::kBackdropTop, 1.0f, 0.0f},
                                {640.0f, 480.0f, depth, GSMenuGraphics::kBackdropBottom, 1.0f, 1.0f},
                                {0.0f, 480.0f, depth, GSMenuGraphics::kBackdropBottom, 0.0f, 1.0f}}});
}

bool SetUp() {
    if (!screenbench::OpenRenderer(200)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    b->sprite = LoadSprite(*b);
    if (b->sprite == nullptr) return false;
    // A stack of 200 chips in a grid of 20 x 10, each stretched to 24 x 24 and one depth
    // step above the one before.
    b->array = std::make_unique<MenuItemArray>();
    b->array->SetCount(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        b->array->SetEntry(i, b->sprite, 30 * (i % 20), 44 * (i / 20), i, 24, 24);
    }
    b->array->SetPosition(16, 20, true);
    b->array->SetDepth(60000);
    b->array->SetColour(255, 255, 255, 230, true);
    WidgetStep(*b);
    int32_t x = 0, y = 0;
    b->array->GetClientArea(&x, &y, nullptr, nullptr);
    for (int i = 0; i < kSprites; ++i) {
        const MenuItemArray::Entry* e = b->array->GetEntry(i);
        b->quads.push_back({x + e->x, y + e->y, b->array->GetDepth() + uint32_t(e->depthOffset), e->width, e->height});
    }
    b->colour = 0xE6FFFFFFu;
    SetUpBackdrop(*b);
    std::fprintf(stderr, "MenuItemArrayBench: the backdrop draws %zu quads\n", b->backdropCalls.size());
    DropQueues();
    return true;
}

// The array's step and draw and the plain loop in turns; the ratio is the figure the
// goal is about.
void BM_ItemArrayAgainstSpriteQuads(benchmark::State& state) {
    if (!g_Bench || g_Bench->sprite == nullptr) {
        state.SkipWithError("no renderer or sprite");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "widgets_us", [&] { WidgetStep(b); }, [&] { PlainLoop(b); }, DropQueues);
}
BENCHMARK(BM_ItemArrayAgainstSpriteQuads)->Unit(benchmark::kMicrosecond);

// The shown backdrop and the array, step and draw, against the plain loops of both.
void BM_BackdropAndArrayAgainstQuads(benchmark::State& state) {
    if (!g_Bench || g_Bench->sprite == nullptr || g_Bench->backdropCalls.size() < 2) {
        state.SkipWithError("no renderer, sprite or backdrop");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(
        state, "widgets_us",
        [&] {
            BackdropStep(b);
            WidgetStep(b);
        },
        [&] {
            PlainBackdrop(b);
            PlainLoop(b);
        },
        DropQueues);
}
BENCHMARK(BM_BackdropAndArrayAgainstQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "MenuItemArrayBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        g_Bench->array.reset();
        g_Bench->backdrop.reset();
        GSMenuGraphics::SharedArc = nullptr;
        ReleaseArchive(&g_Bench->archive);
        UnloadAllArchives();
        delete g_Bench;
    }
    GrClose();
    return 0;
}
