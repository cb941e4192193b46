#pragma once
// The store's 3D scene: while the player trades in a town, the shop's inside with the
// storekeeper plays behind the store's menus. The store queues it in town mode as its
// cascaded sub-state 3 with the town and its block of initial lines.
//
// Set-up picks the shop by the town's action-point number (1 to 6: the cut-scene file,
// the shop's land block, the characters the scene needs and the music track), makes the
// bank "CS Anim Store", forces the shop's land block, keeps the camera's place, and
// hosts the cut-scene as its cascade child. Load waits for the land and the "Shops"
// playlist, asks the game state for the scene's characters (local message 9, mode 17),
// puts the camera in the shop (camera mode 32, at the shop's action point of type 900)
// and starts the town's track; then it waits for the characters. Once the cut-scene
// has really begun (its end-of-cover hook), "ENABLE" goes to the store and tip 480
// shows. Leaving gives the land back its own blocks, waits for the characters to go,
// and puts back the camera, the music and the cut-scene hooks.
//
// A cut-scene that cannot start (a missing or refused file) does not hold the store:
// it hears "NO3DSCENE" and opens its menu without the storekeeper (logged).

#include "camera/cutscene/CutSceneRequest.h"
#include "core/Maths.h"
#include "states/BaseState.h"

#include <cstddef>
#include <cstdint>

class Location;
class T_ARCBANK;

// One entry of the store's block of initial lines: the cut-scene's animation override
// for a character (its key, the character's cut-scene number, the line code, ...).
using StoreInitialLine = MoverOverride;

class GSStore3DState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSStore3DState";
    static constexpr const char* kStoreState = "GSStoreState";
    static constexpr const char* kPlaylist = "Shops";
    static constexpr const char* kBankName = "CS Anim Store";
    static constexpr int32_t kBankSlots = 506;
    static constexpr uint32_t kBankSlotSize = 4096;
    static constexpr int32_t kLocalType = 9;
    static constexpr int32_t kLocalMode = 17;
    static constexpr int32_t kShopActionPoint = 900;
    static constexpr int32_t kCameraMode = 32;
    static constexpr int32_t kStartedTip = 480;
    static constexpr int32_t kInitialLines = 3;

    struct Shop {
        const char* cutScene; // the file's prefix: "<prefix>_<cut-scene id>.cut"
        int32_t landBlock;
        int32_t characters[3];
        int32_t characterCount;
        int32_t track;
    };
    // The shop of an action-point number 1 to 6; null for any other.
    static const Shop* FindShop(int32_t storeNumber);
    // The scene's cut-scene file for the store and character; false (out emptied) when
    // the store has no shop, the id is missing or the name does not fit.
    static bool MakeCutSceneName(int32_t storeNumber, const char* csid, char* out, size_t size);
    // The two memory sizes (bytes) the scene's characters may use; row 0 for a number
    // outside 0 to 6.
    static void MemorySizes(int32_t storeNumber, int32_t out[2]);
    // The scene that runs, or null.
    static GSStore3DState* Running() { return s_Running; }
    // The cut-scene's end-of-cover hook: the scene has begun.
    static void OnCutSceneStarted();

    // The town and the store's block of initial lines (kInitialLines entries).
    GSStore3DState(Location* town, StoreInitialLine* initialLines);
    ~GSStore3DState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;

    int32_t GetStoreNumber() const { return storeNumber; }
    int32_t GetLandBlock() const { return landBlock; }
    const char* GetCutSceneName() const { return cutSceneName; }
    const CutSceneRequest& GetRequest() const { return request; }
    int32_t GetLoadStep() const { return loadStep; }
    T_ARCBANK* GetBank() const { return bank; }
    bool HasStarted() const { return started; }
    const Vec3& GetSavedCameraPosition() const { return savedPosition; }
    const Vec3& GetSavedCameraTarget() const { return savedTarget; }

protected:
    // The cut-scene's host, set as the cascade child (the game's: GSCutSceneState around
    // DoCutSceneState).
    virtual States::BaseState* MakeCutScene(const char* name, const CutSceneRequest& request);
    // The land has its blocks and the playlist has loaded.
    virtual bool IsWorldReady();
    // Posts the characters' request to the game state.
    virtual void PostLocal(const class GSLocalMessage& message);
    // The scene's characters have loaded (the game state's local state 9 reports it).
    virtual bool AreCharactersReady();
    // True once no local state 9 runs (it is asked to leave).
    virtual bool EndCharacters();

private:
    void PlaceCamera();
    void StartMusic();
    void ReleaseBank();
    // The cut-scene could not start: the store goes on without its storekeeper.
    void GiveUp(const char* why);
    // The load screen Setup pushed goes, once.
    void PopLoadScreen();

    static inline GSStore3DState* s_Running = nullptr;

    Location* town;
    int32_t storeNumber = 0;
    int32_t landBlock = -1;
    Vec3 savedPosition{0.0f, 0.0f, 0.0f};
    Vec3 savedTarget{0.0f, 0.0f, 0.0f};
    CutSceneRequest request;
    int32_t loadStep = 0;
    int32_t characters[3] = {-1, -1, -1};
    int32_t characterCount = 0;
    StoreInitialLine* initialLines;
    int32_t memorySizes[2] = {0, 0};
    CutSceneHook savedBeginHook = nullptr;
    CutSceneHook savedEndHook = nullptr;
    T_ARCBANK* bank = nullptr;
    char cutSceneName[64] = {};
    int32_t track = -1;
    bool cameraSaved = false;
    bool started = false;
    bool gaveUp = false;
    bool hostSeen = false;
    bool loadScreenHeld = false;
    int32_t characterPolls = 0;
};
