// The store's 3D scene: the shop chosen by the town (land block, cut-scene file, the
// characters asked of the game state, the music track), "ENABLE" only once the
// cut-scene has begun, what leaving puts back (camera, land, hooks), and a cut-scene
// that cannot start letting the store open without its storekeeper.
#include "StoreFixture.h"
#include "camera/Camera.h"
#include "camera/cutscene/CutSceneRequest.h"
#include "gameplay/encounters/CharacterTable.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "sound/Music.h"
#include "trading/towns/GSStore3DState.h"
#include "trading/towns/GSStoreState.h"
#include "world/land/Land.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace store3_d_scene_test {

using namespace storetest;

namespace {

// What the cut-scene player is to the scene: a state named "CutSceneState" that calls
// the end-of-cover hook once it has loaded, as the player does when the scene begins.
class FakePlayer : public States::BaseState {
public:
    FakePlayer() { SetName("CutSceneState"); }
    int32_t Load() override {
        // The hook is a global that may be null. The scene installs its own there and learns
        // through it that the cut-scene has begun.
        if (g_CutSceneEndHook) g_CutSceneEndHook();
        return 0;
    }
    int32_t Update() override { return -1; }
};

// The cut-scene's host: it begins the scene (the player below it) or fails as the reader
// does with a missing file (the hook is called with no player, then the host ends).
class FakeHost : public States::BaseState {
public:
    FakeHost() { SetName("GSCutSceneState"); }
    int32_t Update() override {
        // The hook is called here with no player below the host, which is how the scene can tell a
        // failure from a beginning. Returning 0 then ends the host, while -1 keeps it running.
        if (fail) {
            if (g_CutSceneEndHook) g_CutSceneEndHook();
            return 0;
        }
        // The child check keeps the host from spawning a second player on later updates.
        if (begin && GetChild() == nullptr) SpawnState(new FakePlayer, false, false);
        return -1;
    }
    bool begin = false;
    bool fail = false;
};

// Replaces the points where the scene touches the world, the game state and the cut-scene reader.
// The two ready flags let a test hold the load at a chosen step, and posted messages are kept for
// inspection.
class Scene : public GSStore3DState {
public:
    Scene(Location* town, StoreInitialLine* lines) : GSStore3DState(town, lines) {}
    bool worldReady = false;
    bool charactersReady = false;
    std::vector<GSLocalMessage> posted;
    std::string madeName;
    FakeHost* host = nullptr;

protected:
    States::BaseState* MakeCutScene(const char* name, const CutSceneRequest&) override {
        madeName = name;
        // Only observed through this pointer, since the host is handed to the scene. It is null
        // until the scene asks for its cut-scene, so some tests check it before use.
        host = new FakeHost;
        return host;
    }
    bool IsWorldReady() override { return worldReady; }
    void PostLocal(const GSLocalMessage& message) override { posted.push_back(message); }
    bool AreCharactersReady() override { return charactersReady; }
    bool EndCharacters() override { return true; }
};

// Two recognisable hooks to have in place before the scene opens, so a test can tell that leaving
// restores these and does not just clear them.
void BeforeHook() {}
void EndHookBefore() {}

struct StoreScene : StoreFixture {
    void SetUp() override {
        StoreFixture::SetUp();
        // Known values that the leaving test expects to find again after the scene has moved the
        // camera.
        camera.SetPosition(Vec3{1.0f, 2.0f, 3.0f});
        camera.SetTarget(Vec3{4.0f, 5.0f, 6.0f});
        g_CameraSlots.Clear();
        g_CameraSlots.Add(&camera, CameraSlots::GAME_CAMERA, true, true);
        StartingStatus& status = w().m_StartingStatus[0];
        // The career's character below has the same number, which makes this the matching starting
        // entry. Its id C3 ends up in the cut-scene's file name.
        status.m_CharacterNameId = 31;
        std::strcpy(status.m_charCSID, "C3");
        career().m_Character = 31;
        g_CutSceneBeginHook = &BeforeHook;
        g_CutSceneEndHook = &EndHookBefore;
    }
    void TearDown() override {
        StoreFixture::TearDown();
        g_CameraSlots.Clear();
        // Camera slots, forced land blocks and hooks are all global, so they are reset here for
        // the tests that follow.
        for (int entry = 0; entry < 3; ++entry) Land::SetForcedBlock(entry, Land::FORCED_NONE);
        g_CutSceneBeginHook = nullptr;
        g_CutSceneEndHook = nullptr;
    }
    // The scene of the town with that action-point number under a store stand-in.
    Scene* Open(int32_t storeNumber) {
        // The action-point number decides which shop the scene plays, so it has to be set before
        // the scene is built.
        w().m_Locations[0].m_APointNumber = storeNumber;
        store = AddRecorder(GSStore3DState::kStoreState);
        lines[0].key = 0;
        lines[0].blockCode = 1;
        scene = new Scene(&w().m_Locations[0], lines);
        store->SpawnSubState(3, scene, false, false);
        Steps(3);
        return scene;
    }
    // Tests the condition before every step, so one that already holds costs no time, and once
    // more after the last step.
    bool WaitFor(const std::function<bool()>& done, int limit = 120) {
        for (int i = 0; i < limit && !done(); ++i) Step();
        return done();
    }

    Camera camera;
    StoreInitialLine lines[3];
    Recorder* store = nullptr;
    Scene* scene = nullptr;
};

} // namespace

TEST(StoreSceneTable, EachShopHasItsFileBlockTrackAndBudgets) {
    char name[64];
    struct Case {
        int32_t store;
        const char* name;
        int32_t block, track, memory0, memory1;
    };
    // For these six shops the land block is 40 + 2 * store and the track is store - 1: shop 3 has
    // block 46 and track 2. The memory sizes follow no such rule and are listed one by one.
    const Case cases[] = {
        {1, "S_SSC_C1.cut", 42, 0, 488 * 4096, 9 * 4096}, {2, "S_CTC_C1.cut", 44, 1, 343 * 4096, 14 * 4096},
        {3, "S_Bks_C1.cut", 46, 2, 200 * 4096, 8 * 4096}, {4, "S_Gbk_C1.cut", 48, 3, 483 * 4096, 9 * 4096},
        {5, "S_SkC_C1.cut", 50, 4, 425 * 4096, 14 * 4096}, {6, "S_ClV_C1.cut", 52, 5, 464 * 4096, 14 * 4096},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GSStore3DState::MakeCutSceneName(c.store, "C1", name, sizeof name));
        EXPECT_STREQ(name, c.name);
        const GSStore3DState::Shop* shop = GSStore3DState::FindShop(c.store);
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->landBlock, c.block);
        EXPECT_EQ(shop->track, c.track);
        int32_t sizes[2];
        GSStore3DState::MemorySizes(c.store, sizes);
        EXPECT_EQ(sizes[0], c.memory0);
        EXPECT_EQ(sizes[1], c.memory1);
    }
    // Outside the six shops: no file, no shop; the memory row 0.
    for (int32_t store : {0, 7, -1}) {
        // The buffer still holds the name of shop 6 from the loop above, so the empty string shows
        // that a failed call clears it.
        EXPECT_FALSE(GSStore3DState::MakeCutSceneName(store, "C1", name, sizeof name));
        EXPECT_STREQ(name, "");
        EXPECT_EQ(GSStore3DState::FindShop(store), nullptr);
    }
    int32_t sizes[2];
    // An unknown store still gets usable sizes, taken from row 0, although it has no shop entry.
    GSStore3DState::MemorySizes(9, sizes);
    EXPECT_EQ(sizes[0], 229 * 4096);
    EXPECT_EQ(sizes[1], 0);
    EXPECT_FALSE(GSStore3DState::MakeCutSceneName(1, "", name, sizeof name)) << "no cut-scene id";
    // S_SSC_C1.cut needs 12 characters and a terminator, 13 bytes in all, so 8 must be refused and
    // not filled with a cut name.
    char tiny[8];
    EXPECT_FALSE(GSStore3DState::MakeCutSceneName(1, "C1", tiny, sizeof tiny)) << "does not fit";
}

// Walks the load one gate at a time: first the world, then the characters, then the beginning of
// the cut-scene. Nothing may run ahead of its gate, and ENABLE comes after the last.
TEST_F(StoreScene, TownThreePlaysItsShopAndEnablesTheStoreOnlyOnceTheSceneHasBegun) {
    Scene* s = Open(3);
    EXPECT_EQ(s->madeName, "S_Bks_C3.cut");
    EXPECT_EQ(Land::GetForcedBlock(0), 46) << "the shop's land block";
    EXPECT_EQ(Land::GetForcedBlock(1), Land::FORCED_NONE);
    EXPECT_STREQ(Music::GetLastPlaylistName(), "Shops");
    EXPECT_EQ(s->GetRequest().extraIds[0], 3);
    EXPECT_EQ(s->GetRequest().ownerTag, 1) << "the store's lines carry cut-scene id 1";
    // The request points at the store's own array and holds no copy, so the mover ids written into
    // it later reach the cut-scene. The array has to outlive the scene.
    EXPECT_EQ(s->GetRequest().moverOverrides, lines);
    EXPECT_EQ(g_CutSceneBeginHook, nullptr) << "no fade before the scene";
    EXPECT_EQ(s->GetLoadStep(), 0) << "waiting for the land and the playlist";
    EXPECT_TRUE(s->posted.empty());

    s->worldReady = true;
    // The character request is posted only when the world is ready, and posting it moves the load
    // on to step 1.
    ASSERT_TRUE(WaitFor([&] { return s->GetLoadStep() == 1; }));
    ASSERT_EQ(s->posted.size(), 1u);
    const GSLocalMessage& m = s->posted[0];
    EXPECT_EQ(m.type, 9);
    EXPECT_EQ(m.mode, 17);
    const CharacterRequest asked = CharacterRequest::FromPayload(m.payload);
    EXPECT_EQ(asked.characterCount, 2);
    EXPECT_EQ(asked.characters[0], 17);
    EXPECT_EQ(asked.characters[1], 41);
    EXPECT_EQ(asked.animationBudgets[0], 200 * 4096);
    EXPECT_EQ(asked.animationBudgets[1], 8 * 4096);
    // The cut-scene number is 245 plus the character's number, so 17 becomes 262 and 41 becomes
    // 286.
    EXPECT_EQ(lines[0].moverId, 245 + 17) << "the greeting's character by its cut-scene number";
    EXPECT_EQ(lines[1].moverId, 245 + 41);
    EXPECT_EQ(lines[0].blockCode, 1) << "the store's greeting line is left alone";

    Steps(30);
    // Thirty steps without the characters must change nothing, and the host must not yet have been
    // started.
    EXPECT_EQ(s->GetLoadStep(), 1) << "the characters are not there yet";
    EXPECT_EQ(s->host->GetPhase(), States::BaseState::PhaseStarting) << "the cut-scene waits for the load";
    s->charactersReady = true;
    ASSERT_TRUE(WaitFor([&] { return s->host->GetPhase() == States::BaseState::PhaseRunning; }));
    Steps(10);
    // The host is running but has no player, so the end-of-cover hook has not been called and the
    // store must keep waiting.
    EXPECT_EQ(store->Count("ENABLE"), 0) << "loaded is not begun";

    s->host->begin = true;
    ASSERT_TRUE(WaitFor([&] { return store->Count("ENABLE") > 0; }));
    // The extra steps would show a second ENABLE if the scene sent it on every update.
    Steps(10);
    EXPECT_EQ(store->Count("ENABLE"), 1);
    EXPECT_EQ(store->Count("NO3DSCENE"), 0);
    EXPECT_TRUE(s->HasStarted());
}

// The scene takes over global state while it is up, so unloading has to put back what it found
// there.
TEST_F(StoreScene, LeavingPutsBackTheCameraTheLandAndTheHooks) {
    Scene* s = Open(1);
    s->worldReady = s->charactersReady = true;
    ASSERT_TRUE(WaitFor([&] { return s->host != nullptr && s->host->GetPhase() == States::BaseState::PhaseRunning; }));
    EXPECT_EQ(Land::GetForcedBlock(0), 42);
    // The scene's cameras move the game camera about.
    camera.SetPosition(Vec3{50.0f, 60.0f, 70.0f});
    camera.SetTarget(Vec3{0.0f, 0.0f, 0.0f});
    s->LeaveState();
    // The restoring belongs to the unload, so the test waits for the slot to be empty before it
    // looks.
    ASSERT_TRUE(WaitFor([&] { return store->GetSubState(3) == nullptr; }));
    const Vec3 at = camera.GetPosition();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
    EXPECT_FLOAT_EQ(camera.GetLookAt().x, 4.0f);
    EXPECT_FLOAT_EQ(camera.GetLookAt().z, 6.0f);
    EXPECT_EQ(Land::GetForcedBlock(0), Land::FORCED_NONE);
    EXPECT_EQ(g_CutSceneBeginHook, &BeforeHook);
    EXPECT_EQ(g_CutSceneEndHook, &EndHookBefore);
    EXPECT_EQ(GSStore3DState::Running(), nullptr);
}

// Both ways of starting call the same hook, so the scene has to look for a player before it
// reports. Without one it sends NO3DSCENE once and never ENABLE.
TEST_F(StoreScene, ACutSceneThatCannotStartLetsTheStoreGoOnWithoutIt) {
    Scene* s = Open(2);
    s->worldReady = s->charactersReady = true;
    ASSERT_TRUE(WaitFor([&] { return s->host != nullptr && s->host->GetPhase() == States::BaseState::PhaseRunning; }));
    s->host->fail = true;
    ASSERT_TRUE(WaitFor([&] { return store->Count("NO3DSCENE") > 0; }));
    Steps(5);
    EXPECT_EQ(store->Count("ENABLE"), 0) << "the hook came without a scene playing";
    EXPECT_EQ(store->Count("NO3DSCENE"), 1);
}

namespace {
// The real store over a scene whose cut-scene fails.
Scene* s_FailingScene = nullptr;
States::BaseState* MakeFailingScene(Location* town, StoreInitialLine* lines) {
    s_FailingScene = new Scene(town, lines);
    // Both gates are open from the start, so the load runs through to the cut-scene, where the
    // failure is wanted.
    s_FailingScene->worldReady = s_FailingScene->charactersReady = true;
    return s_FailingScene;
}
} // namespace

// Follows the failure into a real store: it has to drop the scene, accept input, show its menu and
// leave without waiting for a line.
TEST_F(StoreScene, WithoutItsSceneTheStoreTakesInputAndLeavesWithoutAFarewell) {
    w().m_Locations[0].m_APointNumber = 2;
    StoreServices services;
    services.createScene = &MakeFailingScene;
    GSStoreState::SetServices(services);
    Recorder* post = AddRecorder("GSTradingPost");
    // Has the name of the cut-scene player, so it would record any CHANGELINE the store sent.
    Recorder* cutScene = AddRecorder("CutSceneState");
    auto* s = new GSStoreState(&w().m_Locations[0], nullptr);
    s->SetWithoutArchives(true);
    post->SpawnState(s, false, false);
    ASSERT_TRUE(WaitFor([&] { return s_FailingScene != nullptr && s_FailingScene->host != nullptr &&
                                      s_FailingScene->host->GetPhase() == States::BaseState::PhaseRunning; },
                        600));
    EXPECT_TRUE(s->HasScene());
    EXPECT_FALSE(s->IsInputEnabled()) << "waiting for the storekeeper";
    // Until now the store has held back input for its scene; the failure report is what releases
    // it.
    s_FailingScene->host->fail = true;
    ASSERT_TRUE(WaitFor([&] { return s->IsInputEnabled(); }));
    EXPECT_FALSE(s->HasScene());
    EXPECT_TRUE(s->IsMenuShown());
    Steps(60);
    Tap(29); // back at the menu: leave
    ASSERT_TRUE(WaitFor([&] { return post->GetChild() == nullptr; }, 600)) << "no farewell to wait for";
    EXPECT_EQ(cutScene->Count("CHANGELINE"), 0) << "no line was asked of a scene that never began";
    // The services are static, so the defaults go back in for later tests. The pointer is cleared
    // as well, because its scene went with the store.
    GSStoreState::SetServices(StoreServices{});
    s_FailingScene = nullptr;
}

} // namespace store3_d_scene_test
