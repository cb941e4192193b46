// The vehicle script: the VEHICLE-MOVER scope's keywords and sub-readers, the body's
// keywords (STABILIZER, CENTER-OF-MASS, the levels of detail), cameras kept and dropped,
// parts that are not read yet, unknown words, damaged scripts, the AI parameters, the
// traffic colours and the colour blend.

#include "VehicleFixture.h"
#include "camera/CameraDefinition.h"
#include "vehicle/Brakes.h"
#include "vehicle/Clutch.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Steering.h"
#include "vehicle/TrafficColours.h"
#include "vehicle/VehicleEffects.h"

#include <cmath>
#include <string>

namespace vehicle_script_test {

namespace {

// Counts the script errors a reader reports while it is alive.
struct ErrorCount {
    // The hook is a lambda without captures, so it can only reach static state; that is why the
    // count is static and set back to zero here. Two of these alive at once would share one count,
    // and the later one would clear it.
    explicit ErrorCount(ScriptReader& r) : reader(r) {
        s_Count = 0;
        reader.SetErrorHook([](const char*) {
            ++s_Count;
            return 0;
        });
    }
    // Unhooks the reader, so errors after this object's life are no longer counted. It sets null
    // and does not put back a hook that was there before.
    ~ErrorCount() { reader.SetErrorHook(nullptr); }
    int count() const { return s_Count; }
    static inline int s_Count = 0;
    ScriptReader& reader;
};

// A box 2 wide, 1 high and 4 long whose middle is raised by 1, so it spans y 0.5 to 1.5; the tests
// below derive their expected numbers from this and from the mass of 2000. The trailing space
// keeps the closing brace apart from the word that follows.
constexpr const char* kBody = "MOVER { NAME car DYNAMICS MASS 2000 DIMENTIONS 2 1 4 0 1 0 } ";

// Puts the given words in a VEHICLE-MOVER scope behind the standard body and closes the scope
// itself, so the argument must have balanced braces. Tests that need another body or a broken
// scope write out the whole text.
std::string Vehicle(const std::string& scope) { return std::string(kBody) + "VEHICLE-MOVER { " + scope + " }"; }

TEST_F(VehicleFixture, TheStabilizerIsAConeOfTheUpAxisWithStiffnessAndDampingByMass) {
    // The angle is in degrees and is used whole as the cone's half angle: 22.5 x pi / 180 =
    // 0.3927. With a strength of 1.0 and a mass of 2000, the stiffness is 1000 times the mass and
    // the damping 1500 times.
    VehicleMover* v = Read(Vehicle("STABILIZER 1.0 22.5 REMOVE-CONSTRAINT-ON-COLLISION 5000"));
    ASSERT_NE(v->m_Stabilizer, nullptr);
    EXPECT_NEAR(MdtConeLimitGetConeHalfAngle(v->m_Stabilizer), 0.3927f, 1e-4f);
    EXPECT_FLOAT_EQ(MdtConeLimitGetStiffness(v->m_Stabilizer), 2000000.0f);
    EXPECT_FLOAT_EQ(MdtConeLimitGetDamping(v->m_Stabilizer), 3000000.0f);
    float axis[3];
    MdtConeLimitGetAxis(v->m_Stabilizer, axis);
    EXPECT_FLOAT_EQ(axis[1], 1.0f);
    EXPECT_TRUE(MdtConeLimitIsEnabled(v->m_Stabilizer)) << "enabled after the script";
    EXPECT_FLOAT_EQ(v->m_StabilizerBreakDamage, 5000.0f);
    // The contact group (made with the body) and the stabilizer took ids in turn.
    EXPECT_EQ(MdtContactGroupGetId(v->m_ContactGroup) + 1, MdtConeLimitGetId(v->m_Stabilizer));
    // A centre-of-mass change leaves it as it was; the damage code removes it.
    v->SetCenterOfMass(Vec3{0.0f, 0.2f, 0.0f});
    EXPECT_TRUE(MdtConeLimitIsEnabled(v->m_Stabilizer));
    // With false the limit is only switched off and the pointer stays, so the next line can still
    // ask the kit about it; with true the pointer is cleared as well.
    v->RemoveStabilizer(false);
    EXPECT_FALSE(MdtConeLimitIsEnabled(v->m_Stabilizer));
    v->RemoveStabilizer(true);
    EXPECT_EQ(v->m_Stabilizer, nullptr);
}

TEST_F(VehicleFixture, AStabilizerWithoutABodyOrStrengthKeepsItsValuesAndMakesNothing) {
    // This MOVER scope has neither DYNAMICS nor a box, so there is no body to hold. The angle is
    // still stored, in the script's degrees and not in radians.
    VehicleMover* none = Read("MOVER { MASS 2000 } VEHICLE-MOVER { STABILIZER 1.0 30 }");
    EXPECT_EQ(none->m_Stabilizer, nullptr);
    EXPECT_FLOAT_EQ(none->m_StabilizerAngle, 30.0f);
    // Here the body exists and the strength of 0 alone prevents the limit.
    VehicleMover* weak = Read(Vehicle("STABILIZER 0 30"));
    EXPECT_EQ(weak->m_Stabilizer, nullptr);
}

TEST_F(VehicleFixture, CentreOfMassIsLoweredByATenthAndRaisedByTheBoxsBase) {
    // The box's base is at 1 - 0.5 = 0.5.
    VehicleMover* v = Read("MOVER { DYNAMICS MASS 1500 DIMENTIONS 2 1 4 0 1 0 CENTER-OF-MASS 0 1.1 0 } "
                           "VEHICLE-MOVER { }");
    // The script's 1.1 loses 0.1 and gains the base's 0.5: 1.1 - 0.1 + 0.5 = 1.5. The script's
    // copy, the current value and the body in the kit must all agree on it.
    EXPECT_FLOAT_EQ(v->m_ScriptCentreOfMass.y, 1.5f);
    EXPECT_FLOAT_EQ(v->m_CenterOfMass.y, 1.5f);
    float com[3];
    MdtBodyGetCenterOfMassRelativePosition(v->m_Body, com);
    EXPECT_FLOAT_EQ(com[1], 1.5f);
    EXPECT_FLOAT_EQ(v->GetPosition().y, -1.5f) << "the vehicle stands at minus its centre while it is read";
    // A reset takes the script's centre again.
    v->SetCenterOfMass(Vec3{0.0f, 0.0f, 0.0f});
    v->Reset();
    EXPECT_FLOAT_EQ(v->m_CenterOfMass.y, 1.5f);
}

TEST_F(VehicleFixture, TheScopesWordsSetTheirFields) {
    // The words follow each other without separators, so a word that took too few or too many
    // arguments would shift the ones behind it, and an unknown word ends the scope. The
    // HANDLING-OFFSET check, near the end of the text, therefore also covers the argument counts
    // of the words before it.
    VehicleMover* v = Read(Vehicle(
        "DRIVE-TYPE 2 APPLY-UPGRADE 4 DISK-EFFECTS USE-SCENE-DATA SPAWNABLE TRAFFIC SPAWN-DENSITY 0.3 PATH-TYPE 7 "
        "POSS-PATH-TYPE 9 PATH-MASK 3 COLOUR 260 DIAL speedo SHADOW 1 2 3 4 DOOR-OFFSETS 1 2 3 4 5 6 7 8 9 10 11 12 "
        "PASSENGER-OFFSETS 0 0 0 0 0 0 0 0 0 1 1 1 WHEEL-LODS 5 9 30 DISABLESKIDS MAX-ACCEL 4.5 "
        "HORN-SAMPLE SHARED horn 9000 110 CRASH-SAMPLE crash 7000 3 0.5 CLUNK-SAMPLE clunk "
        "HANDLING-OFFSET 0 -0.2 0.1 LATERAL-WHEEL-EFFECT 3"));
    EXPECT_EQ(v->m_DriveType, 2);
    EXPECT_EQ(v->m_DiskEffects, 1);
    EXPECT_EQ(v->m_UseSceneData, 1);
    EXPECT_EQ(v->m_DefaultControlMode, VehicleMover::CONTROL_TRAFFIC);
    EXPECT_EQ(v->m_Spawnable, 1);
    EXPECT_FLOAT_EQ(v->m_SpawnDensity, 0.3f);
    // Both path words write the second slot of their arrays, index 1, not the first.
    EXPECT_EQ(v->m_PathTypes[1], 7);
    EXPECT_EQ(v->m_PossiblePathTypes[1], 9);
    // COLOUR's 260 is 256 + 4, so cutting it to one byte leaves 4.
    EXPECT_EQ(v->m_LodLimit, 4) << "the low 8 bits";
    EXPECT_EQ(v->m_DialSet, -1);
    // The twelve numbers fill four vectors in order, x, y, z each, so the last vector's z is the
    // twelfth number. Checking the last entry shows that the whole list was taken.
    EXPECT_FLOAT_EQ(v->m_DoorOffsets[3].z, 12.0f);
    EXPECT_FLOAT_EQ(v->m_PassengerOffsets[3].y, 1.0f);
    EXPECT_EQ(v->m_WheelLods[1], 9);
    EXPECT_EQ(v->m_DisableSkids, 1);
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 4.5f);
    EXPECT_EQ(v->m_HornVolume, 9000);
    EXPECT_EQ(v->m_HornPitch, 110);
    EXPECT_EQ(v->m_CollisionSampleVolume, 7000);
    EXPECT_FLOAT_EQ(v->m_Chassis->m_HandlingOffset.y, -0.2f);
    EXPECT_TRUE(v->m_SetupDone);
}

TEST_F(VehicleFixture, SpeedScaleIsKeptAtOrBelowOneAndAHalf) {
    // One value above the cap, one below and one exactly on it: 2.0 is cut to 1.5, while 1.2 and
    // 1.5 pass unchanged.
    const struct {
        const char* value;
        float stored;
    } cases[] = {{"2.0", 1.5f}, {"1.2", 1.2f}, {"1.5", 1.5f}};
    for (const auto& c : cases) {
        VehicleMover* v = Read(Vehicle(std::string("SPEED-SCALE ") + c.value));
        EXPECT_FLOAT_EQ(v->m_SpeedScale, c.stored) << c.value;
    }
}

TEST_F(VehicleFixture, HeadlightsSetTheDippedAndTheHighBeamAndSkipTheirImages) {
    LogCapture log;
    // A plain word writes the dipped beam, entry 0, and the same word with -HIBEAM writes the high
    // beam, entry 1. Some words are given for one beam only, so that the other must show its
    // default.
    VehicleMover* v = Read(Vehicle("HEADLIGHTS { COLOUR 250 240 200 COLOUR-HIBEAM 255 255 230 POS 0.8 1 2.1 "
                                   "POS-HIBEAM 0.7 1 2.1 TILT -3 TILT-HIBEAM 1 ASPECT 1.4 FOV 60 FOV-HIBEAM 40 "
                                   "NEARZ 0.5 FARZ-HIBEAM 60 IMAGES a b 3 x y z w BOGUS } MAX-ACCEL 3"));
    const BeamSettings& dipped = v->m_Beams[0];
    const BeamSettings& high = v->m_Beams[1];
    // Blue is the last of the three numbers, so these two checks also show that each COLOUR took
    // all of its values for its own beam.
    EXPECT_EQ(dipped.blue, 200);
    EXPECT_EQ(high.blue, 230);
    EXPECT_FLOAT_EQ(dipped.position.x, 0.8f);
    EXPECT_FLOAT_EQ(high.position.x, 0.7f);
    EXPECT_FLOAT_EQ(dipped.tilt, -3.0f);
    EXPECT_FLOAT_EQ(high.tilt, 1.0f);
    EXPECT_FLOAT_EQ(dipped.aspect, 1.4f);
    EXPECT_FLOAT_EQ(high.aspect, 1.0f) << "the aspect's default";
    EXPECT_FLOAT_EQ(dipped.fov, 60.0f);
    EXPECT_FLOAT_EQ(high.fov, 40.0f);
    EXPECT_FLOAT_EQ(dipped.nearZ, 0.5f);
    EXPECT_FLOAT_EQ(high.farZ, 60.0f);
    // Only FARZ-HIBEAM is in the script, so 30 is the dipped beam's default and the high beam's 60
    // has not spilled over.
    EXPECT_FLOAT_EQ(dipped.farZ, 30.0f);
    // BOGUS stands right behind the image list. A list read one word too far would swallow it, and
    // this message would not appear.
    EXPECT_TRUE(log.contains("VehicleMover::CommandHeadlights(ERROR): Unknown command : 'BOGUS'"));
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 3.0f) << "reading went on after the headlights";
}

TEST_F(VehicleFixture, TheLevelsOfDetailAreCappedForTheComputerAndThePlayer) {
    VehicleMover* v = Read(Vehicle("MAX-LOD HIGH MAX-AI-LOD LOW"));
    EXPECT_EQ(v->m_MaxPhysicsLevel, 3);
    EXPECT_EQ(v->m_MaxAiPhysicsLevel, 1);
    // The vehicle is not under the player yet, so the computer's cap applies: 3 is asked for and
    // LOW, which is 1, is what it gets.
    v->SetPhysicsLevel(3);
    EXPECT_EQ(v->m_PhysicsLevel, 1);
    EXPECT_FALSE(MdtBodyIsEnabled(v->m_Body)) << "below level 2 the body rests in the kit";
    // The cap depends on the control mode at the time of the request, so the level is asked for
    // again after each change of mode. The player gets up to MAX-LOD, 3; a parked vehicle falls
    // under the computer's cap again.
    v->SetControlMode(VehicleMover::CONTROL_PLAYER);
    v->SetPhysicsLevel(3);
    EXPECT_EQ(v->m_PhysicsLevel, 3);
    v->SetControlMode(VehicleMover::CONTROL_PARKED);
    v->SetPhysicsLevel(3);
    EXPECT_EQ(v->m_PhysicsLevel, 1);
    // An unknown level word leaves the value.
    VehicleMover* w = Read(Vehicle("MAX-LOD EXTREME MAX-ACCEL 2"));
    // 2 is the default. EXTREME is still consumed as the argument of MAX-LOD, otherwise it would
    // be an unknown word and end the scope before MAX-ACCEL.
    EXPECT_EQ(w->m_MaxPhysicsLevel, 2);
    EXPECT_FLOAT_EQ(w->m_MaxAccel, 2.0f);
}

TEST_F(VehicleFixture, CamerasAreKeptUpToFourOutsideAndThreeInsideAndFurtherOnesAreReadAndDropped) {
    std::string scope;
    // Five outside cameras for four places. TILT stands after GENERIC has closed, so it is read by
    // the camera's own scope and not by the generic part.
    for (int i = 0; i < 5; ++i) {
        scope += "CAMERA EXTERNAL { GENERIC { NAME Out" + std::to_string(i) + " FOV " + std::to_string(50 + i) +
                 " } TILT 0.5 } ";
    }
    for (int i = 0; i < 4; ++i) scope += "CAMERA INTERNAL { GENERIC { NAME In" + std::to_string(i) + " } } ";
    scope += "MAX-ACCEL 7";
    LogCapture log;
    VehicleMover* v = Read(Vehicle(scope));
    // Places are filled in script order, so the first ones are kept and the last one is dropped.
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(v->GetExternalCamera(i)->GetName(), ("Out" + std::to_string(i)).c_str());
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(v->GetInternalCamera(i)->GetName(), ("In" + std::to_string(i)).c_str());
    EXPECT_EQ(v->GetExternalCamera(4), nullptr);
    EXPECT_TRUE(log.contains("\"Out4\" is dropped"));
    EXPECT_TRUE(log.contains("\"In3\" is dropped"));
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 7.0f) << "the dropped definitions' words stayed out of the scope";
    // The getter returns the common camera type; the cast holds because CAMERA EXTERNAL made this
    // one. The fourth camera is the last one kept, and its own words must have been read in full.
    EXPECT_FLOAT_EQ(static_cast<ExternalCamera*>(v->GetExternalCamera(3))->m_Floats[ExternalCamera::TILT], 0.5f);

    // Cleared so that the next check can only be met by what the second vehicle logs.
    log.clear();
    // FRONT is neither of the two known kinds. Its block must still be read past as a whole, or
    // MAX-ACCEL behind it would be lost.
    VehicleMover* w = Read(Vehicle("CAMERA FRONT { GENERIC { } } MAX-ACCEL 8"));
    EXPECT_TRUE(log.contains("Trying to create too many cameras"));
    EXPECT_FLOAT_EQ(w->m_MaxAccel, 8.0f);
}

TEST_F(VehicleFixture, EveryPartAndEffectScopeIsReadAndFittedToItsPart) {
    LogCapture log;
    VehicleMover* v = Read(Vehicle(
        "AXLE { MASS 100 WHEEL PACEJKA96 T { DATA { } } } ANTI-ROLL-BAR { FRONT STIFFNESS 3 } "
        "ENGINE RACE-CAR { RPM-TORQUE 1000 200 } CLUTCH DEFAULT GEARBOX { NUM-GEARS 2 GEARS 3 2 } "
        "BRAKES { MAX-FORCE 5 } STEERING { TURN-SPEED 130 } ADD-JOINT { NAME TRAILER-JOINT POSITION 0 1 -3 } "
        "JOINT { NAME X } ENGINE-EFFECTS { SAMPLE s 1 2 3 4 5 6 } GEARBOX-EFFECTS { } BRAKE-EFFECTS { AIR-BRAKES } "
        "GEARBOX Named MAX-ACCEL 6"));
    // The effect scopes are read and bound to their parts.
    ASSERT_NE(v->m_EngineEffects, nullptr);
    EXPECT_EQ(v->m_EngineEffects->multisampleCount, 1);
    // The effects must point at the very engine the vehicle holds, not at another of the same
    // kind; the gearbox check below asks the same.
    EXPECT_EQ(v->m_EngineEffects->engine, ObjectCast<Engine>(v->m_Engine));
    ASSERT_NE(v->m_GearboxEffects, nullptr);
    EXPECT_EQ(v->m_GearboxEffects->gearbox, ObjectCast<Gearbox>(v->m_Gearbox));
    ASSERT_NE(v->m_BrakeEffects, nullptr);
    EXPECT_EQ(v->m_BrakeEffects->airBrakes, 1);
    // The steering and both joints are read.
    ASSERT_NE(v->m_Steering, nullptr);
    // The script gives degrees per unit of time and the field holds radians: 130 x 0.01745329 is
    // about 2.269.
    EXPECT_NEAR(static_cast<Steering*>(v->m_Steering)->m_TurnSpeed, 130.0f * 0.01745329f, 1e-6f);
    ASSERT_EQ(v->m_JointCount, 2);
    // ADD-JOINT and JOINT append to one list in script order. The count is asserted first because
    // the lines below index the list.
    EXPECT_STREQ(v->m_Joints[0]->name, "TRAILER-JOINT");
    EXPECT_FLOAT_EQ(v->m_Joints[0]->anchor.z, -3.0f);
    EXPECT_STREQ(v->m_Joints[1]->name, "X");
    // The axle is read; its tyre's DATA block is short, so it has no model and no wheels.
    ASSERT_EQ(v->m_AxleCount, 1);
    EXPECT_EQ(v->m_Axles[0]->m_TyreModel, nullptr);
    EXPECT_EQ(v->m_Axles[0]->m_Wheels[0], nullptr);
    EXPECT_TRUE(log.contains("DATA holds 0 of its 55 values"));
    // The drivetrain parts are fitted; a named gearbox fits none and keeps the one read.
    ASSERT_NE(ObjectCast<TractionControlEngine>(v->m_Engine), nullptr);
    // RACE-CAR makes a TractionControlEngine, which also casts to Engine. The single RPM-TORQUE
    // pair gives the torque table one row.
    EXPECT_EQ(ObjectCast<Engine>(v->m_Engine)->m_TorqueTable.GetCount(), 1);
    ASSERT_NE(ObjectCast<GenericClutch>(v->m_Clutch), nullptr);
    EXPECT_FLOAT_EQ(ObjectCast<GenericClutch>(v->m_Clutch)->m_MaxTorque, 250.0f) << "a clutch word fits the defaults";
    ASSERT_NE(ObjectCast<Gearbox>(v->m_Gearbox), nullptr);
    // Index 1 is the second number after GEARS. It also shows that the later GEARBOX Named did not
    // replace this gearbox.
    EXPECT_FLOAT_EQ(ObjectCast<Gearbox>(v->m_Gearbox)->m_GearRatios[1], 2.0f);
    ASSERT_NE(ObjectCast<Brakes>(v->m_Brakes), nullptr);
    EXPECT_FLOAT_EQ(ObjectCast<Brakes>(v->m_Brakes)->m_MaxForce, 5.0f);
    EXPECT_TRUE(log.contains("GEARBOX Named: no shared gearboxes are kept"));
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 6.0f);
    // Holds for the whole script: a sub-reader that stopped short of its closing brace would leave
    // words the vehicle does not know.
    EXPECT_FALSE(log.contains("Unknown command"));
}

TEST_F(VehicleFixture, AnUnknownWordEndsTheScopeAfterWhatWasReadAndSkipsTheRestOfIt) {
    LogCapture log;
    // The braces inside the part to be skipped matter. A skip that stopped at the first closing
    // brace would leave DRIVE-TYPE as the next word, so the skip has to follow the nesting to
    // reach NEXT.
    scripts.push_back(std::string(kBody) + "VEHICLE-MOVER { MAX-ACCEL 3 BOGUS 1 2 { 3 } DRIVE-TYPE 5 } NEXT");
    VehicleMover* v = new VehicleMover(0);
    ASSERT_TRUE(world.AddMover(v));
    reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "test.veh");
    // ReadScript expects the reader to stand on the first word already, so MOVER is fetched before
    // the call.
    reader.NextToken();
    v->ReadScript(reader);
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 3.0f);
    EXPECT_EQ(v->m_DriveType, 0) << "the words after it are not the vehicle's";
    EXPECT_TRUE(log.contains("VehicleMover::ReadScript(ERROR): Unknown command : 'BOGUS'"));
    EXPECT_STREQ(reader.NextToken(), "NEXT") << "the rest of the scope was skipped to its close";
}

TEST_F(VehicleFixture, DamagedScriptsAreReportedAndNeverHang) {
    // Texts that end at different depths, leave out an opening brace, or hold nothing usable. In
    // the IMAGES case the count is 2000000000 with one word left, so a loop that ran by the count
    // alone would go on long after the text has ended.
    const char* const damaged[] = {
        "MOVER { DYNAMICS } VEHICLE-MOVER",
        "MOVER { DYNAMICS } VEHICLE-MOVER { MAX-ACCEL",
        "MOVER { DYNAMICS } VEHICLE-MOVER { HEADLIGHTS { COLOUR 1 2",
        "MOVER { DYNAMICS } VEHICLE-MOVER { HEADLIGHTS { IMAGES a b 2000000000 x",
        "MOVER { DYNAMICS } VEHICLE-MOVER { CAMERA EXTERNAL { GENERIC { NAME",
        "MOVER { DYNAMICS } VEHICLE-MOVER { CAMERA INTERNAL { GENERIC { } ",
        "MOVER { DYNAMICS } VEHICLE-MOVER { AI-PARAMS { EFFORT-LEVEL",
        "MOVER { DYNAMICS } VEHICLE-MOVER { AXLE { MASS { {",
        "MOVER { DYNAMICS } MAX-ACCEL 3 }",
        "MOVER { DYNAMICS } VEHICLE-MOVER MAX-ACCEL 3 }",
        "}",
        "",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // Made anew for each text, so each one must report an error of its own. It has to exist
        // before Read, since only errors raised while it lives are counted.
        ErrorCount errors(reader);
        VehicleMover* v = Read(text);
        EXPECT_GT(errors.count(), 0);
        // Setup must be completed even for the empty text, so a bad script still leaves a vehicle
        // that has gone through all of reading.
        EXPECT_TRUE(v->m_SetupDone);
    }
    // A name of the reader's longest token for a camera.
    const std::string longName(511, 'n');
    VehicleMover* v = Read(Vehicle("CAMERA EXTERNAL { GENERIC { NAME " + longName + " } }"));
    // The overlong name is replaced by a fixed one, and the camera itself is kept in its place.
    EXPECT_STREQ(v->GetExternalCamera(0)->GetName(), "INVALID NAME");
}

// ---- AI parameters ------------------------------------------------------------------------------

TEST_F(VehicleFixture, AIParametersSetBothValuesAndAResetUndoesRunTimeChanges) {
    LogCapture log;
    VehicleMover* v = Read(Vehicle("AI-PARAMS { EFFORT-LEVEL 0.7 BRAKING-EFFORT 0.9 LOOK-AHEAD 2 0.5 0.01 "
                                   "NONSENSE FEAR-OF-COLLISION-SIDE 0.4 } MAX-ACCEL 2"));
    // A reference, so the checks after Set and Reset see the current values and not a copy from
    // before.
    const AIParams& p = v->m_AiParams;
    EXPECT_FLOAT_EQ(p.Get(AIParams::BRAKING_EFFORT), 0.9f);
    // EFFORT-LEVEL sets several efforts at once and a later word overrides one of them: braking
    // goes from 0.7 to 0.9 while turning stays at 0.7. The order in the script therefore matters.
    EXPECT_FLOAT_EQ(p.Get(AIParams::TURNING_EFFORT), 0.7f);
    EXPECT_FLOAT_EQ(p.Get(AIParams::LOOK_AHEAD_PER_SPEED_SQUARED), 0.01f);
    EXPECT_FLOAT_EQ(p.Get(AIParams::FEAR_OF_COLLISION_SIDE), 0.4f) << "read on after the unknown word";
    EXPECT_TRUE(log.contains("Error in VehicleMover(AIParams): Unknown command : NONSENSE"));
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 2.0f);
    // Set changes the current value and leaves the base alone. Reset goes back to the base, which
    // is 0.9 for braking from the script and 0 for the style, which the script never names.
    v->m_AiParams.Set(AIParams::DRIVING_STYLE_1, 0.9f);
    v->m_AiParams.Set(AIParams::BRAKING_EFFORT, 1.0f);
    v->Reset();
    EXPECT_FLOAT_EQ(p.Get(AIParams::DRIVING_STYLE_1), 0.0f);
    EXPECT_FLOAT_EQ(p.Get(AIParams::BRAKING_EFFORT), 0.9f);
}

// The computer drivers measure clearances with the vehicle's collision box, in its own
// axes; a vehicle without a shape has none and they take their default sizes.
TEST_F(VehicleFixture, TheDriversCollisionBoxIsTheShapesBounds) {
    VehicleMover* v = Read(kBody + std::string("VEHICLE-MOVER { }")); // 2 x 1 x 4 raised by 1
    EXPECT_EQ(v->m_Ai.hasBox, 1);
    EXPECT_FLOAT_EQ(v->m_Ai.boxMin.x, -1.0f);
    EXPECT_FLOAT_EQ(v->m_Ai.boxMax.x, 1.0f);
    EXPECT_FLOAT_EQ(v->m_Ai.boxMin.y, 0.5f);
    EXPECT_FLOAT_EQ(v->m_Ai.boxMax.y, 1.5f);
    EXPECT_FLOAT_EQ(v->m_Ai.boxMin.z, -2.0f);
    EXPECT_FLOAT_EQ(v->m_Ai.boxMax.z, 2.0f);
    v->Reset();
    EXPECT_EQ(v->m_Ai.hasBox, 1) << "a reset keeps the shape and its box";
    // DYNAMICS and a mass without DIMENTIONS: it is the missing shape, not a missing body, that
    // leaves the box unset.
    VehicleMover* bare = Read("MOVER { NAME bare DYNAMICS MASS 900 } VEHICLE-MOVER { }");
    EXPECT_EQ(bare->m_Ai.hasBox, 0);
}

TEST(AIParams, FearOfCollisionSplitsAtOneHalf) {
    // Up to one half the value goes to the front alone. Above it the front is full and the side
    // gets the excess: 0.8 gives 1.0 in front and 0.8 - 0.5 = 0.3 at the side.
    const struct {
        const char* text;
        float front, side, sideBase;
    } cases[] = {
        {"{ FEAR-OF-COLLISION 0.5 }", 0.5f, 1.0f, 1.0f},
        {"{ FEAR-OF-COLLISION 0.8 }", 1.0f, 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        AIParams p;
        p.Set(AIParams::FEAR_OF_COLLISION_SIDE, 0.6f); // a run-time value
        ScriptReader reader;
        reader.OpenBuffer(c.text, static_cast<int>(strlen(c.text)), "ai");
        EXPECT_TRUE(p.ReadScript(reader));
        EXPECT_FLOAT_EQ(p.Get(AIParams::FEAR_OF_COLLISION_FRONT), c.front) << c.text;
        EXPECT_FLOAT_EQ(p.GetBase(AIParams::FEAR_OF_COLLISION_FRONT), c.front) << c.text;
        // The exact comparison is sound because 0.5 has an exact float form and the table holds
        // the same literal.
        if (c.front == 0.5f) {
            EXPECT_FLOAT_EQ(p.Get(AIParams::FEAR_OF_COLLISION_SIDE), 0.6f) << "side unchanged";
            // Reading a script also makes the current values the base, so the 0.6 set before the
            // read becomes what a reset would restore.
            EXPECT_FLOAT_EQ(p.GetBase(AIParams::FEAR_OF_COLLISION_SIDE), 0.6f) << "its base takes the current";
        } else {
            EXPECT_FLOAT_EQ(p.Get(AIParams::FEAR_OF_COLLISION_SIDE), c.side);
            EXPECT_FLOAT_EQ(p.GetBase(AIParams::FEAR_OF_COLLISION_SIDE), c.sideBase);
        }
    }
}

// ---- Traffic colours and the blend ------------------------------------------------------------

TEST(TrafficColours, FourteenAreKeptAndALevelReadsItsOwnInPlaceOfTheLast) {
    // Fifteen entries for fourteen places. The first number of each is its index, so a kept entry
    // shows which line it came from.
    std::string text = "{";
    for (int i = 0; i < 15; ++i) text += " TRAFFIC-COLOUR " + std::to_string(i) + " 2 3 40 50";
    text += " } END";
    ScriptReader reader;
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "level");
    LoadTrafficColours(reader);
    EXPECT_EQ(GetTrafficColourCount(), 14);
    EXPECT_EQ(GetTrafficColour(13)->words[0], 13);
    EXPECT_EQ(GetTrafficColour(13)->words[4], 50);
    EXPECT_EQ(GetTrafficColour(14), nullptr);
    // The fifteenth entry is dropped but its five numbers are still consumed, and the reader stops
    // just behind the closing brace.
    EXPECT_STREQ(reader.NextToken(), "END");
    const std::string second = "{ TRAFFIC-COLOUR 9 9 9 9 9 }";
    reader.CloseAll();
    reader.OpenBuffer(second.data(), static_cast<int>(second.size()), "level2");
    LoadTrafficColours(reader);
    // The count falls from 14 to 1: a load starts the list afresh and does not append to it.
    EXPECT_EQ(GetTrafficColourCount(), 1);
    EXPECT_EQ(GetTrafficColour(0)->words[0], 9);
    // Missing braces are reported; reading goes on.
    ErrorCount errors(reader);
    const std::string broken = "TRAFFIC-COLOUR 1 2 3 4 5";
    reader.CloseAll();
    reader.OpenBuffer(broken.data(), static_cast<int>(broken.size()), "level3");
    LoadTrafficColours(reader);
    EXPECT_EQ(errors.count(), 2);
}

TEST(BlendColour, MovesTowardGreyBelowAHundredAndAwayAboveIt) {
    // The grey for 90, 120, 150 is 120, their mean. At 50 per cent each channel goes half the way
    // there: 90 becomes 105, 150 becomes 135, and green, already at 120, stays. At 100 the colour
    // is unchanged.
    const struct {
        int32_t percent, r, g, b;
    } cases[] = {{50, 105, 120, 135}, {150, 45, 142, 206}, {100, 90, 120, 150}, {400, -180, 255, -255}};
    for (const auto& c : cases) {
        int32_t r, g, b;
        Vehicles::BlendColour(90, 120, 150, c.percent, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.percent;
        EXPECT_EQ(g, c.g) << c.percent;
        EXPECT_EQ(b, c.b) << c.percent;
    }
}

} // namespace

} // namespace vehicle_script_test
