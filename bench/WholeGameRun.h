#pragma once
// The harness of the benches that run the whole game headless: a copy of the game tree,
// a fake clock that the frame hook moves on (each read adds 1 us so that waits still
// end), the program run to its end with the hook called every frame, and the median of
// the timed samples.

#include "GameTree.h"
#include "core/Archive.h"
#include "gameplay/hud/GSHud.h"
#include "platform/win32/Time.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace wholegame {

inline uint64_t g_FakeNs = 1'000'000'000ull;
inline uint64_t FakeNow() { return g_FakeNs += 1000; }

// The game's data, texts and scripts copied into the tree the program runs in.
inline void CopyGameTree(const GameTree& tree) {
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"pc/data", "lang", "GameSpecific"}) {
        fs::copy(std::string(GRAVONNE_GAME_TREE) + "/" + folder, tree.game() + "/" + folder, options);
    }
}

// Runs the program on the fake clock until the hook sets the quit flag.
inline void Run(PlatformFrameHook hook, void* context) {
    GameClock::ResetAll();
    g_QuitFlag = 0;
    g_FrameCounter = 0;
    SetFakeClock(FakeNow);
    SetPlatformFrameHook(hook, context);
    // The program's long-lived HUD, built around the run as the program's own list does.
    GSHud::Build();
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    AfxWinMain(&app, 1, argv);
    GSHud::Destroy();
    SetPlatformFrameHook(nullptr, nullptr);
    SetFakeClock(nullptr);
}

// The archives listed now, by file name.
inline std::set<std::string> ListedArchives() {
    std::set<std::string> names;
    for (Archive* a = GetFirstArchive(); a != nullptr; a = a->GetNext()) names.insert(a->GetFileName());
    return names;
}

// The streaming worker loading a set of archives alone, under an id of their own: started
// with Start, polled once a frame with Settled (true once every one has loaded or
// failed), let go of with Release.
struct ArchivesAlone {
    std::vector<Archive*> archives;
    void Start(const std::set<std::string>& names, int32_t id) {
        for (const std::string& name : names) archives.push_back(StreamArchive(name.c_str(), id, -1));
    }
    bool Settled() const {
        for (const Archive* a : archives) {
            if (a != nullptr && !a->IsLoaded() && a->GetState() != ARCHIVE_FAILED) return false;
        }
        return true;
    }
    void Release() {
        for (Archive*& a : archives) {
            if (a != nullptr) ReleaseArchive(&a);
        }
    }
};

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace wholegame
