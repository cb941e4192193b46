/*
 * Builds the folder tree, points the registry, mutex and documents overrides into it, then makes
 * the bin folder the working directory. The destructor returns to the old directory and clears the
 * overrides; the working directory belongs to the whole process.
 */
#include "GameTree.h"

#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/SingleInstance.h"

#include <filesystem>
#include <unistd.h>

GameTree::GameTree(int installed) {
    namespace fs = std::filesystem;
    for (const char* sub : {"/game/pc/bin", "/game/pc/data", "/game/pc/videos", "/game/lang",
                            "/game/GameSpecific/scripts", "/docs", "/locks"}) {
        fs::create_directories(m_Dir.path() + sub);
    }
    setInstalled(installed);
    SetRegistryFile((game() + "/registry.ini").c_str());
    SetMutexFolder((m_Dir.path() + "/locks").c_str());
    SetDocumentsFolderOverride(documents().c_str());
    m_OldCwd = fs::current_path().string();
    // An empty m_OldCwd marks a failed change, so the destructor then stays where it is.
    if (chdir(bin().c_str()) != 0) {
        m_OldCwd.clear();
    }
}

GameTree::~GameTree() {
    // Runs before m_Dir is destroyed, so the process has left the tree when it is deleted.
    if (!m_OldCwd.empty() && chdir(m_OldCwd.c_str()) != 0) {
        // Nothing more to do: the folder is about to go.
    }
    SetRegistryFile("");
    SetMutexFolder(nullptr);
    SetDocumentsFolderOverride(nullptr);
}

void GameTree::setInstalled(int installed) {
    // Rewrites the whole file: 1 gives "Installed=1", while -1 leaves only the section line.
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Velmira\\Gravonne]\n";
    if (installed >= 0) {
        text += "Installed=" + std::to_string(installed) + "\n";
    }
    m_Dir.write("game/registry.ini", text);
}
