// One step of a menu dialog of 200 items drawn as bordered boxes (10 columns of 20),
// against a plain loop that queues the same rectangles with GrDrawFilledRect, in turns
// in one run. The step is what a menu costs the CPU per simulation step and frame: the
// focus group's rebuild (begin, every item adding its control again, purge), the
// dialog's layout pass, the items' updates, one directional search, and the draw,
// until the 2D batches are queued. Goal: at most 1.5 times the plain loop.
//
// Both sides queue into the renderer's screen batches, of which a frame holds 800;
// the 1,000 boxes need 2,000, so both lose the same 1,200 batches at the same cost.
// On the offscreen driver's llvmpipe (the queues are dropped unrendered).
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/LString.h"
#include "platform/win32/Window.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/gui/MenuDialog.h"

#include "InTurns.h"
#include "ScreenBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 20;

// A box with a border of 2, its fill and border opaque.
class BoxItem : public MenuItem {
public:
    BoxItem() : MenuItem(0, true) {
        SetColour(60, 60, 60, 255, true);
        SetColour2(255, 255, 255, 255, true);
        SetBorderWidth(2);
    }
    void Draw() override { GUIElement::Draw(); }
};

class GridMenu : public MenuDialog {
public:
    GridMenu() {
        GetItemList().Resize(kColumns * kRows);
        for (int i = 0; i < kColumns * kRows; ++i) {
            auto* item = new BoxItem;
            item->SetRect(10 + 62 * (i % kColumns), 10 + 23 * (i / kColumns), 60000, 58, 21, true);
            GetItemList().AddItem(item, false);
        }
    }
};

struct Rectangle {
    int32_t x, y, depth, w, h;
    uint32_t colour;
};

struct Bench {
    GridMenu menu;
    ControlGroup group;
    std::vector<Rectangle> rectangles; // what the menu's draw queues
    float step = 1.0f / 60.0f;
    float direction = 1.0f;
    bool ready = false;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;
using screenbench::Renderer;

void MenuStep(Bench& b) {
    FocusManager::BeginFrame(800, 600);
    b.menu.Arrange();
    b.menu.Update();
    // One directional search: down the column, back up at its end.
    FocusControl* before = b.group.GetFocused();
    FocusManager::MoveFocus(0.0f, b.direction);
    if (b.group.GetFocused() == before) b.direction = -b.direction;
    FocusManager::EndFrame();
    b.menu.Draw();
    b.menu.DrawItems();
}

void PlainLoop(const Bench& b) {
    for (const Rectangle& r : b.rectangles) GrDrawFilledRect(r.x, r.y, r.depth, r.w, r.h, r.colour);
}

bool SetUp() {
    if (!screenbench::OpenRenderer(200)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    FocusManager::SetCurrentGroup(&b->group);
    // Two steps so that every control is in the group; then the rectangles of a draw,
    // read from the items as the element's draw places them.
    MenuStep(*b);
    MenuStep(*b);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const MenuItemList* item = b->menu.GetItemList().GetItem(i);
        int32_t x, y, w, h;
        item->GetOuterArea(&x, &y, &w, &h);
        const int32_t bw = item->GetBorderWidth(), z = int32_t(item->GetDepth()) - 1;
        const uint32_t fill = item->GetColourARGB(), border = item->GetBorderColourARGB();
        b->rectangles.push_back({x + bw - 1, y + bw - 1, z, w - 2 * bw + 2, h - 2 * bw + 2, fill});
        b->rectangles.push_back({x, y, z, bw, h, border});
        b->rectangles.push_back({x + w - bw, y, z, bw, h, border});
        b->rectangles.push_back({x + bw - 1, y, z, w - 2 * bw + 2, bw, border});
        b->rectangles.push_back({x + bw - 1, y + h - bw, z, w - 2 * bw + 2, bw, border});
    }
    DropQueues();
    b->ready = b->group.Count() == kColumns * kRows;
    if (!b->ready) std::fprintf(stderr, "GuiStepBench: %d controls in the group\n", b->group.Count());
    return b->ready;
}

// The menu step and the plain loop in turns; the ratio is the figure the goal is about.
void BM_MenuStepAgainstFilledRects(benchmark::State& state) {
    if (!g_Bench || !g_Bench->ready) {
        state.SkipWithError("no renderer");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "menu_us", [&] { MenuStep(b); }, [&] { PlainLoop(b); }, DropQueues);
    state.counters["rectangles"] = double(b.rectangles.size());
}
BENCHMARK(BM_MenuStepAgainstFilledRects)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "GuiStepBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FocusManager::ReleaseGroup(nullptr);
    delete g_Bench;
    GrClose();
    return 0;
}
