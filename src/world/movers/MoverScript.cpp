// The mover script: the MOVER scope's 47 keywords and their handlers. The level
// script's MOVER and MOVER-TYPE commands and the placement are in MoverPlacement.cpp,
// the bridge bodies in MoverBridge.cpp.

#include "core/Archive.h"
#include "core/Cmemfile.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "sound/SampleArchive.h"
#include "sound/DefaultSampleArchives.h"
#include "world/KeywordTable.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/LandBlock.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"
#include "world/damage/Damage2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Reads a MOVER scope word by word, turns each word into a number through a keyword table, and
// lets a switch either store the value or call a handler. The handlers share the reader through a
// static pointer and build on what earlier keywords left in the mover. Order in the script
// therefore matters: the name feeds the DEFAULT archive names, the graphics archive supplies the
// scene, the scene instance supplies automatic dimensions and takes the detail distances, and the
// sound archive must be there before samples are bound.
ScriptReader* Mover::s_ScriptReader = nullptr;
// While one of these two is set, it takes the place of whatever archive the script names, graphics
// here and physics below. The mover adds its own reference each time, so the holder of the
// override keeps its own.
Archive* Mover::s_GraphicsArchiveOverride = nullptr;
Archive* Mover::s_PhysicsArchiveOverride = nullptr;

namespace {

// The values double as positions in g_Words, and those from W_MATANIM on also follow the order of
// the late word list in MoverTable. A new keyword must go into the same place in both, or words
// will reach the wrong case.
enum MoverWord : uint32_t {
    W_CLOSE, W_OPEN, W_NAME, W_SCENE, W_ARCHIVE, W_DYNAMICS, W_DRAG, W_DRAG_CDA, W_PHYSICS_MODEL,
    W_NEW_PHYSICS_MODEL, W_FRICTION, W_MASS, W_STARTDISABLED, W_VELOCITY_DAMPING, W_ANGULAR_DAMPING, W_INERTIA,
    W_CENTER_OF_MASS, W_DIMENTIONS, W_PHYSICS_OFFSET, W_AUTODIMS, W_MATERIAL, W_PHYSICS_MATERIAL, W_APOINT,
    W_SPECIAL_APOINT, W_LANDBLOCK_DELETE, W_LODS, W_SPECIFIC_LODS, W_EXPSCALE, W_DAMTAKEN, W_DAMGIVEN, W_USERVAL,
    W_ANIMON, W_RANDLOGO, W_MATANIM, W_DAMAGE2, W_FREEZE, W_DISABLE_LAND_COLLISONS, W_DISABLE_MOVER_COLLISIONS,
    W_SOUND_ARCHIVE, W_MOVER_COLLISION_SAMPLE, W_SQUASHABLE, W_MCD_CULLING_INDEX, W_HIT_PARTICLE, W_DR1, W_SOUNDS,
    W_BRIDGE_PHYSICS, W_BRIDGE_PHYSICS_AUTO, W_COUNT
};

// The first 33 pairs are constant; the last 14 are written when the table is first
// needed (the word of entry 33 is the program-wide "MATANIM").
KeywordPair g_Words[W_COUNT] = {
    {W_CLOSE, "}"}, {W_OPEN, "{"}, {W_NAME, "NAME"}, {W_SCENE, "SCENE"}, {W_ARCHIVE, "ARCHIVE"},
    {W_DYNAMICS, "DYNAMICS"}, {W_DRAG, "DRAG"}, {W_DRAG_CDA, "DRAG-CDA"}, {W_PHYSICS_MODEL, "PHYSICS-MODEL"},
    {W_NEW_PHYSICS_MODEL, "NEW-PHYSICS-MODEL"}, {W_FRICTION, "FRICTION"}, {W_MASS, "MASS"},
    {W_STARTDISABLED, "STARTDISABLED"}, {W_VELOCITY_DAMPING, "VELOCITY-DAMPING"},
    {W_ANGULAR_DAMPING, "ANGULAR-DAMPING"}, {W_INERTIA, "INERTIA"}, {W_CENTER_OF_MASS, "CENTER-OF-MASS"},
    {W_DIMENTIONS, "DIMENTIONS"}, {W_PHYSICS_OFFSET, "PHYSICS-OFFSET"}, {W_AUTODIMS, "AUTODIMS"},
    {W_MATERIAL, "MATERIAL"}, {W_PHYSICS_MATERIAL, "PHYSICS-MATERIAL"}, {W_APOINT, "APOINT"},
    {W_SPECIAL_APOINT, "SPECIAL-APOINT"}, {W_LANDBLOCK_DELETE, "LANDBLOCK-DELETE"}, {W_LODS, "LODS"},
    {W_SPECIFIC_LODS, "SPECIFIC-LODS"}, {W_EXPSCALE, "EXPSCALE"}, {W_DAMTAKEN, "DAMTAKEN"},
    {W_DAMGIVEN, "DAMGIVEN"}, {W_USERVAL, "USERVAL"}, {W_ANIMON, "ANIMON"}, {W_RANDLOGO, "RANDLOGO"},
};
const KeywordPair* g_MoverIndex[W_COUNT];
const char* const kMatanim = "MATANIM";

// The initialiser of the static pointer runs once, on the first call; later calls return the same
// table.
const KeywordTable& MoverTable() {
    static const KeywordTable* table = [] {
        const char* const later[] = {kMatanim,
                                     "DAMAGE2",
                                     "FREEZE",
                                     "DISABLE-LAND-COLLISONS",
                                     "DISABLE-MOVER-COLLISIONS",
                                     "SOUND-ARCHIVE",
                                     "MOVER-COLLISION-SAMPLE",
                                     "SQUASHABLE",
                                     "MCD-CULLING-INDEX",
                                     "HIT-PARTICLE",
                                     "DR1",
                                     "SOUNDS",
                                     "BRIDGE_PHYSICS",
                                     "BRIDGE_PHYSICS_AUTO"};
        // Entry i of the list gets the number W_MATANIM + i, so the second word, DAMAGE2, gets 34.
        // This has to run before the table is constructed below, which is given g_Words.
        for (uint32_t i = 0; i < W_COUNT - W_MATANIM; ++i) g_Words[W_MATANIM + i] = {W_MATANIM + i, later[i]};
        static const KeywordTable built(g_Words, W_COUNT, g_MoverIndex, "Mover::ReadScript");
        return &built;
    }();
    return *table;
}

// Dereferences the static pointer unchecked, so handlers that use it may run only after ReadScript
// has set it.
ScriptReader& Reader() { return *Mover::s_ScriptReader; }

// The archive of a name in a mover script, loaded at once: "DEFAULT" is the mover's
// name followed by `suffix`.
Archive* LoadNamedArchive(const char* word, const char* moverName, const char* suffix) {
    // NAME_LENGTH includes the terminating zero, hence the limit of one character less in the
    // warning. A mover named TRUCK with DEFAULT and the suffix _GRA.ARC gives TRUCK_GRA.ARC.
    char name[Archive::NAME_LENGTH];
    if (StrEqual(word, "DEFAULT")) {
        snprintf(name, sizeof(name), "%s%s", moverName, suffix);
    } else if (!StrCopyCut(name, sizeof(name), word)) {
        DebugPrint("WARNING: Mover: the archive name %s is longer than %d characters; no archive\n", word,
                   Archive::NAME_LENGTH - 1);
        // A name that does not fit is refused rather than cut, since a shortened name could match
        // a different archive.
        return nullptr;
    }
    Archive* archive = LoadArchive(name, -1);
    if (archive == nullptr) DebugPrint("WARNING: Mover: the archive %s did not load\n", name);
    return archive;
}

} // namespace

// The current token may be either the word MOVER or the opening brace already. Reading ends at the
// closing brace that belongs to this scope, because keywords with a nested block consume theirs,
// brace included, in their own readers.
void Mover::ReadScript(ScriptReader& reader) {
    s_ScriptReader = &reader;
    if (reader.TokenIs("MOVER")) reader.NextToken();
    if (!reader.TokenIs("{")) reader.Error("Mover::ReadScript(ERROR) : Expected open scope, in MOVER scope");
    const KeywordTable& table = MoverTable();
    for (;;) {
        const char* token = reader.NextToken();
        // The end of the script has to be tested before the lookup; it is the way out when the
        // closing brace is absent.
        if (!reader.HasToken()) {
            reader.Error("Mover::ReadScript(ERROR) : end of the script inside a MOVER scope");
            return;
        }
        const uint32_t id = table.Find(token);
        if (id == W_CLOSE) return;
        // An opening brace is in the table but is an error here: no keyword leaves one behind for
        // this loop to meet. Any number from W_COUNT up counts as an unknown word.
        if (id >= W_COUNT || id == W_OPEN) {
            reader.Error("Mover::ReadScript(ERROR): Unknown command");
            DebugPrint("Mover::ReadScript(ERROR): Unknown command : '%s'\n", token);
            return;
        }
        switch (id) {
        case W_NAME: CommandName(reader.NextToken()); break;
        case W_SCENE: CommandScene(reader.NextToken()); break;
        case W_ARCHIVE: CommandArchive(reader.NextToken()); break;
        case W_DYNAMICS: CreateBody(); break;
        case W_DRAG: m_Drag = reader.ReadFloat(); break;
        // Shares m_Drag with DRAG, so the later of the two keywords wins. A script value of 2.0 is
        // stored as 1.29.
        case W_DRAG_CDA: m_Drag = reader.ReadFloat() * 0.645f; break;
        case W_PHYSICS_MODEL: ReadPhysicsModel(); break;
        case W_NEW_PHYSICS_MODEL: ReadNewPhysicsModel(); break;
        case W_FRICTION: CommandFriction(reader.ReadFloat()); break;
        // The script's mass is multiplied by the world's scale, or by 1 without a world: 1500 at a
        // scale of 0.01 sets 15. INERTIA below uses the same scale, which keeps the two in
        // proportion.
        case W_MASS: SetMass(reader.ReadFloat() * (m_World ? m_World->GetMassScale() : 1.0f)); break;
        case W_STARTDISABLED: m_StartDisabled = 1; break;
        // The number is read before the body is tested. Left unread, it would be looked up as the
        // next keyword and end the scope with an error. Without a body the value is dropped, so
        // DYNAMICS belongs before both damping keywords.
        case W_VELOCITY_DAMPING: {
            const float damping = reader.ReadFloat();
            if (m_Body) SetLinearDamping(damping);
            break;
        }
        case W_ANGULAR_DAMPING: {
            const float damping = reader.ReadFloat();
            if (m_Body) SetAngularDamping(damping);
            break;
        }
        case W_INERTIA: {
            const float scale = m_World ? m_World->GetMassScale() : 1.0f;
            const Vec3 inertia = ReadVector(reader);
            SetInertia(inertia.x * scale, inertia.y * scale, inertia.z * scale);
            break;
        }
        case W_CENTER_OF_MASS: CommandCenterOfMass(); break;
        case W_DIMENTIONS: ReadDimensions(); break;
        case W_PHYSICS_OFFSET: m_PhysicsOffset = ReadVector(reader); break;
        case W_AUTODIMS: CommandAutoDims(); break;
        // The index is consumed in any case but applied only when a collision model exists, so the
        // keyword that makes the shape has to come first.
        case W_MATERIAL: {
            const int32_t index = reader.ReadInt();
            if (m_Model) SetCollisionMaterial(index);
            break;
        }
        case W_PHYSICS_MATERIAL: m_PhysicsMaterial = reader.ReadInt(); break;
        // Only the low 16 bits are kept: 65537 would be stored as 1.
        case W_APOINT: m_Id = static_cast<uint16_t>(reader.ReadInt()); break;
        // The number is read and dropped, purely to keep the reader in step with the script.
        case W_SPECIAL_APOINT: reader.ReadInt(); break;
        case W_LANDBLOCK_DELETE: m_LandBlockOwned = 1; break;
        // The three distances are separate declarators and so are read strictly from left to
        // right. They reach only an instance that already exists, which is why LODS has to follow
        // SCENE.
        case W_LODS: {
            const int a = reader.ReadInt(), b = reader.ReadInt(), c = reader.ReadInt();
            if (m_Instance) m_Instance->SetLODDistances(static_cast<float>(a), static_cast<float>(b),
                                                         static_cast<float>(c));
            break;
        }
        case W_SPECIFIC_LODS: {
            // Every entry is read, with a scene instance or without, so that none of its
            // words is taken for a keyword.
            const int32_t count = reader.ReadInt();
            // The test for a token stops the loop when the script ends early, however large the
            // count is.
            for (int32_t i = 0; i < count && reader.HasToken(); ++i) {
                char child[SCRIPT_TOKEN_SIZE];
                reader.ReadString(child, sizeof(child));
                const int a = reader.ReadInt(), b = reader.ReadInt(), c = reader.ReadInt();
                T_INSTANCE* found = m_Instance ? m_Instance->FindChild(child) : nullptr;
                if (found) found->SetLODDistances(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
            }
            break;
        }
        case W_EXPSCALE: reader.ReadFloat(); break;
        case W_DAMTAKEN: m_DamageTaken = reader.ReadFloat(); break;
        case W_DAMGIVEN: m_DamageGiven = reader.ReadFloat(); break;
        case W_USERVAL: m_UserValue = static_cast<uint16_t>(reader.ReadInt()); break;
        case W_ANIMON:
            if (m_Instance) m_Instance->SetAnimatedTree(true);
            break;
        // These three keywords each carry one word, which is skipped without effect.
        case W_RANDLOGO:
        case W_HIT_PARTICLE:
        case W_DR1: reader.NextToken(); break;
        case W_MATANIM: DebugPrint("MATANIMs not supported via script!, please remove!\n"); break;
        case W_DAMAGE2:
            // A repeated DAMAGE2 replaces the earlier model instead of adding to it. The
            // non-throwing new stores null on failure, so the pointer to the deleted model does
            // not survive.
            delete m_DamageModel;
            m_DamageModel = new (std::nothrow) Damage2(this);
            if (m_DamageModel) {
                m_DamageModel->ReadScript(reader);
            } else if (reader.ExpectToken("{")) {
                reader.SkipScope(0);
            }
            break;
        case W_FREEZE: m_StartFrozen = 1; break;
        case W_DISABLE_LAND_COLLISONS: m_LandCollisions = 0; break;
        case W_DISABLE_MOVER_COLLISIONS: m_MoverCollisions = 0; break;
        case W_SOUND_ARCHIVE: {
            reader.NextToken();
            // The reference held so far is given up before another archive is chosen. Both sources
            // below are shared, so the mover adds a reference of its own to match this release.
            if (m_SampleArchive) SoundArchive::Release(&m_SampleArchive);
            if (reader.TokenIs("LANDBLOCK")) {
                m_SampleArchive = g_LoadingLandBlock ? g_LoadingLandBlock->m_SoundArchive : nullptr;
                if (m_SampleArchive) m_SampleArchive->AddReference();
            } else if (reader.TokenIs("MATERIALS")) {
                m_SampleArchive = g_MaterialsSampleArchive;
                if (m_SampleArchive) m_SampleArchive->AddReference();
            }
            break;
        }
        case W_MOVER_COLLISION_SAMPLE:
            // The mover's own archive is passed as it stands now, so a SOUND-ARCHIVE that comes
            // later has no part in this sample. The volume is the word after the sample's.
            m_CollisionVoice.ReadSample(&reader, m_SampleArchive, GetSharedSampleArchive());
            m_CollisionSampleVolume = static_cast<int16_t>(reader.ReadInt());
            break;
        case W_SQUASHABLE: m_Squashable = 1; break;
        case W_MCD_CULLING_INDEX: SetCullingIndex(reader.ReadInt()); break;
        case W_SOUNDS: ReadSounds(); break;
        case W_BRIDGE_PHYSICS: ReadBridgePhysics(); break;
        case W_BRIDGE_PHYSICS_AUTO: ReadBridgePhysicsAuto(); break;
        default: break;
        }
    }
}

// NAME_LENGTH counts the terminating zero, so a name of exactly that many characters is already
// too long. A null or overlong name becomes a fixed placeholder, and a later DEFAULT archive name
// would be built from that.
void Mover::CommandName(const char* name) {
    if (name && strlen(name) < static_cast<size_t>(NAME_LENGTH)) {
        SetName(name);
    } else {
        SetName("INVALID NAME");
        DebugPrint("Mover::CommandName:: name too long!!!\n");
    }
}

// Only the upper end is limited: 0.8 becomes 0.5 with a message, while 0.5 and anything below it
// are stored unchanged.
void Mover::CommandFriction(float friction) {
    m_Friction = friction;
    if (friction > 0.5f) {
        m_Friction = 0.5f;
        DebugPrint("Mover::CommandFriction(), friction on %s clamped to 0.5\n", m_Name);
    }
}

void Mover::CommandCenterOfMass() {
    const Vec3 offset = ReadVector(Reader());
    SetCenterOfMass(offset);
    // The mover is placed at the negated offset: an offset of (0, 0.5, 0) puts it at (0, -0.5, 0).
    SetPosition(Vec3{0.0f, 0.0f, 0.0f} - offset);
}

// An override wins over everything and replaces an archive already held. Without one, the first
// archive obtained stays and later ARCHIVE words are ignored. LANDBLOCK shares the archive of the
// block being loaded and also ties the mover to that block through m_LandBlockOwned.
void Mover::CommandArchive(const char* word) {
    if (s_GraphicsArchiveOverride) {
        if (m_GraphicsArchive) ReleaseArchive(&m_GraphicsArchive);
        m_GraphicsArchive = s_GraphicsArchiveOverride;
        m_GraphicsArchive->AddReference();
        return;
    }
    if (m_GraphicsArchive) return;
    if (StrEqual(word, "LANDBLOCK")) {
        m_GraphicsArchive = g_LoadingLandBlock ? g_LoadingLandBlock->m_GraphicsArchive : nullptr;
        if (m_GraphicsArchive) m_GraphicsArchive->AddReference();
        m_LandBlockOwned = 1;
        return;
    }
    m_GraphicsArchive = LoadNamedArchive(word, m_Name, "_GRA.ARC");
}

// An ordinary scene is fetched from the graphics archive and cloned, so ARCHIVE has to come first.
// LANDBLOCKCHILD instead points m_Instance straight into the loading block's track tree, without a
// clone; it is null when there is no such block or no match.
void Mover::CommandScene(const char* word) {
    ScriptReader& reader = Reader();
    if (StrEqual(word, "LANDBLOCKCHILD")) {
        m_LandBlockChild = 1;
        m_LandBlockOwned = 1;
        char name[SCRIPT_TOKEN_SIZE];
        reader.ReadString(name, sizeof(name));
        T_INSTANCE* root = g_LoadingLandBlock ? g_LoadingLandBlock->m_TrackInstance : nullptr;
        if (!StrEqual(name, "FIRST")) {
            m_Instance = root ? root->FindChild(name) : nullptr;
            return;
        }
        // The instance whose name is the prefix and the smallest number after it.
        char prefix[SCRIPT_TOKEN_SIZE];
        reader.ReadString(prefix, sizeof(prefix));
        const size_t length = strlen(prefix);
        long best = 9999999;
        T_INSTANCE* found = nullptr;
        auto consider = [&](T_INSTANCE* instance, bool child) {
            const char* n = instance ? instance->GetName() : nullptr;
            // Accepts a name only when the prefix is found at its very start, ignoring case; the
            // number below is read from the character right after it.
            if (n == nullptr || StrFindNoCase(n, prefix) != 0) return;
            // Children may have at most three characters after the prefix: with CAR, the child
            // CAR012 is considered and CAR0123 is not. Instances directly under the root have no
            // such limit.
            if (child && strlen(n) > length + 3) return;
            const long number = atol(n + length);
            // Text without digits counts as 0, so plain CAR beats CAR1, and CAR3 beats CAR07. The
            // strict comparison keeps the first one found when two numbers are equal.
            if (number < best) {
                best = number;
                found = instance;
            }
        };
        const int32_t count = root ? root->GetChildCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            T_INSTANCE* top = root->GetChild(i);
            consider(top, false);
            const int32_t children = top ? top->GetChildCount() : 0;
            for (int32_t j = 0; j < children; ++j) consider(top->GetChild(j), true);
        }
        m_Instance = found;
        return;
    }
    T_INSTANCE* scene =
        m_GraphicsArchive ? static_cast<T_INSTANCE*>(m_GraphicsArchive->GetInstance(word, false)) : nullptr;
    if (scene == nullptr) {
        DebugPrint("ERROR: Mover::CommandScene, scene %s not found in archive %s !\n", word,
                   m_GraphicsArchive ? m_GraphicsArchive->GetFileName() : "(none)");
        return;
    }
    // The mover gets a copy, so that changes such as its detail distances are made on its own
    // instance. Animation starts switched off, so ANIMON takes effect only after SCENE.
    m_Instance = scene->Clone();
    if (m_Instance) m_Instance->SetAnimatedTree(false);
}

// Returns false for a null instance and leaves min and max untouched. The flag chooses between the
// box of the whole subtree and that of the instance alone.
bool Mover::ComputeInstanceBounds(T_INSTANCE* instance, bool children, Vec3* min, Vec3* max) {
    if (instance == nullptr) return false;
    return children ? instance->GetSubtreeLocalBounds(min, max) : instance->GetBounds(min, max);
}

// Takes an optional NAME with a child's name, then one more word that is always consumed. NOCHILDS
// limits the box to the instance itself; any other word includes its children. An unknown child
// name leaves no instance, and no shape is made.
void Mover::CommandAutoDims() {
    ScriptReader& reader = Reader();
    T_INSTANCE* instance = m_Instance;
    reader.NextToken();
    if (reader.TokenIs("NAME")) {
        char child[SCRIPT_TOKEN_SIZE];
        reader.ReadString(child, sizeof(child));
        instance = m_Instance ? m_Instance->FindChild(child) : nullptr;
        reader.NextToken();
    }
    const bool children = !reader.TokenIs("NOCHILDS");
    m_ShapeFromModel = 1;
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    McdFramework* framework = m_World ? m_World->GetFramework() : nullptr;
    if (instance == nullptr || framework == nullptr) {
        DebugPrint(" No END command to AutoDims \n");
        return;
    }
    ComputeInstanceBounds(instance, children, &lo, &hi);
    CollisionGeometry* geometry = new CollisionGeometry;
    geometry->SetBounds(lo, hi);
    Matrix4 placement = Matrix4::Identity();
    // The box is created from its side lengths, so the middle of the bounds goes into the
    // translation. Bounds from (-1, 0, -2) to (1, 1.5, 2) give a box of 2 by 1.5 by 4 moved to (0,
    // 0.75, 0).
    placement.m[12] = (lo.x + hi.x) * 0.5f;
    placement.m[13] = (lo.y + hi.y) * 0.5f;
    placement.m[14] = (lo.z + hi.z) * 0.5f;
    geometry->SetGeometry(McdBoxCreate(framework, hi.x - lo.x, hi.y - lo.y, hi.z - lo.z), placement.m, 0);
    SetCollisionGeometry(geometry);
}

void Mover::ReadDimensions() {
    ScriptReader& reader = Reader();
    // Both vectors are read before the world is checked, so a mover without a shape still leaves
    // the reader at the next keyword.
    const Vec3 size = ReadVector(reader);
    const Vec3 offset = ReadVector(reader);
    McdFramework* framework = m_World ? m_World->GetFramework() : nullptr;
    if (framework == nullptr) {
        DebugPrint("WARNING: Mover::ReadDimensions: %s is in no initialised world; no shape\n", m_Name);
        return;
    }
    CollisionGeometry* geometry = new CollisionGeometry;
    const Matrix4 identity = Matrix4::Identity();
    geometry->SetGeometry(McdBoxCreate(framework, size.x, size.y, size.z), identity.m, 0);
    // A size of (2, 1, 4) with an offset of (0, 0.5, 0) gives bounds from (-1, 0, -2) to (1, 1,
    // 2).
    geometry->SetBounds(size * -0.5f + offset, size * 0.5f + offset);
    SetCollisionGeometry(geometry);
    m_ShapeFromModel = 0;
}

// DEFAULT stands for both the archive and the file, each taken from the mover's name, so NAME must
// come first. Any other word names the archive and is followed by the file's name. That second
// word is read under an override too, since it still selects the file.
void Mover::ReadPhysicsModel() {
    ScriptReader& reader = Reader();
    char word[SCRIPT_TOKEN_SIZE];
    reader.ReadString(word, sizeof(word));
    if (m_PhysicsArchive) ReleaseArchive(&m_PhysicsArchive);
    if (s_PhysicsArchiveOverride) {
        m_PhysicsArchive = s_PhysicsArchiveOverride;
        m_PhysicsArchive->AddReference();
    } else {
        m_PhysicsArchive = LoadNamedArchive(word, m_Name, "_PHY.ARC");
    }
    char file[SCRIPT_TOKEN_SIZE];
    if (StrEqual(word, "DEFAULT")) {
        StrCopyCut(file, sizeof(file), m_Name);
    } else {
        reader.ReadString(file, sizeof(file));
    }
    int32_t size = 0;
    void* data = m_PhysicsArchive ? m_PhysicsArchive->GetFile(file, &size, true) : nullptr;
    if (data == nullptr) {
        DebugPrint("WARNING: Mover::ReadPhysicsModel: %s: no shape file %s; the mover has no shape\n", m_Name, file);
        return;
    }
    Cmemfile stream;
    stream.AttachBuffer(data, size);
    // The flag and the new shape are set only when loading succeeds; otherwise the mover keeps
    // what it had. The stream is closed either way.
    if (CollisionGeometry* geometry = CollisionGeometry::LoadShapeFile(file, stream, m_World)) {
        SetCollisionGeometry(geometry);
        m_ShapeFromModel = 1;
    }
    stream.Close();
}

void Mover::ReadNewPhysicsModel() {
    CollisionGeometry* geometry = new CollisionGeometry;
    // The instance is passed as it stands now, null if no SCENE came before.
    geometry->ReadScope(Reader(), m_World, m_Instance);
    SetCollisionGeometry(geometry);
}

// Discards the old records first, releasing each sound before the array is deleted, so a second
// NUMSOUNDS loses the samples bound so far. Zero or a negative count leaves no array and a count
// of 0.
void Mover::SetNumScriptSounds(int32_t count) {
    for (int32_t i = 0; i < m_ScriptSoundCount; ++i) m_ScriptSounds[i].sound.Release();
    delete[] m_ScriptSounds;
    m_ScriptSounds = nullptr;
    m_ScriptSoundCount = 0;
    if (count > MAX_SCRIPT_SOUNDS) {
        DebugPrint("WARNING: Mover SOUNDS script of %s: NUMSOUNDS %d is more than %d; %d are kept\n", m_Name, count,
                   MAX_SCRIPT_SOUNDS, MAX_SCRIPT_SOUNDS);
        count = MAX_SCRIPT_SOUNDS;
    }
    if (count > 0) {
        m_ScriptSounds = new MoverScriptSound[static_cast<size_t>(count)];
        m_ScriptSoundCount = count;
    }
}

// NUMSOUNDS has to come before the SAMPLE entries, as it allocates the records they fill in order.
// A new NUMSOUNDS starts filling again from the first record.
void Mover::ReadSounds() {
    ScriptReader& reader = Reader();
    reader.NextToken(); // "{"
    int32_t sample = 0;
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (reader.TokenIs("NUMSOUNDS")) {
            SetNumScriptSounds(reader.ReadInt());
            sample = 0;
        } else if (reader.TokenIs("SAMPLE")) {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof(name));
            const float value = reader.ReadFloat();
            // Name and value have already been read here, so an entry too many is dropped without
            // upsetting the words after it.
            if (sample >= m_ScriptSoundCount) {
                DebugPrint("WARNING: Mover SOUNDS script of %s: more SAMPLE entries than NUMSOUNDS (%d); %s is left "
                           "out\n",
                           m_Name, m_ScriptSoundCount, name);
                continue;
            }
            MoverScriptSound& record = m_ScriptSounds[sample++];
            SampleArchive* shared = GetSharedSampleArchive();
            // The mover's own archive is tried first and the shared one only if that fails. The
            // last argument is true just for the final archive to be tried. The value is stored
            // even when neither has the sample.
            const bool bound = m_SampleArchive && record.sound.SetSample(m_SampleArchive, name, shared == nullptr);
            if (!bound && shared) record.sound.SetSample(shared, name, true);
            record.value = value;
        } else {
            DebugPrint("Unknown entry in Mover SOUNDS script: %s\n", reader.GetToken());
        }
    }
}
