// The particle manager: the script's words and its damaged forms, the spawn rules
// (probability, the pool's priority and reuse), lifetimes, the live list, handles cleared
// when an instance is taken back and the vehicle slots, mostly without an archive (the
// pools' instances without an emitter node); pools bound to an archive's node; and the
// materials' particle names bound to the definitions.

#include "gameplay/ingame/ParticleManager.h"

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"
#include "actors/vehicles/GSParticleEmitter.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "vehicle/VehicleMover.h"
#include "world/PhysicsMaterials.h"
#include "world/land/Land.h"
#include "world/rigidbody/Physics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace particle_manager_test {

namespace {

// Feeds a script to a GSParticleScript from memory, handing the reader a pointer and a length, so
// no file is needed. A failed ASSERT_TRUE in a helper leaves only the helper: the calling test
// goes on with the script as it was, and its own expectations then have to show the failure.
void Read(GSParticleScript& script, const std::string& text) {
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "particles"));
    script.ReadAll(reader);
    reader.CloseAll();
}

TEST(ParticleScript, ReadsTheArchiveTheDefinitionsAndTheVehicleSlots) {
    GSParticleScript script;
    // The spark definition sets its fields to values unlike the defaults checked further down, so
    // a word that was skipped would show up. The crashdust definition gives only INSTANCENAME,
    // which leaves its other fields to show those defaults.
    Read(script, "NUMDEFS 2 ARCNAME Sparks.arc MAXVEHICLES 12\n"
                 "DEFINITION spark { NUMINSTANCES 20 LIFETIME 1.5 REUSABLE 1 PROBABILITY 0.25 MOVEABLE\n"
                 "  COMEALIVEAFTER 0.1 RELEASESPEEDDIV 2 RELEASETIMEMULT 3 }\n"
                 "DEFINITION crashdust { INSTANCENAME CrashBits }\n");
    EXPECT_EQ(script.GetErrors(), 0);
    EXPECT_STREQ(script.GetArchiveName(), "Sparks.arc");
    EXPECT_EQ(script.GetMaxVehicles(), 12);
    ASSERT_EQ(script.GetDefinitionCount(), 2);
    const GSParticleDefinition& spark = script.GetDefinition(0);
    EXPECT_STREQ(spark.name, "spark");
    // No INSTANCENAME was given for spark, so the definition's own name stands in for it.
    EXPECT_STREQ(spark.instanceName, "spark");
    EXPECT_EQ(spark.instances, 20);
    EXPECT_FLOAT_EQ(spark.lifetime, 1.5f);
    EXPECT_EQ(spark.reusable, 1);
    EXPECT_FLOAT_EQ(spark.probability, 0.25f);
    EXPECT_FLOAT_EQ(spark.comeAliveAfter, 0.1f);
    EXPECT_FLOAT_EQ(spark.releaseSpeedDiv, 2.0f);
    EXPECT_FLOAT_EQ(spark.releaseTimeMult, 3.0f);
    const GSParticleDefinition& dust = script.GetDefinition(1);
    EXPECT_STREQ(dust.instanceName, "CrashBits");
    // Fields left out of a definition: no instances, a spawn that always passes its probability
    // (1), and a release time multiplier of 1 that changes nothing.
    EXPECT_EQ(dust.instances, 0);
    EXPECT_FLOAT_EQ(dust.probability, 1.0f);
    EXPECT_FLOAT_EQ(dust.releaseTimeMult, 1.0f);
    // A script with no words at all still has an archive name to load from.
    GSParticleScript empty;
    Read(empty, "");
    EXPECT_STREQ(empty.GetArchiveName(), "PartArc.Arc");
}

TEST(ParticleScript, DamagedScriptsAreReportedAndReadOn) {
    struct Case {
        const char* name;
        const char* text;
        const char* report;
        // Expected GetDefinitionCount, which follows the definitions taken in and not the number
        // declared: "DEFINITION a { } NUMDEFS 1" gives 0, because a arrived while the limit was
        // still 0.
        int32_t definitions;
    };
    const Case cases[] = {
        {"a second NUMDEFS", "NUMDEFS 1 DEFINITION a { } NUMDEFS 2 DEFINITION b { }",
         "Num definitions specified more than once in particle manager script", 1},
        {"a DEFINITION past NUMDEFS", "NUMDEFS 1 DEFINITION a { } DEFINITION b { NUMINSTANCES 5 }",
         "DEFINITION b is past NUMDEFS 1", 1},
        {"a DEFINITION before NUMDEFS", "DEFINITION a { } NUMDEFS 1", "DEFINITION a is past NUMDEFS 0", 0},
        {"MOVEABLE with a value", "NUMDEFS 1 DEFINITION a { MOVEABLE 5 LIFETIME 2 }",
         "Invalid command in particle pool definition", 1},
        {"an unknown word in a definition", "NUMDEFS 1 DEFINITION a { SPARKLE }",
         "Invalid command in particle pool definition", 1},
        {"an unknown top-level word", "NUMDEFS 1 GLITTER 3 DEFINITION a { }",
         "Unknown command GLITTER in particle manager script", 1},
        {"too many instances", "NUMDEFS 1 DEFINITION a { NUMINSTANCES 100000 }", "NUMINSTANCES 100000", 1},
        {"a negative NUMDEFS", "NUMDEFS -3 DEFINITION a { }", "NUMDEFS -3 is outside", 0},
        {"a definition without its brace", "NUMDEFS 1 DEFINITION a LIFETIME 2", "without its \"{\"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSParticleScript script;
        // The capture has to exist before Read so that it sees the reports, and a fresh one per
        // row keeps an earlier row's message from satisfying this row's check.
        LogCapture log;
        Read(script, c.text);
        EXPECT_TRUE(log.contains(c.report)) << log.text();
        // Only the presence of an error is required; how many one damaged form raises is left
        // open.
        EXPECT_GT(script.GetErrors(), 0);
        EXPECT_EQ(script.GetDefinitionCount(), c.definitions);
    }
    // The surplus instances are bounded, the value after MOVEABLE is not a lifetime.
    GSParticleScript script;
    Read(script, "NUMDEFS 1 DEFINITION a { NUMINSTANCES 100000 MOVEABLE 5 LIFETIME 2 }");
    // An excessive count is cut down to the limit and the definition kept, so its pool can still
    // be built.
    EXPECT_EQ(script.GetDefinition(0).instances, GSParticleScript::kMaxInstances);
    // The stray 5 costs only itself: reading picks up again at LIFETIME within the same
    // definition.
    EXPECT_FLOAT_EQ(script.GetDefinition(0).lifetime, 2.0f);
}

// Shares one manager per test and fixes the random seeds, so the probability draws repeat from run
// to run. Each push of seeds is matched by a pop in TearDown, which also runs after a failed
// assertion, so the next test gets the earlier random state back.
struct Particles : ::testing::Test {
    void SetUp() override { RandNum::PushSeeds(4321, 8765); }
    void TearDown() override {
        manager.Reset();
        RandNum::PopSeeds();
    }
    // Reads a script the way an outer reader would, one top-level command at a time, and then
    // builds the pools. Tests that need names or materials bound must set them up before calling
    // this.
    void Build(const std::string& text) {
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "particles"));
        // The first NextToken loads the word ReadScript starts from, and the one in the loop's
        // step moves past what ReadScript consumed. ReadScript is called only while there is a
        // current word.
        for (reader.NextToken(); reader.HasToken(); reader.NextToken()) manager.ReadScript(reader);
        reader.CloseAll();
        LogCapture quiet; // the pools have no archive to clone from
        manager.BuildPools(nullptr);
    }
    // Spawns from definition 0 at the origin, leaving to the caller just the three values that
    // decide which instance is taken and for how long. Returns null when the spawn is refused,
    // either by a full pool or by the probability.
    GSPooledParticle* Spawn(int32_t priority, float lifetime, int32_t reusable) {
        LogCapture quiet;
        return manager.Spawn(0, Vec3{0, 0, 0}, Vec3{0, 1, 0}, priority, lifetime, reusable, 0.0f);
    }
    GSPooledParticleManager manager;
};

// Once the pools are built, the particle names of the materials are their definitions'
// indices (the case of a name aside): the land's four per material and the rigid-body
// world's two per material. "NONE" and a name no definition has give -1.
TEST_F(Particles, TheMaterialsParticleNamesBecomeTheirDefinitionsIndices) {
    // Two materials make index 1 valid, so this has to come before GetMaterial(1).
    Land::SetMaterialCount(2);
    LandMaterial* road = Land::GetMaterial(1);
    ASSERT_NE(road, nullptr);
    PhysicsMaterial* wood = g_PhysicsWorld.GetPhysicsMaterial(3);
    ASSERT_NE(wood, nullptr);
    // The 7 is neither -1 nor one of the three definition indices (0 to 2), so an entry the
    // binding missed cannot pass by chance.
    auto name = [](PhysicsParticle& p, const char* text) {
        std::snprintf(p.name, sizeof p.name, "%s", text);
        p.extra = 7; // whatever was there before
    };
    name(road->tyreParticle, "crashdust");
    name(road->collisionParticle, "SPARK");
    name(road->lumpParticle, "NONE");
    name(road->bitParticle, "nosuch");
    name(wood->bitParticle, "splinter");
    name(wood->collisionParticle, "NONE");
    // Indices follow the order of the definitions: spark 0, crashdust 1, splinter 2.
    Build("NUMDEFS 3 DEFINITION spark { } DEFINITION crashdust { } DEFINITION splinter { }");
    EXPECT_EQ(road->tyreParticle.extra, 1);
    EXPECT_EQ(road->collisionParticle.extra, 0);
    EXPECT_EQ(road->lumpParticle.extra, -1);
    EXPECT_EQ(road->bitParticle.extra, -1);
    EXPECT_EQ(wood->bitParticle.extra, 2);
    EXPECT_EQ(wood->collisionParticle.extra, -1);
    // The land's materials and g_PhysicsWorld outlive this test, so both are put back to keep
    // these names from reaching later tests. The road pointer must not be used from here on.
    Land::ReleaseMaterials();
    *wood = PhysicsMaterial{};
}

TEST_F(Particles, APoolOfTwoTakesOverLowerPriorityThenTheShortestLivedWhenReusable) {
    Build("NUMDEFS 1 MAXVEHICLES 2 DEFINITION spark { NUMINSTANCES 2 LIFETIME 4 }");
    ASSERT_EQ(manager.Find("SPARK"), 0) << "names are found whatever their case";
    EXPECT_EQ(manager.Find("smoke"), -1);
    // The two fill the pool, and the first has the longer life (5 against 3 seconds). Taking the
    // first and taking the shortest-lived therefore give different answers below.
    GSPooledParticle* a = Spawn(0, 5.0f, 0);
    GSPooledParticle* b = Spawn(0, 3.0f, 0);
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(manager.CountLive(), 2);
    EXPECT_EQ(Spawn(0, 1.0f, 0), nullptr) << "full, same priority, not reusable";
    EXPECT_EQ(Spawn(0, 1.0f, 1), b) << "reusable: the one with the least life left";
    // By now b has 1 second left and a has 5, yet a is taken: a takeover by priority goes by
    // position and ignores the remaining life.
    EXPECT_EQ(Spawn(1, 1.0f, 0), a) << "a higher priority takes the first lower one";
    EXPECT_EQ(a->GetPriority(), 1);
    // A takeover reuses a live instance, so the count stays at the pool's size.
    EXPECT_EQ(manager.CountLive(), 2);
    // A negative lifetime is the definition's; exactly 0 lives until the next update.
    manager.Update(1.0f / 60.0f);
    manager.Update(1.0f / 60.0f);
    GSPooledParticle* c = nullptr;
    // Both instances are still alive after 2/60 of a second, with priorities 1 and 0. Priority 2
    // beats either, so a place is found without waiting for one to expire.
    for (int i = 0; i < 2 && c == nullptr; ++i) c = Spawn(2, -1.0f, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->GetLifetime(), 4.0f);
}

TEST_F(Particles, ZeroLifetimeGoesAtTheNextUpdateAndItsHandleIsCleared) {
    Build("NUMDEFS 1 DEFINITION spark { NUMINSTANCES 3 LIFETIME 4 }");
    GSParticleEmitter holder;
    holder.definition = 0;
    LogCapture quiet; // no emitter nodes to spawn
    // Supply spawns for the record's definition and leaves the instance in the record's handle,
    // with the lifetime taken from the definition.
    manager.Supply(&holder);
    ASSERT_NE(holder.instance.Get(), nullptr);
    // A plain pointer is kept beside the handle, so the instance can still be killed and compared
    // by address.
    auto* held = static_cast<GSPooledParticle*>(holder.instance.Get());
    EXPECT_FLOAT_EQ(held->GetLifetime(), 4.0f);
    // The same definition again: the instance stays.
    manager.Supply(&holder);
    EXPECT_EQ(holder.instance.Get(), held);
    GSPooledParticle* brief = Spawn(0, 0.0f, 0);
    ASSERT_NE(brief, nullptr);
    EXPECT_FLOAT_EQ(brief->GetLifetime(), 0.0f);
    // The instance with lifetime 0 counts as live until an Update has run.
    EXPECT_EQ(manager.CountLive(), 2);
    manager.Update(1.0f / 60.0f);
    // The pool owns the object and keeps it after taking it back, so reading it here is valid;
    // only its use has ended.
    EXPECT_FALSE(brief->IsInUse());
    EXPECT_EQ(manager.CountLive(), 1);
    // Ends the instance well before its 4 seconds are up. The checks come after the next Update,
    // the step that takes finished instances back.
    held->Kill();
    manager.Update(1.0f / 60.0f);
    EXPECT_EQ(holder.instance.Get(), nullptr) << "taken back: the holder's handle is cleared";
    EXPECT_EQ(manager.CountLive(), 0);
    // No definition or an unknown one: nothing, and the record lets go of it.
    GSParticleEmitter stray;
    // Only definition 0 exists, so 7 matches nothing. The record ends up with -1, the same value
    // Find gives for an unknown name.
    stray.definition = 7;
    manager.Supply(&stray);
    EXPECT_EQ(stray.definition, -1);
}

TEST_F(Particles, ProbabilityDecidesWhetherASpawnHappens) {
    struct Case {
        float probability;
        // Both bounds are inclusive. For 0.5 the expected count is 200 with a standard deviation
        // of sqrt(400 * 0.5 * 0.5) = 10, so 160 to 240 allows four deviations either way.
        int low, high; // spawns out of 400
    };
    const Case cases[] = {{1.0f, 400, 400}, {0.0f, 0, 0}, {0.5f, 160, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probability);
        // The rows share the fixture's manager, so the previous row's definitions and pool have to
        // go before the next script is read.
        manager.Reset();
        Build("NUMDEFS 1 DEFINITION spark { NUMINSTANCES 4 PROBABILITY " + std::to_string(c.probability) + " }");
        int spawned = 0;
        LogCapture quiet;
        for (int i = 0; i < 400; ++i) {
            // Lifetime 0 and an Update in every pass empty the pool again, so its four places
            // never fill and only the probability can refuse a spawn.
            if (Spawn(0, 0.0f, 0) != nullptr) ++spawned;
            manager.Update(1.0f / 60.0f);
        }
        EXPECT_GE(spawned, c.low);
        EXPECT_LE(spawned, c.high);
    }
}

TEST_F(Particles, VehicleSlotsAreLimitedAndARegisteredVehicleIsFoundAgain) {
    // Vehicle slots do not depend on definitions: the script declares none and still gets two
    // slots.
    Build("NUMDEFS 0 MAXVEHICLES 2");
    VehicleMover a(2), b(2), c(2);
    EXPECT_TRUE(manager.Register(&a));
    // Registering again must not use up a second slot, or b would be refused on the next line.
    EXPECT_TRUE(manager.Register(&a)) << "already registered";
    EXPECT_TRUE(manager.Register(&b));
    EXPECT_FALSE(manager.Register(&c)) << "both slots taken";
    manager.Unregister(&a);
    // The slot a gave up is free for the vehicle that was refused a moment ago.
    EXPECT_TRUE(manager.Register(&c));
}

// Pools bound to an archive's emitter node: each instance emits into the node's particle
// system, and freeing the pools hands every clone back to the node's copies before the
// archive goes (the archive's unload frees what is still on that chain: a clone freed
// on its own beside it would be freed twice).
TEST(ParticlePools, ClonesOfTheArchivesNodeEmitAndGoBackToItBeforeTheArchiveUnloads) {
    // The archive types have to be registered before the archive is streamed in, since its entries
    // are built through them.
    ArchivePC::Install();
    ArchivePC::ResetTypes();
    RegisterSceneArchiveTypes();
    RegisterEffectArchiveTypes();
    // Particles and their systems are global state; clearing them first lets the count below start
    // from 0.
    spResetParticles();
    spResetParticleSystems();
    TempDir dir;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("particles SPARKSYS -1 2 0.5 0.05 0.05 0 0 0 255 200 64 255\n"
                                         "emitter spark - system=0 interval=0.02 speed=6 emitflags=1\n",
                                         dir.path(), &entries, &error))
        << error;
    Archive* archive = StreamWrittenArchive(dir, "PARTS", arcwriter::Build(entries));
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->IsLoaded());
    auto* master = static_cast<T_NODE*>(static_cast<T_INSTANCE*>(archive->GetInstance("spark", false)));
    ASSERT_NE(master, nullptr);
    // The node's own particle system is looked up so that the counts below cover its particles
    // alone.
    const auto* system = static_cast<const ArchiveParticleSystem*>(
        static_cast<ParticleEmitter*>(static_cast<T_INSTANCE*>(master))->GetParticleSystem());
    ASSERT_NE(system, nullptr);
    {
        // The inner block ends the manager's life before ReleaseArchive is reached.
        GSPooledParticleManager manager;
        ScriptReader reader;
        // With no INSTANCENAME the pool looks for an instance called spark, which is the emitter's
        // name in the manifest.
        const std::string text = "NUMDEFS 1 DEFINITION spark { NUMINSTANCES 3 LIFETIME 5 }";
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "particles"));
        for (reader.NextToken(); reader.HasToken(); reader.NextToken()) manager.ReadScript(reader);
        reader.CloseAll();
        manager.BuildPools(archive);
        EXPECT_NE(master->GetRecord()->copies, nullptr) << "three clones on the node's chain";
        // Two of the three clones go live. The lifetime of -1 means the definition's 5 seconds, so
        // both outlast the single 0.1 second update.
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(manager.Spawn(0, Vec3{float(i), 0, 0}, Vec3{0, 1, 0}, 0, -1.0f, -1, 0.0f), nullptr);
        }
        // Spawning alone emits nothing; particles appear only once the manager is updated.
        EXPECT_EQ(GameRendererImpl::getInstance()->particles().count(system->system), 0);
        // A step of 0.1 seconds spans five of the emitter's 0.02 second intervals, enough for
        // particles to be due.
        manager.Update(0.1f);
        EXPECT_GT(GameRendererImpl::getInstance()->particles().count(system->system), 0) << "the live clones emit";
        // Reset is called explicitly, ahead of the destructor, so the node's chain can be checked
        // while the archive is still loaded.
        manager.Reset();
        EXPECT_EQ(master->GetRecord()->copies, nullptr) << "every clone handed back";
    }
    // From here master and system point into a released archive and must not be used. The global
    // particle state is cleared afterwards so that nothing carries over into other tests.
    ReleaseArchive(&archive);
    spResetParticles();
    spResetParticleSystems();
    CloseArchiveLoader();
}

} // namespace

} // namespace particle_manager_test
