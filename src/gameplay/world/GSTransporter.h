#pragma once
// A transporter: a moving deck built into a land block, a ferry-like platform between
// two ends, with walls that close the ends while it moves. It is the game's land-block
// extra of kind 1 and lives while its block is loaded; at most one is live at a time.
//
// The deck's animation is the ride: time 0 is the start end, the last frame (the length
// less one) the far end; the follower instance always shows the deck's time. The land's
// transporter regions (kind 10) are the deck (id 0), the far end (1) and the start end
// (2).
//
// Once a second it decides: arrived, it waits until the truck leaves the deck; while a
// police chase runs it stands still in the middle; a truck waiting at an end where the
// deck is not fetches the empty deck; a truck and trailer standing on the deck (slower
// than 2) start a ride. A ride locks the truck's controls, takes the camera, carries
// every game vehicle on the deck across (accelerating all the way), opens the far
// walls, gives control and camera back and pays the juror's transporter bonus.

#include "core/Maths.h"
#include "core/Object.h"
#include "gameplay/world/GSLandBlockExtra.h"
#include "gameplay/world/TransporterParts.h"

#include <cstdint>

class VehicleMover;

class GSTransporter : public GSLandBlockExtra {
public:
    static constexpr int32_t REGION_KIND = 10;
    static constexpr int32_t DECK_REGION = 0;
    static constexpr int32_t FAR_REGION = 1;
    static constexpr int32_t START_REGION = 2;
    static constexpr float IDLE_RATE = 75.0f;       // frames a second, fetching or blocked
    static constexpr float SLOW_ENOUGH = 2.0f;      // the truck's speed to board
    static constexpr float ARRIVAL_HOLD = 2.0f;     // seconds after arriving
    static constexpr float BRAKING = 1.5f;          // the ride's speed lost a second
    static constexpr float PUSH = 50.0f;            // gained a second while pushed
    static constexpr int32_t BONUS_LINE = 11;       // the bonus tally's line
    static constexpr int32_t CASH_PRIORITY = 6;

    enum State : int32_t { IDLE = 0, RIDING = 1, ARRIVED = 2, BLOCKED = 3 };

    GSTransporter();
    ~GSTransporter() override;

    void Activate() override;
    void Deactivate() override;
    // The step of the loaded block's extras (after the base's trigger checks): the deck
    // steps with the step's time.
    void PostUpdate() override;

    // The live transporter is riding or has just arrived.
    static bool IsBusy();
    static GSTransporter* GetLive() { return s_Live; }
    // The land focus is in a transporter region (any), or in the one with that id.
    static bool IsInAnyRegion();
    static bool IsInRegion(int32_t id);
    // The live police chase, as the chase reports it: running (its state 2 or 3), in
    // state 3, with its flag set. The chase installs the two readers; without them no
    // chase runs.
    static bool IsChaseRunning();
    static bool IsChaseState3();
    static bool HasChaseFlag();
    static int32_t (*s_ChaseStateReader)();
    static int32_t (*s_ChaseFlagReader)();

    // The deck and its follower (Activate finds them in the block's archive); either
    // missing disables the transporter.
    void AttachDeck(T_INSTANCE* deck, T_INSTANCE* follower);
    // One step of the deck with the frame time (Update calls it with the step's).
    void Step(float frameTime);
    // The decision taken once a second, for the player's rig.
    void Decide();
    void DecideFor(VehicleMover* truck, VehicleMover* trailer);
    // The vehicle stands on the deck: its position, its front and its rear inside the
    // deck region.
    static bool IsOnDeck(const VehicleMover* vehicle);

    int32_t GetState() const { return m_State; }
    int32_t GetDirection() const { return m_Direction; }
    float GetSpeed() const { return m_Speed; }
    float GetDeckTime() const;
    float GetLastFrame() const;
    float GetArrivalCountdown() const { return m_ArrivalCountdown; }
    bool IsDisabled() const { return m_Disabled != 0; }
    float Progress() const;
    const TransporterWalls& GetWalls() const { return m_Walls; }
    const TransporterCamera& GetCamera() const { return m_Camera; }
    const TransporterSounds& GetSounds() const { return m_Sounds; }

private:
    void PlaceByBlock();
    void MoveDeck(float rate, float frameTime);
    void SetDeckTime(float time);
    void StartMoving(int32_t direction);
    void Block();
    bool NeedsFetch() const;
    void Fetch();
    void StartRide(VehicleMover* truck);
    void RecordOffsets();
    void RideStep(float frameTime);
    void UpdateSpeed(float frameTime);
    void CarryVehicles();
    void Arrive(int32_t wentTowards);
    Vec3 DeckPosition() const;

    static GSTransporter* s_Live;

    TransporterWalls m_Walls;
    TransporterCamera m_Camera;
    TransporterSounds m_Sounds;
    ObjectRef m_Rider; // the truck a ride carries (cleared when it goes)
    T_INSTANCE* m_Deck = nullptr;
    T_INSTANCE* m_Follower = nullptr;
    int32_t m_Direction = 0;
    uint8_t m_Disabled = 0;
    float m_DecisionTimer = 0.0f;
    float m_Speed = 0.0f;
    float m_ArrivalCountdown = -1.0f;
    int32_t m_State = IDLE;
    uint8_t m_Flags[2] = {};
};
