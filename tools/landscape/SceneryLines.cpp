/*
 * Turns the objects a land block draws into manifest lines for meshes, nodes and rigid bodies.
 * Still objects are sorted by category and grid cell into batches, and a batch's geometry is built
 * once for each distinct level; smashable objects stay out of the batches and get nodes of their
 * own. The three public functions share no stored state: each works everything out again from the
 * level, scenery and block. They refer to each other's output only by name, so all three must be
 * given the same input and must walk the objects in the same order.
 */
#include "SceneryLines.h"

#include "ManifestText.h"
#include "Measures.h"
#include "Models.h"
#include "Textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace landscape {

namespace {


// The levels of detail a kind of object shows at (the land script's DEFAULT-LAND-LODS puts
// the switches at about 60, 130 and 220 units).
bool ShowsAt(const Placed& o, int32_t level) {
    const float reach = ShowDistance(o);
    if (reach <= 90.0f) return level == 0;
    if (reach <= 140.0f) return level <= 1;
    return true;
}

// How the objects are batched: plants, rocks and the small things at every level; the
// buildings and other structures as they are up close and simplified further out (their
// mesh shared by two levels each); the woods beyond the blocks, never seen up close, at
// their coarse levels only, in cells twice as large.
enum Category : int32_t { PLANTS = 0, STRUCTURES, FAR_WOODS, CATEGORIES };
// The level whose mesh each level of detail draws.
const int32_t kUses[CATEGORIES][kLevels] = {{0, 1, 2, 3}, {0, 0, 2, 2}, {2, 2, 2, 3}};
// This table, kUses and the letters in BatchName are all indexed by Category, so a new category
// needs an entry in each. A row of kUses also says what gets built: the levels that name
// themselves, such as 0 and 2 for STRUCTURES.
const float kCellSizes[CATEGORIES] = {64.0f, 64.0f, 128.0f};

std::string Number(float v) {
    char word[32];
    snprintf(word, sizeof word, "%.4g", static_cast<double>(v));
    return word;
}

// Only x and z are made relative to the batch's centre; heights stay as they are because the
// batch's node stands at y 0.
std::string Box(const MeshBuilder& b, float ox, float oz) {
    return "box=" + Number(b.min[0] - ox) + "," + Number(b.min[1]) + "," + Number(b.min[2] - oz) + "," +
           Number(b.max[0] - ox) + "," + Number(b.max[1]) + "," + Number(b.max[2] - oz);
}

// The objects of the block: those it draws (in it or in its skirt).
std::vector<const Placed*> BlockObjects(const levelwriter::Level& level, const Scenery& s, int16_t block) {
    // The pointers lead into s.objects, so the list must not change while they are in use. They
    // keep its order, on which the numbering of the smashable objects rests.
    std::vector<const Placed*> out;
    for (const Placed& o : s.objects) {
        if (OwnerBlock(level, s, o.x, o.z) == block) out.push_back(&o);
    }
    return out;
}

// The cell bounds are inclusive at both ends. Rounding down rather than towards zero keeps an x
// just below 0 in cell -1 instead of cell 0. A number that no block carries gives false.
bool InsideBlock(const levelwriter::Level& level, int16_t number, float x, float z) {
    for (const levelwriter::Block& b : level.blocks) {
        if (b.number != number) continue;
        const int32_t cx = static_cast<int32_t>(std::floor(x / kCell)), cz = static_cast<int32_t>(std::floor(z / kCell));
        return cx >= b.cells[0] && cx <= b.cells[2] && cz >= b.cells[1] && cz <= b.cells[3];
    }
    return false;
}

// An object marked to smash that fails one of the other two tests, such as one in the skirt, is
// drawn as still scenery by Batches.
bool Smashes(const levelwriter::Level& level, int16_t block, const Placed& o) {
    return o.smash && CanSmash(o.kind) && InsideBlock(level, block, o.x, o.z);
}

Category CategoryOf(const levelwriter::Level& level, int16_t block, const Placed& o) {
    const std::string& k = o.kind;
    const bool plant = k == "pine" || k == "oak" || k == "birch" || k == "bush" || k == "rock" || k == "boulder";
    if (plant && !InsideBlock(level, block, o.x, o.z)) return FAR_WOODS;
    if (plant || k == "fence" || k == "pole" || k.rfind("sign-", 0) == 0 || k == "barrier") return PLANTS;
    return STRUCTURES;
}

// The added 4 brings negative turns into 0 to 3: -90 degrees rounds to -1 and ends as 3, while 350
// rounds to 4 and ends as 0.
int32_t QuarterTurns(const Placed& o) { return ((static_cast<int32_t>(std::lround(o.turn / 90.0f)) % 4) + 4) % 4; }

// The shared mesh of a smashable kind at a quarter turn.
std::string SmashMeshName(const std::string& prefix, const Placed& o, int32_t level) {
    return prefix + "_" + o.kind + "_" + std::to_string(QuarterTurns(o)) + "_L" + std::to_string(level);
}

struct BatchKey {
    int32_t category, x, z;
    bool operator<(const BatchKey& o) const {
        return category != o.category ? category < o.category : (x != o.x ? x < o.x : z < o.z);
    }
};

// A batch's meshes: one builder a level it builds, more when one fills up.
struct Batch {
    std::vector<std::unique_ptr<MeshBuilder>> levels[kLevels];
};

// Block 3, category PLANTS, cell (-1, 2) and part 0 give SCN03_P-1_2_0. Mesh and node lines both
// take the name from here.
std::string BatchName(int16_t block, const BatchKey& k, size_t part) {
    char name[64];
    snprintf(name, sizeof name, "SCN%02d_%c%d_%d_%zu", static_cast<int>(block), "PSW"[k.category], k.x, k.z, part);
    return name;
}

// Axis 0 asks for x, anything else for z. Cell 2 of 64 units has its centre at 160, cell -1 at
// -32.
float BatchCentre(const BatchKey& k, int32_t axis) {
    return (static_cast<float>(axis == 0 ? k.x : k.z) + 0.5f) * kCellSizes[k.category];
}

std::map<BatchKey, Batch> Batches(const levelwriter::Level& level, const Scenery& s, int16_t block) {
    float sun[3];
    s.SunDirection(sun);
    std::map<BatchKey, Batch> batches;
    for (const Placed* o : BlockObjects(level, s, block)) {
        if (Smashes(level, block, *o)) continue;
        const Category c = CategoryOf(level, block, *o);
        const BatchKey key{c, static_cast<int32_t>(std::floor(o->x / kCellSizes[c])),
                           static_cast<int32_t>(std::floor(o->z / kCellSizes[c]))};
        // The batch comes into being here even if the object shows at none of the levels built for
        // its category, so users of the map must cope with batches without meshes.
        Batch& batch = batches[key];
        for (int32_t l = 0; l < kLevels; ++l) {
            // For STRUCTURES only levels 0 and 2 pass the first test. A structure of short reach,
            // built at level 0 alone, therefore also appears at level 1, which draws the same
            // mesh.
            if (kUses[c][l] != l || !ShowsAt(*o, l)) continue;
            auto& builders = batch.levels[l];
            // Each level starts a new part when its own last builder is full, so the same part
            // number can hold different objects at different levels.
            if (builders.empty() || !builders.back()->HasRoom(3000)) builders.push_back(std::make_unique<MeshBuilder>(sun));
            BuildObject(*builders.back(), *o, l);
        }
    }
    return batches;
}

} // namespace

bool SceneryMeshLines(const levelwriter::Level& level, const Scenery& s, int16_t block, const std::string& font,
                      Generated* out, std::string* error) {
    char prefix[32];
    snprintf(prefix, sizeof prefix, "SCN%02d", static_cast<int>(block));
    Picture atlas;
    // Painting comes first so that a failure leaves out untouched.
    if (!PaintAtlas(s, font, &atlas, error)) return false;
    const std::string pictureName = std::string(prefix) + "_ATLAS", material = std::string(prefix) + "_MAT";
    out->pictures.push_back({pictureName, std::move(atlas), "DXT1", 9});
    std::string& lines = out->lines;
    lines += "painted " + pictureName + " DXT1 9\n";
    lines += "material " + material + " vs=0 ps=0\nlayer 0 image=" + pictureName + " u=3 v=3\n";
    // The vertices are copied because the builder is const, then moved to lie round (ox, oz),
    // which the node's position adds back.
    auto mesh = [&](const std::string& name, const MeshBuilder& b, float ox, float oz) {
        std::vector<Vertex> vertices = b.vertices;
        for (Vertex& v : vertices) {
            v.x -= ox;
            v.z -= oz;
        }
        AppendIndexLine(&lines, name + "_I", b.indices);
        AppendVertexLine(&lines, name + "_V", vertices);
        AppendMeshLines(&lines, name, 0, {{material, name + "_I", name + "_V", vertices.size(), b.indices.size()}});
    };
    const std::map<BatchKey, Batch> batches = Batches(level, s, block);
    for (const auto& [key, batch] : batches) {
        const float ox = BatchCentre(key, 0), oz = BatchCentre(key, 2);
        for (int32_t l = 0; l < kLevels; ++l) {
            for (size_t part = 0; part < batch.levels[l].size(); ++part) {
                mesh(BatchName(block, key, part) + "_L" + std::to_string(l), *batch.levels[l][part], ox, oz);
            }
        }
    }
    // The meshes named for the block's own node lines.
    for (const NamedMesh& m : s.meshes) {
        if (m.block != block) continue;
        float up[3];
        s.SunDirection(up);
        MeshBuilder b(up);
        BuildObject(b, m.object, 0);
        mesh(m.name, b, 0.0f, 0.0f);
    }
    // The smashable kinds' meshes, each centred on its body's box.
    float sun[3];
    s.SunDirection(sun);
    // Objects of one kind and quarter turn share their meshes: ten fences facing the same way
    // yield two, one for each level, built from the first fence met.
    std::map<std::string, bool> made;
    for (const Placed* o : BlockObjects(level, s, block)) {
        if (!Smashes(level, block, *o)) continue;
        for (int32_t l = 0; l < 2; ++l) {
            const std::string name = SmashMeshName(prefix, *o, l);
            if (made[name]) continue;
            made[name] = true;
            MeshBuilder b(sun);
            BuildObject(b, *o, l, true);
            mesh(name, b, 0.0f, 0.0f);
        }
    }
    return true;
}

std::string SceneryNodeLines(const levelwriter::Level& level, const Scenery& s, int16_t block, const std::string& parent) {
    char prefix[32];
    snprintf(prefix, sizeof prefix, "SCN%02d", static_cast<int>(block));
    std::string lines;
    const std::map<BatchKey, Batch> batches = Batches(level, s, block);
    for (const auto& [key, batch] : batches) {
        const float ox = BatchCentre(key, 0), oz = BatchCentre(key, 2);
        size_t parts = 0;
        for (int32_t l = 0; l < kLevels; ++l) parts = std::max(parts, batch.levels[l].size());
        for (size_t part = 0; part < parts; ++part) {
            const std::string name = BatchName(block, key, part);
            std::string lods;
            const float up[3] = {0.0f, 1.0f, 0.0f};
            // This builder collects a box and no geometry. The skip further down counts on its box
            // starting inverted, with min above max, until a mesh is merged in.
            MeshBuilder bounds(up);
            for (int32_t l = 0; l < kLevels; ++l) {
                const int32_t built = kUses[key.category][l];
                // A STRUCTURES part with both its meshes lists L0, L0, L2, L2; a level without a
                // mesh gets -1.
                const bool has = part < batch.levels[built].size() && !batch.levels[built][part]->vertices.empty();
                lods += std::string(l ? "," : "") + (has ? name + "_L" + std::to_string(built) : "-1");
                if (has) {
                    const MeshBuilder& b = *batch.levels[built][part];
                    for (int k = 0; k < 3; ++k) {
                        bounds.min[k] = std::min(bounds.min[k], b.min[k]);
                        bounds.max[k] = std::max(bounds.max[k], b.max[k]);
                    }
                }
            }
            if (bounds.min[0] > bounds.max[0]) continue;
            lines += "lodinst " + name + " " + parent + " pos=" + Number(ox) + ",0," + Number(oz) + " lods=" + lods + " " +
                     Box(bounds, ox, oz) + "\n";
        }
    }
    // Counts smashable objects only, just as SceneryBodyLines does, so that body SB3 finds its
    // node SM3. A skip added to one loop must be added to the other.
    int32_t n = 0;
    float sun[3];
    s.SunDirection(sun);
    for (const Placed* o : BlockObjects(level, s, block)) {
        if (!Smashes(level, block, *o)) continue;
        float half[3], centre = 0.0f;
        SmashBox(*o, half, &centre);
        MeshBuilder b(sun);
        BuildObject(b, *o, 0, true);
        std::string lods;
        for (int32_t l = 0; l < kLevels; ++l) {
            lods += std::string(l ? "," : "") + (l < 2 ? SmashMeshName(prefix, *o, l) : "-1");
        }
        lines += "lodinst " + std::string(prefix) + "_SM" + std::to_string(n++) + " " + parent + " pos=" + Number(o->x) + "," +
                 Number(o->y + centre) + "," + Number(o->z) + " lods=" + lods + " " + Box(b, 0.0f, 0.0f) + "\n";
    }
    return lines;
}

std::string SceneryBodyLines(const levelwriter::Level& level, const Scenery& s, int16_t block) {
    char prefix[32];
    snprintf(prefix, sizeof prefix, "SCN%02d", static_cast<int>(block));
    std::string lines;
    int32_t n = 0;
    for (const Placed* o : BlockObjects(level, s, block)) {
        if (!Smashes(level, block, *o)) continue;
        float half[3], centre = 0.0f;
        SmashBox(*o, half, &centre);
        // The half sizes are those of the unturned object, so an odd quarter turn exchanges x and
        // z: 2 by 0.1 becomes 0.1 by 2. A half turn changes nothing.
        if (QuarterTurns(*o) % 2 == 1) std::swap(half[0], half[2]);
        const std::string id = std::to_string(n++);
        // Fences break as the level script's "fence" smashables, the rest as its "SIGN";
        // once smashed they blink after 3 seconds and go after 5.
        const bool fence = o->kind == "fence";
        const float mass = fence ? 20.0f : o->kind == "pole" ? 60.0f : o->kind == "lamp" ? 40.0f : 10.0f;
        lines += "body " + std::string(prefix) + "_SB" + id + " instance=" + prefix + "_SM" + id +
                 " flags=0x100 mass=" + Number(mass) + " user=" + (fence ? "5" : "7") + ",0,0 lifetime=5 blink=3\n";
        lines += "box " + std::string(prefix) + "_SX" + id + " " + prefix + "_SB" + id + " size=" + Number(2 * half[0]) + "," +
                 Number(2 * half[1]) + "," + Number(2 * half[2]) + " group=2\n";
    }
    return lines;
}

} // namespace landscape
