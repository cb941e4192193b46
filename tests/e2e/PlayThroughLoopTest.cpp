// A new career played as a person plays it, headless on the demo tree with the fake clock
// and keys alone: the opening mission driven along the roads to the driver's starting
// town with the camera following the truck, for each of the four drivers; the default
// driver's career on from the first town's post through its shop (a unit bought and a
// unit sold), the journey planner, the next drive and its parking to the second town's
// post and its shop; and the window's close button pressed on each screen of a career,
// which asks, and on "yes" ends the program cleanly. The career to the second town asks
// for no data the game tree lacks.

#include "GameLoop.h"
#include "ArrivalSteps.h"
#include "DriveSteps.h"
#include "IntroSteps.h"
#include "LevelRun.h"
#include "MainMenuSteps.h"
#include "PostVisitSteps.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "tests/support/Headless.h"

#include "frontend/GSPCQuitConfirm.h"
#include "frontend/GSSummaryMenuState.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSPauseMenuState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "gameplay/map/GSSatNav.h"
#include "scene/T_INSTANCE.h"
#include "trading/casino/GSCasinoGameState.h"
#include "trading/casino/GSCasinoState.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace play_through_loop_test {
namespace {

struct PlayThroughLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
    }
    // Runs the game through `run`'s steps from the frame the title has gone.
    void Play(ScriptedRun& run) {
        OnFramesAfterBoot([&run](uint32_t at) { run.Frame(at); });
        EXPECT_EQ(RunApp(), 0);
        onFrame = nullptr;
    }
};

CareerState& Career() { return g_PlayerProfile->GetCareer(); }

constexpr int32_t kFuel = 600; // the resource's name

const ResourceDef* Fuel() {
    for (const ResourceDef& r : g_GameWorld->m_Resources) {
        if (r.m_NameId == kFuel) return &r;
    }
    return nullptr;
}

int32_t FuelUnits() { return Career().m_TrailerHold.GetUnits(Fuel()); }

// The rig's length from the front of the truck to the rear of its trailer, along the
// ground, as the parking box measures them (the middle of each model's front and rear).
float RigLength() {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    auto end = [](VehicleMover* v, bool front) {
        Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
        if (v->m_Instance == nullptr || !v->m_Instance->GetSubtreeLocalBounds(&lo, &hi)) return v->GetPosition();
        const Matrix4& m = v->GetMatrix();
        const Vec3 p{(lo.x + hi.x) * 0.5f, 0.0f, front ? hi.z : lo.z};
        return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12], 0.0f,
                    p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
    };
    if (truck == nullptr) return 0.0f;
    const Vec3 front = end(truck, true), rear = end(trailer != nullptr ? trailer : truck, false);
    return std::hypot(front.x - rear.x, front.z - rear.z);
}

int32_t TownPoint(const Location* town) { return town != nullptr ? town->m_APointNumber : -1; }

// The truck in the camera's picture for a whole drive, never shrinking to less than half
// the size it had as the drive began.
void ExpectFollowed(const drive::Follow& follow, const char* drive) {
    EXPECT_GT(follow.frames, 20) << drive;
    EXPECT_EQ(follow.outside, 0) << drive << ": frames with the truck out of the picture";
    EXPECT_GE(follow.smallest, follow.firstSize * 0.5f) << drive << ": the truck shrinks away from the camera";
}

// Every log line that names data the game asked for and did not find: a file the data
// index lacks, an archive or sound bank that did not stream or load, a sample missing
// from its archive.
std::string MissingDataLines(const std::string& log) {
    static const char* const kPhrases[] = {"not found in filelist", "could not be streamed", "did not load",
                                           "not found in SampleArchive"};
    std::string lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        for (const char* phrase : kPhrases)
            if (line.find(phrase) != std::string::npos) {
                lines += line + "\n";
                break;
            }
        start = end + 1;
    }
    return lines;
}

TEST_F(PlayThroughLoop, EveryDriverWinsTheOpeningMissionAlongTheRoadsWithTheTruckInThePicture) {
    UseFakeClock(100'000'000ull); // six fixed steps a frame
    lastFrame = 9000;
    // The select screen starts on driver 29 (Ashford, to the west of the junction); 30's
    // town is Bramley down its spur, 31's Calder Wharf up the side road, 32's Dunmore at
    // the main road's eastern end.
    const struct {
        int32_t driver, town;
    } kDrivers[] = {{29, 1}, {30, 2}, {31, 3}, {32, 4}};
    for (const auto& d : kDrivers) {
        SCOPED_TRACE("driver " + std::to_string(d.driver));
        ScriptedRun run;
        intro::Seen seen;
        OpenMainMenuSteps(run, d.driver);
        run.Do("a new career", [] { g_PlayerProfile->m_CareerBegun = 0; }).Tap(SDL_SCANCODE_RETURN, "play");
        intro::PlayStory(run, seen);
        Play(run);
        EXPECT_TRUE(run.Done()) << run.Failure();
        EXPECT_EQ(seen.cameraMode, GSCamera::MODE_FIRST_CHASE) << "a new career's drive starts in the chase view";
        ExpectFollowed(seen.follow, "the opening mission");
        EXPECT_TRUE(seen.won);
        EXPECT_EQ(seen.endTip, 481);
        EXPECT_EQ(seen.town, d.town);
    }
}

TEST_F(PlayThroughLoop, TheDefaultDriversCareerDeliversItsFirstJourneyToTheProposedTown) {
    UseFakeClock(100'000'000ull);
    lastFrame = 12000;
    ScriptedRun run;
    intro::Seen story;
    arrival::Leaving leaving;
    auto driver = std::make_shared<drive::KeyDriver>();
    struct {
        Location* from = nullptr;
        Location* destination = nullptr;
        drive::Follow follow;
        bool failed = true, parking = false, summary = false;
        float boxLength = 0.0f, rigLength = 0.0f;
        int parkFrames = 0;
        int32_t parkPhase = -1;
        Location* postTown = nullptr;
        int32_t cameraMode = -1;
    } journey;
    struct {
        int32_t cashBefore = -1, fuelBefore = -1, buyPrice = -1, cashAfterBuy = -1, fuelAfterBuy = -1;
        int32_t sellPrice = -1, cashAfterSale = -1, fuelAfterSale = -1;
        int32_t secondRows = 0;
        Location* secondTown = nullptr;
    } shop;
    // In the opening mission the player picks the next view with the camera button once.
    story.pickView = true;
    OpenMainMenuSteps(run, 29);
    run.Do("a new career", [] { g_PlayerProfile->m_CareerBegun = 0; }).Tap(SDL_SCANCODE_RETURN, "play");
    intro::PlayStory(run, story);
    run.Wait(arrival::PostMenuSettled, "the first town's post", 1800);
    // The first town's shop: one unit of fuel bought into the tanker and one sold, each at
    // the price the shop asks or pays; back leaves the shop to the post's menu.
    tipsteps::CloseTips(run, 30, "the post's tip");
    postvisit::OpenShop(run);
    postvisit::TradeOneUnit(
        run, 0, kFuel,
        [&shop] {
            shop.cashBefore = Career().GetCash();
            shop.fuelBefore = FuelUnits();
            shop.buyPrice = postvisit::Store()->GetTrader()->GetBuyPrice(Fuel());
        },
        [&shop] {
            shop.cashAfterBuy = Career().GetCash();
            shop.fuelAfterBuy = FuelUnits();
        });
    postvisit::TradeOneUnit(
        run, 1, kFuel, [&shop] { shop.sellPrice = postvisit::Store()->GetTrader()->GetSellPrice(Fuel()); },
        [&shop] {
            shop.cashAfterSale = Career().GetCash();
            shop.fuelAfterSale = FuelUnits();
        });
    postvisit::LeaveShop(run);
    arrival::LeavePost(run, leaving, 2)
        .Wait([] { return levelrun::Driving() != nullptr && levelrun::Driving()->GetLoadStep() > 6 &&
                          GSGameState::GetInstance()->GetChild() == nullptr; },
              "the journey's count-down", 1200)
        .Do("off to the proposed town",
            [&journey, driver] {
                journey.from = g_PlayerProfile->GetCareer().m_CurrentLocation;
                journey.destination = g_PlayerProfile->m_JourneyDestination;
                if (auto* camera = dynamic_cast<GSCamera*>(GetCurrentCamera())) journey.cameraMode = camera->GetGSMode();
                driver->SetRoute(drive::Route(TownPoint(journey.from), TownPoint(journey.destination)));
            })
        // Driven to the destination's parking box: the arrival opens the parking challenge,
        // in which the truck is brought to a stop on the box.
        .Wait(
            [&journey, driver] {
                if (auto* parking = Find<GSParkingState>()) {
                    journey.parking = true;
                    journey.parkPhase = parking->GetPhase();
                    if (journey.boxLength == 0.0f && parking->GetParkingPoint() != nullptr) {
                        journey.boxLength = parking->GetBoxMaxZ() - parking->GetBoxMinZ();
                        journey.rigLength = RigLength();
                    }
                    // GV_DUMP_FRAMES names a folder for the drive onto the box.
                    if (const char* dump = std::getenv("GV_DUMP_FRAMES"); dump != nullptr && journey.parkFrames < 240) {
                        if (journey.parkFrames++ % 30 == 0) {
                            WritePpm(std::string(dump) + "/park-" + std::to_string(journey.parkFrames) + ".ppm",
                                     Presented());
                        }
                    }
                }
                if (Find<GSSummaryMenuState>() != nullptr) return true;
                if (levelrun::Driving() != nullptr) journey.follow.Record(GetCurrentCamera(), GSGameState::GetPlayerTruck());
                driver->Step(GSGameState::GetPlayerTruck());
                return false;
            },
            "the arrival summary", 2400)
        .Do("summary", [&journey, driver] {
            driver->Release();
            journey.summary = true;
            journey.failed = g_PlayerProfile->m_DeliveryFailed != 0;
        })
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSTradingPost>() != nullptr; }, "summary closed", 40)
        .Wait(arrival::PostMenuSettled, "the second town's post", 1800)
        .Do("the second town", [&journey] { journey.postTown = g_PlayerProfile->GetCareer().m_CurrentLocation; });
    // The second town's shop opens, its buy list filled; back twice leaves it.
    tipsteps::CloseTips(run, 30, "the post's tip");
    postvisit::OpenShop(run)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return postvisit::Store()->GetCurrentTab() == 0; }, "the buy list", 5)
        .Wait(tipsteps::ClosingTips([] { return postvisit::StoreSelected(0) != nullptr; }), "its rows", 300)
        .Do("the second shop",
            [&shop] {
                shop.secondRows = postvisit::StoreTab(0)->GetList()->GetRowCount();
                shop.secondTown = g_PlayerProfile->GetCareer().m_CurrentLocation;
            })
        .TapUntil(SDL_SCANCODE_ESCAPE, [] { return postvisit::Store()->GetCurrentTab() == -1; }, "the list closed", 5);
    postvisit::LeaveShop(run);
    LogCapture log;
    Play(run);
    EXPECT_EQ(MissingDataLines(log.text()), "") << "data the career asked for and did not find";
    EXPECT_TRUE(run.Done()) << run.Failure();
    EXPECT_TRUE(story.won) << "driver 29 wins the opening mission at Ashford";
    EXPECT_EQ(story.town, 1);
    EXPECT_EQ(story.cameraMode, GSCamera::MODE_FIRST_CHASE);
    ExpectFollowed(story.follow, "the opening mission in the view picked");
    EXPECT_EQ(journey.cameraMode, 5) << "the view picked in the opening mission goes on with the next drive";
    EXPECT_TRUE(leaving.plannerShown);
    ASSERT_NE(journey.destination, nullptr);
    EXPECT_NE(journey.destination, journey.from) << "the planner proposes another town";
    EXPECT_FALSE(journey.failed) << "no other town's region on the way failed the delivery";
    EXPECT_TRUE(journey.parking) << "the parking challenge, which only the destination opens";
    // A person stops the rig in the box at the chase camera: it leaves room at its ends.
    EXPECT_GT(journey.rigLength, 10.0f);
    EXPECT_GE(journey.boxLength, journey.rigLength + 4.0f) << "the parking box against the rig's length";
    EXPECT_TRUE(journey.parkPhase == GSParkingState::PARKED_FIRST || journey.parkPhase == GSParkingState::PARKED_RESULT)
        << "the rig stopped at the box's point parks (phase " << journey.parkPhase << ")";
    EXPECT_TRUE(journey.summary);
    EXPECT_EQ(journey.postTown, journey.destination) << "the career goes on at the second town";
    ExpectFollowed(journey.follow, "the first journey");
    // The first town's shop.
    ASSERT_GT(shop.buyPrice, 0);
    ASSERT_GT(shop.sellPrice, 0);
    EXPECT_EQ(shop.fuelAfterBuy, shop.fuelBefore + 1) << "one unit of fuel into the tanker";
    EXPECT_EQ(shop.cashAfterBuy, shop.cashBefore - shop.buyPrice) << "paid at the shop's buying price";
    EXPECT_EQ(shop.fuelAfterSale, shop.fuelAfterBuy - 1) << "one unit of fuel sold";
    EXPECT_EQ(shop.cashAfterSale, shop.cashAfterBuy + shop.sellPrice) << "paid at the shop's selling price";
    // The second town's.
    EXPECT_EQ(shop.secondTown, journey.destination);
    EXPECT_GT(shop.secondRows, 0) << "the second town's shop lists what it sells";
}

// --- The close request on each screen of a career. ---

GSGameState* Game() { return GSGameState::GetInstance(); }

bool OnTheRoad() {
    return levelrun::Driving() != nullptr && levelrun::Driving()->GetLoadStep() > 6 && Game()->GetChild() == nullptr;
}

// A new career of driver 32 under that name, on the road. (Each run's career has a name
// of its own: a new career named like a save asks before its first save overwrites it.)
void ToTheRoad(ScriptedRun& run, const char* name) {
    // (The boot's title has gone when the run's frames start: see OnFramesAfterBoot.)
    run.Wait([] { return g_GameWorld != nullptr && g_PlayerProfile != nullptr; }, "the world", 900)
        .Do("career", [name] { ASSERT_TRUE(levelrun::StartCareerGame(32, name)); })
        .Wait(OnTheRoad, "on the road", 1500);
}

// Driver 32's home town's post, opened as a visit, its tip closed.
void ToThePost(ScriptedRun& run, const char* name) {
    ToTheRoad(run, name);
    postvisit::VisitPost(run, 4);
}

// The post's bar, its notice closed and its menu at rest.
void ToTheBar(ScriptedRun& run, const char* name) {
    ToThePost(run, name);
    postvisit::OpenBar(run).Wait([] { return postvisit::Bar()->IsEnabled(); }, "bar enabled", 1500);
    postvisit::CloseNotice(run, [closer = tipsteps::TipCloser()]() mutable { return !closer.Frame(); })
        .Wait([closer = tipsteps::TipCloser(), rest = postvisit::BarMenuAtRest(30)]() mutable {
                  return !closer.Frame() && rest();
              },
              "bar menu", 1500);
}

bool CasinoUp() {
    auto* game = Find<GSCasinoGameState>();
    return Running(game) && game->IsLoaded();
}

struct Screen {
    const char* name;
    std::function<void(ScriptedRun&, const char* career)> reach;
    std::function<bool()> up;
};

TEST_F(PlayThroughLoop, TheWindowsCloseButtonEndsTheGameCleanlyFromEveryScreenOfACareer) {
    UseFakeClock(50'000'000ull); // three fixed steps a frame
    const Screen kScreens[] = {
        {"front end", [](ScriptedRun& run, const char*) { OpenMainMenuSteps(run); },
         [] { return Running(FrontEndMenu()); }},
        {"drive", ToTheRoad, OnTheRoad},
        {"planner",
         [](ScriptedRun& run, const char* career) {
             ToThePost(run, career);
             static arrival::Leaving leaving;
             arrival::OpenPlanner(run, leaving);
         },
         [] { return Find<GSSatNav>() != nullptr && Find<GSSatNav>()->GetStage() == GSSatNav::SHOW; }},
        {"post", ToThePost, postvisit::MenuSettled},
        {"shop",
         [](ScriptedRun& run, const char* career) {
             ToThePost(run, career);
             postvisit::OpenShop(run);
         },
         postvisit::StoreReady},
        {"bar", ToTheBar, [] { return postvisit::ReadyBarMenu() != nullptr; }},
        {"casino",
         [](ScriptedRun& run, const char* career) {
             ToTheBar(run, career);
             run.TapUntil(SDL_SCANCODE_RIGHT, [] { return postvisit::OnBarAction(GSBarMenuState::ACTION_CASINO); },
                          "to the casino", 10)
                 .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSCasinoState>() != nullptr; }, "casino", 20);
         },
         CasinoUp},
        {"pause",
         [](ScriptedRun& run, const char* career) {
             ToTheRoad(run, career);
             run.Tap(SDL_SCANCODE_ESCAPE, "pause");
         },
         [] { return Running(Find<GSPauseMenuState>()); }},
        {"summary",
         [](ScriptedRun& run, const char* career) {
             ToTheRoad(run, career);
             run.Do("arrived elsewhere", [] {
                 GSLocalMessage m;
                 m.type = 15;
                 m.mode = 3;
                 m.extra = 1;
                 Game()->PostLocalMessage(m);
             });
         },
         [] { return Running(Find<GSSummaryMenuState>()); }},
    };
    for (size_t i = 0; i < std::size(kScreens); ++i) {
        const Screen& screen = kScreens[i];
        SCOPED_TRACE(screen.name);
        lastFrame = 3000;
        ScriptedRun run;
        bool asked = false, answered = false;
        uint32_t askFrame = 0;
        const std::string career = "CLOSE" + std::string(1, char('A' + i));
        screen.reach(run, career.c_str());
        run.Wait(screen.up, screen.name, 1500)
            .Frames(20)
            .Do("close the window",
                [&screen] {
                    // GV_DUMP_FRAMES names a folder for the screen as the close button is pressed.
                    if (const char* dump = std::getenv("GV_DUMP_FRAMES")) {
                        WritePpm(std::string(dump) + "/close-" + screen.name + ".ppm", Presented());
                    }
                    CloseWindow();
                })
            .Wait(
                [&] {
                    auto* confirm = Find<GSPCQuitConfirm>();
                    GSConfirmDialogState* box = confirm != nullptr ? confirm->GetDialog() : nullptr;
                    if (box == nullptr || box->GetChoiceButton(0) == nullptr || !Running(box)) return false;
                    asked = true;
                    // The program may end before the next step's frame.
                    answered = askFrame++ > 20 && StepTowardsYes(box, askFrame) == YesStep::Selected;
                    return answered;
                },
                "the quit question", 300)
            .Wait([] { return false; }, "the program ends", 300);
        Play(run);
        EXPECT_TRUE(asked) << run.Failure();
        EXPECT_TRUE(answered) << run.Failure();
        EXPECT_LT(frames, lastFrame) << "the program ended on the answer, not by the run's limit";
        EXPECT_TRUE(run.Failure().empty()) << run.Failure();
    }
}

} // namespace
} // namespace play_through_loop_test
