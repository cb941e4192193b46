/*
 * Fixture that brings the archive system up over the assembled game data and takes it down after
 * each test. The archive types are registered before the file list opens, and teardown unloads the
 * archives before closing it.
 */
#pragma once
// The game tree's archives for the flash tests: the demo movies streamed as the game
// streams them (skipped when the tree has not been assembled).

#include "ArchiveSettle.h"
#include "GuiFixture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/SceneArchiveTypes.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

struct DemoMovies : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        const std::string data = GV_GAME_DATA_DIR;
        if (!std::filesystem::exists(data + "/cdfiles.dat")) {
            // The skip returns from this SetUp only, so a derived SetUp must test IsSkipped()
            // before going on.
            GTEST_SKIP() << "the game tree has not been assembled";
        }
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
        RegisterSceneArchiveTypes();
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        GuiFixture::TearDown();
    }
    // Settled does not mean loaded: callers check the state and release the reference.
    static Archive* Load(const char* name) {
        Archive* a = StreamArchive(name, -1, 0);
        UpdateArchivesUntilSettled(a);
        return a;
    }
};
