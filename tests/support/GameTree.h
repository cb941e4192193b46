#pragma once
// A game tree in a temporary folder for tests that start the application:
// <root>/game/pc/bin (the working folder while the fixture lives), pc/data, lang,
// GameSpecific/scripts, registry.ini, a documents folder and a lock-file folder of
// its own.

#include "Headless.h"

#include <string>

class GameTree {
public:
    // `installed` < 0 writes no "Installed" value at all.
    explicit GameTree(int installed = 1);
    ~GameTree();
    GameTree(const GameTree&) = delete;
    GameTree& operator=(const GameTree&) = delete;

    const std::string& root() const { return m_Dir.path(); }
    std::string game() const { return m_Dir.path() + "/game"; }
    std::string bin() const { return game() + "/pc/bin"; }
    std::string documents() const { return m_Dir.path() + "/docs"; }
    std::string saveFolder() const { return documents() + "/Gravonne"; }
    void setInstalled(int installed);
    TempDir& dir() { return m_Dir; }

private:
    TempDir m_Dir;
    std::string m_OldCwd;
};
