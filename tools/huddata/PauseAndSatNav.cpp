// The pause menu's logo, the journey planner's pictures (its map with the towns' and the
// drivers' icons, the routes between the demo towns, the bonus menu) and the full-screen
// map's route pictures and player icons.
#include "HudData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace huddata {

namespace {

// Draws the pause logo, the journey planner's and full-screen map's pictures and the bonus menu,
// and writes the manifests that bind them to archives. Town positions are held once, in the pixels
// of the 500 by 400 planner map, and the route pictures scale them to their own sizes. The
// language tables run parallel and are read with one index, as are the drivers' tags and colours.
// WritePauseAndSatNav saves each picture before the manifest that names it and returns false at
// the first failure.
const char* const kLanguages[] = {"ENG", "FRE", "GER", "ITA", "SPA"};
// The pause logo's word and the bonus menu's title and tier captions, by language.
const char* const kPaused[] = {"PAUSED", "PAUSE", "PAUSE", "PAUSA", "PAUSA"};
const char* const kBonusTitle[] = {"BONUS", "PRIME", "BONUS", "PREMIO", "PRIMA"};
// The first index is the language, in the order of kLanguages, and the second is the tier from 0
// to 2, which also numbers the ICON_ and TEXT_ images.
const char* const kTierWords[][3] = {{"STEADY", "QUICK", "EXPRESS"},
                                     {"CALME", "RAPIDE", "EXPRESS"},
                                     {"RUHIG", "SCHNELL", "EXPRESS"},
                                     {"CALMO", "RAPIDO", "ESPRESSO"},
                                     {"TRANQUILO", "RAPIDO", "EXPRESO"}};

// The planner's map picture and where each demo town's icon stands on it (the town's
// m_SatIconX + 29 and m_SatIconY of the world's text, plus half the icon).
constexpr int kSatWidth = 500, kSatHeight = 400;
// The tag becomes part of image, file and archive names, so changing one renames the archives
// built from it.
struct SatTown {
    const char* tag;
    float x, y;
};
// The loops over pairs of towns compare the addresses of these elements, so they must walk this
// array by reference; copies would break both the ordering and the test for the same town.
const SatTown kSatTowns[] = {{"AA", 159, 90}, {"BB", 459, 100}, {"CC", 469, 340}, {"DD", 149, 350}};
// Kept out of the array above so that it gets an icon in the planner's manifests but no roads and
// no routes.
const SatTown kSubTown = {"SL", 309, 220};

// The drivers' colours (as their speedometers').
const char* const kCharacters[] = {"C1", "C2", "C3", "C4"};
const uint32_t kCharacterColours[] = {Rgb(220, 40, 40), Rgb(40, 110, 230), Rgb(240, 180, 20), Rgb(60, 200, 90)};

// Fills a four-cornered polygon by moving both ends half the width to either side along the line's
// normal. From (0, 0) to (10, 0) with width 4 the offset is (0, 2), so the corners are (0, 2),
// (10, 2), (10, -2) and (0, -2).
void Line(Canvas& c, float x0, float y0, float x1, float y1, float width, uint32_t colour) {
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor of 1 keeps the division below from being by zero when both ends coincide; the
    // offset is then zero and the polygon has no area.
    const float length = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
    const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
    c.FillPolygon({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, colour);
}

Canvas SatMap() {
    Canvas c(kSatWidth, kSatHeight, Rgb(60, 90, 50));
    // Drawn before the roads, since the one between BB and DD crosses this ellipse and must stay
    // visible on it.
    c.FillEllipse(380, 200, 50, 30, Rgb(40, 80, 150));
    for (const SatTown& a : kSatTowns) {
        for (const SatTown& b : kSatTowns) {
            // Comparing addresses takes each pair once and skips a town paired with itself: four
            // towns give six roads.
            if (&a < &b) Line(c, a.x, a.y, b.x, b.y, 4, Rgb(190, 180, 150));
        }
    }
    c.FrameRect(0, 0, kSatWidth, kSatHeight, 3, Rgb(200, 190, 120));
    return c;
}

// The route between two towns, as the planner shows it beside the map.
Canvas RoutePicture(const SatTown& a, const SatTown& b) {
    Canvas c(200, 160, Argb(200, 20, 30, 20));
    // Shrinks the map to 180 by 140 and leaves a margin of 10 on each side. AA at (159, 90) lands
    // at about (67.2, 41.5), from 10 + 159 * 0.36 and 10 + 90 * 0.35.
    const float sx = 180.0f / kSatWidth, sy = 140.0f / kSatHeight;
    Line(c, 10 + a.x * sx, 10 + a.y * sy, 10 + b.x * sx, 10 + b.y * sy, 5, Rgb(250, 200, 40));
    // The ends are drawn over the line, white for the start and red for the destination, so a
    // route and its reverse differ.
    c.FillEllipse(10 + a.x * sx, 10 + a.y * sy, 6, 6, Rgb(255, 255, 255));
    c.FillEllipse(10 + b.x * sx, 10 + b.y * sy, 6, 6, Rgb(220, 50, 40));
    return c;
}

// The full-screen map's route: the journey map with the route drawn over it.
Canvas CombPicture(const SatTown* a, const SatTown* b) {
    Canvas c(512, 410, Rgb(70, 110, 50));
    // The two factors differ slightly, 1.024 across and 1.025 down, so x and y each need their
    // own.
    const float sx = 512.0f / kSatWidth, sy = 410.0f / kSatHeight;
    for (const SatTown& p : kSatTowns) {
        for (const SatTown& q : kSatTowns) {
            if (&p < &q) Line(c, p.x * sx, p.y * sy, q.x * sx, q.y * sy, 3, Rgb(180, 170, 140));
        }
    }
    // Without both towns no route is drawn, which is how the base map is made. The route comes
    // after the thinner roads so that it covers the one beneath it, and before the town squares so
    // that they stay on top.
    if (a != nullptr && b != nullptr) Line(c, a->x * sx, a->y * sy, b->x * sx, b->y * sy, 7, Rgb(250, 200, 40));
    for (const SatTown& p : kSatTowns) c.FillRect(p.x * sx - 6, p.y * sy - 6, 12, 12, Rgb(200, 60, 40));
    return c;
}

// Draws a caption centred on its canvas. A failure is signalled by a canvas of 1 by 1, with the
// reason left in error, so callers test for a width of 1 and no caption may be asked for at that
// width.
Canvas Text(int w, int h, int pixels, const std::string& text, uint32_t colour, std::string* error) {
    Canvas c(w, h);
    if (!c.DrawText(kBoldFace, pixels, text, float(w) / 2, float(h) / 2, colour, 2, Rgb(20, 20, 20), error)) {
        return Canvas(1, 1);
    }
    return c;
}

std::string Image(const std::string& name, const std::string& file) {
    return "image " + name + " pictures/" + file + ".png\n";
}

// Builds three manifest lines: a picture, a material and the layer that ties them together. The
// buffer holds 255 characters and snprintf cuts off anything beyond, with the picture's name
// counted twice; the longest text made here is about 100.
std::string MaterialOf(const std::string& material, const std::string& picture, const std::string& file, int format) {
    char line[256];
    std::snprintf(line, sizeof line, "picture %s pictures/%s.png %d\nmaterial %s\nlayer 0 image=%s\n", picture.c_str(),
                  file.c_str(), format, material.c_str(), picture.c_str());
    return line;
}

} // namespace

// Each language, driver and ordered pair of towns gets archives of its own. The Text calls and the
// saves both report through out.error, so the caller has a message when this returns false.
bool WritePauseAndSatNav(Output& out) {
    // The pause logo, one a language.
    for (int l = 0; l < 5; ++l) {
        const std::string file = std::string("paused_") + kLanguages[l];
        const Canvas logo = Text(300, 80, 48, kPaused[l], Rgb(250, 220, 90), &out.error);
        if (logo.Width() == 1 || !SavePicture(out, logo, file)) return false;
        if (!SaveManifest(out, std::string("GAMEPAUSEDLOGO_") + kLanguages[l],
                          "# The pause menu's logo.\n" + MaterialOf("logo", "GAMEPAUSEDLOGO_IMG", file, 26))) {
            return false;
        }
    }
    // The planner's map with the town icons and each driver's icon.
    if (!SavePicture(out, SatMap(), "satnav_map")) return false;
    // One white icon serves all the towns; the manifests list the same file under a different
    // ICON_ name for each.
    Canvas town(20, 20);
    town.FillRect(1, 1, 18, 18, Rgb(255, 255, 255));
    town.FrameRect(1, 1, 18, 18, 2, Rgb(60, 60, 60));
    if (!SavePicture(out, town, "satnav_town")) return false;
    for (int i = 0; i < 4; ++i) {
        // The driver's picture is saved once and used twice, in the planner's manifest and as the
        // full-screen map's player icon.
        Canvas icon(24, 24);
        icon.FillEllipse(12, 12, 11, 11, Rgb(30, 30, 30));
        icon.FillEllipse(12, 12, 9, 9, kCharacterColours[i]);
        const std::string file = std::string("driver_") + kCharacters[i];
        if (!SavePicture(out, icon, file)) return false;
        std::string m = "# The journey planner's map, the driver's icon and the demo towns' icons.\n";
        m += Image("MAP", "satnav_map") + Image(std::string("ICON_") + kCharacters[i], file);
        for (const SatTown& t : kSatTowns) m += Image(std::string("ICON_") + t.tag, "satnav_town");
        m += Image(std::string("ICON_") + kSubTown.tag, "satnav_town");
        if (!SaveManifest(out, std::string("SATNAV_") + kCharacters[i], m)) return false;
        // The full-screen map's player icon.
        if (!SaveManifest(out, std::string("PLAYERICON_") + kCharacters[i],
                          "# The player's icon on the full-screen map.\n" +
                              MaterialOf(std::string("ICON_") + kCharacters[i], "PLAYERICON_IMG", file, 26))) {
            return false;
        }
    }
    // The routes, for each ordered pair of demo towns.
    for (const SatTown& a : kSatTowns) {
        for (const SatTown& b : kSatTowns) {
            // Both directions are kept, so four towns give twelve pairs. AA_BB and BB_AA need
            // separate pictures because the caption and the end marks change with the direction.
            if (&a == &b) continue;
            const std::string pair = std::string(a.tag) + "_" + b.tag;
            const Canvas logo = Text(140, 50, 26, std::string(a.tag) + " > " + b.tag, Rgb(255, 255, 255), &out.error);
            if (logo.Width() == 1 || !SavePicture(out, RoutePicture(a, b), "route_" + pair) ||
                !SavePicture(out, logo, "routelogo_" + pair) || !SavePicture(out, CombPicture(&a, &b), "comb_" + pair)) {
                return false;
            }
            if (!SaveManifest(out, "RT_" + pair,
                              "# The planner's route and its caption.\n" + Image("ROUTE", "route_" + pair) +
                                  Image("LOGO", "routelogo_" + pair)) ||
                !SaveManifest(out, "COMB_" + pair,
                              "# The full-screen map's route picture.\n" + MaterialOf("MAP", "COMB_IMG", "comb_" + pair, 23))) {
                return false;
            }
        }
    }
    // Uses the same material and picture names, MAP and COMB_IMG, as the route archives; only the
    // file behind them differs.
    if (!SavePicture(out, CombPicture(nullptr, nullptr), "comb_base") ||
        !SaveManifest(out, "SNBaseMap", "# The full-screen map without a route.\n" + MaterialOf("MAP", "COMB_IMG", "comb_base", 23))) {
        return false;
    }
    // The bonus menu: three tier icons, the selection behind them, the captions and title.
    const uint32_t tierColours[3] = {Rgb(120, 200, 120), Rgb(240, 200, 60), Rgb(240, 90, 60)};
    for (int t = 0; t < 3; ++t) {
        Canvas icon(48, 48);
        icon.FillEllipse(24, 24, 22, 22, Rgb(255, 255, 255));
        icon.FillEllipse(24, 24, 19, 19, tierColours[t]);
        // The tier shows as t + 1 bars, 8 pixels apart: tier 2 has them at x = 14, 22 and 30.
        for (int k = 0; k <= t; ++k) icon.FillRect(14 + float(k) * 8, 16, 5, 16, Rgb(30, 30, 30));
        if (!SavePicture(out, icon, "tier_" + std::to_string(t))) return false;
    }
    Canvas select(64, 64);
    select.FillRoundRect(0, 0, 64, 64, 12, Rgb(255, 255, 255));
    if (!SavePicture(out, select, "tier_select")) return false;
    for (int l = 0; l < 5; ++l) {
        std::string m = "# The bonus menu's tiers, captions and title.\n";
        for (int t = 0; t < 3; ++t) {
            const std::string file = std::string("tiertext_") + kLanguages[l] + "_" + std::to_string(t);
            const Canvas caption = Text(110, 24, 16, kTierWords[l][t], Rgb(255, 255, 255), &out.error);
            if (caption.Width() == 1 || !SavePicture(out, caption, file)) return false;
            // The tier icons are the same files in all languages; only the captions and the title
            // are drawn for each one.
            m += Image("ICON_" + std::to_string(t), "tier_" + std::to_string(t)) + Image("TEXT_" + std::to_string(t), file);
        }
        const std::string title = std::string("bonustitle_") + kLanguages[l];
        const Canvas titleText = Text(200, 50, 34, kBonusTitle[l], Rgb(250, 220, 90), &out.error);
        if (titleText.Width() == 1 || !SavePicture(out, titleText, title)) return false;
        m += Image("SELECT", "tier_select") + Image("TITLE", title);
        if (!SaveManifest(out, std::string("BONUSMENU_") + kLanguages[l], m)) return false;
    }
    return true;
}

} // namespace huddata
