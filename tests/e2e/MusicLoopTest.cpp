// Music and speech inside the real start-up and loop, headless on OpenAL's null
// device with the demo data: the playlist "m_theme" loads from the packed data file
// and its first track streams; losing the focus pauses it and regaining the focus
// resumes it; a line of the speech bank "OptsSpeech" streams too.
#include "GameTree.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "sound/Music.h"
#include "sound/SpeechBank.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/SpeechStream.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

std::function<void(uint32_t)> g_OnFrame;
uint32_t g_Frames = 0;

void Hook(void*) {
    ++g_Frames;
    if (g_OnFrame) {
        g_OnFrame(g_Frames);
    }
    if (g_Frames > 3000) {
        g_QuitFlag = 1; // a safety net
    }
}

// The null device mixes in real time: waits are on conditions, with a generous limit.
template <class Condition> bool WaitFor(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool MusicSourcePlays() {
    SoundStream& stream = StreamPlayer::GetInstance()->GetStream();
    DirectSoundSourceInfo info{};
    return stream.GetBuffer() != nullptr && DirectSoundGetSourceInfo(stream.GetBuffer(), &info) && info.playing;
}

HWND MainWindow() { return static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle(); }

struct MusicLoop : testing::Test {
    GameTree tree;
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::copy(std::string(GRAVONNE_GAME_TREE) + "/pc/data", tree.game() + "/pc/data",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        GameClock::ResetAll();
        g_QuitFlag = 0;
        g_FrameCounter = 0;
        g_Frames = 0;
        ClearPendingFatalMessage();
        SetPlatformFrameHook(Hook, nullptr);
    }
    void TearDown() override {
        SetPlatformFrameHook(nullptr, nullptr);
        SetMessageWaitHook(nullptr, nullptr);
        g_OnFrame = nullptr;
        g_QuitFlag = 0;
    }
};

} // namespace

TEST_F(MusicLoop, TheThemePlaysAndDeactivationPausesAndResumesIt) {
    uint32_t playedAt = 0;
    uint32_t deactivatedAt = 0;
    bool heard = false;
    bool pausedWhileInactive = false;
    bool resumed = false;
    bool spoke = false;
    SpeechBank* bank = nullptr;
    bool queued = false;

    // While the window is inactive the loop blocks: the music must be paused and silent
    // by then; then the focus comes back.
    struct Waker {
        bool* paused;
        static void Wake(void* context) {
            Waker* w = static_cast<Waker*>(context);
            *w->paused = Music::IsPaused() && WaitFor([] { return !MusicSourcePlays(); });
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            e.window.windowID = SDL_GetWindowID(Win32GetSDLWindow(MainWindow()));
            SDL_PushEvent(&e);
        }
    } waker{&pausedWhileInactive};

    g_OnFrame = [&](uint32_t frame) {
        if (frame == 2) {
            Music::LoadPlaylist("m_theme");
            bank = SpeechBank::Reference("OptsSpeech");
        }
        if (playedAt == 0 && frame > 2 && Music::IsPlaylistLoaded()) {
            EXPECT_EQ(Music::GetTrackCount(), 2);
            Music::PlayTrack(0);
            Music::Play();
            playedAt = frame;
        }
        // The frame hook runs before the frame's sound update: it only looks.
        if (playedAt != 0 && !heard && MusicSourcePlays()) {
            heard = true;
            deactivatedAt = frame;
            SetMessageWaitHook(&Waker::Wake, &waker);
            PostMessageA(MainWindow(), WM_ACTIVATEAPP, FALSE, 0);
        }
        if (deactivatedAt != 0 && frame == deactivatedAt + 1) {
            SetMessageWaitHook(nullptr, nullptr);
            EXPECT_TRUE(Music::IsPlaying()) << "resumed with the focus";
        }
        if (deactivatedAt != 0 && frame > deactivatedAt + 1 && !resumed) {
            resumed = MusicSourcePlays();
        }
        if (resumed && !queued && bank != nullptr && bank->IsLoaded()) {
            queued = bank->QueueLine("SpeechVol", nullptr, nullptr, 1.0f);
        }
        SpeechStream* speaker = SpeechStream::Exists() ? SpeechStream::GetInstance() : nullptr;
        if (queued && !spoke && speaker && speaker->GetStream() && speaker->GetStream()->IsStarted()) {
            spoke = true;
            g_QuitFlag = 1;
        }
    };
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    EXPECT_EQ(AfxWinMain(&app, 1, argv), 0);
    EXPECT_NE(playedAt, 0u) << "m_theme loaded from the packed data file";
    EXPECT_TRUE(heard) << "its first track's source plays";
    EXPECT_TRUE(pausedWhileInactive);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(queued) << "OptsSpeech loaded";
    EXPECT_TRUE(spoke) << "the line's take streams";
    EXPECT_FALSE(StreamPlayer::GetInstance()->GetStream().HasWorker()) << "exit stopped the music";
    EXPECT_EQ(MusicTrackList::GetFirst(), nullptr);
    EXPECT_EQ(SpeechBank::GetFirst(), nullptr);
}
