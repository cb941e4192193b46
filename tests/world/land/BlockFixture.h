#pragma once
// Land blocks written by the level and archive writers into the test's folder (its
// working folder while the fixture lives, so that the blocks' archive names resolve
// there) and activated through the land as the game does, one stage a step.

#include "LandFixture.h"
#include "ManifestArchive.h"
#include "core/ArcBank.h"
#include "core/ArchivePC.h"
#include "scene/SceneArchiveTypes.h"
#include "world/land/LandBlockExtra.h"
#include "world/land/LandMesh.h"
#include "world/movers/CollisionGeometry.h"

#include <unistd.h>

#include <filesystem>

struct BlockFixture : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        // Graphics archives make their scene nodes.
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        m_OldCwd = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // No sound banks here: the blocks go without sound.
        GameLoadScript::g_LandBlockSoundArchives = 0;
        // Past the first step's suppression, events are posted.
        Events::EndFrame(0.02f);
    }
    void TearDown() override {
        LandFixture::TearDown();
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
    }

    // The level's source text parsed.
    static levelwriter::Level Level(const std::string& source) {
        levelwriter::Level level;
        std::string error;
        EXPECT_TRUE(levelwriter::ParseSource(source, &level, &error)) << error;
        return level;
    }

    // Writes "GlobalPhysics.arc", loads it, and names the level's blocks as its
    // script would.
    void LoadLevel(const levelwriter::Level& level) {
        ASSERT_TRUE(LoadGlobal(WriteLevel("GlobalPhysics", level)));
        for (const levelwriter::Block& b : level.blocks) Run("LANDBLOCK " + std::to_string(b.number) + " " + b.name + "\n");
    }

    // Writes block `number`'s archives: "<name>p.arc" with its physics file (or the bytes
    // given) and its land script (none when `script` is null), "<name>a.arc" with its
    // track node (or the manifest lines given).
    void WriteBlock(const levelwriter::Level& level, int16_t number, const char* script,
                    const std::vector<uint8_t>* phybin = nullptr, const std::string& graphics = "") {
        const levelwriter::Block* block = nullptr;
        for (const levelwriter::Block& b : level.blocks) {
            if (b.number == number) block = &b;
        }
        ASSERT_NE(block, nullptr);
        std::vector<uint8_t> bytes;
        if (phybin) {
            bytes = *phybin;
        } else {
            std::string error;
            ASSERT_TRUE(levelwriter::BuildBlock(level, number, &bytes, &error)) << error;
        }
        std::vector<std::pair<std::string, std::string>> files = {{"phybin", std::string(bytes.begin(), bytes.end())}};
        if (script) files.push_back({block->name + "ls", script});
        WriteArchive(block->name + "p", files);
        const std::string lines = graphics.empty() ? "node TRACK_" + block->name + " - box=0,0,0,1,1,1\n" : graphics;
        const std::vector<uint8_t> arc = arcwriter::Build(ParseManifestEntries(dir, lines));
        dir.write(block->name + "a.arc", std::string(arc.begin(), arc.end()));
    }

    // One in-game step of the land: the blocks' choice and activation, then whatever
    // archive a block waits for is streamed until it has settled.
    static void Step() {
        Land::ActivateLandBlock();
        for (int32_t e = 0; e < Land::LOADED_ENTRIES; ++e) {
            LandBlock* block = Land::GetLoadedBlock(e);
            if (block == nullptr) continue;
            for (Archive* a : {block->m_GraphicsArchive, block->m_PhysicsArchive}) {
                if (a && !a->IsLoaded() && a->GetState() != ARCHIVE_FAILED) UpdateArchivesUntilSettled(a);
            }
        }
        UpdateArchives();
    }
    // Block 0 of 5 x 4 cells of 32 with a region of its own, its roads from `source`:
    // written, loaded, forced in and activated (its land script only sets the draw
    // distance).
    void LoadRoadBlock(levelwriter::Level* level, const std::string& source) {
        *level = Level(source + "block 0 blk00 cells 0 0 4 3 step 32\n"
                                "region 0:0 vertices 0,0 320,0 320,256 0,256\n");
        LoadLevel(*level);
        WriteBlock(*level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }

    // Steps until the block is activated or given up (each step moves it on a stage).
    static LandBlock* Activate(int32_t number, int maxSteps = 40) {
        LandBlock* block = Land::GetBlockRecord(number);
        for (int i = 0; i < maxSteps && block && !block->m_Activated && !block->HasFailed(); ++i) Step();
        return block;
    }

    // A registered box mover of full size `size` at `position` (kit material 1, the
    // movers'), with a body of mass `mass` when above 0, enabled.
    Mover* Box(float size, const Vec3& position, float mass) {
        Mover* m = new Mover;
        EXPECT_TRUE(world.AddMover(m));
        if (mass > 0.0f) {
            m->CreateBody();
            m->SetMass(mass);
        }
        CollisionGeometry* g = new CollisionGeometry;
        g->SetGeometry(McdBoxCreate(world.GetFramework(), size, size, size), Matrix4::Identity().m, 0);
        m->SetCollisionGeometry(g);
        m->SetCollisionMaterial(1);
        m->SetPosition(position);
        m->Enable();
        return m;
    }

    std::string m_OldCwd;
};
