/*
 * Answers the HUD's questions about the player from g_PlayerMover and the in-game state, reading
 * both afresh at the time of the call, so a change of vehicle needs no new install. One static
 * object serves as the links, which lets Remove tell by address whether they are still its own.
 */
#include "gameplay/ingame/InGameHudLinks.h"

#include "actors/vehicles/GSVehicle.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "sound/SampleArchive.h"
#include "world/movers/Mover.h"

#include <algorithm>

namespace {

class InGameLinks : public HudLinks {
public:
    PositionedObject* PlayerVehicle() override { return g_PlayerMover; }
    float PlayerSpeed() override { return g_PlayerMover ? g_PlayerMover->m_Speed : 0.0f; }
    // The damage needle shows the vehicle's health (100 whole, 0 wrecked).
    float PlayerDamage() override {
        return g_PlayerMover ? std::clamp(g_PlayerMover->m_Health, 0.0f, 100.0f) : 0.0f;
    }
    SampleArchive* InGameSounds() override {
        GSGameState* game = GSGameState::GetInstance();
        SampleArchive* sounds = game ? game->GetInGameSounds() : nullptr;
        return sounds && sounds->IsLoaded() ? sounds : nullptr;
    }
};

InGameLinks s_HudLinks;

void ShowDrivingHud(bool shown) {
    // Without a built HUD the request is dropped, not kept for later.
    if (!GSHud::IsBuilt()) return;
    g_Hud.ShowSpeedo(shown);
    g_Hud.ShowMap(shown);
}

} // namespace

void InGameHudLinks::Install() {
    SetHudLinks(&s_HudLinks);
    GSVehicle::s_ShowDrivingHud = &ShowDrivingHud;
}

void InGameHudLinks::Remove() {
    // Links or a hook that another owner has put in since are left alone.
    if (&GetHudLinks() == &s_HudLinks) SetHudLinks(nullptr);
    if (GSVehicle::s_ShowDrivingHud == &ShowDrivingHud) GSVehicle::s_ShowDrivingHud = nullptr;
}
