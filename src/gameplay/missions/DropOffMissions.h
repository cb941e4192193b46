#pragma once
// The two drop-off missions.
//
// SchoolBusMiss (mission 8, group 708): the school bus drops a passenger (the world's
// mover 287, brought in by a character-loading request) at each stop. At a stop the bus
// must first come to rest; then the stop camera swings round, the passenger steps off,
// the camera swings back and the bus is the player's again. The bus noise follows the
// truck.
//
// DownhillMiss (mission 5, group 706): each point reached flashes the screen white and
// shows the drop-off clip with the place's picture; the "Slow" trigger zones (trigger
// 164) warn with text 373 while their second value names the current point.

#include "gameplay/missions/DropOffCamera.h"
#include "gameplay/missions/GSDropOffMission.h"
#include "sound/Sound3d.h"

#include <cstdint>

class Mover;

class SchoolBusMiss : public GSDropOffMission {
public:
    static constexpr int32_t kMissionNumber = 8;
    static constexpr uint32_t kGroup = 708;
    static constexpr uint16_t kPassengerId = 287;
    static constexpr const char* kDropOffClip = "SchoolDropOffAnim";
    static constexpr const char* kBusNoise = "BusNoise";
    static constexpr int32_t kNoiseStep = 163;
    // Speed change per tick below which the bus counts as at rest.
    static constexpr float kRestChange = 0.1f;
    // The passenger's step-off, in seconds: the truck's own animation returns at 0.4 of
    // it and the passenger goes at 0.65.
    static constexpr float kStepOffSeconds = 2.0f;
    static constexpr int32_t kPassengerGraceSteps = 30;
    // The longest the load waits for the passenger while the character loading runs.
    static constexpr int32_t kPassengerWaitSteps = 600;
    enum StopStep : int32_t { SETTLING = 0, SWINGING = 1, STEPPING_OFF = 2, SWINGING_BACK = 3, STOP_DONE = 4 };

    SchoolBusMiss();

    void Setup() override;
    int32_t Load() override;
    void Start() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Draw() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
    void OnArrive() override;
    bool IsDropDone() override;

    int32_t GetStopStep() const { return m_StopStep; }
    DropOffCamera& Camera() { return m_Camera; }
    static DropOffShot StopShot();

protected:
    // The world's passenger (tests place their own).
    virtual Mover* FindPassenger();
    // Whether the passenger may still appear: the character loading is under way.
    virtual bool PassengerMayCome();

private:
    FlashMovieDialog m_Clip;
    DropOffCamera m_Camera;
    int32_t m_StopStep = STOP_DONE;
    float m_StopSpeed = 0.0f;
    float m_StepOffTime = 0.0f;
    Sound3d m_Noise;
    bool m_NoiseBound = false;
    int32_t m_NoiseVolume = 0;
    ObjectRef m_Passenger;
    bool m_CameraBlockHeld = false;
    bool m_Loaded = false;
    int32_t m_PassengerSteps = 0;
    int32_t m_PassengerGrace = 0;
};

class DownhillMiss : public GSDropOffMission {
public:
    static constexpr int32_t kMissionNumber = 5;
    static constexpr uint32_t kGroup = 706;
    static constexpr const char* kDropOffClip = "DOWNHILLDROPOFFANIM";
    static constexpr int32_t kSlowTrigger = 164;
    static constexpr uint32_t kSlowText = 373;
    static constexpr int32_t kFlashStart = 255;
    static constexpr int32_t kFlashFall = 90;

    DownhillMiss();

    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    void Draw() override;
    void StepHook() override;
    int32_t UpdatePlay() override;
    void OnWon() override;
    void OnLost() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
    void OnArrive() override;

    // The flash level the next frame draws with (then it falls by 90, not below 0).
    int32_t GetFlash() const { return m_Flash; }
    // One frame of the flash: the alpha drawn, then the fall.
    int32_t StepFlash();
    // A trigger of the truck: the slow warning when it names the current point.
    void OnSlowTrigger(int32_t pointValue);

private:
    void DropClip();

    FlashMovieDialog m_Clip;
    int32_t m_Flash = 0;
    bool m_Loaded = false;
    bool m_ClipDropped = false;
};
