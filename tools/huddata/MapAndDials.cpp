// The map icons and mask, the four characters' speedometers and the generic one, and the
// journey maps between the demo towns.
#include "HudData.h"

#include <cmath>
#include <cstdio>

namespace huddata {

namespace {

constexpr float kPi = 3.14159265f;

// The world the journey maps cover: -2048 .. 2048 in x and z, 16 units to a pixel of
// the 256 x 256 picture; z runs down the picture.
constexpr float kWorldMin = -2048.0f;
constexpr int kMapSide = 256;
constexpr float kUnitsPerPixel = 16.0f;
// The missions are numbered 0 (the opening mission) to 11.
constexpr int kLastMission = 11;

struct Town {
    const char* tag;
    float x, z;
};
const Town kTowns[] = {{"AA", -1200, -900}, {"BB", 1100, -700}, {"CC", 900, 1200}, {"DD", -1000, 1100}};

float PictureX(float x) { return (x - kWorldMin) / kUnitsPerPixel; }
float PictureY(float z) { return (z - kWorldMin) / kUnitsPerPixel; }

// A road of the given width between two world points.
void Road(Canvas& c, float x0, float z0, float x1, float z1, float width, uint32_t colour) {
    const float ax = PictureX(x0), ay = PictureY(z0), bx = PictureX(x1), by = PictureY(z1);
    const float dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
    const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
    c.FillPolygon({ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny}, colour);
}

Canvas JourneyMap() {
    Canvas c(kMapSide, kMapSide, Rgb(70, 110, 50));
    c.FillEllipse(200, 60, 40, 28, Rgb(40, 80, 150));   // a lake
    c.FillEllipse(60, 200, 30, 45, Rgb(90, 90, 70));    // hills
    for (const Town& a : kTowns) {
        for (const Town& b : kTowns) {
            if (&a < &b) Road(c, a.x, a.z, b.x, b.z, 4, Rgb(180, 170, 140));
        }
    }
    Road(c, -2048, 0, 2048, 0, 3, Rgb(150, 140, 120)); // the crossing highway
    for (const Town& t : kTowns) {
        c.FillRect(PictureX(t.x) - 6, PictureY(t.z) - 6, 12, 12, Rgb(200, 60, 40));
    }
    return c;
}

Canvas Arrow(int side, uint32_t fill, uint32_t rim) {
    Canvas c(side, side);
    const float s = float(side);
    c.FillPolygon({s / 2, 0, s, s, s / 2, s * 0.7f, 0, s}, rim);
    c.FillPolygon({s / 2, 2, s - 2, s - 1.5f, s / 2, s * 0.7f - 2, 2, s - 1.5f}, fill);
    return c;
}

Canvas Ring(int side, float inner, float outer, uint32_t colour) {
    Canvas c(side, side);
    const float m = float(side) / 2;
    c.FillWhere(0, 0, float(side), float(side), colour, [=](float x, float y) {
        const float d = std::sqrt((x - m) * (x - m) + (y - m) * (y - m));
        return d >= inner && d <= outer;
    });
    return c;
}

Canvas Disc(int side, float radius, uint32_t colour) {
    Canvas c(side, side);
    c.FillEllipse(float(side) / 2, float(side) / 2, radius, radius, colour);
    return c;
}

// The dial: a dark disc with a tick every 10 mph from 0 (lower left) to 140 (lower
// right), clockwise, the arc's end in the accent colour.
Canvas Dial(uint32_t accent) {
    Canvas c(128, 128);
    c.FillEllipse(64, 64, 63, 63, Rgb(30, 30, 34));
    c.FillEllipse(64, 64, 58, 58, Rgb(12, 12, 16));
    for (int k = 0; k <= 14; ++k) {
        const float a = (135.0f + 270.0f / 14.0f * float(k) + 90.0f) * kPi / 180.0f;
        const float sx = std::sin(a), sy = -std::cos(a);
        const float r0 = k % 2 == 0 ? 44.0f : 49.0f, r1 = 55.0f;
        const float nx = -sy * 1.5f, ny = sx * 1.5f;
        c.FillPolygon({64 + sx * r0 + nx, 64 + sy * r0 + ny, 64 + sx * r1 + nx, 64 + sy * r1 + ny,
                       64 + sx * r1 - nx, 64 + sy * r1 - ny, 64 + sx * r0 - nx, 64 + sy * r0 - ny},
                      k >= 11 ? accent : Rgb(230, 230, 230));
    }
    c.FillEllipse(64, 64, 5, 5, Rgb(200, 200, 200));
    return c;
}

Canvas Bar(int w, int h, uint32_t colour) {
    Canvas c(w, h);
    c.FillRoundRect(0, 0, float(w), float(h), float(w) / 2, colour);
    return c;
}

std::string Picture(const std::string& name, const std::string& file) {
    return "image " + name + " pictures/" + file + ".png\n";
}

std::string DialsLine() {
    char line[256];
    // Pivot at the dial's centre; the needle turns about 7/8 of its height; 0 mph at 135
    // degrees, 140 mph at 405; the damage needle sweeps 1.2 radians.
    std::snprintf(line, sizeof line,
                  "dials DialsOffset pivotx=64 pivoty=64 needleu=0.5 needlev=0.875 base=135 permph=%.6f sweep=1.2\n",
                  270.0 / 140.0);
    return line;
}

} // namespace

const std::vector<std::string>& TownTags() {
    static const std::vector<std::string> tags = {"AA", "BB", "CC", "DD"};
    return tags;
}

bool WriteMapAndDials(Output& out) {
    // The icons are white (the HUD tints them), the player's own arrow yellow.
    if (!SavePicture(out, Arrow(16, Rgb(255, 255, 255), Argb(255, 40, 40, 40)), "map_traffic") ||
        !SavePicture(out, Ring(32, 8, 15, Rgb(255, 255, 255)), "map_target") ||
        !SavePicture(out, Arrow(32, Rgb(255, 255, 255), Argb(255, 30, 60, 30)), "map_target_far") ||
        !SavePicture(out, Disc(32, 14, Rgb(255, 255, 255)), "map_icon") ||
        !SavePicture(out, Arrow(16, Rgb(255, 230, 40), Argb(255, 60, 40, 0)), "map_player") ||
        !SavePicture(out, Disc(128, 63, Rgb(255, 255, 255)), "map_mask") ||
        !SavePicture(out, Disc(8, 8, Rgb(255, 255, 255)), "map_white")) {
        return false;
    }
    std::string general = "# The map's icons and its round mask (the picture on layer 0, the mask on layer 1).\n";
    general += Picture("IMG_MAPTRAFFIC", "map_traffic") + Picture("IMG_MAPTARGET", "map_target") +
               Picture("IMG_MAPTARGET_FAR", "map_target_far") + Picture("IMG_MAPICON", "map_icon") +
               Picture("IMG_MAPPLAYER", "map_player") + Picture("MASKWHITE", "map_white") +
               Picture("MASKROUND", "map_mask");
    general += "material MAPMASK1 vs=10 ps=9\nlayer 0 image=MASKWHITE blend=2 u=3 v=3\nlayer 0 image=MASKROUND u=3 v=3\n";
    if (!SaveManifest(out, "MapGeneral", general)) return false;

    // Speedometers: the characters' accents, then the generic one in grey.
    const uint32_t accents[5] = {Rgb(220, 40, 40), Rgb(40, 110, 230), Rgb(240, 180, 20), Rgb(60, 200, 90),
                                 Rgb(160, 160, 160)};
    const char* const archives[5] = {"DIAL1", "DIAL2", "DIAL3", "DIAL4", "generic_speedo"};
    if (!SavePicture(out, Bar(8, 56, Rgb(250, 70, 40)), "dial_needle") ||
        !SavePicture(out, Bar(6, 28, Rgb(60, 230, 60)), "dial_damage")) {
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        const std::string name = archives[i];
        if (!SavePicture(out, Dial(accents[i]), name + "_speedo") ||
            !SavePicture(out, Ring(136, 60, 68, accents[i]), name + "_trim")) {
            return false;
        }
        std::string m = "# A speedometer: dial, needles, the mini-map's trim and the layout.\n";
        m += Picture("SPEEDO", name + "_speedo") + Picture("NEEDLE", "dial_needle") + Picture("DAMAGE", "dial_damage") +
             Picture("MAPTRIM", name + "_trim") + DialsLine();
        if (!SaveManifest(out, name, m)) return false;
    }

    // The journey maps: one picture and one bounds script for every pair of towns.
    if (!SavePicture(out, JourneyMap(), "journey_map")) return false;
    char bounds[256];
    std::snprintf(bounds, sizeof bounds,
                  "; The world the journey map covers.\nMIN %.0f 0 %.0f\nMAX %.0f 0 %.0f\nWIDTH %d\nHEIGHT %d\n"
                  "SEG_WIDTH 64\nSEG_HEIGHT 64\nBKGDCOLOUR 70 110 50\n",
                  double(kWorldMin), double(kWorldMin), double(-kWorldMin), double(-kWorldMin), kMapSide, kMapSide);
    if (!SaveText(out, "BoundsFile.txt", bounds)) return false;
    for (const std::string& from : TownTags()) {
        for (const std::string& to : TownTags()) {
            if (from == to) continue;
            const std::string name = from + "-" + to;
            std::string m = "# The journey map " + name + ": its bounds script and picture.\n";
            // No alpha in the picture: 16 bits a pixel.
            m += "file BoundsFile BoundsFile.txt\npicture IMG_MAP pictures/journey_map.png 23\n";
            if (name == "AA-BB") {
                char world[160];
                std::snprintf(world, sizeof world, "worldmap WorldMap %.0f %.0f %.4f %.4f pictures/journey_map.png 23\n",
                              double(kWorldMin), double(kWorldMin), 1.0 / kUnitsPerPixel, 1.0 / kUnitsPerPixel);
                m += world;
            }
            if (!SaveManifest(out, name, m)) return false;
        }
    }
    // Each mission's map ("miss<N>map.arc", which its launch names) and the fallback map
    // "GVX" that a launch takes when its route map is missing: the same picture, since
    // the demo has one world.
    const std::string mission = "# A mission's map: its bounds script and picture.\n"
                                "file BoundsFile BoundsFile.txt\npicture IMG_MAP pictures/journey_map.png 23\n";
    for (int n = 0; n <= kLastMission; ++n)
        if (!SaveManifest(out, "miss" + std::to_string(n) + "map", mission)) return false;
    return SaveManifest(out, "GVX", mission);
}

} // namespace huddata
