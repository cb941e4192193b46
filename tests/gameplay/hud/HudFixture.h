#pragma once
// The HUD tests' world: the renderer on a recording device with a fixed 1/60 s step, the
// archive loader with the renderer's, the scene's and the map's entry types, the
// "Static Graphics" and "Graphics" banks, a working folder into which a test writes
// archives from manifest lines (hand-made files beside them), and g_Hud built and shown.

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "ManifestArchive.h"
#include "BatchReader.h"
#include "BytesMovie.h"
#include "Fl1Writer.h"
#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/FileList.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/map/WorldMap.h"
#include "scene/SceneArchiveTypes.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "world/land/Land.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace hudtest {

// Little-endian words and floats for hand-made files.
inline void PutWord(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char(uint8_t(v >> (8 * i))));
}
inline void PutFloat(std::string* out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutWord(out, v);
}

// A picture record of one colour (A8R8G8B8, one level).
inline std::string Picture(uint32_t w, uint32_t h, uint32_t argb) {
    const std::vector<uint8_t> bytes = PictureBytes(w, h, std::vector<uint32_t>(size_t(w) * h, argb));
    return std::string(bytes.begin(), bytes.end());
}

// The links a test sets: a vehicle with a speed and a damage, drain calls counted.
struct TestLinks : HudLinks {
    PositionedObject* vehicle = nullptr;
    float speed = 0.0f;
    float damage = 0.0f;
    int drains = 0;
    PositionedObject* PlayerVehicle() override { return vehicle; }
    float PlayerSpeed() override { return speed; }
    float PlayerDamage() override { return damage; }
    void SetPlayerDrain() override { ++drains; }
};

struct HudFixture : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
        RegisterSceneArchiveTypes();
        RegisterMapArchiveTypes();
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4000));
        g_StaticGraphicsBank = T_ARCBANK::CreateSubBank("Static Graphics");
        g_StaticGraphicsBank->SetMemoryKind(2);
        ASSERT_TRUE(g_StaticGraphicsBank->Allocate(120, 32768, 0));
        g_GraphicsBank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, 60, "Graphics");
        ASSERT_TRUE(g_GraphicsBank != nullptr);
        ASSERT_TRUE(g_GraphicsBank->Allocate(60, 32768, 0));
        GSHud::Build();
        g_HudVisible = 1;
        SetHudLinks(&links);
    }
    void TearDown() override {
        SetHudLinks(nullptr);
        GSHud::Destroy();
        g_HudVisible = 0;
        g_MapPanelSkipLoadStep = 0;
        while (!Land::ReleaseMapArchive()) UpdateArchives();
        UnloadAllArchives();
        T_ARCBANK::Release(&g_GraphicsBank);
        T_ARCBANK::Release(&g_StaticGraphicsBank);
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        CloseArchiveLoader();
        GuiFixture::TearDown();
    }
    // Writes "<name>.arc" from manifest lines (files they name are read from the folder).
    void WriteArchive(const std::string& name, const std::string& manifest) {
        const std::vector<uint8_t> bytes = arcwriter::Build(ParseManifestEntries(cwd.dir, manifest));
        cwd.dir.write(name + ".arc", std::string(bytes.begin(), bytes.end()));
    }
    void WriteFile(const std::string& name, const std::string& bytes) { cwd.dir.write(name, bytes); }
    // A movie archive "<name>.arc" of an FL1 source without images.
    void WriteMovie(const std::string& name, const std::string& source) {
        WriteFile(name + ".fl1src", source);
        WriteArchive(name, "label " + name + "\nmovie fl1 " + name + ".fl1src\n");
    }
    // An FL1 source of `frames` empty frames at `fps` with labels ("FRAME NAME" lines).
    static std::string MovieSource(int frames, int fps, const std::string& labels) {
        std::string s = "version 5\nfps " + std::to_string(fps) +
                        "\nbounds 0 100 0 100\nstage 100 100\ndisplay 0 0 100 100\nimages 0\n";
        size_t at = 0;
        while (at < labels.size()) {
            size_t end = labels.find(';', at);
            if (end == std::string::npos) end = labels.size();
            s += "label " + labels.substr(at, end - at) + "\n";
            at = end + 1;
        }
        s += "frame\nrepeat " + std::to_string(frames - 1) + "\n";
        return s;
    }
    // Streams an archive of the folder until it has settled.
    static Archive* Load(const char* name) {
        Archive* a = StreamArchive(name, -1, 0);
        UpdateArchivesUntilSettled(a);
        return a;
    }
    // Calls the polled operation, with the archive upkeep between calls, until it
    // reports done. The archive worker may be slow on a busy machine: only a step that
    // never finishes runs out of calls (ctest's timeout names it first).
    static bool Poll(const std::function<bool()>& step, int limit = 20000000) {
        for (int i = 0; i < limit; ++i) {
            if (step()) return true;
            UpdateArchives();
            std::this_thread::yield();
        }
        return false;
    }
    // One step of the game: the archive upkeep, then the HUD.
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            UpdateArchives();
            g_Hud.Update();
        }
    }

    menutest::InTempDir cwd;
    TestLinks links;
};

} // namespace hudtest
