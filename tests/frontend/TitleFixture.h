#pragma once
// The title screen's tests: the sound device on a loopback device (its mix advances only
// as the test renders it, one step's worth per frame), the "Graphics" and "Sound" banks,
// English texts, archives of plain material records written into the working folder,
// the top state's fade, a controller the test presses, and a recorded load/save
// launcher. Frame() runs one fixed step of everything the title depends on.

#include "MenuArchiveFixture.h"
#include "SoundTestSupport.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/GSPressStartState.h"
#include "frontend/MusicTheme.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "sound/StreamPlayer.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"

#include <string>
#include <vector>

namespace titletest {

// The root of the test's state tree.
class Root : public States::BaseState {
public:
    Root() { SetName("TestRoot"); }
    int32_t Update() override { return -1; }
};

// A state the recorded launcher may open over its caller; it ends when told to.
class CheckScreen : public States::BaseState {
public:
    CheckScreen() { SetName("GVXPCAutoCheck"); }
    int32_t Update() override { return done ? 0 : -1; }
    bool done = false;
};

struct LauncherCall {
    States::BaseState* caller;
    GAMESAVEMODE mode;
    bool callback;
};

struct TitleFixture : soundtest::SoundFixture {
    static constexpr const char* kPictures[] = {"SPIKYSTAR", "BIGGRAVO", "VANTROSE", "TWO",    "BANNER",
                                                "TRUCKMETEXT", "MA",     "ZELVIE",   "TORNIK", "WENK",
                                                "AMBREL",    "STICKER",  "STICKERTEXT"};
    static constexpr const char* kSamples[] = {"spikyStar", "bigGravo", "two",       "banner",
                                               "character", "sticker",  "pressStart"};

    void SetUp() override {
        soundtest::SoundFixture::SetUp();
        States::SetStepTimeSource(&stepTime);
        GameClock::SetStepTime(soundtest::kStep);
        g_SoundBank = bank;
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        ArchiveEntryType material;
        material.create = &menutest::CreateMaterial;
        material.destroy = &menutest::DestroyMaterial;
        ArchivePC::RegisterType(2, material);
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4000));
        g_StaticGraphicsBank = T_ARCBANK::CreateSubBank("Static Graphics");
        ASSERT_TRUE(g_StaticGraphicsBank->Allocate(40, 32768, 0));
        g_GraphicsBank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, 30, "Graphics");
        ASSERT_TRUE(g_GraphicsBank->Allocate(30, 32768, 0));
        savedLanguage = g_CurrentLanguage;
        g_CurrentLanguage = 0;
        dir.write("m.bin", std::string(4, '\0'));
        Music::Init();
        MusicTheme::Current().SetMusicVolume(9000);
        GetGlobalTopState().ResetFade();
        top.Setup();
        savedPad = g_Controllers[0];
        g_Controllers[0] = &pad;
        s_Calls = &calls;
        SetLoadSaveLauncherHook(&RecordLaunch);
        root.Tick();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        SetLoadSaveLauncherHook(nullptr);
        s_Calls = nullptr;
        SetFrontEndFlags(false, false);
        g_Controllers[0] = savedPad;
        top.Cleanup();
        DestroyGlobalTopState();
        Music::StopNow();
        MusicTrackList::DeleteAll();
        g_CurrentLanguage = savedLanguage;
        UnloadAllArchives();
        T_ARCBANK::Release(&g_GraphicsBank);
        T_ARCBANK::Release(&g_StaticGraphicsBank);
        g_SoundBank = nullptr;
        GameClock::ResetAll();
        States::SetStepTimeSource(nullptr);
        // The sound side first: it lets go of its own bank and the sample archives.
        soundtest::SoundFixture::TearDown();
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }

    // An archive of named material records.
    void WriteArchive(const std::string& name, const std::vector<std::string>& materials) {
        std::string manifest;
        for (const std::string& m : materials) manifest += "entry 2 " + m + " m.bin\n";
        std::vector<arcwriter::Entry> entries;
        std::string error;
        ASSERT_TRUE(arcwriter::ParseManifest(manifest, dir.path(), &entries, &error)) << error;
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(name + ".arc", std::string(bytes.begin(), bytes.end()));
    }
    void WriteTitleArchive(const std::string& name = "PRESSSTARTARC_ENG") {
        WriteArchive(name, std::vector<std::string>(std::begin(kPictures), std::end(kPictures)));
    }
    // The sample archive: each sample 0.1 s of tone at 22050 Hz.
    void WriteSounds(const std::vector<std::string>& names) {
        std::vector<soundtest::Record> records;
        std::string raw;
        for (const std::string& n : names) {
            soundtest::Record r;
            r.name = n;
            r.offset = uint32_t(raw.size());
            const std::string pcm = soundtest::Pcm(2205);
            r.length = uint32_t(pcm.size());
            raw += pcm;
            records.push_back(r);
        }
        Write("pressStartSounds", records, raw);
    }
    // A streamed playlist of one track (its file is not needed to load the list).
    void WritePlaylist() {
        soundtest::Record track;
        track.name = "m_theme1";
        dir.write("m_theme.hdr", soundtest::Header({track}, 1));
    }
    void WriteEverything() {
        WriteTitleArchive();
        WriteSounds(std::vector<std::string>(std::begin(kSamples), std::end(kSamples)));
        WritePlaylist();
    }

    // One fixed step of the sound, the archives, the fade and the state tree, and one
    // step's worth of the loopback mix.
    void Frame() {
        Sound::Update(soundtest::kStep);
        UpdateArchives();
        GetGlobalTopState().UpdateFade();
        top.ApplyFade();
        root.Tick();
        Render(735);
        pad.NextStep();
        ++frames;
    }
    // Frames until the condition holds; false after `limit` frames.
    template <class F> bool FramesUntil(F done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    GSPressStartState* Spawn() {
        auto* title = new GSPressStartState();
        root.SpawnState(title, false, false);
        return title;
    }
    // Frames until the title has built its screen.
    GSPressStartState* SpawnAndBuild() {
        GSPressStartState* title = Spawn();
        EXPECT_TRUE(FramesUntil([&] { return title->IsBuilt(); }));
        return title;
    }

    static void RecordLaunch(States::BaseState* caller, GAMESAVEMODE mode, StateHookCallback callback) {
        s_Calls->push_back({caller, mode, callback != nullptr});
        if (s_OpenCheck && caller) {
            s_Check = new CheckScreen();
            caller->SpawnState(s_Check, false, false);
        }
    }

    float stepTime = soundtest::kStep;
    Root root;
    GSTopState top;
    menutest::FakeController pad;
    Controller* savedPad = nullptr;
    int32_t savedLanguage = 0;
    int frames = 0;
    std::vector<LauncherCall> calls;
    static inline std::vector<LauncherCall>* s_Calls = nullptr;
    static inline bool s_OpenCheck = false;
    static inline CheckScreen* s_Check = nullptr;
};

} // namespace titletest
