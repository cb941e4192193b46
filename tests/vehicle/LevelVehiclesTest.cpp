// The level script's VEHICLE scope: vehicles made by the world's factory and read from
// their entries, joined by JOIN's LINKs, the first placed on its action point (the
// player's on id 0) or disabled at the origin; damaged scopes logged with no link; and
// the vehicle registry's order.

#include "VehicleFixture.h"
#include "platform/physics/Kit.h"
#include "vehicle/Joint.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/Vehicles.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "world/managers/MoverTypeDesc.h"
#include "world/movers/UserData.h"
#include "core/ObjectList.h"

#include <cstring>
#include <memory>
#include <string>

namespace level_vehicles_test {

namespace {

Object* MakeTestVehicle(const char* type) {
    if (strcmp(type, "TRUCK") == 0) return new VehicleMover(2);
    if (strcmp(type, "TRAILER") == 0) return new VehicleMover(3);
    if (strcmp(type, "CAR") == 0) return new VehicleMover(0);
    return nullptr;
}

struct LevelVehicles : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        world.vehicleFactory = &MakeTestVehicle;
        Land::Init(57, 10);
        Land::SetupCollision(&world);
        GameLoadScript::Reset();
        GameLoadScript::g_DisabledCopies = -1;
        GameLoadScript::g_VehicleApNumber = -1;
        GameLoadScript::g_IsPlayer = 0;
        g_LoadingLandBlock = nullptr;
        const std::string text = "LANDBLOCK 0 blk00\n";
        ScriptReader r;
        r.OpenBuffer(text.data(), static_cast<int>(text.size()), "test.ls");
        GameLoadScript::ParseAll(r);
        r.CloseAll();
        ASSERT_TRUE(Land::AssignBlockSlot(0));
        // Action points: id 0 (the player's) at (10, 0, 0), id 7 at (0, 0, 50) and
        // (0, 0, 60), numbered 0, 1, 2.
        const std::pair<int16_t, Vec3> points[] = {{0, {10, 0, 0}}, {7, {0, 0, 50}}, {7, {0, 0, 60}}};
        cell = std::make_unique<LandCell>();
        for (const auto& p : points) {
            auto point = std::make_unique<UserData>();
            point->m_TypeNumber = p.first;
            point->m_Index = static_cast<int16_t>(userData.size());
            point->SetPosition(p.second);
            cell->m_ActionPoints.push_back(point.get());
            userData.push_back(std::move(point));
        }
        Land::GetBlockRecord(0)->m_Cells.push_back(cell.get());
    }
    void TearDown() override {
        Land::GetBlockRecord(0)->m_Cells.clear();
        GameLoadScript::g_DisabledCopies = -1;
        GameLoadScript::g_VehicleApNumber = -1;
        GameLoadScript::g_IsPlayer = 0;
        Land::Release();
        VehicleFixture::TearDown();
    }

    // An entry of a vehicle of the type and name, with a joint TRAILER-JOINT at z and an
    // action-point id.
    static std::string Entry(const char* type, const char* name, float jointZ, int id = 7) {
        return std::string("VEHICLE-MOVER-TYPE ") + type + " { MOVER { NAME " + name + " DYNAMICS MASS 1000 APOINT " +
               std::to_string(id) + " DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { ADD-JOINT { NAME TRAILER-JOINT " +
               "POSITION 0 0.5 " + std::to_string(jointZ) + " } } }\n";
    }
    // Runs the text as the level reader would after its VEHICLE word; the token after.
    VehicleMover* Add(const std::string& text, std::string* next = nullptr) {
        scripts.push_back(text + " AFTER");
        reader.CloseAll();
        reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "level.ls");
        VehicleMover* v = Vehicles::AddVehicle(&world, &reader);
        const std::string after = reader.NextToken();
        if (next) *next = after;
        return v;
    }
    int32_t Vehicles() const {
        int32_t n = 0;
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) n += ObjectCast<VehicleMover>(world.GetMover(s)) != nullptr;
        return n;
    }

    std::unique_ptr<LandCell> cell;
    std::vector<std::unique_ptr<UserData>> userData;
};

TEST_F(LevelVehicles, ATruckAndTrailerAreJoinedByLinkAndTheTruckStandsOnItsActionPoint) {
    std::string next;
    VehicleMover* truck = Add("{ " + Entry("TRUCK", "Cab", -3) + Entry("TRAILER", "Box", 4) +
                                  "JOIN { TYPE TRUCK-JOINT LINK Cab TO Box AT TRAILER-JOINT } DROP-HEIGHT 2 DRIVE-TYPE 1 }",
                              &next);
    EXPECT_EQ(next, "AFTER");
    ASSERT_NE(truck, nullptr);
    EXPECT_STREQ(truck->GetName(), "Cab");
    EXPECT_TRUE(ObjectCast<TruckChassis>(truck->m_Chassis) != nullptr);
    VehicleMover* trailer = Vehicles::GetGroupVehicle(1);
    ASSERT_NE(trailer, nullptr);
    EXPECT_TRUE(ObjectCast<TrailerChassis>(trailer->m_Chassis) != nullptr);
    // The first entry of id 7, raised by 0.5 above the box's bottom (0.5 below its middle).
    EXPECT_NEAR(truck->GetPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(truck->GetPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(truck->GetPosition().z, 50.0f, 1e-5f);
    EXPECT_EQ(truck->m_PlacementIndex, 1);
    // The ball joint holds the trailer's anchor on the truck's.
    EXPECT_TRUE(truck->IsJoinedTo(trailer));
    EXPECT_EQ(truck->m_Joints[0]->jointType, Joint::BALL);
    EXPECT_EQ(MdtWorldGetBSJointCount(world.GetDynamicsWorld()), 1);
    EXPECT_NEAR(trailer->GetPosition().z, 50.0f - 7.0f, 1e-4f);
}

TEST_F(LevelVehicles, ThePlayersVehicleStandsOnIdZeroAndTheNumberFilterPicksTheEntry) {
    GameLoadScript::g_IsPlayer = 1;
    VehicleMover* player = Add("{ " + Entry("CAR", "Mine", 0, 7) + "}");
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->GetPosition().x, 10.0f, 1e-5f);
    EXPECT_EQ(GameLoadScript::g_IsPlayer, 0) << "cleared for the next VEHICLE";
    // Without IS-PLAYER it takes its own id; VEHICLE-AP-NUMBER 2 picks the second entry.
    GameLoadScript::g_VehicleApNumber = 2;
    VehicleMover* other = Add("{ " + Entry("CAR", "Other", 0, 7) + "}");
    ASSERT_NE(other, nullptr);
    EXPECT_NEAR(other->GetPosition().z, 60.0f, 1e-5f);
    // No entry of its id: the vehicle leaves the world and goes.
    LogCapture log;
    const int32_t before = Vehicles();
    EXPECT_EQ(Add("{ " + Entry("CAR", "Lost", 0, 99) + "}"), nullptr);
    EXPECT_TRUE(log.contains("there is no Lost on this block so I'm deleting it"));
    EXPECT_EQ(Vehicles(), before);
}

TEST_F(LevelVehicles, DisabledVehiclesWaitAtTheOriginUntilTheCountRunsOut) {
    GameLoadScript::g_DisabledCopies = 2;
    for (int i = 0; i < 3; ++i) {
        VehicleMover* v = Add("{ " + Entry("CAR", "Spare", 0) + "}");
        ASSERT_NE(v, nullptr);
        if (i < 2) {
            EXPECT_FALSE(v->IsEnabled()) << i;
            EXPECT_EQ(v->m_StartDisabled, 1);
            EXPECT_EQ(v->GetPosition(), (Vec3{0.0f, 0.0f, 0.0f}));
        } else {
            EXPECT_NEAR(v->GetPosition().z, 50.0f, 1e-5f) << "the third is placed";
        }
    }
}

TEST_F(LevelVehicles, LinkTakesTheLastVehicleOfANameAndAPlainJoinIsALogicalLink) {
    VehicleMover* first = Add("{ " + Entry("CAR", "Twin", -3) + Entry("CAR", "Twin", -3) + Entry("CAR", "Tail", 3) +
                              "JOIN { LINK Twin TO Tail AT TRAILER-JOINT } }");
    ASSERT_NE(first, nullptr);
    VehicleMover* second = Vehicles::GetGroupVehicle(1);
    VehicleMover* tail = Vehicles::GetGroupVehicle(2);
    EXPECT_FALSE(first->IsJoinedTo(tail));
    EXPECT_TRUE(second->IsJoinedTo(tail));
    EXPECT_EQ(second->m_Joints[0]->jointType, Joint::LOGICAL);
    EXPECT_EQ(MdtWorldGetBSJointCount(world.GetDynamicsWorld()), 0);
}

TEST_F(LevelVehicles, DamagedScopesAreLoggedLinkNothingAndLeaveTheReaderInStep) {
    struct Case {
        std::string body;
        const char* logged;
    } cases[] = {
        {"JOIN { TYPE HITCH LINK A TO B AT TRAILER-JOINT }", "Unknown join type : HITCH"},
        {"JOIN { LINK A TO Nobody AT TRAILER-JOINT }", "Could not find vehicle Nobody"},
        {"JOIN { LINK A TO B AT NOSUCH }", "Could not find joint NOSUCH in vehicleA"},
        {"JOIN { LINK A B AT TRAILER-JOINT }", "Could not find vehicle AT"},
        {"JOIN { BOGUS 1 }", "Vehicles::CommandJoin(Error): Unknown command BOGUS"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::string next;
        Add("{ " + Entry("CAR", "A", -3) + Entry("CAR", "B", 3) + c.body + " }", &next);
        EXPECT_TRUE(log.contains(c.logged)) << c.body << "\n" << log.text();
        EXPECT_FALSE(Vehicles::GetGroupVehicle(0)->IsJoinedTo(Vehicles::GetGroupVehicle(1))) << c.body;
        EXPECT_EQ(next, "AFTER") << c.body;
    }
    // A type the factory does not make and an unknown word: their scopes are passed over.
    LogCapture log;
    std::string next;
    VehicleMover* v = Add("{ VEHICLE-MOVER-TYPE SPACESHIP { MOVER { NAME X } VEHICLE-MOVER { } } " + Entry("CAR", "C", 0) +
                              "}",
                          &next);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->GetName(), "C");
    EXPECT_EQ(next, "AFTER");
    Add("{ WIBBLE { 1 { 2 } } }", &next);
    EXPECT_TRUE(log.contains("Unknown command : 'WIBBLE'"));
    EXPECT_EQ(next, "AFTER");
    // The end of the script inside the scope.
    log.clear();
    const std::string cut = "{ VEHICLE";
    reader.CloseAll();
    reader.OpenBuffer(cut.data(), static_cast<int>(cut.size()), "cut.ls");
    EXPECT_EQ(Vehicles::AddVehicle(&world, &reader), nullptr);
    EXPECT_TRUE(log.contains("EOF found within VEHICLE scope"));
}

TEST_F(LevelVehicles, AVehicleTheWorldRefusesIsDestroyedAndANinthIsSkipped) {
    // Fill the world up to its last slot, then two vehicles: the second finds no slot.
    std::vector<Mover*> fillers;
    while (world.GetMoverCount() < World::MAX_MOVERS - 1) {
        Mover* m = new Mover;
        if (!world.AddMover(m)) {
            delete m;
            break;
        }
        fillers.push_back(m);
    }
    LogCapture log;
    Add("{ " + Entry("CAR", "Fits", 0) + Entry("CAR", "Refused", 0) + "}");
    EXPECT_EQ(Vehicles::GetGroupCount(), 1);
    EXPECT_TRUE(log.contains("fits in the world"));
    for (Mover* m : fillers) {
        world.RemoveMover(m);
        delete m;
    }
    // Nine entries: the ninth is refused and its entry passed over.
    std::string text = "{ ";
    for (int i = 0; i < 9; ++i) {
        // Built in two steps: gcc's release build warns on the one-line concatenation.
        std::string name = "N";
        name += std::to_string(i);
        text += Entry("CAR", name.c_str(), 0);
    }
    log.clear();
    std::string next;
    Add(text + "}", &next);
    EXPECT_EQ(Vehicles::GetGroupCount(), Vehicles::MAX_GROUP);
    EXPECT_TRUE(log.contains("too many movers"));
    EXPECT_EQ(next, "AFTER");
}

TEST_F(LevelVehicles, TheRegistrySettlesNearestFirstOverTheThinks) {
    g_VehicleRegistry.EmptyAll();
    VehicleMover* made[3];
    const int16_t ranks[3] = {5, 2, 9};
    for (int i = 0; i < 3; ++i) {
        made[i] = new VehicleMover(0);
        ASSERT_TRUE(world.AddMover(made[i]));
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_VehicleRegistry.Get(i), made[i]) << "first empty entries in order";
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) {
            made[i]->m_NearnessIndex = ranks[i];
            made[i]->UpdateRegistry();
        }
    }
    EXPECT_EQ(g_VehicleRegistry.Get(0), made[1]);
    EXPECT_EQ(g_VehicleRegistry.Get(1), made[0]);
    EXPECT_EQ(g_VehicleRegistry.Get(2), made[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_VehicleRegistry.Get(made[i]->m_RegistryIndex), made[i]);
        EXPECT_EQ(made[i]->m_ForcedLod, 0);
    }
    // A destroyed vehicle leaves its entry; the world's reset empties them all.
    world.RemoveMover(made[1]);
    delete made[1];
    EXPECT_EQ(g_VehicleRegistry.Get(0), nullptr);
    world.Reset();
    EXPECT_EQ(made[0]->m_RegistryIndex, -1);
    EXPECT_EQ(g_VehicleRegistry.Get(1), nullptr);
}

} // namespace

namespace {

// A part that records what it was attached to.
struct RecordingPart : Object {
    void AttachTo(Object* owner, uint32_t value) override {
        this->owner = owner;
        this->value = value;
        ++calls;
    }
    Object* owner = nullptr;
    uint32_t value = 0;
    int calls = 0;
};

} // namespace

// After a mover type's script the last vehicle it made, when it is of the type, gets the
// type's parts: each enabled part of the list attaches itself with the type's value; a
// disabled part, a vehicle of another type or a script that made none attaches nothing.
TEST_F(LevelVehicles, TheLastVehicleOfATypesScriptTakesItsEnabledParts) {
    GameLoadScript::g_DisabledCopies = 2;
    ObjectList parts;
    auto* on = new RecordingPart;
    auto* off = new RecordingPart;
    on->Enable();
    off->Disable();
    ASSERT_TRUE(parts.Add(on));
    ASSERT_TRUE(parts.Add(off));

    struct TypeRestore {
        ~TypeRestore() { MoverTypeContext::currentTypeId = MoverTypeContext::NO_TYPE; }
    } restore;
    MoverTypeContext::currentTypeId = 12;
    Vehicles::BeginTypeScript();
    ASSERT_NE(Add("{ " + Entry("CAR", "Front", 0) + Entry("CAR", "Back", 0) + "}"), nullptr);
    VehicleMover* back = Vehicles::GetGroupVehicle(1);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->m_TypeNumber, 12);

    Vehicles::FinishTypeScript(13, &parts, 5);
    EXPECT_EQ(on->calls, 0) << "the last vehicle is not of type 13";
    Vehicles::FinishTypeScript(12, &parts, 0x2A);
    EXPECT_EQ(on->calls, 1);
    EXPECT_EQ(on->owner, back) << "the last vehicle made, not the first";
    EXPECT_EQ(on->value, 0x2Au);
    EXPECT_EQ(off->calls, 0) << "a disabled part stays as it is";

    // A script that made no vehicle leaves the list alone, even with the type id.
    Vehicles::BeginTypeScript();
    Vehicles::FinishTypeScript(12, &parts, 1);
    EXPECT_EQ(on->calls, 1);
}

} // namespace level_vehicles_test
