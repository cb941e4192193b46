#pragma once
// A town's trading post visited as a player uses it, with keys: the post opened as a
// visit (its local message, as the town's region sends it, not an arrival), its menu
// settled and its first-visit tip closed; then "Shop" or "Bar" chosen from its menu. The
// reads of the screens behind it (the store, the bar and its menu) that the runs share.

#include "LevelRun.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"

#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "states/menu/MenuSlider.h"
#include "trading/towns/GSBarMenuState.h"
#include "trading/towns/GSBarState.h"
#include "trading/towns/GSNoticeBoardState.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/GSStoreTabState.h"
#include "trading/towns/StoreList.h"
#include "VirtualPad.h"

#include <SDL.h>

#include <cstdint>
#include <functional>

namespace postvisit {

inline GSTradingPost* Post() {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr ? dynamic_cast<GSTradingPost*>(game->GetLocalStates().GetRunning(GSTradingPost::kLocalType))
                           : nullptr;
}

// The post's menu runs and its slider has come to rest.
inline bool MenuSettled() {
    auto* menu = Find<GSTradingPostMenuState>();
    return Post() != nullptr && Post()->IsEnabled() && Running(menu) && menu->GetSlider() != nullptr &&
           menu->GetSlider()->IsSettled();
}

// The store over the post, or null.
inline GSStoreState* Store() { return Post() != nullptr ? dynamic_cast<GSStoreState*>(Post()->GetChild()) : nullptr; }

// The store has greeted and its menu takes input.
inline bool StoreReady() {
    GSStoreState* store = Store();
    return store != nullptr && store->IsInputEnabled() && store->GetPhase() == 4;
}

// The store's tab (0 buy, 1 sell, 2 upgrades) while it is open, or null.
inline GSStoreTabState* StoreTab(int id) {
    return Store() != nullptr ? dynamic_cast<GSStoreTabState*>(Store()->GetSubState(id)) : nullptr;
}

// The amount picker over a tab, or null.
inline GSPickAmountState* StorePicker(int tab) {
    GSStoreTabState* t = StoreTab(tab);
    return t != nullptr ? dynamic_cast<GSPickAmountState*>(t->GetChild()) : nullptr;
}

// The row under a tab's cursor, or null.
inline const StoreListRow* StoreSelected(int tab) {
    GSStoreTabState* t = StoreTab(tab);
    return t != nullptr && t->GetList() != nullptr ? t->GetList()->GetSelectedRow() : nullptr;
}

inline GSBarState* Bar() { return Find<GSBarState>(); }

// The bar's menu once it takes input: the bar idle, the menu unlocked and its slider still.
inline GSBarMenuState* ReadyBarMenu() {
    GSBarState* bar = Bar();
    GSBarMenuState* menu = bar != nullptr ? bar->GetMenu() : nullptr;
    if (menu == nullptr || !Running(menu) || menu->IsLocked() || !bar->IsIdle() || menu->GetSlider() == nullptr) {
        return nullptr;
    }
    return menu->GetSlider()->IsSettled() ? menu : nullptr;
}

// The bar menu's slider value that chooses the action, or -1.
inline int32_t BarValueOf(GSBarMenuState* menu, int32_t action) {
    for (int32_t v = 0; menu != nullptr && v < menu->GetValueCount(); ++v) {
        if (menu->GetAction(v) == action) return v;
    }
    return -1;
}

// The bar's menu takes input with the action under the cursor.
inline bool OnBarAction(int32_t action) {
    GSBarMenuState* menu = ReadyBarMenu();
    return menu != nullptr && BarValueOf(menu, action) >= 0 &&
           menu->GetSlider()->GetValue() == BarValueOf(menu, action);
}

// True once the bar's menu has taken input for `frames` frames in a row (the bar's talk
// chain has come to rest).
struct BarMenuAtRest {
    explicit BarMenuAtRest(int frames) : frames(frames) {}
    bool operator()() {
        count = ReadyBarMenu() != nullptr ? count + 1 : 0;
        return count >= frames;
    }
    int frames;
    int count = 0;
};

// Adds the steps that open the post of the town at that action point as a visit, from a
// drive that has started, up to its settled menu with its first-visit tip read and closed.
inline ScriptedRun& VisitPost(ScriptedRun& run, int32_t townPoint) {
    run.Do("the town's post",
           [townPoint] {
               GSLocalMessage m;
               m.type = GSTradingPost::kLocalType;
               m.mode = 1;
               m.extra = townPoint;
               m.value = 0; // not an arrival
               GSGameState::GetInstance()->PostLocalMessage(m);
           })
        .Wait(MenuSettled, "post menu", 1500);
    return tipsteps::CloseTips(run, 60, "the post's tip");
}

// Adds the steps that choose an entry of the post's settled menu: right until it has the
// cursor, then select until `opened` holds.
inline ScriptedRun& ChooseAtPost(ScriptedRun& run, GSTradingPostMenuState::Entry entry, ScriptedRun::Condition opened,
                                 const char* name) {
    return run
        .TapUntil(SDL_SCANCODE_RIGHT,
                  [entry] {
                      auto* menu = Find<GSTradingPostMenuState>();
                      return menu != nullptr && menu->GetEntry() == entry;
                  },
                  name, 10)
        .TapUntil(SDL_SCANCODE_RETURN, std::move(opened), name, 20);
}

// "Shop" from the post's settled menu, up to the store's greeting with its first-visit
// tip closed.
inline ScriptedRun& OpenShop(ScriptedRun& run) {
    return ChooseAtPost(run, GSTradingPostMenuState::SHOP, [] { return Store() != nullptr; }, "shop")
        .Wait(tipsteps::ClosingTips(StoreReady), "greeting", 2400);
}

// Adds the steps that trade one unit of the resource named `nameId` from the store's
// menu: the tab (0 buy, 1 sell) chosen and opened, the resource's row, the picker (it
// opens at the most there is to trade) held down to one unit and accepted, and the tab
// closed again. `before` runs with the row chosen, `after` once the trade is done. The
// tips that open on the way are read and closed.
inline ScriptedRun& TradeOneUnit(ScriptedRun& run, int tab, int32_t nameId, std::function<void()> before,
                                 std::function<void()> after) {
    auto onRow = [tab, nameId] {
        const StoreListRow* row = StoreSelected(tab);
        return row != nullptr && row->resource != nullptr && row->resource->m_NameId == nameId;
    };
    // (Closing a tab can bring up a tip over the store's menu.)
    return tipsteps::CloseTips(run, 12, "tips over the store")
        .TapUntil(tab == 0 ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT,
                  [tab] { return Store()->GetMenuSlider()->GetValue() == tab; }, "to the tab", 5)
        .TapUntil(SDL_SCANCODE_RETURN, [tab] { return Store()->GetCurrentTab() == tab; }, "the tab", 5)
        .Wait(tipsteps::ClosingTips([tab] { return StoreSelected(tab) != nullptr; }), "the list", 300)
        .TapUntil(SDL_SCANCODE_DOWN, onRow, "the row", 10)
        .Do("before", std::move(before))
        .TapUntil(SDL_SCANCODE_RETURN, [tab] { return Running(StorePicker(tab)); }, "the picker", 5)
        .Do("hold down", [] { PushKey(SDL_SCANCODE_DOWN, true); })
        .Wait([tab] { return StorePicker(tab)->GetCurrentAmount() == 1; }, "one unit", 300)
        .Do("let go", [] { PushKey(SDL_SCANCODE_DOWN, false); })
        .Frames(2)
        .TapUntil(SDL_SCANCODE_RETURN, [tab] { return StorePicker(tab) == nullptr; }, "traded", 5)
        .Frames(3)
        .Do("after", std::move(after))
        .TapUntil(SDL_SCANCODE_ESCAPE, [] { return Store()->GetCurrentTab() == -1; }, "the tab closed", 5);
}

// Adds the steps that leave the store from its menu: back starts the storekeeper's
// farewell (phase 7), after which the post's menu comes back and settles.
inline ScriptedRun& LeaveShop(ScriptedRun& run) {
    return run.Wait(tipsteps::ClosingTips([] { return Store()->GetCurrentTab() == -1; }), "the store's menu", 300)
        .TapUntil(SDL_SCANCODE_ESCAPE, [] { return Store() == nullptr || Store()->GetPhase() >= 7; }, "goodbye", 5)
        .Wait([] { return Store() == nullptr && MenuSettled(); }, "back at the post", 1200);
}

// "Bar" from the post's settled menu, up to the bar's scene.
inline ScriptedRun& OpenBar(ScriptedRun& run) {
    return ChooseAtPost(run, GSTradingPostMenuState::BAR, [] { return Bar() != nullptr; }, "bar");
}

// The notice board shows while the bar's opening line plays (once the tips standing over
// the bar are closed); select closes it.
inline ScriptedRun& CloseNotice(ScriptedRun& run, const std::function<bool()>& tipsClosed) {
    return run.Wait([tipsClosed] { return tipsClosed() && Running(Find<GSNoticeMenuState>()); }, "notice", 600)
        .Frames(20)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSNoticeMenuState>() == nullptr; }, "notice closed", 20);
}

} // namespace postvisit
