// The cheat entry and the gallery in the running game, from the main menu with keys and
// typed characters only, headless on the demo tree: "QUENDRAX" opens every mission the
// mission menu lists; "TESKUNI" opens the gallery's items, whose viewer shows a picture,
// plays a track of the item's playlist and plays a clip; with "WIXTERUN" the career's
// truck rams a traffic car and keeps its health while the car is damaged.

#include "GameLoop.h"
#include "LevelRun.h"
#include "MainMenuSteps.h"
#include "ScreenRead.h"

#include "actors/vehicles/GSTraffic.h"
#include "core/Archive.h"
#include "frontend/GSEnterCheatState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSGallery.h"
#include "frontend/GSGalleryViewer.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuCarousel.h"
#include "frontend/PlayVideoState.h"
#include "platform/dshow/DShowTestHooks.h"
#include "sound/Music.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"

#include <cstring>
#include <string>

namespace cheat_gallery_loop_test {

namespace {

// Each test first queues its whole scenario as steps on one ScriptedRun, and Play then boots the
// game and advances that script frame by frame. The queued lambdas therefore run after the test
// body has passed them, and they hand results back through locals captured by reference, which the
// checks after Play read. The small lookup helpers walk down from the front-end menu on every
// call, so a waiting condition sees the states as they are in that frame. A queued step may rely
// on what the waits before it have established.
GSEnterCheatState* CheatEntry() { return ChildAs<GSEnterCheatState>(FrontEndMenu()); }
GSGallery* Gallery() { return ChildAs<GSGallery>(FrontEndMenu()); }
GSGalleryViewer* Viewer() { return ChildAs<GSGalleryViewer>(Gallery()); }

// Whether a line of the bank is queued or playing.
bool Speaks(SpeechBank* bank) {
    // A missing bank counts as silence, so a wait for the line to end also passes without one; a
    // check that the line was spoken fails instead.
    if (bank == nullptr) return false;
    SpeechLine* line = bank->FindLine(GSEnterCheatState::kSpeechLine);
    // The bank being current is enough. Otherwise the line must exist before the queue is
    // searched, and index 0 is a valid hit, hence >= 0.
    return speech::IsCurrentBank(bank) || (line != nullptr && speech::FindQueued(bank, line) >= 0);
}

// The enabled missions and how many of them the mission menu would open.
struct MissionCount {
    int listed = 0, open = 0;
};
// Skipped entries add to neither number, so open never exceeds listed. With three missions, one
// with name id 0 and one of the others closed, the result is listed 2, open 1.
MissionCount CountMissions() {
    MissionCount c;
    for (const MissionDef& m : g_GameWorld->m_Missions) {
        if (m.m_NameId == 0 || !MissionIsListed(m)) continue;
        ++c.listed;
        c.open += MissionIsOpen(m) ? 1 : 0;
    }
    return c;
}

// The helpers only append steps to the script, in the order they are called, so Play comes last in
// a test, after everything has been queued.
struct CheatGalleryLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        // A frame lasts a sixtieth of a second of game time, so the 4000 frames below are about 67
        // seconds.
        UseFakeClock(16'666'667ull);
        UseLoopbackSound();
        lastFrame = 4000;
    }
    void OpenMainMenu() { OpenMainMenuSteps(run); }
    // Button 30 opens the cheat entry; the word typed a character at a time, then accepted.
    void EnterCheat(const char* word) {
        // Typing waits for the strip to be fully open, not just for the state to exist.
        run.Tap(SDL_SCANCODE_SPACE, "cheat entry")
            .Wait([] { return Running(CheatEntry()) && CheatEntry()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
                  "cheat entry open", 600);
        for (const char* c = word; *c; ++c) {
            // The step runs later, when c has moved on, so each step owns a copy of its character.
            const std::string one(1, *c);
            run.Do("type", [one] { PushText(one.c_str()); }).Frames(2);
        }
        // The text is compared before Return, so a lost character stops the script here and not at
        // the notice. The lambda keeps only the pointer, so word must outlive the run, as a string
        // literal does. The last step leaves the notice up, and the caller's next step can read
        // IsOn from it.
        run.Wait([word] { return std::strcmp(CheatEntry()->GetText(), word) == 0; }, "typed", 30)
            .Tap(SDL_SCANCODE_RETURN, "accepted")
            .Wait([] { return ChildAs<GSInformCheatState>(CheatEntry()) != nullptr; }, "notice", 30);
    }
    void LeaveCheatEntry() {
        // Escape is meant for the cheat entry itself, so the notice above it has to be gone first.
        run.Wait([] { return CheatEntry()->GetChild() == nullptr; }, "notice gone", 200)
            .Tap(SDL_SCANCODE_ESCAPE, "back")
            .Wait([] { return FrontEndMenu()->GetChild() == nullptr; }, "main menu again", 300);
    }
    void Play() {
        OnFramesAfterBoot([this](uint32_t at) {
            MixOneFrame();
            // There is a video graph only around a clip. Waiting for it to go idle keeps the
            // frames from outrunning playback, so the script below sees a settled frame count.
            if (GrVideoGraph() != nullptr) DirectShowWaitUntilIdle(GrVideoGraph(), 20000);
            run.Frame(at);
        });
        EXPECT_EQ(RunApp(), 0);
        // A clean exit does not prove that the script reached its last step, so that is checked
        // too, with the step's failure text.
        EXPECT_TRUE(run.Done()) << run.Failure();
    }
    ScriptedRun run;
};

TEST_F(CheatGalleryLoop, QuendraxOpensEveryMissionTheMissionMenuListsAndASecondEntryClosesThemWithoutALine) {
    MissionCount before, after, afterOff;
    int32_t carouselCount = -1, lockedShown = 0;
    bool on = true, off = true;
    // These start opposite to what is expected, so a step that never ran fails the test.
    bool bankOfDriver = false, spokenOn = false, spokenOff = true;
    OpenMainMenu();
    // The driver's front-end sounds, as the profile menu loads them before the main menu:
    // the cheat entry speaks in that driver's voice.
    run.Wait([] { return FESounds::LoadForCharacter(32); }, "the driver's sounds", 900)
        .Do("before", [&] { before = CountMissions(); });
    EnterCheat("QUENDRAX");
    // This has to run while the notice is still up: IsOn belongs to the notice, and the line is
    // over once it has gone.
    run.Do("after", [&] {
        on = ChildAs<GSInformCheatState>(CheatEntry())->IsOn();
        after = CountMissions();
        const SpeechBank* bank = CheatEntry()->GetSpeechBank();
        bankOfDriver = bank != nullptr && std::strcmp(bank->GetName(), "CheatSpeech_AM") == 0;
        spokenOn = Speaks(CheatEntry()->GetSpeechBank());
    });
    // The line has ended by the time the notice has gone (1.5 s against a line of 1 s).
    run.Wait([] { return CheatEntry()->GetChild() == nullptr && !Speaks(CheatEntry()->GetSpeechBank()); },
             "notice and line gone", 300);
    // The mission menu shows every listed mission open; back returns to the main menu.
    LeaveCheatEntry();
    OpenMissionMenuSteps(run, "mission menu");
    run.Do("the carousel",
           [&] {
               const MissionCarousel* carousel = MissionMenuCarousel();
               carouselCount = carousel->GetCount();
               // The lock is asked of the carousel's own items, independently of the count taken
               // from the world's missions.
               for (int32_t i = 0; i < carousel->GetCount(); ++i) lockedShown += carousel->IsLocked(i) ? 1 : 0;
           })
        .Tap(SDL_SCANCODE_ESCAPE, "back")
        .Wait([] { return FrontEndMenu()->GetChild() == nullptr && Running(FrontEndMenu()); }, "main menu back", 600);
    EnterCheat("QUENDRAX");
    // The same word typed again toggles the cheat, so the notice is expected to report it off. The
    // speech check comes five frames later, giving a wrongly queued line time to show up.
    run.Do("switched off", [&] {
        off = !ChildAs<GSInformCheatState>(CheatEntry())->IsOn();
        afterOff = CountMissions();
    })
        .Frames(5)
        .Do("no line", [&] { spokenOff = Speaks(CheatEntry()->GetSpeechBank()); });
    LeaveCheatEntry();
    Play();
    EXPECT_TRUE(on);
    // With nothing listed, the comparison of open and listed below would pass as 0 == 0.
    ASSERT_GT(before.listed, 0) << "the demo world lists missions";
    EXPECT_LT(before.open, before.listed) << "not every mission is open before";
    EXPECT_EQ(after.open, after.listed);
    EXPECT_EQ(carouselCount, after.listed) << "the mission menu lists them";
    EXPECT_EQ(lockedShown, 0) << "none of them shows locked";
    EXPECT_TRUE(bankOfDriver) << "the cheat lines of driver 32";
    EXPECT_TRUE(spokenOn) << "\"CheatActivated\" said when the cheat goes on";
    EXPECT_TRUE(off);
    EXPECT_FALSE(CheatTable::IsOn(CheatTable::MISSIONS));
    // The count is compared with the one from the start, not with zero, because some missions may
    // be open without the cheat.
    EXPECT_EQ(afterOff.open, before.open) << "the missions closed again";
    EXPECT_FALSE(spokenOff) << "no line when the cheat goes off";
}

TEST_F(CheatGalleryLoop, TeskuniOpensTheGalleryWhoseViewerShowsAPicturePlaysATrackAndAClip) {
    // The picture check reads pixels of the presented frame, so this test needs real drawing.
    DrawPictures();
    // These look the gallery up afresh at each call, since it does not exist yet when the steps
    // are queued.
    const auto carousel = [] { return Gallery()->GetCarousel(); };
    const auto strip = [] { return Gallery()->GetEntryStrip(); };
    const auto thumbnailsIn = [strip] {
        const Archive* t = strip()->GetThumbnails();
        // No archive means there are no thumbnails to wait for, so it counts as loaded.
        return t == nullptr || t->IsLoaded();
    };
    bool lockedBefore = false, openAfter = false, picture = false, track = false, clip = false;
    // This flag and track are set in steps placed behind their waits, so true means the wait
    // before was met. Those waits compare the playlist name as well, because music playing alone
    // could still be the previous playlist.
    bool themeBack = false;
    double red = 0.0, blue = 0.0;
    OpenMainMenu();
    // The same item is asked again after the cheat, so the change can be put down to the cheat.
    run.Do("locked", [&] { lockedBefore = !GalleryIsUnlocked(g_GameWorld->m_GalleryMap.Items[0]); });
    EnterCheat("TESKUNI");
    LeaveCheatEntry();
    run.Do("open", [&] { openAfter = GalleryIsUnlocked(g_GameWorld->m_GalleryMap.Items[0]); })
        .TapUntil(SDL_SCANCODE_DOWN, [] { return Focused(FrontEndMenu()->GetButton(3)); }, "gallery focused")
        .Tap(SDL_SCANCODE_RETURN, "gallery")
        .Wait([&] { return Running(Gallery()) && carousel()->IsAtTargetSize(0.5f); }, "gallery open", 900)
        // The item unlocked by opening the gallery is revealed first.
        .Wait([&] { return !carousel()->IsRevealing(); }, "revealed", 300)
        .Frames(10)
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return carousel()->GetIndex() == 0; }, "first item")
        .Frames(30)
        .Tap(SDL_SCANCODE_RETURN, "entries")
        .Wait([&] { return strip()->IsActive() && thumbnailsIn(); }, "thumbnails", 300)
        .Tap(SDL_SCANCODE_RETURN, "a picture")
        .Wait([&] { return Running(Viewer()) && Viewer()->GetPicture() != nullptr; }, "picture viewer", 300)
        .Frames(20)
        .Do("picture shown", [&] {
            picture = Viewer()->GetType() == GSGalleryViewer::TYPE_PICTURE;
            const TestImage image = Presented();
            // The mean is taken over a 60 by 45 patch, so a single odd pixel cannot decide it; 16
            // selects red and 0 blue.
            red = MeanChannel(image, 290, 215, 350, 260, 16);
            blue = MeanChannel(image, 290, 215, 350, 260, 0);
        })
        .Tap(SDL_SCANCODE_ESCAPE, "viewer closed")
        .Wait([&] { return Viewer() == nullptr; }, "back at the entries", 200)
        .Tap(SDL_SCANCODE_ESCAPE, "entries closed")
        .Tap(SDL_SCANCODE_RIGHT, "second item")
        .Frames(30)
        .Tap(SDL_SCANCODE_RETURN, "entries")
        .Wait([&] { return strip()->IsActive() && strip()->GetItem() == &g_GameWorld->m_GalleryMap.Items[1] &&
                           thumbnailsIn(); },
              "thumbnails", 300)
        .Tap(SDL_SCANCODE_RETURN, "the track")
        .Wait([&] { return Running(Viewer()) && Viewer()->GetType() == GSGalleryViewer::TYPE_MUSIC; }, "music viewer",
              300)
        .Wait([&] { return Viewer()->GetPendingTrack() < 0 && Music::IsPlaying() &&
                           std::strcmp(Music::GetLastPlaylistName(), "GMA1") == 0; },
              "the track plays", 300)
        .Do("track", [&] { track = true; })
        .Tap(SDL_SCANCODE_ESCAPE, "viewer closed")
        .Wait([&] { return Viewer() == nullptr; }, "back at the entries", 300)
        .Wait([&] { return std::strcmp(Music::GetLastPlaylistName(), "m_theme") == 0 && Music::IsPlaying(); },
              "the theme again", 300)
        .Do("theme", [&] { themeBack = true; })
        .Tap(SDL_SCANCODE_RIGHT, "the clip")
        .Tap(SDL_SCANCODE_RETURN, "play it")
        .Wait([&] { return Running(Viewer()) && Viewer()->GetType() == GSGalleryViewer::TYPE_VIDEO &&
                           Running(Viewer()->GetClip()) && GrVideoGraph() != nullptr &&
                           DirectShowFramesRendered(GrVideoGraph()) > 0; },
              "the clip plays", 300)
        .Do("clip", [&] { clip = std::strcmp(Viewer()->GetClip()->GetFileName(), "000.dat") == 0; })
        .Tap(SDL_SCANCODE_ESCAPE, "clip and viewer closed")
        .Wait([&] { return Viewer() == nullptr && !PlayVideoState::IsVideoPlaying(); }, "back", 300);
    Play();
    EXPECT_TRUE(lockedBefore);
    EXPECT_TRUE(openAfter) << "the gallery cheat";
    EXPECT_TRUE(picture);
    // The margin rules out a grey or black patch, where both means are equal, and also the initial
    // 0.0 values.
    EXPECT_GT(red, blue + 20.0) << "the red picture in the middle of the screen";
    EXPECT_TRUE(track);
    EXPECT_TRUE(themeBack) << "the front end's music back after the viewer";
    EXPECT_TRUE(clip);
}

} // namespace

TEST_F(CheatGalleryLoop, WixterunKeepsTheTrucksHealthWhenItRamsACar) {
    bool on = false;
    // The -1 values mark readings that were never taken.
    float truckBefore = -1.0f, truckAfter = -1.0f, carBefore = -1.0f, carAfter = -1.0f;
    float carStart = 0.0f, carMoved = 0.0f;
    GSTraffic* car = nullptr;
    OpenMainMenu();
    EnterCheat("WIXTERUN");
    run.Do("on", [&] { on = ChildAs<GSInformCheatState>(CheatEntry())->IsOn(); });
    LeaveCheatEntry();
    // The career's game from the main menu's first button; no chase on the journey.
    run.Do("career begun",
           [] {
               // Both flags must be set before Play is chosen, since the career starts from this
               // profile.
               g_PlayerProfile->m_CareerBegun = 1;
               g_PlayerProfile->m_ChaseSuppressed = 1;
           })
        .TapUntil(SDL_SCANCODE_UP, [] { return Focused(FrontEndMenu()->GetButton(0)); }, "play focused")
        .Tap(SDL_SCANCODE_RETURN, "play")
        .Do("three steps a frame", [this] { SetFramePace(50'000'000ull); })
        .Wait(
            [] {
                GSGameState* game = GSGameState::GetInstance();
                GSDrivingState* driving = levelrun::Driving();
                // The game counts as ready when no child state covers it, the truck exists and the
                // driving state is past load step 6. The null tests come first because the later
                // calls go through those pointers.
                return game != nullptr && game->GetChild() == nullptr && GSGameState::GetPlayerTruck() != nullptr &&
                       driving != nullptr && driving->GetLoadStep() > 6;
            },
            "driving", 3000)
        // A demo traffic car stands in the truck's lane 30 ahead; the rig comes at it at 30.
        .Do("ram",
            [&] {
                VehicleMover* truck = GSGameState::GetPlayerTruck();
                car = levelrun::MakeVehicle<GSTraffic>("demotraffic.veh");
                // Without a car the step gives up quietly, and the ASSERT_NE after the run reports
                // it.
                if (car == nullptr) return;
                // The rig on the eastbound lane at x 40 (the journey starts outside the career's
                // town), the car 30 ahead of it.
                levelrun::PlaceRig(Vec3{40.0f, 0.5f, 124.0f}, 90.0f, 0.0f);
                levelrun::PlaceVehicle(car, 70.0f, 124.0f, 0.0f);
                // A limit of zero, once enabled, keeps the car standing, so any movement measured
                // later comes from the hit.
                car->m_OwnSpeedLimit = 0.0f;
                car->EnableSpeedLimit(true);
                carStart = car->GetPosition().x;
                // Both healths are read before the rig gets its speed, so they are the values
                // before contact.
                truckBefore = truck->m_Health;
                carBefore = car->m_Health;
                // The rig starts at x 40 and the car stands at x 70. At 30 units a second the gap
                // closes in about one second, or 20 frames of 50 ms, so the 40 frames that follow
                // leave time for the hit and the shove.
                levelrun::SetRig(40.0f, 30.0f);
            })
        .Frames(40)
        .Do("after", [&] {
            truckAfter = GSGameState::GetPlayerTruck()->m_Health;
            // The truck is read before this test, so its health is recorded even when no car was
            // made.
            if (car == nullptr) return;
            carAfter = car->m_Health;
            carMoved = car->GetPosition().x - carStart;
        });
    Play();
    EXPECT_TRUE(on) << "the no-damage cheat is on";
    // The pointer is only compared here and not followed, as the game has already shut down; the
    // car's values were copied out during the run.
    ASSERT_NE(car, nullptr);
    EXPECT_GT(carMoved, 1.0f) << "the rig struck the car";
    // This gives the truck's result its meaning: an unchanged truck proves nothing unless the
    // collision did damage.
    EXPECT_LT(carAfter, carBefore) << "the hit damaged the car";
    // Rules out -1 == -1 in the next check, should the ram step never have read the truck.
    EXPECT_GT(truckBefore, 0.0f);
    // Exact equality is intended, since even a small loss of health would mean the cheat let
    // damage through.
    EXPECT_EQ(truckAfter, truckBefore) << "the truck took no damage";
}

} // namespace cheat_gallery_loop_test
