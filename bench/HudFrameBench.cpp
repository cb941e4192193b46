// One HUD frame (the cash icon and total, a cash animation with its movie and flying
// amount, the speedometer with both needles, the mini-map through its mask with the
// player's arrow and 29 icons, the map trim, and eight text dialogs filling the twelve
// slots) against a plain loop making the same draws through the render API directly:
// the same sprites, mask quads, printed texts and movie dialogs, at places worked out
// once. In turns in one run. Goal: at most 1.5 times the plain loop.
//
// Over the assembled game tree's demo archives ("MapGeneral", "generic_speedo", the
// journey map "AA-BB", "left_title", "right_title" and the shared menu fonts); both sides
// queue into the renderer's screen batches, dropped unrendered after each side, on the
// offscreen driver's llvmpipe.
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/FileList.h"
#include "core/LString.h"
#include "core/Text.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/hud/HudText.h"
#include "gameplay/map/WorldMap.h"
#include "scene/PCMaterial.h"
#include "scene/SceneArchiveTypes.h"
#include "states/StateServices.h"
#include "states/gui/Dialog.h"
#include "states/menu/GSMenuGraphics.h"

#include "InTurns.h"
#include "ScreenBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kIcons = 29;
constexpr int kTextDialogs = 8;

struct Truck : HudLinks {
    PositionedObject vehicle;
    PositionedObject* PlayerVehicle() override { return &vehicle; }
    float PlayerSpeed() override { return 20.0f; }
    float PlayerDamage() override { return 30.0f; }
};

// A quad the plain side draws: through the mask with a picture bound, or as a sprite.
struct PlainQuad {
    Sprite2D* picture;
    bool masked;
    PCMaterial::ScreenVertexEx v[4];
};

struct PlainText {
    TextPrinter* printer;
    TextStyle style;
    lstring text;
    Rect rect;
    uint32_t depth;
};

struct Bench {
    float step = 1.0f / 60.0f;
    Truck links;
    std::vector<std::unique_ptr<PositionedObject>> tracked;
    std::vector<std::unique_ptr<Dialog>> dialogs;
    lstring clock{"00:42'17", false};
    // The plain side.
    std::vector<PlainQuad> quads;
    std::vector<PlainText> texts;
    PCMaterial* mask = nullptr;
    Sprite2D* dial = nullptr;
    Sprite2D* needle = nullptr;
    Sprite2D* damage = nullptr;
    Sprite2D* trim = nullptr;
    FlashDialog* iconMovie = nullptr;
    FlashDialog* cashMovie = nullptr;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;

bool Poll(const std::function<bool()>& step) {
    for (int i = 0; i < 2000000; ++i) {
        if (step()) return true;
        UpdateArchives();
        std::this_thread::yield();
    }
    return false;
}

bool OpenData() {
    const std::string data = std::string(GRAVONNE_GAME_TREE) + "/pc/data";
    if (!std::filesystem::exists(data + "/cdfiles.dat")) return false;
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    RegisterRendererArchiveTypes();
    RegisterMapArchiveTypes();
    if (FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()) != 1) return false;
    if (!T_ARCBANK::InitSlotPool(4000)) return false;
    g_StaticGraphicsBank = T_ARCBANK::CreateSubBank("Static Graphics");
    g_StaticGraphicsBank->SetMemoryKind(2);
    if (!g_StaticGraphicsBank->Allocate(400, 32768, 0)) return false;
    g_GraphicsBank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, 200, "Graphics");
    if (!g_GraphicsBank->Allocate(200, 32768, 0)) return false;
    return Poll([] { return GSMenuGraphics::Init(); }) && !GSMenuGraphics::HasFailed();
}

// The HUD loaded and dressed as in a busy moment of a drive.
bool DressHud(Bench& b) {
    GSHud::Build();
    g_HudVisible = 1;
    SetHudLinks(&b.links);
    if (!Poll([] { return g_Hud.Load(); })) return false;
    if (!Poll([] { return g_Hud.LoadSpeedo(true, false); })) return false;
    if (!Poll([] { return g_Hud.SetupMap("AA-BB", 0); })) return false;
    g_Hud.ShowSpeedo(true);
    g_Hud.ShowMap(true);
    // 27 turning traffic icons inside the map and two targets pinned on its rim.
    for (int i = 0; i < kIcons; ++i) {
        auto object = std::make_unique<PositionedObject>();
        const bool target = i >= kIcons - 2;
        const float x = target ? (i % 2 ? 2000.0f : -2000.0f) : float((i % 6) - 3) * 30.0f;
        const float z = target ? 1500.0f : float((i / 6) - 2) * 30.0f;
        object->SetPosition(Vec3{x, 0, z});
        if (!g_Hud.AddMapIcon(object.get(), target ? 3 : 1 + (i % 2), false)) return false;
        b.tracked.push_back(std::move(object));
    }
    for (int32_t n = 0; n < kTextDialogs; ++n) {
        auto dialog = std::make_unique<Dialog>();
        dialog->SetFont(&HudText::Medium());
        dialog->SetBorderWidth(0);
        dialog->SetRect(200 + (n % 2) * 200, 60 + (n / 2) * 40, 65305, 180, 30, true);
        dialog->SetText(&b.clock);
        if (!g_Hud.SetHudDialog(dialog.get())) return false;
        b.dialogs.push_back(std::move(dialog));
    }
    GSCashDisplay& cash = g_Hud.GetCashDisplay();
    cash.CountUp().value = cash.CountUp().target = 1.0f;
    CashRequest request;
    request.movieName = "right_title";
    request.amount = 2500;
    request.textX = 320;
    request.textY = 200;
    request.movieX = 320;
    request.movieY = 237;
    request.showText = true;
    request.priority = 6;
    if (cash.AddCash(request) == GSCashDisplay::kRefused) return false;
    CashAnim& anim = cash.Entry(cash.GetHeadIndex());
    if (!Poll([&] {
            g_Hud.Update();
            return anim.state == CashAnim::PLAYING;
        })) {
        return false;
    }
    anim.text.Show(true); // the movie has no label for it: shown at once for the frame
    // A few steps for the speedometer's needles and the map to settle.
    for (int s = 0; s < 30; ++s) g_Hud.Update();
    return true;
}

// What the plain side draws: the same pictures and texts at the places the HUD's frame
// puts them, worked out here once.
void RecordPlain(Bench& b) {
    HudMapPanel& map = g_Hud.GetMap();
    HudSpeedo& speedo = g_Hud.GetSpeedo();
    b.mask = map.GetMask();
    b.dial = speedo.GetImage(HudSpeedo::SPEEDO);
    b.needle = speedo.GetImage(HudSpeedo::NEEDLE);
    b.damage = speedo.GetImage(HudSpeedo::DAMAGE);
    b.trim = speedo.GetImage(HudSpeedo::MAPTRIM);
    GSCashDisplay& cash = g_Hud.GetCashDisplay();
    b.iconMovie = &cash.Icon().Dialog();
    CashAnim& anim = cash.Entry(cash.GetHeadIndex());
    b.cashMovie = &anim.dialog;

    const float mx = map.GetX(), my = map.GetY(), half = float(map.GetWidth()) / 2.0f;
    auto quad = [&](Sprite2D* picture, bool masked, float cx, float cy, float hw, float hh, uint32_t depth,
                    uint32_t colour) {
        PlainQuad q{picture, masked, {}};
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            const float x = cx + corners[i][0], y = cy + corners[i][1];
            q.v[i] = PCMaterial::ScreenVertexEx{x,        y,        depth, colour, uv[i][0], uv[i][1],
                                                (x - (mx - half)) / (2 * half), (y - (my - half)) / (2 * half)};
        }
        b.quads.push_back(q);
    };
    // The picture, the player's arrow, the traffic through the mask, the targets on the rim.
    quad(map.GetImage(), true, mx, my, half, half, map.GetDepth(), 0xC4808080u);
    int32_t n = 0;
    for (MapIconEntry* e = map.GetFirstIcon(); e; e = e->next, ++n) {
        if (e->pinned) {
            quad(e->rimImage ? e->rimImage : e->image, false, mx + (n % 2 ? 54.0f : -54.0f), my, 12.5f, 12.5f,
                 map.GetDepth() + 10, e->colour);
        } else {
            quad(e->image, true, mx + float((n % 6) - 3) * 6.0f, my + float((n / 6) - 2) * 6.0f, float(e->width) / 2,
                 float(e->height) / 2, map.GetDepth() + uint32_t(n), e->colour);
        }
    }
    auto* icons = static_cast<ArchivePC*>(g_Hud.GetIconArchive());
    quad(icons ? static_cast<Sprite2D*>(icons->GetImage("IMG_MAPPLAYER", false)) : nullptr, false, mx, my, 8, 8,
         map.GetDepth() + 31, 0xFFFFFFFFu);

    auto text = [&](TextPrinter& printer, const TextStyle& style, const lstring& s, const Rect& rect, uint32_t depth) {
        b.texts.push_back(PlainText{&printer, style, s, rect, depth});
    };
    TextStyle total;
    total.Init(0xFFFAD200u, TextStyle::ALIGN_RIGHT, 1.0f, 0);
    text(HudText::Medium(), total, lstring("$1,234", false), HudText::MakeRect(25, 23, 153, 465), 65315);
    TextStyle label;
    label.Init(0xFFFFFFFFu, 0, 1.1f, 0);
    text(HudText::Small(), label, text::Get(GSCashDisplay::kLabelText), HudText::MakeRect(25, 5, 590, 465), 65315);
    TextStyle flying;
    flying.Init(0xFFFFFFFFu, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE, 1.0f, 0);
    text(HudText::Medium(), flying, lstring("$2,500", false), anim.text.GetClientRect(), 65315);
    for (const auto& dialog : b.dialogs) {
        TextStyle style;
        style.Init(0xFFFFFFFFu, 0, 1.0f, 0);
        text(HudText::Medium(), style, b.clock, dialog->GetClientRect(), dialog->GetDepth());
    }
}

void HudFrame() { g_Hud.Draw(); }

void PlainFrame(Bench& b) {
    b.iconMovie->Draw();
    b.cashMovie->Draw();
    for (PlainQuad& q : b.quads) {
        if (!q.picture) continue;
        if (q.masked && b.mask) {
            b.mask->SetImage(q.picture);
            b.mask->DrawVertices2DEx(q.v, 4);
        } else {
            SpriteVertex v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = SpriteVertex{int32_t(std::lround(q.v[i].x)), int32_t(std::lround(q.v[i].y)), q.v[i].depth,
                                    q.v[i].colour, q.v[i].u, q.v[i].v, {0, 0}};
            }
            q.picture->DrawQuads(v, 4);
        }
    }
    if (b.trim) b.trim->DrawSized(27, 342, GSHud::kMapDepth + 5, b.trim->GetWidth(), b.trim->GetHeight(), 0xFFFFFFFFu);
    if (b.dial) b.dial->DrawSized(487, 342, 65310, b.dial->GetWidth(), b.dial->GetHeight(), 0xBEFFFFFFu);
    if (b.needle) b.needle->DrawRotated(551, 406, 65315, b.needle->GetWidth(), b.needle->GetHeight(), 315.0f, 0xFFFFFFFFu);
    if (b.damage) b.damage->DrawRotated(551, 420, 65313, b.damage->GetWidth(), b.damage->GetHeight(), -40.0f, 0xFFFFFFFFu);
    for (PlainText& t : b.texts) {
        TextSize size{};
        t.printer->UseStyle(&t.style);
        t.printer->Draw(&size, t.text, t.rect, t.depth);
        t.printer->UseStyle(nullptr);
    }
}

bool SetUp() {
    if (!screenbench::OpenRenderer(400)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    b->links.vehicle.SetPosition(Vec3{0, 0, 0});
    if (!OpenData()) {
        std::fprintf(stderr, "HudFrameBench: the game tree %s has not been assembled\n", GRAVONNE_GAME_TREE);
        return false;
    }
    if (!DressHud(*b)) return false;
    RecordPlain(*b);
    DropQueues();
    return true;
}

void BM_HudFrameAgainstPlainDraws(benchmark::State& state) {
    if (!g_Bench || g_Bench->quads.size() != kIcons + 2) {
        state.SkipWithError("no renderer or HUD data");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "hud_us", HudFrame, [&] { PlainFrame(b); }, DropQueues);
}
BENCHMARK(BM_HudFrameAgainstPlainDraws)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "HudFrameBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        if (GSHud::IsBuilt()) {
            Poll([] { return g_Hud.Unload(); });
            GSHud::Destroy();
        }
        SetHudLinks(nullptr);
        g_Bench->dialogs.clear();
        Poll([] { return GSMenuGraphics::Release(); });
        UnloadAllArchives();
        delete g_Bench;
    }
    GrClose();
    return 0;
}
