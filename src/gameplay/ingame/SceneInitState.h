#pragma once
// The scene set-up of a game: spawned by the in-game state as its child every time a
// game starts or restarts, it builds the scene behind a load screen with the game clock
// paused, one polled step a tick (steps 0 to 38): the level, the start point, the sky,
// the mover managers, the player's truck (or a mission's special vehicle) and trailer
// joined and placed on the land, the traffic, and the hand-over to the player and the
// game camera. What the last scene loaded and is still wanted is reused
// (GameLaunchInfo::s_Default tells what that is).
//
// Every wait is bounded: a level or truck that does not load ends the game back to the
// front end with a logged error; a start outside every sky region leaves the sky empty.
//
// The store's two swaps of the player's vehicles (SwapPlayerTruck, SwapPlayerTrailer)
// live beside it.

#include "states/BaseState.h"
#include "trading/world/GameLaunchInfo.h"

#include <cstdint>

class GSGameState;
class MoverMgr;
class RegionalMoverMgr;
class T_ARCBANK;
struct MoverMgrDesc;
class StartingStatus;
class VehicleMover;
struct Vec3;
struct Matrix4;

// The player's truck that the intro and outro missions show (the truck swap moves it to
// the new truck); cleared by the in-game state's constructor.
extern VehicleMover* g_SwapShowTruck;

class SceneInitState : public States::BaseState {
public:
    static constexpr const char* kStateName = "SceneInitState";
    static constexpr uint32_t LAST_STEP = 38;
    // A bounded wait: 30 s of steps.
    static constexpr int32_t WAIT_STEPS = 1800;

    explicit SceneInitState(const GameLaunchInfo& launch);

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;

    // The start action point: the user point of the start kind, number and option, else
    // the first global point of that kind and number (a kind-46 start searches without
    // the option and, with the option set, faces the other way). False when there is none.
    bool FindStartPoint(Vec3* position, Matrix4* orientation) const;

    // The traffic manager released (four polled sub-steps); true when done.
    static bool ReleaseTraffic();

    // The scene's four mover managers and what each holds per mover type: graphics in the
    // Graphics bank, sounds in the given vehicle-sound bank (the trailer has none), and
    // physics, script and animation in the Data bank.
    enum ManagerKind : int32_t { TRUCK_MANAGER, OTHER_VEH_MANAGER, TRAILER_MANAGER, TRAFFIC_MANAGER };
    static MoverMgrDesc ManagerDesc(ManagerKind kind, T_ARCBANK* vehicleSound);
    // The manager of that kind made from its description; the traffic's is regional.
    static MoverMgr* CreateManager(ManagerKind kind);
    static RegionalMoverMgr* CreateTrafficManager();

    uint32_t GetStep() const { return m_Step; }
    int32_t GetStartKind() const { return m_StartKind; }
    int32_t GetStartNumber() const { return m_StartNumber; }
    int32_t GetStartOption() const { return m_StartOption; }
    const GameLaunchInfo& GetLaunch() const { return m_Launch; }
    // Set when the scene could not be built: the game ends back to the front end.
    bool HasFailed() const { return m_Failed; }

    // The vehicles' type names (exposed for the tests): the truck's script and graphics
    // set for a truck number (5 Quorbel, 6 the career's, 1-4 the character's), the special
    // vehicle's script for a mode, the trailer's script and graphics set. False when the
    // profile or world has none.
    static bool TruckNames(int32_t truckNumber, bool variant, char* script, char* graphics, char* physics,
                           char* sound, int32_t size);
    static const char* SpecialVehicleScript(int32_t mode);
    static bool TrailerNames(char* script, char* graphics, int32_t size);

private:
    // One poll of a bounded wait; true when it may go on. A wait that runs out or fails
    // and `fatal` ends the scene (logged).
    bool Wait(const char* what, bool done, bool failed, bool fatal);
    void Fail(const char* what);
    bool WantsTruck() const;
    bool WantsSpecial() const;
    bool WantsTrailer() const;
    void HandOver();
    // Step 34's poll of the HUD's speedometer for this scene.
    bool LoadSpeedo();

    uint32_t m_Step = 0;
    GSGameState* m_Game = nullptr;
    GameLaunchInfo m_Launch;
    int32_t m_StartKind = 0;
    int32_t m_StartNumber = 0;
    int32_t m_StartOption = -1;
    uint32_t m_Faded = 0;
    StartingStatus* m_Status = nullptr;
    int32_t m_WaitSteps = 0;
    bool m_Failed = false;
    bool m_ScriptStarted = false;
};

// Polled (true when done): the player's truck replaced by the profile's (the store's
// truck purchase), joined to the trailer again and placed where the old one stood.
bool SwapPlayerTruck(bool applyCamera);
// Polled (true when done): the trailer replaced by one of the type (0: none).
bool SwapPlayerTrailer(int32_t trailerType);
