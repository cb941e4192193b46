/*
 * Reads the text description of a landscape into a Scenery: its settings, areas, skies and one
 * list of placed objects standing on the level's ground. ReadScenery works in two passes. The
 * first takes the lines in order, places rows, single objects and buildings at once and only notes
 * the forests and scatterings; the second plants those on spots that Plantable accepts. Random
 * numbers come from seeds in the text or from positions in the object list, so the order of the
 * lines affects the result.
 */
#include "Scenery.h"

#include "BlockGround.h"
#include "Measures.h"
#include "tools/ToolFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace landscape {

namespace {


// The kinds that scatter, row, put and mesh lines accept. Buildings, posts and name signs are left
// out because they need a town and other values, which their own line types read.
const char* const kKinds[] = {"pine",         "oak",           "birch",      "bush",  "rock",  "boulder", "fence",
                              "pole",         "lamp",          "sign-bend",  "sign-junction", "sign-speed",
                              "bench",        "bin",           "shelter",    "barrier",       "girder-tower",
                              "girder",       "sleepers",      "rails",      "platform",
                              "deck",         "endwall",       "wallpost",   "deckrail"};

bool KnownKind(const std::string& kind) {
    for (const char* k : kKinds) {
        if (kind == k) return true;
    }
    return false;
}

bool ParseColour(const std::string& text, Rgb* out) {
    int r = 0, g = 0, b = 0;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    // The separators are read as characters and must both be commas, as in 120,80,40. On failure
    // the output colour keeps its old value.
    if (!(in >> r >> c1 >> g >> c2 >> b) || c1 != ',' || c2 != ',' || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 ||
        b > 255) {
        return false;
    }
    *out = Bytes(r, g, b);
    return true;
}

bool ReadArea(std::istringstream& words, Area* a) {
    // The corners must come in rising order; equal ones pass, giving an area without width or
    // depth. On failure the area may already be partly overwritten.
    return static_cast<bool>(words >> a->x0 >> a->z0 >> a->x1 >> a->z1) && a->x1 >= a->x0 && a->z1 >= a->z0;
}

// Whether something planted at (x, z) keeps off the roads, the level's flats, the clearings,
// the paving and the water.
bool Plantable(const levelwriter::Level& level, const Scenery& s, float x, float z) {
    // The 5 units are added to the paved half width and shoulder of a path, so they count from the
    // road's edge and not from its middle line.
    if (NearRoad(level, x, z, 5.0f)) return false;
    for (const levelwriter::Flat& f : level.relief.flats) {
        if (x >= f.area[0] && x <= f.area[2] && z >= f.area[1] && z <= f.area[3]) return false;
    }
    for (const Area& a : s.clear) {
        if (a.Contains(x, z)) return false;
    }
    for (const Paving& p : s.paving) {
        if (p.area.Contains(x, z, 2.0f)) return false;
    }
    for (const Area& a : s.water) {
        if (a.Contains(x, z, 3.0f)) return false;
    }
    return true;
}

Placed MakePlaced(const levelwriter::Level& level, const std::string& kind, float x, float z, float turn, uint32_t seed) {
    Placed p;
    p.kind = kind;
    p.x = x;
    p.z = z;
    // The height is taken once, here. Code that later changes x or z has to look it up again.
    p.y = levelwriter::GroundHeight(level, x, z);
    p.turn = turn;
    p.seed = seed;
    return p;
}

} // namespace

void Scenery::SunDirection(float out[3]) const {
    // The bearing turns from +x towards +z and the height lifts from the ground plane. The result
    // has length 1: bearing 0 and height 30 give about (0.87, 0.5, 0).
    const float b = sunBearing * kPi / 180.0f, h = sunHeight * kPi / 180.0f;
    out[0] = std::cos(h) * std::cos(b);
    out[1] = std::sin(h);
    out[2] = std::cos(h) * std::sin(b);
}

bool NearRoad(const levelwriter::Level& level, float x, float z, float margin) {
    for (const levelwriter::Path& p : level.paths) {
        // A path with an unset end has no segment to measure, and a negative number would index
        // far outside the junctions.
        if (p.from < 0 || p.to < 0) continue;
        const float* a = level.junctions[static_cast<size_t>(p.from)].position;
        const float* b = level.junctions[static_cast<size_t>(p.to)].position;
        const float dx = b[0] - a[0], dz = b[2] - a[2], l2 = dx * dx + dz * dz;
        // How far along the segment the nearest point lies, held to 0..1 so that spots beyond an
        // end measure to that end. A path of no length uses its start and avoids dividing by zero.
        const float t = l2 > 0.0f ? std::clamp(((x - a[0]) * dx + (z - a[2]) * dz) / l2, 0.0f, 1.0f) : 0.0f;
        const float ex = a[0] + dx * t - x, ez = a[2] + dz * t - z;
        // Half the width of all lanes plus the shoulder on one side; a lane count below 1 counts
        // as 1. With two lanes this is one full lane width plus the shoulder. Comparing squares
        // below saves the square root.
        const float paved = kLaneWidth * 0.5f * static_cast<float>(std::max<int16_t>(p.lanes, 1)) + p.shoulder;
        if (ex * ex + ez * ez < (paved + margin) * (paved + margin)) return true;
    }
    // The paved patches (material 0) count as road too.
    for (const levelwriter::Feature& f : level.features) {
        if (f.kind == levelwriter::Feature::PATCH && f.material == 0 && x >= f.area[0] - margin &&
            x <= f.area[2] + margin && z >= f.area[1] - margin && z <= f.area[3] + margin) {
            return true;
        }
    }
    return false;
}

bool ReadTownNames(const std::string& world, const std::string& texts, std::map<int32_t, std::string>* names,
                   std::string* error) {
    std::string worldText, textTable;
    if (!toolfiles::ReadText(world, &worldText)) {
        *error = "cannot read " + world;
        return false;
    }
    if (!toolfiles::ReadText(texts, &textTable)) {
        *error = "cannot read " + texts;
        return false;
    }
    // The text table: "ID TEXT" lines, ";" comments.
    std::map<int32_t, std::string> byId;
    std::istringstream lines(textTable);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ';') continue;
        std::istringstream in(line);
        int32_t id = 0;
        // Lines that don't start with a number are passed over without an error.
        if (!(in >> id)) continue;
        std::string rest;
        std::getline(in, rest);
        const size_t first = rest.find_first_not_of(" \t");
        const size_t last = rest.find_last_not_of(" \t\r");
        // Cuts blanks and a carriage return from both ends but keeps inner spaces. A number
        // without text makes no entry, and a repeated number keeps its last text.
        if (first != std::string::npos) byId[id] = rest.substr(first, last - first + 1);
    }
    // Each "m_Locations [ n ] { ... }" record: its name id and action-point number (the
    // first of each before the next record).
    std::istringstream tokens(worldText);
    std::string token;
    // -1 means not found yet in the current record; the tests below rely on it to keep the first
    // value of each.
    int32_t nameId = -1, point = -1;
    bool inLocation = false;
    // Closes the current record. It is stored only if both numbers were found and the text table
    // has the name; otherwise it is dropped silently. Both numbers are reset either way, so that
    // nothing carries over into the next record.
    auto finish = [&]() {
        if (inLocation && nameId >= 0 && point >= 0 && byId.count(nameId)) (*names)[point] = byId[nameId];
        nameId = point = -1;
    };
    while (tokens >> token) {
        if (token[0] == ';') {
            // A token starting with a semicolon begins a comment, so the rest of its line is
            // discarded.
            std::getline(tokens, token);
            continue;
        }
        if (token == "m_Locations") {
            // A record has no end mark that is looked for: the next one's start closes it, so
            // finish must run before the new one begins.
            finish();
            inLocation = true;
        } else if (token == "m_Traders" || token == "m_StartingStatus" || token == "m_Jurors") {
            finish();
            // Name ids and point numbers inside these sections must not be taken for a location's.
            inLocation = false;
        } else if (inLocation && token == "m_NameId" && nameId < 0) {
            tokens >> nameId;
        } else if (inLocation && token == "m_APointNumber" && point < 0) {
            tokens >> point;
        }
    }
    // The last location may run to the end of the text with nothing after it to close it.
    finish();
    if (names->empty()) {
        *error = world + " names no location with a name in " + texts;
        return false;
    }
    return true;
}

bool ReadScenery(const std::string& text, const std::string& folder, const levelwriter::Level& level,
                 Scenery* scenery, std::string* error) {
    Scenery& s = *scenery;
    // Whatever the caller's scenery held is discarded. After a failure it holds what was read up
    // to then, so it should not be used.
    s = Scenery{};
    // The forests and scatterings are planted once every clearing is known.
    struct Planting {
        bool forest = false;
        // The object kind for a scattering, but the name of the mix for a forest.
        std::string kind;
        Area area;
        // The grid spacing for a forest, the number of tries for a scattering.
        float amount = 0.0f;
        uint32_t seed = 1;
    };
    std::vector<Planting> plantings;
    const bool read = toolfiles::ReadSourceLines(text, error, [&](const std::string& kind, std::istringstream& words,
                                                                  std::string* why) {
        // Hands the reason to the line reader and returns false, so that a branch can report and
        // stop in one statement.
        auto fail = [&](const std::string& reason) {
            *why = reason;
            return false;
        };
        std::string option;
        if (kind == "sun") {
            if (!(words >> s.sunBearing >> s.sunHeight) || !(s.sunHeight > 0.0f && s.sunHeight <= 90.0f)) {
                return fail("expected BEARING HEIGHT, the height above 0 and at most 90");
            }
        } else if (kind == "colourmap") {
            if (!(words >> s.pixels) || !(s.pixels >= 0.25f && s.pixels <= 8.0f)) return fail("expected PIXELS, 0.25 to 8");
        } else if (kind == "skirt") {
            if (!(words >> s.skirt) || !(s.skirt >= 0.0f && s.skirt <= 512.0f)) return fail("expected UNITS, 0 to 512");
        } else if (kind == "font") {
            if (!(words >> s.font)) return fail("expected FILE");
        } else if (kind == "townnames") {
            std::string world, texts;
            if (!(words >> world >> texts)) return fail("expected WORLD TEXTS");
            // Both file names are taken relative to the given folder.
            const std::filesystem::path base(folder);
            // ReadTownNames fills in the reason itself, so fail is not used here.
            if (!ReadTownNames((base / world).string(), (base / texts).string(), &s.townNames, why)) return false;
        } else if (kind == "water" || kind == "keepclear") {
            Area a;
            if (!ReadArea(words, &a)) return fail("expected X0 Z0 X1 Z1");
            (kind == "water" ? s.water : s.clear).push_back(a);
        } else if (kind == "pave") {
            Paving p;
            if (!ReadArea(words, &p.area) || !(words >> p.style)) return fail("expected X0 Z0 X1 Z1 STYLE");
            if (p.style != "gravel" && p.style != "yard" && p.style != "plaza") {
                return fail("unknown paving " + p.style + " (gravel, yard, plaza)");
            }
            s.paving.push_back(p);
        } else if (kind == "forest" || kind == "scatter") {
            Planting p;
            p.forest = kind == "forest";
            // The word order differs: a scattering names its kind before the area, a forest its
            // mix after the spacing.
            if (!p.forest && !(words >> p.kind)) return fail("expected KIND");
            if (!p.forest && !KnownKind(p.kind)) return fail("unknown object kind " + p.kind);
            if (!ReadArea(words, &p.area) || !(words >> p.amount) || !(p.amount > 0.0f)) {
                return fail(p.forest ? "expected X0 Z0 X1 Z1 SPACING MIX" : "expected X0 Z0 X1 Z1 COUNT");
            }
            if (p.forest && (!(words >> p.kind) || (p.kind != "pine" && p.kind != "broadleaf" && p.kind != "mixed"))) {
                return fail("a forest's mix is pine, broadleaf or mixed");
            }
            // The number of grid spots grows with the inverse square of the spacing. At 3 units,
            // an area of 100 by 100 already gives 33 by 33, or 1089 spots.
            if (p.forest && p.amount < 3.0f) return fail("a forest's spacing is at least 3");
            while (words >> option) {
                if (option != "seed" || !(words >> p.seed)) return fail("bad option " + option);
            }
            plantings.push_back(p);
        } else if (kind == "row") {
            std::string what;
            float x0, z0, x1, z1, spacing;
            if (!(words >> what >> x0 >> z0 >> x1 >> z1 >> spacing) || !(spacing >= 0.5f)) {
                return fail("expected KIND X0 Z0 X1 Z1 SPACING (at least 0.5)");
            }
            if (!KnownKind(what)) return fail("unknown object kind " + what);
            // The default turn worked out from these is 0 for a row along +x and -90 for one along
            // +z. A row of no length has no direction and gets 0.
            const float dx = x1 - x0, dz = z1 - z0, length = std::sqrt(dx * dx + dz * dz);
            // Facing across the row by default: local x runs along it.
            float turn = length > 0.0f ? std::atan2(dx, dz) * 180.0f / kPi - 90.0f : 0.0f;
            bool smash = false;
            while (words >> option) {
                if (option == "smash") smash = true;
                else if (option != "turn" || !(words >> turn)) return fail("bad row option " + option);
            }
            // The number of whole steps, one less than the number of objects. Length 10 at spacing
            // 2.5 gives 4 steps and 5 objects; length 11 at spacing 4 gives objects at 0, 4 and 8
            // and leaves the rest empty. The small addition keeps a rounding error from losing the
            // last one.
            const int32_t n = static_cast<int32_t>(std::floor(length / spacing + 1e-3f));
            for (int32_t i = 0; i <= n; ++i) {
                const float t = length > 0.0f ? static_cast<float>(i) * spacing / length : 0.0f;
                // The seed is the object's index in the list, so a line inserted earlier changes
                // the seeds of all rows, puts and buildings after it.
                Placed p = MakePlaced(level, what, x0 + dx * t, z0 + dz * t, turn, static_cast<uint32_t>(s.objects.size()));
                p.smash = smash;
                p.size[0] = spacing; // a length of girder or track
                s.objects.push_back(p);
            }
        } else if (kind == "put") {
            std::string what;
            float x, z;
            if (!(words >> what >> x >> z)) return fail("expected KIND X Z");
            if (!KnownKind(what)) return fail("unknown object kind " + what);
            Placed p = MakePlaced(level, what, x, z, 0.0f, static_cast<uint32_t>(s.objects.size()));
            while (words >> option) {
                // An option counts as good only if its value was read too, and a scale must also
                // be above 0. The word smash takes no value.
                const bool ok = (option == "turn" && (words >> p.turn)) ||
                                (option == "scale" && (words >> p.scale) && p.scale > 0.0f) || option == "smash";
                if (option == "smash") p.smash = true;
                if (!ok) return fail("bad put option " + option);
            }
            s.objects.push_back(p);
        } else if (kind == "building") {
            float x, z, turn, w, d, floors;
            int32_t town;
            std::string roof;
            if (!(words >> x >> z >> turn >> w >> d >> floors >> town >> roof)) {
                return fail("expected X Z TURN WIDTH DEPTH FLOORS TOWN ROOF");
            }
            if (!(w >= 3.0f && d >= 3.0f && w <= 60.0f && d <= 60.0f) || !(floors >= 1.0f && floors <= 6.0f) ||
                town < 1 || town > 4 || (roof != "pitched" && roof != "flat")) {
                return fail("a building is 3 to 60 units a side, 1 to 6 floors, palette 1 to 4, pitched or flat");
            }
            Placed p = MakePlaced(level, "building", x, z, turn, static_cast<uint32_t>(s.objects.size()));
            p.size[0] = w;
            p.size[1] = d;
            // The number of floors is read as a float and stored whole: 2.4 becomes 2.
            p.size[2] = std::round(floors);
            p.town = town;
            p.flatRoof = roof == "flat";
            s.objects.push_back(p);
        } else if (kind == "post" || kind == "namesign") {
            float x, z, turn;
            int32_t town;
            if (!(words >> x >> z >> turn >> town)) return fail("expected X Z TURN TOWN");
            if (town < 1 || town > 4) return fail("the town is its action-point number, 1 to 4");
            Placed p = MakePlaced(level, kind, x, z, turn, static_cast<uint32_t>(s.objects.size()));
            p.town = town;
            s.objects.push_back(p);
        } else if (kind == "mesh") {
            NamedMesh m;
            if (!(words >> m.block >> m.name >> m.object.kind)) return fail("expected BLOCK NAME KIND");
            if (!KnownKind(m.object.kind)) return fail("unknown object kind " + m.object.kind);
            // A mesh line puts nothing into the landscape: its object goes to the separate list of
            // meshes, with only the kind set.
            s.meshes.push_back(m);
        } else if (kind == "sky") {
            SkyLook look;
            if (!(words >> look.name)) return fail("expected NAME");
            while (words >> option) {
                std::string value;
                // Every sky option takes exactly one value, so it is read before the option is
                // looked at.
                if (!(words >> value)) return fail("option " + option + " needs a value");
                Rgb* colour = option == "zenith"    ? &look.zenith
                              : option == "horizon" ? &look.horizon
                              : option == "haze"    ? &look.haze
                              : option == "hills"   ? &look.hills
                              : option == "far"     ? &look.far
                                                    : nullptr;
                // A null pointer means the option is not one of the five colours and is tried as
                // clouds or seed.
                if (colour != nullptr) {
                    if (!ParseColour(value, colour)) return fail("a colour is R,G,B (0-255)");
                } else if (option == "clouds") {
                    look.clouds = std::stof(value);
                    if (!(look.clouds >= 0.0f && look.clouds <= 1.0f)) return fail("clouds cover 0 to 1");
                } else if (option == "seed") {
                    look.seed = static_cast<uint32_t>(std::stoul(value));
                } else {
                    return fail("unknown sky option " + option);
                }
            }
            s.skies.push_back(look);
        } else {
            return fail("unknown line " + kind);
        }
        return true;
    });
    if (!read) return false;
    // This runs after all lines are read, so it sees the names wherever the townnames line stands.
    // Only signs and posts need a name; a building uses its town number without one.
    for (const Placed& p : s.objects) {
        if ((p.kind == "namesign" || p.kind == "post") && !s.townNames.count(p.town)) {
            *error = "no town name for action point " + std::to_string(p.town) + " (a townnames line comes first)";
            return false;
        }
    }
    // Plant: a jittered grid for forests, plain random spots for scatterings.
    const char* const mixes[3][3] = {{"pine", "pine", "pine"}, {"oak", "birch", "oak"}, {"pine", "oak", "birch"}};
    for (const Planting& p : plantings) {
        // Each planting has its own sequence, so adding or removing another one doesn't move its
        // plants. The area's corner is mixed in to let plantings with the same seed differ.
        Random random(p.seed * 7919u + static_cast<uint32_t>(p.area.x0 * 3.0f + p.area.z0));
        if (p.forest) {
            // Picks the row of the mix table; one of its three entries is then drawn for each
            // spot. Broadleaf thus gives about two oaks to one birch.
            const int mix = p.kind == "pine" ? 0 : p.kind == "broadleaf" ? 1 : 2;
            // Starts half a spacing in, at the middle of the first cell. From 0 to 20 at spacing 8
            // the middles are 4 and 12.
            for (float z = p.area.z0 + p.amount * 0.5f; z < p.area.z1; z += p.amount) {
                for (float x = p.area.x0 + p.amount * 0.5f; x < p.area.x1; x += p.amount) {
                    // The shift stays below half a spacing, so each tree keeps to its own cell. At
                    // spacing 10 it is at most 4.5, which leaves neighbours in a row at least
                    // about 1 unit apart.
                    const float px = x + random.Range(-0.45f, 0.45f) * p.amount;
                    const float pz = z + random.Range(-0.45f, 0.45f) * p.amount;
                    const char* kind = mixes[mix][random.Below(3)];
                    const float turn = random.Range(0.0f, 360.0f), scale = random.Range(0.8f, 1.25f);
                    // Where the area cuts off the last cell, the shift can carry a tree past the
                    // edge: in an area ending at 13, a middle at 12 can move to 15.6. A skipped
                    // spot also draws no object seed, so a new clearing changes the later trees of
                    // the same forest.
                    if (!p.area.Contains(px, pz) || !Plantable(level, s, px, pz)) continue;
                    Placed tree = MakePlaced(level, kind, px, pz, turn, static_cast<uint32_t>(random.Next() * 1e6f));
                    tree.scale = scale;
                    s.objects.push_back(tree);
                }
            }
        } else {
            // The amount is a number of tries, with any fraction dropped. Spots that are refused
            // are not drawn again, so fewer objects than asked for may appear.
            for (int32_t i = 0; i < static_cast<int32_t>(p.amount); ++i) {
                const float px = random.Range(p.area.x0, p.area.x1), pz = random.Range(p.area.z0, p.area.z1);
                const float turn = random.Range(0.0f, 360.0f), scale = random.Range(0.7f, 1.3f);
                if (!Plantable(level, s, px, pz)) continue;
                Placed o = MakePlaced(level, p.kind, px, pz, turn, static_cast<uint32_t>(random.Next() * 1e6f));
                o.scale = scale;
                s.objects.push_back(o);
            }
        }
    }
    return true;
}

} // namespace landscape
