/*
 * Answers the HUD's default questions about the game by forwarding to Land and the global graphics
 * bank, and holds the links in use.
 */
#include "gameplay/hud/HudLinks.h"

#include "core/DataBanks.h"
#include "world/land/Land.h"

T_ARCBANK* HudLinks::InGameGraphicsBank() { return g_GraphicsBank; }

bool HudLinks::LoadMapArchive(const char* name, T_ARCBANK* bank) { return Land::LoadMapArchive(name, bank); }

bool HudLinks::ReleaseMapArchive() { return Land::ReleaseMapArchive(); }

Archive* HudLinks::GetMapArchive() { return Land::GetMapArchive(); }

void HudLinks::GetMapColour(uint8_t* r, uint8_t* g, uint8_t* b) { Land::GetMapColour(r, g, b); }

namespace {
HudLinks s_DefaultLinks;
HudLinks* s_Links = &s_DefaultLinks;
} // namespace

HudLinks& GetHudLinks() { return *s_Links; }

// The pointer is not owned: links must be replaced here before they are destroyed.
void SetHudLinks(HudLinks* links) { s_Links = links ? links : &s_DefaultLinks; }
