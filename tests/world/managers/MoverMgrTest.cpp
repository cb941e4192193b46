// The mover manager: bank arithmetic, the banks' limits, the order in which a type's
// archives stream, one instance per update, soft unloads, the queue, ids, missing
// archives and the script swap's states.

#include "ManagerFixture.h"

#include "core/ArcBank.h"
#include "core/ObjectList.h"
#include "world/movers/Mover.h"

#include <string>
#include <vector>

namespace mover_mgr_test {

TEST(MoverMgrBanks, ParentSlotsRoundUpForAnySlotSize) {
    struct Case {
        int types, bytes, slot, slots;
    } cases[] = {
        {3, 3000, 4096, 3},   // 9000 bytes: two slots and a part
        {2, 5000, 3000, 4},   // 10000 over a slot size that is not a power of two
        {4, 16384, 16384, 4}, // exact
        {1, 1, 17600, 1},
        {0, 3000, 4096, 0},
    };
    for (const Case& c : cases) {
        // The slot size can be any number, so rounding up by a mask would go wrong on the 3000 and
        // 17600 rows. There, 10000 / 3000 is 3 and a rest, giving 4, and a single byte still costs
        // one whole slot of 17600. The exact row must give 4 and not 5, and no types must give 0.
        EXPECT_EQ(MoverMgr::ParentSlots(c.types, c.bytes, c.slot), c.slots) << c.types << " x " << c.bytes << " / " << c.slot;
    }
}

TEST_F(ManagerFixture, TheBanksHoldTwelveManagersFoundByNameWithoutRegardToCase) {
    // Twelve managers fill the bank, so the thirteenth finds no slot. It gets null and a log line
    // with its name, and the twelve already banked stay as they are.
    MoverMgr* made[12];
    for (int i = 0; i < 12; ++i) {
        const std::string name = "MGR" + std::to_string(i);
        made[i] = ManagerBanks::CreateNewManager(Desc(name.c_str(), 1, 1));
        ASSERT_NE(made[i], nullptr);
    }
    LogCapture log;
    EXPECT_EQ(ManagerBanks::CreateNewManager(Desc("THIRTEEN", 1, 1)), nullptr);
    EXPECT_TRUE(log.contains("ManagerBanks::CreateNewManager : THIRTEEN  FAILED"));
    // The name was banked as "MGR5" and is looked up in lower case. Comparing the pointer shows
    // that the lookup finds that very manager and not just one with a similar name.
    EXPECT_EQ(ManagerBanks::FindManager("mgr5"), made[5]);
    EXPECT_FALSE(ManagerBanks::IsNotBanked(made[11]));
    // A manager without the delete-at-once flag is released and freed by a later update.
    ManagerBanks::DeleteManager(made[3]);
    // DeleteManager just moves the manager into its release state here, so the pointer can still
    // be read on these two lines. After the updates below it may be freed, which is why the test
    // then asks by name.
    EXPECT_EQ(made[3]->GetState(), MoverMgr::STATE_RELEASE);
    EXPECT_FALSE(made[3]->IsReleased());
    ManagerBanks::UpdateAll();
    ManagerBanks::UpdateAll();
    EXPECT_EQ(ManagerBanks::FindManager("MGR3"), nullptr);
    // The other eleven managers still hold their slots, so this creation can succeed only in the
    // slot MGR3 gave up.
    EXPECT_NE(ManagerBanks::CreateNewManager(Desc("AGAIN", 1, 1)), nullptr) << "the freed slot is used again";
}

TEST_F(ManagerFixture, ATypeStreamsOneArchivePerUpdateThenAnimationThenOneInstancePerUpdate) {
    WriteFamily("CRATE", "CRATE.MVR");
    MoverMgr* mgr = ManagerBanks::CreateNewManager(Desc("LOCAL", 2, 1));
    // Three instances and an animation archive: enough to show both that the animation waits for
    // the first three archives and that the movers are spread over several updates.
    MoverTypeDesc type = Type("CRATE.MVR", 3, true);
    const int32_t id = ManagerBanks::AddMoverType(mgr, type, false);
    ASSERT_GE(id, 0);
    const char* order[] = {"CRATE_PHY.ARC", "CRATE_SCR.ARC", "CRATE_GRA.ARC"};
    for (int step = 0; step < 3; ++step) {
        mgr->Update();
        // After update 0 just the physics archive is listed, after update 1 the script as well,
        // after update 2 all three. The test k <= step fails both for an archive asked for too
        // early and for one asked for too late.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(IsArchiveListed(order[k]), k <= step) << "update " << step << " " << order[k];
        EXPECT_FALSE(IsArchiveListed("CRATE_ANM.ARC"));
    }
    // Nothing more is asked for until the three are in.
    mgr->Update();
    // The three archives are listed but SettleArchives has not run yet, so a fourth update must
    // not bring the animation archive forward.
    EXPECT_FALSE(IsArchiveListed("CRATE_ANM.ARC"));
    SettleArchives();
    mgr->Update();
    EXPECT_TRUE(IsArchiveListed("CRATE_ANM.ARC"));
    // The script has been in since the first settling, yet no mover exists: instances wait for the
    // animation archive too.
    EXPECT_EQ(CountType(id), 0);
    SettleArchives();
    // With the archives in, the three instances are still owed, so the manager must not call
    // itself idle yet.
    EXPECT_FALSE(mgr->IsIdle());
    for (int made = 1; made <= 3; ++made) {
        mgr->Update();
        EXPECT_EQ(CountType(id), made) << "one instance per update";
    }
    EXPECT_TRUE(mgr->IsIdle());
    EXPECT_TRUE(mgr->AllTypesLoaded());
    // The movers are the type's, made disabled, named by its script.
    Mover* first = world.FindMoverByType(id);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "CRATE");
    EXPECT_FALSE(first->IsEnabled());
    // While an instance is made, the type's id and graphics archive are held in statics shared by
    // the whole program. Both must be back at their empty values afterwards, or a mover made
    // elsewhere would be taken for one of this type.
    EXPECT_EQ(MoverTypeContext::currentTypeId, MoverTypeContext::NO_TYPE);
    EXPECT_EQ(Mover::s_GraphicsArchiveOverride, nullptr);
}

TEST_F(ManagerFixture, ASoftUnloadKeepsAnEnabledMoverAndRetriesUntilItIsDisabled) {
    WriteFamily("CRATE", "CRATE.MVR");
    MoverMgr* mgr = ManagerBanks::CreateNewManager(Desc("LOCAL", 1, 1));
    MoverTypeDesc type = Type("CRATE.MVR", 2);
    const int32_t id = mgr->AddType(type, false);
    // Archives are asked for over several updates, so updating and settling have to alternate: a
    // single settling at the start would have nothing to load.
    for (int i = 0; i < 40 && CountType(id) < 2; ++i) {
        mgr->Update();
        SettleArchives();
    }
    ASSERT_EQ(CountType(id), 2);
    Mover* busy = world.FindMoverByType(id);
    // Movers come out of the type script disabled, so enabling one of the two is what sets it
    // apart from the other in the soft release.
    busy->Enable();
    // The second argument asks for the soft release, which spares enabled movers. The third lets
    // the archives go as well; a false there keeps them for reuse.
    EXPECT_TRUE(mgr->ReleaseById(id, true, true));
    EXPECT_EQ(CountType(id), 1) << "the disabled mover goes at once";
    for (int i = 0; i < 3; ++i) {
        mgr->Update();
        EXPECT_EQ(CountType(id), 1) << "the enabled one stays while it is busy";
        EXPECT_EQ(mgr->GetTypeSlot(0)->unloaded, 0);
    }
    busy->Disable();
    // ReleaseById is not called again: the slot remembers the soft release and Update tries it
    // again until the last mover has gone.
    mgr->Update();
    EXPECT_EQ(CountType(id), 0);
    EXPECT_EQ(mgr->GetTypeSlot(0)->unloaded, 1);
    // The slot is free only once its archives have left the archive list.
    mgr->Update();
    EXPECT_EQ(mgr->FindType(id), 0);
    // Being unloaded and being free are two different things: the id is still found in slot 0 and
    // no slot is on offer while the archives are listed.
    EXPECT_EQ(mgr->GetFreeTypeSlots(), 0);
    // Frames does the archive upkeep that takes the archives off the list, and the update after it
    // can then notice this and free the slot.
    for (int i = 0; i < 10 && mgr->FindType(id) >= 0; ++i) {
        Frames(1);
        mgr->Update();
    }
    EXPECT_FALSE(IsArchiveListed("CRATE_SCR.ARC"));
    EXPECT_EQ(mgr->FindType(id), -1);
    EXPECT_EQ(mgr->GetFreeTypeSlots(), 1);
}

TEST_F(ManagerFixture, QueuedTypesMoveUpOnePerUpdateKeepingTheirIdsAndIdsAreNeverReused) {
    MoverMgr* mgr = ManagerBanks::CreateNewManager(Desc("LOCAL", 1, 2));
    MoverMgr* other = ManagerBanks::CreateNewManager(Desc("OTHER", 1, 1));
    // No instances and no archive files: this test is about slots, queue places and ids, so
    // nothing needs to load.
    MoverTypeDesc a = Type("AAAA.MVR", 0), b = Type("BBBB.MVR", 0), c = Type("CCCC.MVR", 0);
    // With one type slot and two queue slots, A takes the slot while B and C wait at queue places
    // 0 and 1.
    const int32_t ia = mgr->AddType(a, false), ib = mgr->AddType(b, false), ic = mgr->AddType(c, false);
    EXPECT_EQ(ib, ia + 1);
    EXPECT_EQ(ic, ib + 1);
    EXPECT_EQ(mgr->AddType(c, false), -1) << "slots and queue full";
    EXPECT_EQ(mgr->FindType(ia), 0);
    EXPECT_EQ(mgr->FindQueued(ib), 0);
    EXPECT_EQ(mgr->FindQueued(ic), 1);
    // The refused add above used up no id, so the next one given out, by whichever manager, is ic
    // + 1.
    EXPECT_EQ(other->AddType(a, false), ic + 1) << "ids run on across managers";
    // A queued id has nothing to swap: the swap is refused and the mover stays usable.
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->m_TypeNumber = static_cast<int16_t>(ib);
    EXPECT_FALSE(m->SetAnimation("NEW", "ANIM", nullptr, "", false));
    EXPECT_TRUE(m->IsEnabled());
    EXPECT_FALSE(m->IsLocked());
    // A and its (absent) archives go; B moves up in the next update, C waits.
    mgr->ReleaseById(ia, false, true);
    mgr->Update(); // frees A's slot (nothing listed), then B moves in the next update
    mgr->Update();
    EXPECT_EQ(mgr->FindType(ib), 0);
    // C keeps queue place 1 although place 0 is now empty: the entries behind a type that moves up
    // are not shifted.
    EXPECT_EQ(mgr->FindQueued(ic), 1);
    EXPECT_EQ(mgr->GetFreeQueueSlots(), 1);
    MoverTypeDesc d = Type("DDDD.MVR", 0);
    // If A got id n, then B and C got n + 1 and n + 2 and the other manager took n + 3. D
    // therefore gets n + 4, which is ic + 2, even though n is free by now.
    EXPECT_EQ(mgr->AddType(d, false), ic + 2) << "a released id is not given again";
}

TEST_F(ManagerFixture, ATypeWhoseArchivesAreMissingStaysUnloadedAndTheManagerSettles) {
    MoverMgr* mgr = ManagerBanks::CreateNewManager(Desc("LOCAL", 2, 1));
    MoverTypeDesc ghost = Type("GHOST.MVR", 2);
    LogCapture log;
    const int32_t id = mgr->AddType(ghost, false);
    EXPECT_FALSE(mgr->IsIdle());
    // No settling is needed here: there are no files for this type, so there is nothing to wait
    // for.
    for (int i = 0; i < 5; ++i) mgr->Update();
    EXPECT_TRUE(log.contains("GHOST_PHY.ARC, which is missing"));
    // Two instances were asked for and none was made, yet the manager counts as idle. A missing
    // archive must not keep it busy for ever.
    EXPECT_TRUE(mgr->IsIdle());
    EXPECT_EQ(CountType(id), 0);
    EXPECT_EQ(mgr->FindType(id), 0) << "the type keeps its slot until it is released";
}

TEST_F(ManagerFixture, AScriptSwapReleasesLoadsAndRerunsTheScriptOnTheTypesMovers) {
    WriteFamily("CRATE", "CRATE.MVR");
    WriteFamily("FIXED", "FIXED.MVR");
    // The new script is a bare MOVER block without the MOVER-TYPE wrapper, since it runs on a
    // mover that exists already and has to rename it, not make another.
    WriteNamed("NEWCRATE.arc", {{"NEWCRATE", "MOVER { NAME SWAPPED }\n"}});
    MoverMgr* mgr = ManagerBanks::CreateNewManager(Desc("LOCAL", 2, 1));
    MoverTypeDesc fixed = Type("FIXED.MVR", 1);
    // The last argument lets this type's scripts be replaced. FIXED.MVR leaves it at its default
    // of false, which is what gets its swap refused below.
    MoverTypeDesc open = Type("CRATE.MVR", 1, false, true);
    const int32_t refused = mgr->AddType(fixed, false);
    const int32_t id = mgr->AddType(open, false);
    for (int i = 0; i < 40 && (CountType(id) < 1 || CountType(refused) < 1); ++i) {
        mgr->Update();
        SettleArchives();
    }
    Mover* m = world.FindMoverByType(id);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(ManagerBanks::ReplaceTypeScripts(world.FindMoverByType(refused), refused, "NEWCRATE", "", nullptr, "",
                                                  false))
        << "a type that refuses swaps";
    // This mover only, on a type with exactly one instance: a full swap.
    ASSERT_TRUE(m->SetAnimation("NEWCRATE", "", nullptr, "", true));
    EXPECT_TRUE(m->IsLocked());
    MoverTypeSlot* slot = mgr->GetTypeSlot(mgr->FindType(id));
    EXPECT_EQ(slot->swapState, MoverTypeSlot::SWAP_RELEASE);
    // The call asked for this one mover, but as it is the type's single instance the slot is
    // marked to apply the swap to all.
    EXPECT_EQ(slot->applyToAll, 1);
    EXPECT_STREQ(slot->oldScriptName, "CRATE_SCR.arc");
    // Collects the states in the order they are entered. SWAP_RELEASE is missing from the expected
    // list because the slot was in it before the loop began.
    int32_t states[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 60 && slot->swapState != MoverTypeSlot::SWAP_IDLE; ++i) {
        const int32_t before = slot->swapState;
        mgr->Update();
        if (slot->swapState != before) {
            for (int32_t& s : states) {
                if (s < 0) {
                    s = slot->swapState;
                    break;
                }
            }
        }
        // The swap waits for the old archive to leave and the new one to load, and both need the
        // archive upkeep done here between updates.
        Frames(1);
    }
    EXPECT_EQ(states[0], MoverTypeSlot::SWAP_LOAD);
    EXPECT_EQ(states[1], MoverTypeSlot::SWAP_RUN);
    EXPECT_EQ(states[2], MoverTypeSlot::SWAP_IDLE);
    EXPECT_STREQ(m->GetName(), "SWAPPED");
    EXPECT_TRUE(m->IsEnabled());
    EXPECT_FALSE(m->IsLocked());
}

// Both with its type still loaded and with the type released earlier, its archives kept
// for reuse: kept archives that nothing references go with the manager, or its banks
// would never empty.
TEST_F(ManagerFixture, AReleasedManagerIsReleasedOnlyOnceItsBanksAreGone) {
    // Both rounds run in one fixture, so the first has to clear away its manager and parent bank
    // before the second makes them again.
    for (const bool releasedFirst : {false, true}) {
        SCOPED_TRACE(releasedFirst ? "type released first, archives kept" : "type loaded");
        T_ARCBANK* parent = T_ARCBANK::CreateSubBank("PARENT");
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(parent->Allocate(16, 4096, 0));
        WriteFamily("CRATE", "CRATE.MVR");
        MoverMgrDesc desc = Desc("BANKED", 2, 1);
        desc.physicsParent = parent;
        desc.physicsSlotSize = 4096;
        desc.scriptParent = parent;
        desc.scriptSlotSize = 4096;
        desc.graphicsParent = parent;
        desc.graphicsSlotSize = 4096;
        MoverMgr* mgr = ManagerBanks::CreateNewManager(desc);
        ASSERT_NE(mgr->GetBank(MoverMgr::BANK_PHYSICS), nullptr);
        EXPECT_STREQ(mgr->GetBank(MoverMgr::BANK_SCRIPT)->GetName(), "BANKED.SCR");
        EXPECT_EQ(mgr->GetBank(MoverMgr::BANK_SOUND), nullptr) << "no parent given";
        // Three of the banks have a parent. Each holds two types of 4096 bytes in slots of 4096,
        // so it takes 2 slots, and 16 - 6 leaves 10.
        EXPECT_EQ(parent->CountFreeSlots(), 16 - 3 * 2);
        MoverTypeDesc type = Type("CRATE.MVR", 1);
        const int32_t id = mgr->AddType(type, false);
        for (int i = 0; i < 40 && CountType(id) < 1; ++i) {
            mgr->Update();
            SettleArchives();
        }
        ASSERT_EQ(CountType(id), 1);
        if (releasedFirst) {
            // A hard release that keeps the archives: the mover goes, but the script bank is still
            // not empty after five frames.
            ASSERT_TRUE(mgr->ReleaseById(id, false, false));
            Frames(5);
            EXPECT_FALSE(mgr->GetBank(MoverMgr::BANK_SCRIPT)->IsEmpty()) << "kept for the next crate";
        }
        EXPECT_FALSE(mgr->IsReleased());
        mgr->Release();
        // One update is not enough: the manager stays in its release state until the archives are
        // out of its banks, which takes the frames in the loop below.
        mgr->Update();
        EXPECT_EQ(mgr->GetState(), MoverMgr::STATE_RELEASE) << "its banks still hold the archives";
        EXPECT_FALSE(mgr->IsReleased());
        for (int i = 0; i < 10 && mgr->GetState() != MoverMgr::STATE_RELEASED; ++i) {
            Frames(1);
            mgr->Update();
        }
        EXPECT_TRUE(mgr->IsReleased());
        ManagerBanks::UpdateAll();
        EXPECT_TRUE(ManagerBanks::IsBankEmpty());
        // The parent is released after the manager that carved its banks out of it has gone.
        T_ARCBANK::UpdateBanks();
        T_ARCBANK::Release(&parent);
        T_ARCBANK::UpdateBanks();
    }
}

namespace {

// What the two hooks saw. The starting values differ from the expected ones, so a hook that is
// never called shows up in the checks.
struct TypeScriptCalls {
    std::vector<std::string> order;
    int32_t typeId = -1;
    ObjectList* list = nullptr;
    uint32_t value = 0;
    int32_t moversAtBegin = -1;
};
// The hook lambdas capture nothing, so they reach the test's record and world through these
// pointers, which must be set before the first update.
TypeScriptCalls* g_Calls = nullptr;
World* g_CallsWorld = nullptr;

} // namespace

// Each instance's script is framed by the vehicle hooks: the count of made vehicles is
// cleared before the script runs, and after it the type's id, its object list (only when
// the type has parts) and its value are handed on; an owned list is deleted after that.
TEST_F(ManagerFixture, ATypesScriptIsFramedByTheVehicleHooksWithItsPartsAndValue) {
    WriteFamily("CRATE", "CRATE.MVR");
    TypeScriptCalls calls;
    g_Calls = &calls;
    g_CallsWorld = &world;
    VehicleHooks& hooks = World::s_VehicleHooks;
    const VehicleHooks saved = hooks;
    hooks.beginTypeScript = [] {
        g_Calls->order.push_back("begin");
        Mover* found[World::MAX_MOVERS];
        // This counts by the current type id, so it relies on the id being set before the begin
        // hook is called.
        g_Calls->moversAtBegin = g_CallsWorld->FindMoversByType(MoverTypeContext::currentTypeId, found, World::MAX_MOVERS);
    };
    hooks.finishTypeScript = [](int32_t typeId, ObjectList* list, uint32_t value) {
        g_Calls->order.push_back("finish");
        g_Calls->typeId = typeId;
        g_Calls->list = list;
        g_Calls->value = value;
    };

    auto* parts = new ObjectList;
    ASSERT_TRUE(parts->Add(new Object));
    MoverMgr* mgr = ManagerBanks::CreateNewManager(Desc("LOCAL", 2, 1));
    MoverTypeDesc type = Type("CRATE.MVR", 1);
    type.partsFlag = 1;
    type.objectList = parts;
    type.value = 77;
    // The flag hands the list over with the type, so the test must not delete it.
    type.flags |= MoverTypeDesc::OWNS_OBJECT_LIST;
    const int32_t id = ManagerBanks::AddMoverTypeWithParts(mgr, type, false);
    ASSERT_GE(id, 0);
    for (int i = 0; i < 20 && CountType(id) == 0; ++i) {
        mgr->Update();
        SettleArchives();
    }
    // The hooks go back before the results are checked, because the lambdas write through g_Calls,
    // which is cleared next.
    hooks = saved;
    g_Calls = nullptr;
    ASSERT_EQ(CountType(id), 1);
    EXPECT_EQ(calls.order, (std::vector<std::string>{"begin", "finish"}));
    EXPECT_EQ(calls.moversAtBegin, 0) << "begin comes before the script makes its mover";
    EXPECT_EQ(calls.typeId, id);
    // Compares the address only: the owned list has been deleted by now and must not be looked
    // into.
    EXPECT_EQ(calls.list, parts);
    EXPECT_EQ(calls.value, 77u);
    EXPECT_TRUE(mgr->IsIdle());
}

} // namespace mover_mgr_test
