#pragma once
// GSUFO (mover keyword "GSUFO"): the flying saucer of the UFO encounter. Its encounter
// state ("GSUFOState") places it, makes the player's vehicle its target and starts its
// attacks; the UFO answers only by broadcast messages. Modes:
//
//   0 idle
//   1 attacking    a 4 s swoop onto the truck (its hatch opens in the last second), then
//                  a sway hold over the truck while the beam extends and the distance
//                  factor falls as it centres; centred long enough it hovers or locks
//   2 hovering     2 s closing on the point above the truck ("TAKESTOCK" to
//                  "GSUFOState" unless captured), then it runs away fleeing
//   3 locked       a captured UFO stays on the sway hold ("LOCK" to the receiver)
//   4 running away a pass down to 20 above the truck, then up to 100 above it and, when
//                  fleeing, out and away; a kind-8 region makes it back off without
//                  fleeing and come back when the region is left
//   5 gone
//
// It spins slowly (tilting while it swoops), pulses a beam under itself (a texture
// projection on the ground, a camera-facing sheet and a beep that quickens as it
// centres, in GSUFOBeam.cpp), chases its 4 x 4 rim lights, plays its "loop", "beam" and
// "beep" voices and holds one dynamic light. While it attacks a captured vehicle it cuts
// the vehicle's throttle by up to 15%.
//
// Script: the mover's scope, then GSUFO { BEAMMAT name BEAMOFFSET x y z }; after it the
// archive's "BEAM_IMG" and the lights "GlowHeadLt<row>-<column>". Whatever is missing
// is logged and skipped. Like a plain mover it has no type word of its own.

#include "actors/characters/GSFlyingMover.h"
#include "sound/Sound3d.h"
#include "states/gui/ValueTween.h"
#include "world/land/LandContact.h"

#include <cstdint>

class Archive;
class PCMaterial;
class Projector;
class ScriptReader;
struct DynamicLight;
class Sprite2D;

// The beam's pulse: a sine of the rate's frequency (0 to 1) whose peaks beep.
struct UFOBeamPulse {
    float phase = 0.0f;
    float rate = 1.0f;
    float value = 0.0f;
    float previous = 0.0f;
    float beforePrevious = 0.0f;
    uint8_t oneShot = 0;
    uint8_t peak = 0;
};

// The beam under the saucer.
struct UFOBeam {
    Vec3 position{0.0f, 0.0f, 0.0f};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float distanceFactor = 1.0f;
    float size = 0.0f;
    float beepVolume = 0.0f;
    UFOBeamPulse pulse;
    Projector* projector = nullptr;
    const Sprite2D* image = nullptr;
    PCMaterial* object = nullptr;
    Sound3d* beepVoice = nullptr;
    Sound3d* beamVoice = nullptr;
    LandContact probe;
    Vec3 side{1.0f, 0.0f, 0.0f};
    Vec3 axis{0.0f, 1.0f, 0.0f};
    float halfAngleTan = 0.0f;
    // How far down the sheet reaches: the drop to the land (plus 1), the probe's reach
    // until the land has been found.
    float length = 100.0f;
    uint8_t aimed = 0;
    // Beeps played so far (peaks with a volume above 0 and a beep voice).
    int32_t beeps = 0;

    // The cone in degrees: (distance factor x 0.6 + 0.4) x size.
    float Cone() const { return (distanceFactor * 0.6f + 0.4f) * size; }
};

// The 4 x 4 rim lights and their chase.
struct UFOLightGrid {
    static constexpr int32_t ROWS = 4;
    static constexpr int32_t COLUMNS = 4;
    PCMaterial* lights[ROWS][COLUMNS] = {};
    int32_t column = 1;
    int32_t step = 0;
    float timer = 0.0f;
    int32_t mode = 0;
};

class GSUFO : public GSFlyingMover {
public:
    enum Mode : int32_t { IDLE = 0, ATTACKING = 1, HOVERING = 2, LOCKED = 3, RUNNING_AWAY = 4, GONE = 5 };
    enum LightMode : int32_t { LIGHTS_OUT = 0, LIGHTS_ON = 1, LIGHTS_CHASE = 2 };

    static constexpr float ATTACK_TIME = 4.0f;
    static constexpr float HOVER_TIME = 2.0f;
    static constexpr float HOVER_HEIGHT = 10.0f;
    static constexpr float SWOOP_DONE = 0.01f;
    static constexpr float DEPLOY_TIME = 1.0f;
    static constexpr float SWOOP_LEAD = 80.0f;
    static constexpr float SWOOP_SPEED_LEAD = 0.5f;
    static constexpr float MIN_SWOOP_HORIZON = 0.5f, MAX_SWOOP_HORIZON = 4.0f;
    static constexpr float FAR_DISTANCE = 5.0f, NEAR_DISTANCE = 2.0f;
    static constexpr float LOCK_TIME = 1.0f;
    static constexpr float SPRING = 100.0f, CAPTURED_SPRING = 85.0f;
    static constexpr float SWAY_PULL = 4.0f, SWAY_DAMPING = 0.95f;
    static constexpr float PASS_HEIGHT = 20.0f, RETREAT_HEIGHT = 100.0f;
    static constexpr float FLEE_DISTANCE = 1000.0f;
    static constexpr float GONE_TIME = 3.0f;
    static constexpr float BEAM_SIZE = 55.0f;
    static constexpr float BEAM_EXTEND_RATE = 30.0f;
    static constexpr float SPIN_RATE = 50.0f;
    static constexpr float MAX_TILT = 5.0f;
    static constexpr float MAX_THROTTLE_CUT = 0.15f;
    static constexpr float CHASE_STEP_TIME = 0.25f;
    static constexpr float MIN_BEAM_SIZE = 0.01f;
    static constexpr int32_t VOLUME = 16383;
    static constexpr int16_t RETREAT_REGION_KIND = 8;

    GSUFO();
    ~GSUFO() override;

    bool Render() override;
    void Reset() override;
    void Update() override;
    void ReadScript(ScriptReader& reader) override;

    // ---- What the encounter state calls --------------------------------------------------
    void StartAttack();
    void StartHover();
    void Lock();
    void StartRunAway(bool flee);
    void Capture();
    // 1 - the distance factor while attacking; 1.0 hovering or locked; else 0.0.
    float GetModeProgress() const;
    // The receiver of "LOCK" and "ENTER" (null: none); the name must outlive the UFO's
    // use of it.
    void SetReceiver(const char* stateName) { m_Receiver = stateName; }

    // ---- Steps ---------------------------------------------------------------------------
    void StepAttack();
    void StepHover();
    void StepRunAway();
    void Enter();
    void HoldOverTarget(const Vec3& anchor);
    void UpdateDeploy();
    void UpdateSpin();

    // ---- The beam and the rim lights (GSUFOBeam.cpp) --------------------------------------
    // Takes a projector when the beam has none ("[GSUFO::Init] No Projectors left \n"
    // when the pool is empty), keeps the four parts and resets the pulse.
    void Init(const Sprite2D* image, PCMaterial* object, Sound3d* beepVoice, Sound3d* beamVoice);
    void UpdateBeamPulse();
    void AimBeam();
    void DrawBeam();
    // The six vertices of the beam's sheet (false while it is not aimed).
    bool BuildBeamSheet(void* vertices) const;
    void ReleaseBeam();
    void FindLights(Archive* archive);
    // One light, a row (column -1), a column (row -1) or all (-1, -1).
    void SwitchLights(int32_t row, int32_t column, bool on);
    bool IsLightOn(int32_t row, int32_t column) const;
    void ToggleLights(int32_t row, int32_t column);
    void SetLightMode(int32_t mode);
    void ResetLightChase();
    void StepLightChase();

    int32_t GetMode() const { return m_UfoMode; }
    float GetModeTimer() const { return m_ModeTimer; }
    int32_t GetDeployPhase() const { return m_DeployPhase; }
    bool IsFleeing() const { return m_Fleeing != 0; }
    bool IsCaptured() const { return m_Captured != 0; }
    const UFOBeam& GetBeam() const { return m_Beam; }
    UFOBeam& GetBeam() { return m_Beam; }
    const UFOLightGrid& GetLights() const { return m_Lights; }
    Sound3d& GetVoice(int32_t i) { return m_Voices[i]; }
    Mover* GetVehicle() const { return static_cast<Mover*>(m_VehicleRef.Get()); }

    // ---- Fields, in order ----------------------------------------------------------------
    UFOBeam m_Beam;
    UFOLightGrid m_Lights;
    int32_t m_UfoMode = IDLE;
    float m_ModeTimer = 0.0f;
    float m_HoverHeight = HOVER_HEIGHT;
    float m_LockTimer = 0.0f;
    Vec3 m_AttackVelocity{0.0f, 0.0f, 0.0f};
    Vec3 m_AttackAcceleration{0.0f, 0.0f, 0.0f};
    int32_t m_DeployPhase = 0;
    int32_t m_LastDeployed = 0;
    Vec3 m_SwayAnchor{0.0f, 0.0f, 0.0f};
    Vec3 m_TargetPreviousVelocity{0.0f, 0.0f, 0.0f};
    float m_SwayOffset[2] = {0.0f, 0.0f};
    float m_SwayVelocity[2] = {0.0f, 0.0f};
    Vec3 m_RunStart{0.0f, 0.0f, 0.0f};
    float m_RunTime = 0.0f;
    uint8_t m_Fleeing = 0;
    Vec3 m_FleeDirection{0.0f, 0.0f, 0.0f};
    ObjectRef m_VehicleRef;
    // "beam", "loop", "beep", "tone" ("tone" is never played).
    enum Voice : int32_t { VOICE_BEAM = 0, VOICE_LOOP = 1, VOICE_BEEP = 2, VOICE_TONE = 3, VOICES = 4 };
    Sound3d m_Voices[VOICES];
    ValueTween m_BeepVolume;
    ValueTween m_BeamSize;
    ValueTween m_DistanceFactor;
    PCMaterial* m_BeamObject = nullptr;
    Vec3 m_BeamOffset{0.0f, 0.0f, 0.0f};
    const Sprite2D* m_BeamImage = nullptr;
    float m_SpinAngle = 0.0f;
    int32_t m_Captured = 0;
    const char* m_Receiver = nullptr;
    int32_t m_RegionId = -1;
    int32_t m_RegionSubtype = 0;
    LandContact m_SecondProbe;
    DynamicLight* m_Light = nullptr;

private:
    void BindVoices();
    void PlayVoice(Sound3d& voice, int32_t volume);
    void TellReceiver(const char* text) const;
    void PlaceLight();
    // The position, kept over the road; true when the road clamp moved it.
    bool ClampToRoad(Vec3* position) const;
};
