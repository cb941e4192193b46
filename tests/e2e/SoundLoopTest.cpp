// Sound inside the real start-up and loop, headless on OpenAL's null device: the
// device opens with the game, the sound update runs in every step, losing the focus
// stops the voices and pauses the music, the demo playlist and speech bank play, and
// a device that cannot open ends start-up with its message.
#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ArcBank.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/SoundArcBank_c.h"
#include "sound/SoundListener.h"
#include "sound/SpeechBank.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/SoundDevice.h"
#include "sound/pc/SoundSlot.h"
#include "sound/pc/SpeechStream.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace sound_loop_test {

namespace {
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

struct SoundLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        lastFrame = 2000;
        // The demo data: the game tree's index, packed data file and loose files. The
        // tests' sounds start once the boot has finished, so that the title's music and
        // sounds never meet them.
        CopyFromGameTree({"pc/data", "lang"});
        ClearLastMessageBoxText();
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        SetMessageWaitHook(nullptr, nullptr);
    }
};
} // namespace

TEST_F(SoundLoop, TheGameRunsWithSoundAndDeactivationStopsTheVoices) {
    T_ARCBANK* bank = nullptr;
    SampleArchive* archive = nullptr;
    Sound hum;
    SoundListener* listener = nullptr;
    uint32_t playedAt = 0;
    uint32_t deactivatedAt = 0;
    bool heard = false;
    bool stoppedByDeactivation = false;
    bool listenerFollowed = false;
    bool archiveWent = false;
    OnFramesAfterBoot([&](uint32_t frame) {
        if (frame == 2) {
            ASSERT_TRUE(SoundDevice::GetInstance()->IsCreated()) << "opened by the game's start-up";
            ASSERT_EQ(Sound::GetEffectsVolume(), 16383);
            bank = T_ARCBANK::CreateSubBankKind3("e2e sounds");
            ASSERT_TRUE(bank->Allocate(16, 16384, 0));
            bank->SetReleaseAtOnce(true);
            // A sample archive that nothing of the front end holds (the game world's set-up
            // holds "materials"), and the listener that set-up made active.
            ASSERT_FALSE(SampleArchive::Exists("transhint_sfx"));
            archive = SoundArcBank_c::StreamArchive(bank, "transhint_sfx", 0, -1);
            ASSERT_NE(archive, nullptr);
            listener = Sound::GetActiveListener();
            listener->SetPosition(Vec3{5, 0, 0});
        }
        if (frame == 3) {
            // The sound update ran in the steps since: it set OpenAL's listener.
            DirectSoundListenerInfo l{};
            ASSERT_TRUE(DirectSoundGetListenerInfo(&l));
            listenerFollowed = l.position[0] == -5.0f;
        }
        // The archive loads in the steps' sound updates; then its loop plays, kept
        // alive however many steps a frame runs.
        if (playedAt == 0 && archive && archive->GetState() == SoundArchive::STATE_READY) {
            ASSERT_TRUE(hum.SetSample(archive, "002", true)); // a looping hum
            ASSERT_TRUE(hum.AcquireSlot());
            hum.SetLoopTimeout(60.0f);
            hum.Play();
            playedAt = frame;
        }
        if (playedAt != 0 && frame == playedAt + 1 && hum.GetSlot() && hum.GetSlot()->GetBuffer()) {
            DirectSoundSourceInfo info{};
            heard = DirectSoundGetSourceInfo(hum.GetSlot()->GetBuffer(), &info) && info.playing && info.looping;
            deactivatedAt = frame;
            HWND window = static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle();
            PostMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            e.window.windowID = SDL_GetWindowID(Win32GetSDLWindow(window));
            SDL_PushEvent(&e);
        }
        if (deactivatedAt != 0 && frame == deactivatedAt + 1) {
            stoppedByDeactivation = hum.GetSlot() == nullptr;
            hum.Release();
            SampleArchive::Release(&archive);
        }
        if (deactivatedAt != 0 && frame == deactivatedAt + 2) {
            // The released archive went in the last frame's sound update, with its slots.
            archiveWent = !SampleArchive::Exists("transhint_sfx");
            T_ARCBANK::Release(&bank);
            g_QuitFlag = 1;
        }
        if (frame == 600) {
            g_QuitFlag = 1; // the archive never loaded
        }
    });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_TRUE(listenerFollowed);
    EXPECT_NE(playedAt, 0u) << "transhint_sfx loaded from the packed data file";
    EXPECT_TRUE(heard);
    EXPECT_TRUE(stoppedByDeactivation);
    EXPECT_FALSE(SoundDevice::GetInstance()->IsCreated()) << "closed at exit";
    EXPECT_TRUE(archiveWent);
    EXPECT_EQ(SampleArchive::GetFirst(), nullptr) << "exit leaves no sample archive";
    EXPECT_STREQ(GetLastMessageBoxText(), "");
}

TEST_F(SoundLoop, ASoundDeviceThatCannotOpenEndsStartUpWithMessage3) {
    // No OpenAL driver of that name: no playback device opens.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    EXPECT_EQ(RunApp(), 0);
    EXPECT_EQ(g_FrameCounter, 0u) << "no frame runs";
    EXPECT_STREQ(GetLastMessageBoxText(), "Error initializing sound hardware");
    EXPECT_FALSE(GrIsOpen()) << "the renderer was closed again";
    EXPECT_FALSE(SoundDevice::GetInstance()->IsCreated());
}

TEST_F(SoundLoop, TheThemePlaysAndDeactivationPausesAndResumesIt) {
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

    OnFramesAfterBoot([&](uint32_t frame) {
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
    });
    EXPECT_EQ(RunApp(), 0);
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

} // namespace sound_loop_test
