// The flying movers in the played game: the whole game headless on the demo tree; once
// the driving state has handed the truck over, the police helicopter, its officer and
// the UFO are made by the game's character factory from their demo scripts, with
// stand-ins for their encounter states ("GSCopState" and "GSUFOState", which only listen)
// under the top state:
//  - the helicopter, placed 20 above and 10 beside the rig, follows the trailer for 7.5
//    s, hovers, lets the officer drop onto the trailer's "cop" node (he tells "GSCopState"
//    "HeliCopLanded" from then on) and climbs to 100 above the trailer;
//  - the UFO swoops onto the truck, settles over it with its beam out, hovers (telling
//    "GSUFOState" "TAKESTOCK") and flies away until it is gone.
// Frames read back show the helicopter's cyan rotor on every second frame, the UFO's
// magenta beam sheet and its red rim lights, beyond what the frame before them shows (the
// trailer's red rear lamps are in the chase view from the start).

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScriptedMovers.h"
#include "StandInState.h"

#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/GSUFO.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSCopState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "scene/T_NODE.h"
#include "states/BaseState.h"
#include "states/GSMessage.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace flying_movers_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr float kFrame = 0.05f; // three fixed steps a frame

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

GSDrivingState* Driving() {
    GSGameState* game = GSGameState::GetInstance();
    return game ? dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2)) : nullptr;
}

// Pixels of a frame plainly of one of the test's colours.
struct Colours {
    int rotor = 0; // cyan blades
    int beam = 0;  // magenta sheet
    int rim = 0;   // red lights
};
Colours Count(const TestImage& image) {
    Colours c;
    for (uint32_t p : image.argb) {
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        if (g > 170 && b > 170 && r < 80) ++c.rotor;
        if (r > 170 && b > 170 && g < 130) ++c.beam;
        if (r > 170 && g < 60 && b < 60) ++c.rim;
    }
    return c;
}

enum Phase { BOOT, SCENE, FLY, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    bool made = false;
    std::vector<std::string> copTexts, ufoTexts;
    int followFrames = -1;
    float dropGap = -1.0f;  // the officer's distance from the cop node once landed
    int landedFrames = 0;
    float climbHeight = 0.0f;
    std::vector<int> ufoModes;
    Colours before, most;
    int rotorFrames = 0, rotorlessFrames = 0;
    bool beamAimed = false;
    float beamSize = 0.0f;
    bool beamPicture = false; // the picture the projector throws, with its texture
    int gameCopPhase = -1;    // the game's own police state's phase at the end, if one runs
};

struct FlyingMoversLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull);
        lastFrame = 1400;
    }
};

} // namespace

TEST_F(FlyingMoversLoop, TheHelicopterDropsItsOfficerAndTheUFOTakesStockAndFlies) {
    DrawPictures();
    Seen seen;
    LogCapture log;
    GSPoliceHelicopter* heli = nullptr;
    GSPoliceCharacter* officer = nullptr;
    GSUFO* ufo = nullptr;
    TrailerPin* pin = nullptr;
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        switch (seen.phase) {
        case BOOT:
            if (TitleUp() && levelrun::StartCareerGame(kDriver, "Flyer")) next(SCENE, "scene");
            break;
        case SCENE: {
            GSDrivingState* driving = Driving();
            if (game == nullptr || game->GetChild() != nullptr || truck == nullptr || trailer == nullptr ||
                driving == nullptr || driving->GetLoadStep() <= 6) {
                if (seen.since > 600) next(DONE, "no scene");
                break;
            }
            if (seen.since < 40) break; // the camera settles behind the rig
            heli = MakeFromScript<GSPoliceHelicopter>("POLICEHELI_SCR", "POLICEHELI.chr");
            officer = MakeFromScript<GSPoliceCharacter>("POLICEMAN_SCR", "POLICEMAN.chr");
            ufo = MakeFromScript<GSUFO>("UFO_SCR", "UFO.chr");
            seen.made = heli && officer && ufo && heli->GetRotor() && heli->GetRopeNode() &&
                        ufo->GetBeam().object && ufo->GetBeam().image;
            if (!seen.made) {
                next(DONE, "not made");
                break;
            }
            GSTopState::Instance()->SpawnSubState(60, new StandInState("GSCopState", &seen.copTexts), false, false);
            GSTopState::Instance()->SpawnSubState(61, new StandInState("GSUFOState", &seen.ufoTexts), false, false);
            // The helicopter 20 above and 10 beside the player, the officer under it.
            heli->Reset();
            heli->SetPosition(truck->GetPosition() + truck->ToWorld(Vec3{10.0f, 20.0f, 0.0f}));
            heli->SetTrailer(trailer);
            heli->SetOfficer(officer);
            officer->Reset();
            officer->AttachTo(trailer);
            if (officer->m_CopNode == nullptr) {
                pin = new TrailerPin(trailer);
                officer->m_CopNode = pin;
            }
            officer->AttachToRope(heli);
            heli->FollowPlayerTrailer();
            // The UFO above the road ahead, the player's truck its target.
            ufo->Reset();
            ufo->SetPosition(truck->GetPosition() + truck->ToWorld(Vec3{0.0f, 40.0f, 60.0f}));
            ufo->SetTarget(truck);
            ufo->StartAttack();
            next(FLY, "fly");
            break;
        }
        case FLY: {
            if (heli->GetPhase() == GSPoliceHelicopter::FOLLOWING) seen.followFrames = seen.since;
            if (officer->GetMode() == GSPoliceCharacter::MODE_LANDED) ++seen.landedFrames;
            if (seen.landedFrames == 5) {
                Vec3 cop{0.0f, 0.0f, 0.0f};
                officer->m_CopNode->GetWorldPosition(&cop);
                seen.dropGap = (officer->GetPosition() - cop).Length();
            }
            if (seen.ufoModes.empty() || seen.ufoModes.back() != ufo->GetMode()) seen.ufoModes.push_back(ufo->GetMode());
            // Frames read back, one after another, while the helicopter hangs over the rig.
            if (heli->GetPhase() >= GSPoliceHelicopter::FIRST_HOVER && heli->GetPhase() <= GSPoliceHelicopter::SECOND_HOVER &&
                seen.since < 400) {
                const Colours c = Count(Presented());
                if (c.rotor > seen.before.rotor + 8) ++seen.rotorFrames;
                if (c.rotor <= seen.before.rotor + 2) ++seen.rotorlessFrames;
                seen.most.rotor = std::max(seen.most.rotor, c.rotor);
            }
            if (ufo->GetMode() == GSUFO::ATTACKING || ufo->GetMode() == GSUFO::HOVERING) {
                if (seen.since % 3 == 0) {
                    const Colours c = Count(Presented());
                    seen.most.beam = std::max(seen.most.beam, c.beam);
                    seen.beamAimed = ufo->GetBeam().aimed != 0;
                    seen.beamSize = std::max(seen.beamSize, ufo->GetBeam().size);
                    const Sprite2D* picture = ufo->GetBeam().image;
                    seen.beamPicture = picture != nullptr && picture->GetMaterial() != nullptr;
                    seen.most.rim = std::max(seen.most.rim, c.rim);
                }
            }
            if (heli->GetPhase() == GSPoliceHelicopter::DONE && ufo->GetMode() == GSUFO::GONE) {
                seen.climbHeight = heli->GetPosition().y - trailer->GetPosition().y;
                if (g_CurrentCopState != nullptr) seen.gameCopPhase = g_CurrentCopState->GetPhase();
                next(DONE, "done");
            } else if (seen.since > 800) {
                next(DONE, "too long");
            }
            break;
        }
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    delete pin;
    ASSERT_EQ(seen.reached, "done") << log.text();
    // The helicopter: 7.5 s of following, the officer landed on the cop node and
    // announced on every update, the climb to 100 above the trailer.
    EXPECT_NEAR(seen.followFrames * kFrame, 7.5f, 2 * kFrame);
    EXPECT_GE(seen.dropGap, 0.0f);
    EXPECT_LT(seen.dropGap, 0.01f);
    // He announces "HeliCopLanded" on every update. The career may run the game's own
    // police state, also named "GSCopState": a walk of the state tree reaches both, while
    // a repeat that the top state's route cache still holds goes only to the one it
    // remembers; so the stand-in hears at least the first.
    const auto landed = std::count(seen.copTexts.begin(), seen.copTexts.end(), "HeliCopLanded");
    EXPECT_GE(landed, 1) << seen.landedFrames << " frames landed; the game's police phase " << seen.gameCopPhase;
    EXPECT_NEAR(seen.climbHeight, 100.0f, 5.0f);
    // The UFO: swoop, hover, away, gone; "TAKESTOCK" once.
    EXPECT_EQ(seen.ufoModes, (std::vector<int>{GSUFO::ATTACKING, GSUFO::HOVERING, GSUFO::RUNNING_AWAY, GSUFO::GONE}));
    EXPECT_EQ(std::count(seen.ufoTexts.begin(), seen.ufoTexts.end(), "TAKESTOCK"), 1);
    // What the frames showed.
    EXPECT_EQ(seen.before.rotor, 0);
    EXPECT_EQ(seen.before.beam, 0);
    EXPECT_LT(seen.before.rim, 400) << "no more red than the trailer's rear lamps";
    EXPECT_GT(seen.rotorFrames, 3) << "the rotor drawn " << seen.most.rotor;
    EXPECT_GT(seen.rotorlessFrames, 3) << "and not drawn on the frames between";
    // The beam deployed, aimed at the camera, its magenta sheet in the picture; the
    // picture its projector throws is the archive's sprite with its texture.
    EXPECT_TRUE(seen.beamAimed);
    EXPECT_FLOAT_EQ(seen.beamSize, GSUFO::BEAM_SIZE);
    EXPECT_GT(seen.most.beam, 50) << "the beam's sheet";
    EXPECT_TRUE(seen.beamPicture);
    EXPECT_GT(seen.most.rim, seen.before.rim + 5) << "the rim lights";
}

} // namespace flying_movers_loop_test
