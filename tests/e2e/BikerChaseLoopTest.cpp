// The biker chase in the played game: the whole game headless on the demo tree. A new
// career (its opening story left out) starts with ten units of cargo on the trailer and the
// bikers' cheat (10) on, so the driving state's chase event starts the biker chase (local
// 6, mode 12): its roaming manager brings in the gang's three bikes ("MotorBike1.veh",
// mover 154) and the character loading their riders ("BIKER_c.chr", mover 291, the first
// with "biker_riding.csa"). Once the chase is ready the route tracker hands the bikes out
// as traffic and each one spawned takes a rider onto its seat.
//
// The player drives east at 3 units a second, a speed the bikes keep up with. The first
// bike is set down behind the trailer and runs into its back until the chase has counted
// nine hits, so that the gang's next roll (every 5 s) attacks for sure. Attacking, the bike
// rides beside the trailer; its rider stands up, leaps across and rides on the trailer's
// "Bikerpos" node, the camera in the attack's mode and the bike handed over (control mode
// 11). A frame read back with him drawn and one with him hidden differ by his figure. The
// grab meter fills in 5 s and he throws a crate of the cargo off the back. Once his ride
// lets him fall (its time past 200), hard swerves shake him off: he falls, the chase
// pays the shake-off bonus and follows again, with the camera given back. Driven on into
// the first town the chase ends, with the counts at rest and no gallery prize for an
// escape without loss.

#include "EncounterRun.h"
#include "GameLoop.h"
#include "LevelRun.h"
#include "PlainOpeningGame.h"

#include "actors/characters/GSBikerCharacter.h"
#include "actors/vehicles/GSBiker.h"
#include "gameplay/encounters/GSBikerState.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSCratePickup.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "trading/world/CheatTable.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/CollisionGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace biker_chase_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr int32_t kAboard = 10;
constexpr float kRigSpeed = 3.0f;
// The first town's region begins at x 190: the rig is set down just before it.
constexpr float kTownApproachX = 185.0f;

constexpr uint64_t kCloseLook = 50'000'000ull; // three fixed steps a frame
constexpr uint64_t kQuickPass = 150'000'000ull; // nine

struct BikerChaseLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(kQuickPass);
        lastFrame = 1200;
    }
};

// A new career with cargo aboard and the bikers' cheat on (starting a career resets the
// cheats, so it is turned on after).
bool StartBikerCareer() {
    LeaveOutOpeningStory();
    if (!levelrun::StartCareerGame(kDriver, "Rider")) return false;
    CareerState& career = g_PlayerProfile->GetCareer();
    career.m_TrailerHold.Clear();
    ResourceDef* cargo = TrailerCargo(career.m_TrailerHold);
    if (cargo == nullptr || career.m_TrailerHold.AddCargo(cargo, kAboard, 10) != kAboard) return false;
    if (!CheatTable::IsOn(CheatTable::DRIVING_2)) CheatTable::Toggle(CheatTable::DRIVING_2);
    return true;
}

// The bike set down at (x, z) in the trailer's own axes with its heading, moving ahead at
// `speed`.
void PlaceByTrailer(GSBiker* bike, float x, float z, float speed) {
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    Matrix4 rows = trailer->GetMatrix();
    rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
    bike->PlaceOnLand(trailer->GetPosition() + trailer->ToWorld(Vec3{x, 0.0f, z}), rows, true, 0.2f, false);
    bike->SetLinearVelocity(Vec3{rows.m[8], 0.0f, rows.m[10]} * speed);
    if (bike->m_Brain) bike->m_Brain->resetPathCursors();
}

// The rig kept moving ahead at the run's speed, thrown `side` units a second sideways
// (a hard swerve when the sign changes from frame to frame).
void DriveRig(float side) {
    const Matrix4& m = GSGameState::GetPlayerTruck()->GetMatrix();
    const Vec3 ahead{m.m[8], 0.0f, m.m[10]}, right{m.m[0], 0.0f, m.m[2]};
    for (VehicleMover* v : {GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()}) {
        if (v != nullptr) v->SetLinearVelocity(ahead * kRigSpeed + right * side);
    }
}

int32_t NodeOf(GSBikerCharacter* rider) {
    MoveMan* moves = rider ? rider->GetMoveMan() : nullptr;
    MoveNode* node = moves ? moves->GetCurrentNode() : nullptr;
    return node ? node->GetId() : -1;
}

int32_t CameraMode() { return GSCamera::s_Instance ? GSCamera::s_Instance->GetGSMode() : -1; }

int32_t ShakeoffTally() { return g_PlayerProfile->GetCareer().GetBonusTally().GetLineValue(GSBikerState::kTallyShakeoff); }

enum Phase { BOOT, CHASE, RAMMING, ATTACK, BOARDING, RIDING, SWERVING, FALLING, TOWN, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    // The chase's start.
    float chaseSeen = -1.0f, readySeconds = -1.0f;
    int framesWithoutBike = 0;
    int32_t bikes = 0, riders = 0;
    bool seated = false; // a spawned bike carries a rider on its seat
    // The attack.
    int32_t hits = -1;
    float hitsAt = -1.0f, attackAfterHits = -1.0f;
    bool stoodUp = false, leapt = false;
    float attackStart = -1.0f;
    int32_t attackCamera = -1, cameraBefore = -1;
    bool bikeHandedOver = false;
    // The ride.
    float worstSeatOffset = -1.0f;
    TestImage shown, hidden;
    int ridingFrames = 0;
    float stealAfter = -1.0f;
    float introLength = -1.0f; // the widget's intro clip, after which its meter runs
    int32_t usedBefore = -1, usedAfter = -1;
    float crateStartOffset = -1.0f, crateRise = -1.0f;
    bool crateTimed = false;
    // The shake-off.
    bool fallPose = false;
    int32_t tallyBefore = -1, tallyAfter = -1;
    int32_t phaseAfterFall = -1, cameraAfterFall = -1;
    bool riderGone = false;
    // The end.
    bool galleryNoLoss = true;
    RestCounts rest;
};

} // namespace

TEST_F(BikerChaseLoop, TheGangAttacksARiderBoardsThrowsACrateAndIsShakenOffByHardSwerves) {
    DrawPictures();
    Seen seen;
    LogCapture log;
    GSBiker* bike = nullptr;
    GSBikerCharacter* rider = nullptr;
    GSTimedCratePickup* crate = nullptr;
    Vec3 crateStart{0, 0, 0};
    float swerve = 2.5f;
    OnFramesAfterBoot([&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSBikerState* chase = g_CurrentBikerState;
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        if (seen.phase > CHASE && seen.phase < TOWN && (chase == nullptr || truck == nullptr)) {
            next(DONE, "the chase went early");
            return;
        }
        switch (seen.phase) {
        case BOOT:
            if (seen.since == 1) {
                ASSERT_TRUE(StartBikerCareer());
                next(CHASE, "chase");
            }
            break;
        case CHASE:
            if (chase != nullptr && seen.chaseSeen < 0.0f) seen.chaseSeen = g_GameTimeSeconds;
            if (chase != nullptr && truck != nullptr && chase->GetPlayStep() == 4) {
                if (seen.readySeconds < 0.0f) {
                    seen.readySeconds = g_GameTimeSeconds - seen.chaseSeen;
                    // On the road east, as the route tracker's traffic expects of its focus.
                    levelrun::PlaceRig(Vec3{60.0f, 0.5f, 124.0f}, 90.0f, kRigSpeed);
                }
                DriveRig(0.0f);
                seen.bikes = chase->GetBikeCount();
                seen.riders = chase->GetRiderCount();
                // The route tracker has spawned a bike: its rider sits on it.
                for (int32_t i = 0; i < chase->GetBikeCount() && bike == nullptr; ++i) {
                    GSBiker* b = chase->GetBike(i);
                    if (b == nullptr || !b->IsEnabled()) continue;
                    for (int32_t r = 0; r < chase->GetRiderCount(); ++r) {
                        GSBikerCharacter* c = chase->GetRider(r);
                        if (c != nullptr && c->IsEnabled() && c->m_InUse && c->GetRiddenVehicle() == b) {
                            bike = b;
                            rider = c;
                        }
                    }
                }
                if (bike == nullptr) {
                    // The route tracker tries a spawn at least every 3 s, picking from
                    // its whole pool (the traffic too).
                    if (++seen.framesWithoutBike > 300) next(DONE, "no bike spawned");
                    break;
                }
                seen.seated = NodeOf(rider) == GSBikerCharacter::SEATED && rider->GetPose() == GSHijacker::POSE_IDLE;
                next(RAMMING, "ramming");
            } else if (seen.since > 900) {
                // Its load goes at the streaming worker's pace: more frames on a busy machine.
                next(DONE, "no chase");
            }
            break;
        case RAMMING:
            DriveRig(0.0f);
            // Behind the trailer's back, pushed on into it at 2 units a second over its speed.
            if (chase->GetHitCount() < 9) {
                const float rear = trailer->m_Geometry->GetBoundsMin().z;
                if (seen.since == 1 || trailer->ToLocal(bike->GetPosition()).z < rear - 3.0f) {
                    PlaceByTrailer(bike, 0.0f, rear - 1.2f, kRigSpeed + 2.0f);
                } else {
                    const Matrix4& m = trailer->GetMatrix();
                    bike->SetLinearVelocity(Vec3{m.m[8], 0.0f, m.m[10]} * (kRigSpeed + 2.0f));
                }
            } else if (seen.hits < 0) {
                seen.hits = chase->GetHitCount();
                seen.hitsAt = g_GameTimeSeconds;
                PlaceByTrailer(bike, 0.0f, trailer->m_Geometry->GetBoundsMin().z - 8.0f, kRigSpeed);
            }
            if (chase->GetPhase() == GSBikerState::ATTACKING) {
                seen.attackAfterHits = seen.hits < 0 ? -1.0f : g_GameTimeSeconds - seen.hitsAt;
                seen.cameraBefore = CameraMode();
                // Beside the trailer's back, where the bike's leap test holds.
                PlaceByTrailer(bike, 2.2f, -trailer->m_Geometry->GetBoundsMax().z - 2.0f, kRigSpeed);
                next(ATTACK, "attack");
            } else if (seen.since > 260) {
                next(DONE, "no attack");
            }
            break;
        case ATTACK:
        case BOARDING:
            DriveRig(0.0f);
            seen.stoodUp = seen.stoodUp || NodeOf(rider) == GSBikerCharacter::STANDING;
            seen.leapt = seen.leapt || NodeOf(rider) == GSBikerCharacter::LEAPING;
            if (seen.phase == ATTACK && chase->GetPhase() == GSBikerState::ABOARD) {
                seen.attackStart = g_GameTimeSeconds;
                const FlashDialog& clip = chase->Widget().Dialog();
                seen.introLength = clip.LabelTime("intro_end") - clip.LabelTime("intro_start");
                seen.attackCamera = CameraMode();
                seen.phase = BOARDING;
            }
            if (rider->GetRiddenVehicle() == trailer && NodeOf(rider) == GSBikerCharacter::RIDING) {
                seen.bikeHandedOver = bike->m_ControlMode == 11;
                seen.usedBefore = g_PlayerProfile->GetCareer().m_TrailerHold.GetUsedSpace();
                next(RIDING, "riding");
            } else if (seen.since > 300) {
                next(DONE, "no boarding");
            }
            break;
        case RIDING: {
            DriveRig(0.0f);
            ++seen.ridingFrames;
            // Read back from the scene: his root bone over the trailer's ride node.
            if (rider->m_Attached && rider->m_Instance != nullptr) {
                Vec3 bone{0, 0, 0}, seat{0, 0, 0};
                if (T_INSTANCE* b = rider->m_Instance->FindChild("Bip01")) b->GetWorldPosition(&bone);
                if (T_INSTANCE* s = trailer->m_Instance->FindChild("Bikerpos")) s->GetWorldPosition(&seat);
                seen.worstSeatOffset = std::max(seen.worstSeatOffset, std::hypot(bone.x - seat.x, bone.z - seat.z));
            }
            // Two frames with no time between them, with him drawn and hidden.
            if (seen.ridingFrames == 5) SetFramePace(0);
            if (seen.ridingFrames == 7) seen.shown = Presented();
            if (seen.ridingFrames == 8) rider->SetVisible(false);
            if (seen.ridingFrames == 10) {
                seen.hidden = Presented();
                rider->SetVisible(true);
                SetFramePace(kQuickPass);
            }
            if (crate == nullptr && chase->GetCratePickup() != nullptr) {
                crate = chase->GetCratePickup();
                seen.stealAfter = g_GameTimeSeconds - seen.attackStart;
                seen.usedAfter = g_PlayerProfile->GetCareer().m_TrailerHold.GetUsedSpace();
                seen.crateTimed = ObjectCast<GSTimedCratePickup>(crate) != nullptr;
                crateStart = crate->GetPosition();
                Vec3 foot = rider->GetPosition();
                rider->GetLeftFootPosition(&foot);
                seen.crateStartOffset = (crateStart - (foot + Vec3{0.0f, 1.0f, 0.0f})).Length();
                seen.crateRise = 0.0f;
            }
            if (crate != nullptr && chase->GetCratePickup() == crate) {
                seen.crateRise = std::max(seen.crateRise, crate->GetPosition().y - crateStart.y);
            }
            if (crate != nullptr && rider->IsActive()) {
                // Swerves from frame to frame a twentieth of a second apart.
                SetFramePace(kCloseLook);
                seen.tallyBefore = ShakeoffTally();
                next(SWERVING, "swerving");
            } else if (seen.since > 300) {
                next(DONE, "no theft");
            }
            break;
        }
        case SWERVING:
            // Hard left and right, from frame to frame.
            swerve = -swerve;
            DriveRig(swerve);
            if (rider->GetPose() == GSHijacker::POSE_FALL_FIRST || rider->GetPose() == GSHijacker::POSE_FALL_SECOND) {
                seen.fallPose = true;
                SetFramePace(kQuickPass);
                next(FALLING, "falling");
            } else if (seen.since > 40) {
                next(DONE, "no fall");
            }
            break;
        case FALLING:
            DriveRig(0.0f);
            if (ShakeoffTally() != seen.tallyBefore) {
                seen.tallyAfter = ShakeoffTally();
                seen.phaseAfterFall = chase->GetPhase();
                seen.cameraAfterFall = CameraMode();
                seen.riderGone = !rider->IsEnabled() && !rider->m_InUse;
                levelrun::PlaceRig(Vec3{kTownApproachX, 0.5f, 124.0f}, 90.0f, kRigSpeed);
                next(TOWN, "town");
            } else if (seen.since > 100) {
                next(DONE, "not shaken off");
            }
            break;
        case TOWN:
            if (chase != nullptr) {
                DriveRig(0.0f);
            }
            if (chase == nullptr) {
                seen.galleryNoLoss = g_GameWorld->m_GalleryMap.m_Conditions[GSBikerState::kNoLossGallery].met != 0;
                seen.rest.Read();
                next(DONE, "done");
            } else if (seen.since > 300) {
                next(DONE, "the chase did not end");
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    CheatTable::Reset();
    ASSERT_EQ(seen.reached, "done") << log.text();
    // Ready well within the 30 s bound that its riders' load used to wait out for the two
    // riders no bike had taken yet (a few seconds; more while a busy machine streams slowly).
    EXPECT_GE(seen.readySeconds, 0.0f);
    EXPECT_LT(seen.readySeconds, 20.0f);
    EXPECT_EQ(seen.bikes, GSBikerState::kMaxBikes);
    EXPECT_EQ(seen.riders, GSBikerState::kMaxBikes);
    EXPECT_TRUE(seen.seated) << "the spawned bike's rider sits on it (node 500, idle)";
    EXPECT_TRUE(log.contains("SPAWN BIKER"));
    // Nine hits make the next roll, at most 5 s on, attack (one frame's 0.15 s of slack).
    EXPECT_GE(seen.hits, 9);
    EXPECT_GE(seen.attackAfterHits, 0.0f);
    EXPECT_LE(seen.attackAfterHits, GSBikerState::kCheckSeconds + 0.15f);
    EXPECT_TRUE(seen.stoodUp);
    EXPECT_TRUE(seen.leapt);
    EXPECT_EQ(seen.attackCamera, 6) << "the attack's camera mode";
    EXPECT_TRUE(seen.bikeHandedOver) << "the bike in control mode 11 once he landed";
    EXPECT_GE(seen.worstSeatOffset, 0.0f);
    EXPECT_LT(seen.worstSeatOffset, 0.05f) << "his bone stays over the trailer's ride node";
    const FrameDiff diff = DiffFrames(seen.shown, seen.hidden);
    // His black leather panel (0.5 by 1.2), lit dark grey; the HUD's clock may flash between
    // the two frames, so only his colour is counted.
    EXPECT_GT(diff.darkGrey, 300) << "he is drawn on the trailer";
    // The grab meter: once the widget's intro ("Bikers_ENG") has shown it, 0 to 100 at 20 a
    // second (seen to a frame either side).
    EXPECT_GT(seen.introLength, 0.0f);
    EXPECT_NEAR(seen.stealAfter, seen.introLength + 100.0f / GSBikerState::kGrabRate, 0.3f);
    EXPECT_TRUE(seen.crateTimed);
    // 1 to half of the 10 aboard.
    EXPECT_GE(seen.usedBefore - seen.usedAfter, 1);
    EXPECT_LE(seen.usedBefore - seen.usedAfter, kAboard / 2);
    EXPECT_EQ(seen.usedBefore, kAboard);
    EXPECT_LT(seen.crateStartOffset, 0.5f) << "thrown from 1.0 over his left foot";
    EXPECT_GT(seen.crateRise, 0.1f) << "thrown upward";
    EXPECT_TRUE(seen.fallPose);
    EXPECT_EQ(seen.tallyAfter - seen.tallyBefore, 110) << "the demo world's biker shake-off bonus";
    EXPECT_EQ(seen.phaseAfterFall, GSBikerState::FOLLOWING);
    EXPECT_EQ(seen.cameraAfterFall, seen.cameraBefore) << "the camera given back";
    EXPECT_TRUE(seen.riderGone);
    EXPECT_FALSE(seen.galleryNoLoss) << "cargo was lost";
    EXPECT_EQ(seen.rest.cameraBlock, 0);
    EXPECT_EQ(seen.rest.pauseBlock, 0);
    EXPECT_EQ(seen.rest.fades, 0);
    EXPECT_EQ(seen.rest.loadScreens, 0);
}

} // namespace biker_chase_loop_test
