// The milestone run from a player's side: a first start from the logos to a new career,
// named, saved and at the main menu; its "Play" runs the opening story into the starting
// town, leaves the town's post for the first journey and drives; a second start in the
// same process and the same documents folder loads that career back. The real start-up and frame loop,
// headless on the demo tree with its logo clips, the fake clock and the loopback sound
// device, driven only by keys and typed characters; a frame is read back at each screen.

#include "GameLoop.h"
#include "HudRead.h"
#include "ArrivalSteps.h"
#include "IntroSteps.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"
#include "VirtualPad.h"

#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSPCQuitConfirm.h"
#include "frontend/GSPressStartState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/PlayVideoState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "frontend/pc/SaveFiles.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace milestone_career_test {

namespace {

namespace fs = std::filesystem;

// A screen box of the level's painted grass, lush to dry meadow, with whatever stands on
// the verge: far greener than blue and greener than red (the road's grey is neither, the
// sky is bluer, bare earth redder).
bool IsGrass(const TestImage& frame, int x0, int y0, int x1, int y1) {
    const double red = MeanChannel(frame, x0, y0, x1, y1, 16), green = MeanChannel(frame, x0, y0, x1, y1, 8);
    return green > MeanChannel(frame, x0, y0, x1, y1, 0) + 40.0 && green > red;
}

// The deepest state below the top state: along the children, else into the first
// sub-state that is there (the boot states run their logos as sub-states).
std::string DeepestName(GSTopState* top) {
    States::BaseState* s = top;
    for (int depth = 0; s != nullptr && depth < 32; ++depth) {
        States::BaseState* next = s->GetChild();
        for (int slot = 0; next == nullptr && slot < States::BaseState::SubStateSlots; ++slot) {
            next = s->GetSubState(slot);
        }
        if (next == nullptr) break;
        s = next;
    }
    return s != nullptr && s != top ? s->GetName() : "";
}

// Beside the save list under the top state, under the list's own name: a message sent
// to the list reaches every state of that name, so this one hears the texts the list is
// sent (its buttons' presses carry none).
class SaveListListener : public States::BaseState {
public:
    SaveListListener() { SetName(GSPCLoadSaveState::kStateName); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        if (message != nullptr && message->text[0] != '\0') heard.emplace_back(message->text);
    }
    std::vector<std::string> heard;
};

// A hold as the save keeps it, by name ids (the world's records are read again on
// each start, so their addresses differ between the runs).
void DescribeHold(std::ostringstream& out, const CargoHold& hold) {
    out << " container " << (hold.m_Container ? hold.m_Container->m_Id : -1) << " [";
    for (const CargoItem& slot : hold.m_Slots) {
        if (slot.m_Definition == nullptr) continue;
        out << " " << slot.m_Definition->m_NameId << "x" << slot.m_NumUnits << "@" << slot.m_BoughtPrice;
    }
    out << " ]";
}

// What the reload must give back of the career and the world, as one comparable text.
std::string DescribeCareer() {
    std::ostringstream out;
    if (g_PlayerProfile == nullptr || g_GameWorld == nullptr) return "no profile or no world";
    PlayerProfile& p = *g_PlayerProfile;
    CareerState& c = p.GetCareer();
    out << "name " << p.m_PlayerName << "\ncharacter " << c.m_Character << "\ncash " << c.m_Cash << "\ntown "
        << (c.m_CurrentLocation ? c.m_CurrentLocation->m_NameId : 0) << "\ncab truck "
        << (c.m_CabHold.m_Truck ? c.m_CabHold.m_Truck->m_NameId : -1) << " design " << c.m_CabHold.m_DesignIndex;
    DescribeHold(out, c.m_CabHold);
    out << "\ntrailer";
    DescribeHold(out, c.m_TrailerHold);
    const GameLaunchInfo& l = p.m_LaunchInfo;
    out << "\nlaunch character " << l.m_Character << " solo " << int(l.m_Solo) << " trailer " << l.m_TrailerType
        << " mode " << l.m_Mode << " run " << int(l.m_RunFlag) << " options " << l.m_OptionWord1 << " "
        << l.m_OptionWord2 << " " << l.m_OptionWord3 << " mission " << int(l.m_Mission.missionGame) << " "
        << l.m_Mission.index << " " << l.m_Mission.code << " " << l.m_Mission.value << " "
        << int(l.m_Mission.outsideCareer) << " start " << l.m_StartEvent << " " << l.m_StartActionPoint << " map "
        << l.m_MapArchive << " continued " << int(l.m_Continued) << " value " << l.m_LaunchValue << " second '"
        << l.m_SecondName << "' vehicle " << l.m_VehicleKind;
    out << "\nseeds " << g_GameWorld->m_SeedWord << " " << g_GameWorld->m_SecondSeedWord << "\njourneys "
        << g_GameWorld->m_JourneyCount;
    return out.str();
}

// Every file below the folder, by its path relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// What one start of the game showed and did.
struct RunRecord {
    std::vector<std::string> states; // the deepest state's name each time it changes
    std::vector<std::string> logos;
    std::vector<TestImage> logoPictures;
    TestImage title, profile, character, name, list, menu;
    std::vector<int32_t> titleSteps;
    bool newCareerFocused = false, loadFocused = false, loadShown = false;
    int32_t chosen = -1;
    std::string typed;
    std::u16string label;
    Rect labelRect{};
    std::vector<std::string> heard; // what the save list was sent
    std::vector<Rect> buttons;
    bool countsAtRest = false;
    std::string career;
    bool quitFromMenu = false, yesFocused = false;
    std::string reached; // the last phase reached
    // Run 1 plays: the game state and its scene, the frames through the game camera, the
    // truck driven and left standing, then Alt+F4.
    bool gameLoaded = false, sceneGone = false, cameraFollows = false, countsAtRestInGame = false;
    TestImage game;
    Vec3 truckAt{0, 0, 0}, truckDriven{0, 0, 0}, standFrom{0, 0, 0}, standTo{0, 0, 0};
    float drivenAlongRoad = 0.0f, drivenAcross = 0.0f;
    int driveFramesLooked = 0, driveFramesOnGrass = 0, driveFramesWithSky = 0;
    bool trailerJoined = false;
    bool storyAhead = false; // "Play" opens the opening story
    // The opening story as the new career's first "Play" plays it, then the first journey
    // left from the starting town's post through its question and the planner.
    intro::Seen story;
    arrival::Leaving leaving;
    bool storyPlayed = false, postAgain = false;
    std::string storyFailure;
    // The HUD read standing and while driving; its polled steps idle and the speedometer
    // and map shown again once the truck stands on the road after the count-down.
    std::vector<HudFrame> hud;
    bool hudAtRestInDrive = false;
    std::string careerInDrive; // as the journey's scene set-up saved it
    // The driving state: the truck held until the countdown's "go", then the player's.
    bool driving = false, heldBeforeGo = false, goFromMovie = false;
    int32_t controlAfterGo = -1;
};

struct MilestoneCareer : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
        // The start sound and the speech end on the frames' clock: the loopback device's
        // mix moves on one frame's worth each frame.
        DirectSoundUseLoopback(44100);
    }
    void TearDown() override {
        DirectSoundUseLoopback(0);
        GameLoopTest::TearDown();
    }

    enum Phase { LOGOS, TITLE, PROFILE, CHARACTER, NAME, LIST, LOADING, MENU, TO_QUIT, QUESTION, TO_YES, QUITTING,
                 TO_PLAY, STORY, GAME_LOADING, GAME, DRIVE, STAND, ALT_F4 };
    static constexpr const char* kPhaseNames[] = {"logos",   "title",   "profile",      "character", "name",
                                                  "list",    "loading", "menu",         "to quit",   "question",
                                                  "to yes",  "quitting", "to play",     "story", "game loading", "game",
                                                  "drive",   "stand",   "alt+f4"};

    // One start of the game, driven from the logos to the quit. Run 1 takes a new career
    // with driver 32 named "trucker1"; run 2 loads the save from the list.
    RunRecord Play(int run) {
        RunRecord r;
        ScriptedRun storyRun;
        uint32_t stepsPerFrame = 1; // fixed steps the fake clock moves a frame
        Phase phase = LOGOS;
        uint32_t since = 0;
        PlayVideoState* logo = nullptr;
        uint32_t logoShownAt = 0;
        int typedCount = 0;
        const char* const word = "trucker1";
        SaveListListener* listener = nullptr; // run 2: owned by the state tree
        bool acted = false; // the phase's key has gone: it waits for nothing more
        bool braking = false;
        auto next = [&](Phase p, uint32_t at) {
            phase = p;
            acted = false;
            since = at;
            r.reached = kPhaseNames[p];
        };
        auto tap = [&](SDL_Scancode key, uint32_t at, uint32_t when) {
            if (at - since == when) PushKey(key, true);
            if (at - since == when + 1) PushKey(key, false);
        };
        // Taps the key every other frame until `focused` holds; true then.
        auto moveFocus = [&](SDL_Scancode key, uint32_t at, bool focused) {
            if ((at - since) % 2 == 1) {
                PushKey(key, false);
            } else if (focused) {
                return true;
            } else if (at - since < 40) {
                PushKey(key, true);
            }
            return false;
        };
        r.reached = kPhaseNames[LOGOS];
        onFrame = [&](uint32_t at) {
            std::vector<float> mix(2 * 735 * stepsPerFrame);
            DirectSoundRenderLoopback(mix.data(), 735 * stepsPerFrame);
            // The decoder keeps pace with the fake clock: each frame waits until it has
            // handed on every picture that is due.
            if (GrVideoGraph() != nullptr) DirectShowWaitUntilIdle(GrVideoGraph(), 20000);
            GSTopState* top = GSTopState::Instance();
            if (top == nullptr) return;
            const std::string deepest = DeepestName(top);
            if (!deepest.empty() && (r.states.empty() || r.states.back() != deepest)) r.states.push_back(deepest);

            switch (phase) {
            case LOGOS: {
                // Each logo once its first picture is on the screen, then cancel skips it.
                PlayVideoState* running = RunningLogo();
                if (running != nullptr && running != logo) {
                    r.logos.push_back(running->GetFileName());
                    logoShownAt = 0;
                }
                logo = running;
                if (running != nullptr && r.logoPictures.size() < r.logos.size()) {
                    if (logoShownAt == 0 && running->GetPhase() == States::BaseState::PhaseRunning &&
                        GrVideoGraph() && DirectShowFramesRendered(GrVideoGraph()) > 0) {
                        logoShownAt = at;
                    } else if (logoShownAt != 0 && at == logoShownAt + 2) {
                        r.logoPictures.push_back(Presented()); // drawn after the picture reached the texture
                        PushKey(SDL_SCANCODE_ESCAPE, true);
                    }
                } else if (logoShownAt != 0 && at == logoShownAt + 3) {
                    PushKey(SDL_SCANCODE_ESCAPE, false);
                }
                if (TitleScreenUp()) next(TITLE, at);
                break;
            }
            case TITLE: {
                // Run 1 waits for every picture and the prompt; run 2 presses start as soon
                // as the title takes it.
                auto* title = dynamic_cast<GSPressStartState*>(top->GetSubState(0));
                const bool ready = title != nullptr &&
                                   (run == 1 ? title->IsBuilt() && title->GetPrompt().IsVisible()
                                             : title->GetStep() == GSPressStartState::STEP_WAIT_START);
                if (title != nullptr && !acted && !ready) {
                    since = at;
                } else if (title != nullptr) {
                    if (at - since == 2 && run == 1) r.title = Presented();
                    if (at - since == 3) acted = true;
                    tap(SDL_SCANCODE_RETURN, at, 3);
                    if (at - since >= 3 && (r.titleSteps.empty() || r.titleSteps.back() != title->GetStep())) {
                        r.titleSteps.push_back(title->GetStep());
                    }
                }
                if (FindScreen<GSProfileMenuState>(top) != nullptr) next(PROFILE, at);
                break;
            }
            case PROFILE: {
                // Run 1 waits for the logo (it pops in after 0.6 s and settles by 0.9 s);
                // run 2 goes on once the strip is open.
                GSProfileMenuState* menu = FindScreen<GSProfileMenuState>(top);
                const uint32_t look = run == 1 ? 60 : 1;
                if (!acted && (menu == nullptr || menu->GetPhase() != States::BaseState::PhaseRunning ||
                               menu->GetStrip().GetStep() < MenuStrip::STEP_OPEN)) {
                    since = at;
                    break;
                }
                if (at - since == look) {
                    r.profile = Presented();
                    MenuButton* fresh = menu->GetButton(GSProfileMenuState::NEW_CAREER);
                    MenuButton* load = menu->GetButton(GSProfileMenuState::LOAD);
                    r.newCareerFocused = fresh != nullptr && fresh->GetControl().IsFocused();
                    r.loadFocused = load != nullptr && load->GetControl().IsFocused();
                    r.loadShown = load != nullptr && load->IsShown();
                    acted = true;
                }
                tap(SDL_SCANCODE_RETURN, at, look + 1);
                if (at - since == look + 2) next(run == 1 ? CHARACTER : LIST, at);
                break;
            }
            case CHARACTER: {
                if (FindScreen<GSPCEnterNameState>(top) != nullptr) {
                    next(NAME, at);
                    break;
                }
                GSCharacterSelectState* select = FindScreen<GSCharacterSelectState>(top);
                if (select == nullptr) break;
                if (r.chosen < 0 && (select->GetPhase() != States::BaseState::PhaseRunning ||
                                     select->GetPanel().GetStep() < MenuStrip::STEP_OPEN)) {
                    since = at;
                    break;
                }
                tap(SDL_SCANCODE_RIGHT, at, 2);
                // Driver 32 settled, his portrait slid in (1500 pixels a second from x 704).
                if (r.chosen < 0 && at - since >= 30 && select->GetCurrent() == 32 && select->IsSettled()) {
                    r.character = Presented();
                    r.chosen = select->GetCurrent();
                    since = at;
                }
                if (r.chosen >= 0) tap(SDL_SCANCODE_RETURN, at, 1);
                break;
            }
            case NAME: {
                GSPCEnterNameState* entry = FindScreen<GSPCEnterNameState>(top);
                if (typedCount == 0 && (entry == nullptr || entry->GetPhase() != States::BaseState::PhaseRunning ||
                                        entry->GetStrip().GetStep() < MenuStrip::STEP_OPEN)) {
                    since = at;
                    break;
                }
                // One character every other frame, as typed.
                if (typedCount < 8 && (at - since) % 2 == 1) {
                    const char one[2] = {word[typedCount++], '\0'};
                    PushText(one);
                }
                if (at - since == 20 && entry != nullptr) {
                    r.typed = entry->GetText();
                    r.name = Presented();
                }
                tap(SDL_SCANCODE_RETURN, at, 21);
                // The first auto-save runs as the entry's child; then the main menu.
                if (at - since == 22) next(LOADING, at);
                break;
            }
            case LIST: {
                if (listener == nullptr) {
                    listener = new SaveListListener;
                    top->SpawnSubState(7, listener, false, false);
                }
                auto* list = FindScreen<GSPCLoadSaveState>(top);
                if (list == nullptr) break;
                if (!acted && (list->GetPhase() != States::BaseState::PhaseRunning || list->GetList() == nullptr ||
                               !list->GetList()->IsViewReady() || list->GetStrip().GetStep() != MenuStrip::STEP_OPEN)) {
                    since = at;
                    break;
                }
                if (at - since == 20) {
                    r.list = Presented();
                    acted = true;
                    if (!list->GetEntries().empty()) {
                        r.label = list->GetEntries()[0]->label;
                        r.labelRect = list->GetEntries()[0]->button->GetClientRect();
                    }
                }
                tap(SDL_SCANCODE_RETURN, at, 21);
                if (at - since == 22) next(LOADING, at);
                break;
            }
            case LOADING: {
                GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
                if (menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning) next(MENU, at);
                if (at - since > 900) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case MENU: {
                GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
                if (listener != nullptr && r.heard.empty()) r.heard = listener->heard;
                if (menu->GetStrip().GetStep() < MenuStrip::STEP_OPEN) {
                    since = at;
                    break;
                }
                if (at - since == 10) {
                    r.menu = Presented();
                    for (int i = 0; i < GSMainMenuState::BUTTON_COUNT; ++i) {
                        if (menu->GetButton(i) != nullptr) r.buttons.push_back(menu->GetButton(i)->GetClientRect());
                    }
                    // The front end holds the one request of the prompts; nothing else is held.
                    r.countsAtRest = top->GetFadeRequests() == 0 && top->GetLoadScreenRequests() == 0 &&
                                     top->GetPromptEnableCount() == 1 && g_BlockPause == 0 &&
                                     GetGlobalTopState().GetFadeLevel() == 0.0f;
                    r.career = DescribeCareer();
                    next(run == 1 ? TO_PLAY : TO_QUIT, at);
                }
                break;
            }
            case TO_PLAY: {
                // "Play" has the first focus: select starts the game, which for a new
                // career is the world's opening story (record 0, name id 330).
                if (at == since + 1) {
                    r.storyAhead = g_PlayerProfile != nullptr && g_PlayerProfile->m_CareerBegun == 0 &&
                                   g_GameWorld != nullptr && g_GameWorld->m_Missions[0].m_NameId == 330;
                }
                tap(SDL_SCANCODE_RETURN, at, 1);
                if (GSGameState::GetInstance() != nullptr) {
                    // The story is not what this run looks at closely: six fixed steps a
                    // frame until the first journey's scene is being built.
                    SetFramePace(100'000'000ull);
                    stepsPerFrame = 6;
                    intro::PlayStory(storyRun, r.story);
                    storyRun.Wait(arrival::PostMenuSettled, "the post's menu", 1800);
                    arrival::LeavePost(storyRun, r.leaving, 2);
                    storyRun.Wait(
                        [&r] {
                            GSGameState* game = GSGameState::GetInstance();
                            if (game == nullptr) return false;
                            r.postAgain = r.postAgain || game->GetLocalStates().IsRunning(17);
                            return game->GetLocalStates().IsRunning(2);
                        },
                        "the first journey's drive", 600);
                    next(STORY, at);
                }
                if (at - since > 60) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case STORY: {
                storyRun.Frame(at);
                if (!storyRun.Failure().empty()) {
                    r.storyFailure = storyRun.Failure();
                    break;
                }
                if (storyRun.StepsDone()) {
                    r.storyPlayed = true;
                    SetFramePace(16'666'667ull);
                    stepsPerFrame = 1;
                    next(GAME_LOADING, at);
                }
                break;
            }
            case GAME_LOADING: {
                // The game state's load and its scene; then the truck stands on the road.
                GSGameState* game = GSGameState::GetInstance();
                if (game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning) r.gameLoaded = true;
                if (r.gameLoaded && game->GetChild() == nullptr && GSGameState::GetPlayerTruck() != nullptr) {
                    r.sceneGone = true;
                    next(GAME, at);
                }
                if (at - since > 1200) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case GAME: {
                // The driving state plays its start countdown and hands the truck over on
                // "go"; then two seconds to settle on the road and a frame through the
                // game camera.
                VehicleMover* truck = GSGameState::GetPlayerTruck();
                if (truck == nullptr) {
                    g_QuitFlag = 1;
                    break;
                }
                if (!r.driving) {
                    GSGameState* game = GSGameState::GetInstance();
                    auto* driving = dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2));
                    if (driving != nullptr && !r.heldBeforeGo) {
                        r.heldBeforeGo = !driving->IsGoSeen() && truck->m_ControlMode == VehicleMover::CONTROL_PARKED;
                    }
                    if (driving != nullptr && driving->GetLoadStep() > 6) {
                        r.driving = true;
                        r.goFromMovie = driving->IsGoFromMovie();
                        r.controlAfterGo = truck->m_ControlMode;
                        // The standing frame is read on the next frame: the truck has
                        // stood through the countdown.
                        since = at - 119;
                    }
                    if (at - since > 900) g_QuitFlag = 1; // astray: fails below
                    break;
                }
                if (at - since == 120) {
                    r.game = Presented();
                    r.hud.push_back(ReadHud(r.game, truck));
                    r.truckAt = truck->GetPosition();
                    auto* camera = dynamic_cast<GSCamera*>(GetCurrentCamera());
                    r.cameraFollows = camera != nullptr && camera->GetFollowMover() == truck;
                    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
                    r.trailerJoined = trailer != nullptr && truck->IsJoinedTo(trailer);
                    r.hudAtRestInDrive = g_Hud.GetLoadStep() == 0 && g_Hud.GetSpeedoStep() == 0 &&
                                         g_Hud.GetMapStep() == 0 && g_Hud.IsSpeedoShown() && g_Hud.IsMapShown();
                    r.careerInDrive = DescribeCareer();
                    r.countsAtRestInGame = top->GetLoadScreenRequests() == 0 && top->GetFadeRequests() == 0 &&
                                           g_BlockPause == 0 && g_BlockCameraChange == 0;
                    PushKey(SDL_SCANCODE_UP, true);
                    next(DRIVE, at);
                }
                break;
            }
            case DRIVE: {
                // Three seconds of throttle, then let go and brake to a stop.
                VehicleMover* truck = GSGameState::GetPlayerTruck();
                if (truck == nullptr) {
                    g_QuitFlag = 1;
                    break;
                }
                // Every tenth frame of the drive shows grass on both sides of the road (the
                // sky drawn under the land must never cover it). GV_DUMP_FRAMES names a
                // folder for these frames, to look at by eye.
                if ((at - since) % 10 == 0 && at - since <= 180) {
                    const TestImage frame = Presented();
                    ++r.driveFramesLooked;
                    bool grass = true;
                    for (int x : {40, 520}) grass = grass && IsGrass(frame, x, 270, x + 80, 330);
                    if (grass) ++r.driveFramesOnGrass;
                    // Above the horizon, between the HUD's panels, a lit sky (block 1's is a warm
                    // amber), not the black of a frame with no sky around it.
                    const double skyBlue = MeanChannel(frame, 250, 60, 390, 120, 0);
                    const double skyRed = MeanChannel(frame, 250, 60, 390, 120, 16);
                    if (std::max(skyBlue, skyRed) > 120.0) {
                        ++r.driveFramesWithSky;
                    }
                    if (const char* dump = std::getenv("GV_DUMP_FRAMES")) {
                        WritePpm(std::string(dump) + "/drive" + std::to_string(at - since) + ".ppm", frame);
                    }
                }
                if (at - since == 170) r.hud.push_back(ReadHud(Presented(), truck)); // at speed
                if (at - since == 180) {
                    PushKey(SDL_SCANCODE_UP, false);
                    r.truckDriven = truck->GetPosition();
                    r.drivenAlongRoad = r.truckAt.x - r.truckDriven.x; // westwards
                    r.drivenAcross = std::fabs(r.truckDriven.z - r.truckAt.z);
                    PushKey(SDL_SCANCODE_DOWN, true);
                    braking = true;
                }
                // Held on past the stop, the brake key backs the truck up, and one frame's
                // braking can take the speed past the stop: let go once it is crawling.
                if (braking && at - since > 180 && truck->m_Speed < 1.0f) {
                    PushKey(SDL_SCANCODE_DOWN, false);
                    braking = false;
                }
                if (!braking && at - since > 180 && truck->m_Speed < 0.05f) next(STAND, at);
                if (at - since > 900) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case STAND: {
                // Left standing: six seconds to come to rest, then a second measured.
                VehicleMover* truck = GSGameState::GetPlayerTruck();
                if (truck == nullptr) {
                    g_QuitFlag = 1;
                    break;
                }
                // The automatic handbrake comes on after 5 s of standing without input.
                if (at - since == 360) r.standFrom = truck->GetPosition();
                if (at - since == 420) {
                    r.standTo = truck->GetPosition();
                    AltF4();
                    next(ALT_F4, at);
                }
                break;
            }
            case ALT_F4: {
                // The question comes up over the game, as the top state's child.
                auto* confirm = dynamic_cast<GSPCQuitConfirm*>(top->GetChild());
                GSConfirmDialogState* dialog = confirm ? confirm->GetDialog() : nullptr;
                if (dialog != nullptr && dialog->GetPhase() == States::BaseState::PhaseRunning && at - since > 20) {
                    next(TO_YES, at);
                }
                if (at - since > 200) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case TO_QUIT: {
                // Down to the last button (quit the program), then select.
                GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
                MenuButton* quit = menu ? menu->GetButton(GSMainMenuState::BUTTON_COUNT - 1) : nullptr;
                if (quit != nullptr && moveFocus(SDL_SCANCODE_DOWN, at, quit->IsFocused())) next(QUESTION, at);
                if (at - since > 60) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case QUESTION: {
                tap(SDL_SCANCODE_RETURN, at, 1);
                auto* confirm = FindScreen<GSPCQuitConfirm>(top);
                GSConfirmDialogState* dialog = confirm ? confirm->GetDialog() : nullptr;
                if (dialog != nullptr && dialog->GetPhase() == States::BaseState::PhaseRunning && at - since > 20) {
                    r.quitFromMenu = confirm->fromMenu() && std::strcmp(dialog->GetMessageWord(), "PCQUIT") == 0;
                    next(TO_YES, at);
                }
                if (at - since > 200) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case TO_YES: {
                // 'N' has the first focus: left to 'Y', then select.
                auto* confirm = run == 1 ? dynamic_cast<GSPCQuitConfirm*>(top->GetChild())
                                         : FindScreen<GSPCQuitConfirm>(top);
                GSConfirmDialogState* dialog = confirm ? confirm->GetDialog() : nullptr;
                MenuButton* yes = dialog ? dialog->GetChoiceButton(0) : nullptr;
                if (yes != nullptr && moveFocus(SDL_SCANCODE_LEFT, at, yes->IsFocused())) {
                    r.yesFocused = true;
                    next(QUITTING, at);
                }
                if (at - since > 60) g_QuitFlag = 1; // astray: fails below
                break;
            }
            case QUITTING:
                tap(SDL_SCANCODE_RETURN, at, 1);
                if (at - since > 60) g_QuitFlag = 1; // astray: fails below
                break;
            }
        };
        LogCapture log;
        lastFrame = run == 1 ? 9000 : 3000;
        EXPECT_EQ(RunApp(), 0) << "run " << run << ": a clean exit code";
        EXPECT_STREQ(GetLastMessageBoxText(), "") << "run " << run;
        EXPECT_STREQ(GetPendingFatalMessage(), "") << "run " << run;
        EXPECT_TRUE(log.contains("GSPCQuitConfirm: quitting")) << "run " << run << " ended on \"PCQUIT:Y\"";
        EXPECT_EQ(r.reached, "quitting") << "run " << run << " after " << frames << " frames";
        EXPECT_LT(frames, lastFrame) << "run " << run;
        if (run == 1) {
            EXPECT_TRUE(r.storyPlayed) << r.storyFailure;
            EXPECT_FALSE(log.contains("SceneInitState: ")) << "the scene was built without an error";
        }
        onFrame = nullptr;
        return r;
    }
};

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

TEST_F(MilestoneCareer, ANewCareerIsSavedAtTheMainMenuAndTheNextStartLoadsItBack) {
    DrawPictures();
    const std::set<std::string> gameFilesBefore = FilesBelow(tree.game());
    const std::string save = tree.saveFolder() + "/TRUCKER1.GVX";

    // --- Run 1: the logos, start, the save check, a new career, the first auto-save. ---
    const RunRecord one = Play(1);
    // The screens in turn (the deepest state each time it changed): the logos under the
    // boot state, the title with its attract launcher, the save check, the front end's
    // load, the profile menu, the character select, the name entry with the first
    // auto-save as its child, the entry leaving with the profile menu, the main menu and
    // its quit question.
    const std::vector<std::string> boot = {"GSInitVideoState", "PlayVideoState",       "GSInitState",
                                           "GSPressStartState", "GSAttractLauncherState", "GVXPCAutoCheck",
                                           "GSPressStartState", "GSFrontEndState",       "GSProfileMenuState"};
    std::vector<std::string> expected = boot;
    // Then "Play": the main menu and the front end leave for the game state, whose scene
    // set-up runs as its child: the story's scene, then the starting town's (the post is a
    // local state); leaving the post, the journey planner's menus, each with its first
    // tip over it (read and closed), the auto-save of the journey's scene set-up, the
    // drive; Alt+F4 puts the quit question over the game.
    for (const char* name : {"GSCharacterSelectState", "GSPCEnterNameState", "AutoSaveState", "GSPCEnterNameState",
                             "GSProfileMenuState", "GSMainMenuState", "GSFrontEndState", "GSGameState",
                             "SceneInitState", "GSTrainState", "SceneInitState", "GSTrainState", "GSGameState",
                             "GSSatNav", "GSSatNavMenuState", "TipDialogState", "GSSatNavMenuState", "TipDialogState",
                             "GSSatNavBonusMenuState", "GSSatNavMenuState",
                             "AutoSaveState", "SceneInitState", "GSDrivingState", "GSPCQuitConfirm",
                             "GSConfirmDialogState"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(one.states, expected) << Joined(one.states);

    // The two logo clips in turn, each skipped by cancel once shown: the first (4:3) fills
    // the screen with its red cells, the second (16:9) shows its blue cells between black
    // bars of 60 of the 480 lines.
    EXPECT_EQ(one.logos, (std::vector<std::string>{"velmira.mpg", "quarlex.mpg"}));
    ASSERT_EQ(one.logoPictures.size(), 2u) << "a picture of each logo was presented";
    const TestImage& first = one.logoPictures[0];
    const TestImage& second = one.logoPictures[1];
    const int w = first.width, h = first.height;
    EXPECT_TRUE(IsNear(first, w / 8, h / 4, 208, 48, 48));
    EXPECT_TRUE(IsBlack(second, w / 2, h * 30 / 480));
    EXPECT_TRUE(IsNear(second, w / 8, h * 66 / 480, 48, 80, 208));
    // The title's banner and strap line stand; start went through the save check (its wait),
    // the fade-out and on to the front end.
    ASSERT_GT(one.title.width, 0);
    EXPECT_TRUE(IsNear(one.title, 320, 445, 34, 170, 68)) << "BANNER";
    EXPECT_EQ(one.titleSteps, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    // No saves yet: the load button is hidden and the new career has the focus; the
    // profile menu's logo (192 x 48, the demo logo's colour 64, 200, 220) centred at x 198, y 237.
    EXPECT_TRUE(one.newCareerFocused);
    EXPECT_FALSE(one.loadShown);
    ASSERT_GT(one.profile.width, 0);
    EXPECT_GT(MeanChannel(one.profile, 150, 229, 250, 245, 8), 150.0) << "the profile logo's green";
    EXPECT_LT(MeanChannel(one.profile, 150, 229, 250, 245, 16), 120.0) << "the profile logo's red";
    // Right once from 29 gives 32: Tornik's portrait (colour 230, 200, 60) read at its upper left.
    EXPECT_EQ(one.chosen, 32);
    ASSERT_GT(one.character.width, 0);
    EXPECT_GT(MeanChannel(one.character, 380, 215, 388, 240, 16), 180.0) << "Tornik's portrait, red";
    EXPECT_GT(MeanChannel(one.character, 380, 215, 388, 240, 8), 150.0) << "Tornik's portrait, green";
    EXPECT_LT(MeanChannel(one.character, 380, 215, 388, 240, 0), 120.0) << "Tornik's portrait, blue";
    // Typed lower case, taken upper case; lit in the entry box at (320, 287).
    EXPECT_EQ(one.typed, "TRUCKER1");
    ASSERT_GT(one.name.width, 0);
    EXPECT_GT(MeanChannel(one.name, 280, 280, 360, 294, 16), MeanChannel(one.name, 200, 250, 230, 260, 16) + 10.0)
        << "the name in the box";
    // The main menu: six labelled buttons, and nothing held of the screens before it.
    ASSERT_EQ(one.buttons.size(), size_t(GSMainMenuState::BUTTON_COUNT));
    for (size_t i = 0; i < one.buttons.size(); ++i) {
        const Rect& b = one.buttons[i];
        int lit = 0;
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (int x = b.x; x < b.x + b.w; ++x) lit += Channel(one.menu, x, y, 16) > 150 && Channel(one.menu, x, y, 8) > 150;
        }
        EXPECT_GT(lit, 10) << "button " << i;
    }
    EXPECT_TRUE(one.countsAtRest);
    // The new career has not begun: its "Play" is the opening story. Select skips its
    // cut-scene, the truck reaches the starting town under the scripted chase and wins
    // (tip 481), and the career goes on at that town's post (action point 4), from which
    // the first journey leaves through the question and the planner.
    EXPECT_TRUE(one.storyAhead);
    EXPECT_TRUE(one.storyPlayed) << one.storyFailure;
    EXPECT_TRUE(one.story.won);
    EXPECT_EQ(one.story.endTip, 481);
    EXPECT_EQ(one.story.town, 4);
    EXPECT_EQ(one.story.careerBegun, 1);
    EXPECT_EQ(one.story.forcedAfter, 0) << "no land block stays forced";
    EXPECT_TRUE(one.leaving.askedToLeave);
    EXPECT_TRUE(one.leaving.plannerShown);
    EXPECT_FALSE(one.postAgain) << "the journey does not open the post again";
    // The journey: the game state builds the demo level with the truck and the career's
    // trailer on the road (after the story's solo truck), followed by the game camera;
    // nothing is held once it stands.
    EXPECT_TRUE(one.gameLoaded);
    EXPECT_TRUE(one.sceneGone);
    EXPECT_TRUE(one.cameraFollows);
    EXPECT_TRUE(one.trailerJoined);
    EXPECT_TRUE(one.countsAtRestInGame);
    // The driving state starts: "CountdownFlash" holds the truck until its "go".
    EXPECT_TRUE(one.driving);
    EXPECT_TRUE(one.heldBeforeGo);
    EXPECT_TRUE(one.goFromMovie);
    EXPECT_EQ(one.controlAfterGo, VehicleMover::CONTROL_PLAYER);
    // The frame through the game camera: the rig ahead of the camera on the road, the
    // trailer's white box with the red roof of the cab over its front, the level's grass on
    // either side (above the HUD's map and speedometer).
    ASSERT_GT(one.game.width, 0);
    for (const int shift : {16, 8, 0}) {
        EXPECT_GT(MeanChannel(one.game, 305, 285, 335, 325, shift), 200.0) << "the trailer's white box";
    }
    // (Heading west under block 1's low amber sun, the roof is in its own shade.)
    EXPECT_GT(MeanChannel(one.game, 300, 264, 340, 274, 16), 140.0) << "the cab's red roof";
    EXPECT_LT(MeanChannel(one.game, 300, 264, 340, 274, 8), 120.0) << "the cab's red roof";
    EXPECT_GT(MeanChannel(one.game, 300, 264, 340, 274, 16), MeanChannel(one.game, 300, 264, 340, 274, 8) + 60.0)
        << "the cab's red roof";
    for (const int x : {40, 520}) EXPECT_TRUE(IsGrass(one.game, x, 270, x + 80, 330)) << "the grass at x " << x;
    // The journey starts outside Dunmore, the starting town, on the westbound lane facing
    // west: three seconds of throttle take it along the road, and braked and left standing
    // it stays within 5 cm for a second.
    EXPECT_NEAR(one.truckAt.x, 428.0f, 1.0f);
    EXPECT_NEAR(one.truckAt.z, 132.0f, 1.0f);
    EXPECT_GT(one.drivenAlongRoad, 5.0f);
    EXPECT_GE(one.driveFramesLooked, 17);
    EXPECT_EQ(one.driveFramesOnGrass, one.driveFramesLooked);
    EXPECT_EQ(one.driveFramesWithSky, one.driveFramesLooked) << "the sky follows the truck";
    EXPECT_LT(one.drivenAcross, 2.0f);
    const Vec3 crept = one.standTo - one.standFrom;
    EXPECT_LT(crept.Length(), 0.05f);
    // The HUD over the drive: driver 32's dial (128 x 128) with its right and bottom
    // edges at 615 and 470; its needle at 135 + 270 / 140 degrees a mph, plus the
    // quarter turn, clockwise from up: near the lower left as the truck settles, further
    // round at speed.
    // The mini-map of the opening mission's "miss0map.arc" centred on the truck, its
    // yellow arrow at the map's centre (91, 406), the level's "MAPFILE" tint on its mask.
    EXPECT_TRUE(one.hudAtRestInDrive);
    ASSERT_EQ(one.hud.size(), 2u);
    EXPECT_GT(one.hud[1].mph, one.hud[0].mph + 5.0f) << "the truck under way, the needle further round";
    for (const HudFrame& f : one.hud) {
        EXPECT_TRUE(f.visible && f.speedoShown && f.mapShown);
        EXPECT_EQ(f.dialX, 615.0f - 128.0f);
        EXPECT_EQ(f.dialY, 470.0f - 128.0f);
        const float needle = 135.0f + f.mph * 270.0f / 140.0f + 90.0f;
        EXPECT_GE(NeedlePoints(f, needle), 2) << "the needle at " << needle << " degrees for " << f.mph << " mph";
        EXPECT_EQ(NeedlePoints(f, needle + 90.0f), 0);
        EXPECT_EQ(NeedlePoints(f, needle - 90.0f), 0);
        EXPECT_TRUE(f.mapSetUp);
        EXPECT_TRUE(f.centredOnTruck);
        EXPECT_EQ(f.maskColour, 0xFFE6DCBEu);
        EXPECT_TRUE(IsPlayerArrow(HudPixel(f.image, 91, 404)));
    }
    // Alt+F4 in the game asks the question; 'Y' ends the program.
    EXPECT_TRUE(one.yesFocused);

    // TRUCKER1.GVX is a whole good save; nothing is left of its writing.
    {
        std::ifstream in(save, std::ios::binary);
        ASSERT_TRUE(in.good()) << save;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(SaveFiles::CheckBytes(bytes.data(), bytes.size()), SaveFiles::Check::Good);
    }
    EXPECT_FALSE(fs::exists(save + ".lock"));
    EXPECT_FALSE(fs::exists(save + ".tmp"));
    EXPECT_NE(one.career.find("name TRUCKER1\ncharacter 32\n"), std::string::npos) << one.career;

    // --- Run 2: start, load from the list, the character's sounds, the main menu. ---
    const RunRecord two = Play(2);
    // The same start; then the save list, the load as its child, the list again as it
    // leaves, the switch to the loaded driver's sounds, the main menu and its question.
    expected = boot;
    for (const char* name : {"GSPCLoadSaveState", "GSPCLoadGameState", "GSPCLoadSaveState", "GSCharSoundLoadState",
                             "GSProfileMenuState", "GSMainMenuState", "GSConfirmDialogState"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(two.states, expected) << Joined(two.states);
    EXPECT_EQ(two.logos, one.logos);

    EXPECT_EQ(two.titleSteps, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(two.loadShown);
    EXPECT_TRUE(two.loadFocused) << "a save is there: load has the first focus";
    EXPECT_FALSE(two.newCareerFocused);
    EXPECT_EQ(two.label, u"TRUCKER1") << "the list shows the save by its name";
    ASSERT_GT(two.list.width, 0);
    EXPECT_GT(YellowPixels(two.list, two.labelRect), 20) << "the focused label is drawn";
    EXPECT_EQ(two.heard, (std::vector<std::string>{"SAVE_LOADED"})) << "the load's word to the list";
    ASSERT_EQ(two.buttons.size(), size_t(GSMainMenuState::BUTTON_COUNT));
    EXPECT_TRUE(two.countsAtRest);
    EXPECT_EQ(two.career, one.careerInDrive) << "the loaded career is the one the journey's set-up saved";
    EXPECT_TRUE(two.quitFromMenu);

    // Both runs wrote only the save and the backup its later writes keep, in the documents
    // folder (and the single-instance lock, in the fixture's lock folder); the game's
    // folder is as it was.
    EXPECT_EQ(FilesBelow(tree.game()), gameFilesBefore);
    for (const std::string& file : FilesBelow(tree.root())) {
        if (file.rfind("game/", 0) == 0 || file.rfind("locks/", 0) == 0) continue;
        EXPECT_TRUE(file == "docs/Gravonne/TRUCKER1.GVX" || file == "docs/Gravonne/TRUCKER1.GVX.bak") << file;
    }
}

} // namespace

} // namespace milestone_career_test
