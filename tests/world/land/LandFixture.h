#pragma once
// A world made as the game's set-up makes it and a land of 57 block records linked to
// it, as a level starts; helpers that run level-script text and write archives into
// the test's folder for the land and the script runner to stream. Everything goes at
// the end.

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "LevelWriter.h"
#include "core/Archive.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct LandFixture : testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        GameClock::SetStepCount(19);
        world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        world.ResetMassScale();
        world.characterFactory = &MakeGeneric;
        Events::Init(4096);
        Events::ResetAll();
        Land::Init(57, 10);
        Land::SetupCollision(&world);
        GameLoadScript::Reset();
        GameLoadScript::g_DisabledCopies = -1;
        GameLoadScript::g_LandBlockSoundArchives = 1;
        GameLoadScript::SetPhysicsPostfix("");
        g_LoadingLandBlock = nullptr;
    }
    void TearDown() override {
        g_LoadingLandBlock = nullptr;
        Land::Release();
        world.DeleteAllMovers();
        Events::Shutdown();
        CloseArchiveLoader();
        GameClock::ResetAll();
    }

    // The test world's factory: a plain mover for "GENERIC", nothing for any other type.
    static Object* MakeGeneric(const char* type, int32_t, int32_t) {
        return strcmp(type, "GENERIC") == 0 ? new Mover : nullptr;
    }

    // Runs level-script text through the level reader.
    static void Run(const std::string& text) {
        ScriptReader reader;
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "test.ls");
        GameLoadScript::ParseAll(reader);
        reader.CloseAll();
    }

    // Writes an archive of embedded files {name, bytes} as "<base>.arc" in the folder;
    // its path without ".arc".
    std::string WriteArchive(const std::string& base, const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<arcwriter::Entry> entries;
        for (const auto& f : files) {
            arcwriter::Entry e;
            e.type = 0;
            e.name = f.first;
            e.record.assign(f.second.begin(), f.second.end());
            entries.push_back(e);
        }
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        return dir.file(base);
    }

    // The level's global physics file in "<base>.arc"; its path without ".arc".
    std::string WriteLevel(const std::string& base, const levelwriter::Level& level) {
        const std::vector<uint8_t> bytes = levelwriter::Build(level);
        return WriteArchive(base, {{"gphybin", std::string(bytes.begin(), bytes.end())}});
    }
    // Polls Land::LoadGlobalPhyArc until it answers true, running the archive upkeep.
    static bool LoadGlobal(const std::string& name) {
        for (int i = 0; i < 200; ++i) {
            if (Land::LoadGlobalPhyArc(name.c_str(), nullptr)) return true;
            UpdateArchives();
        }
        return false;
    }
    // A square region of the ground plane with one {kind, id} pair.
    static levelwriter::Region Square(int16_t kind, int16_t id, float x0, float z0, float x1, float z1) {
        levelwriter::Region r;
        r.pairs[0] = {kind, id};
        r.vertices = {x0, z0, x1, z0, x1, z1, x0, z1};
        return r;
    }

    // Runs the archive upkeep for a few frames (a released archive goes in three).
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) UpdateArchives();
    }

    // The movers of the world with this name.
    std::vector<Mover*> Named(const char* name) {
        std::vector<Mover*> found;
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            Mover* m = world.GetMover(s);
            if (m && strcmp(m->GetName(), name) == 0) found.push_back(m);
        }
        return found;
    }

    World world;
    TempDir dir;
};
