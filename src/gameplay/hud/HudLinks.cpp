#include "gameplay/hud/HudLinks.h"

#include "core/DataBanks.h"
#include "gameplay/map/MapArchiveLink.h"

T_ARCBANK* HudLinks::InGameGraphicsBank() { return g_GraphicsBank; }

bool HudLinks::LoadMapArchive(const char* name, T_ARCBANK* bank) { return GetMapArchiveLink().Load(name, bank); }

bool HudLinks::ReleaseMapArchive() { return GetMapArchiveLink().Release(); }

Archive* HudLinks::GetMapArchive() { return GetMapArchiveLink().GetArchive(); }

void HudLinks::GetMapColour(uint8_t* r, uint8_t* g, uint8_t* b) { GetMapArchiveLink().GetColour(r, g, b); }

namespace {
HudLinks s_DefaultLinks;
HudLinks* s_Links = &s_DefaultLinks;
} // namespace

HudLinks& GetHudLinks() { return *s_Links; }

void SetHudLinks(HudLinks* links) { s_Links = links ? links : &s_DefaultLinks; }
