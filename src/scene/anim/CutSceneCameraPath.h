#pragma once
// The cut-scene camera: an animation drives the instances "camera01" (the eye) and
// "camera01.target" (the look-at point) of the cut-scene's camera scene, and the path
// places the game camera at the eye looking at the target every step.
// CutSceneAnimControl lets the player turn the view a little away from the scripted
// direction with the look-around controls; the offset eases back (0.4 rad/s) when
// they are let go.
//
// The path does nothing (one log) while either instance is missing from the scene.

#include "core/Maths.h"
#include "scene/anim/AnimGraph.h"

#include <cstdint>

class Controller;

// What the path drives: the game camera.
class CutSceneCamera {
public:
    virtual ~CutSceneCamera() = default;
    // The camera's 4 x 4 placement (16 floats).
    virtual void GetMatrix(float* out) = 0;
    virtual void SetPosition(const Vec3& position) = 0;
    virtual void SetTarget(const Vec3& point) = 0;
    // Recomputes the camera's follow state from its position and target.
    virtual void UpdateFollow() = 0;
};

class CutSceneCameraPath : public AnimGraph {
public:
    static constexpr float EASE_RATE = 0.4f; // radians per second
    static constexpr float DEAD_ZONE = 0.001f;

    // Stores both and finds the eye and the target under the scene.
    void Bind(CutSceneCamera* camera, T_INSTANCE* scene);
    // Copies the camera's matrix; the path has no bone list of its own.
    void BindInstance(T_INSTANCE* model) override;
    // Root, resolve and step; the eye and target from bones 0 and 1; offsets ease
    // back unless overridden and turn the look point; the camera is placed.
    void Update(float dt) override;
    // The node becomes the root; an animated node's bone 0 takes track 0 and bone 1
    // track 1, swapped when track 0's name holds "target". Then a step of 0.
    void SetAnimation(AnimNode* node);

    void SetOverride(bool on) { m_Override = on; }
    bool GetOverride() const { return m_Override; }
    void SetOffsets(float yaw, float pitch) {
        m_YawOffset = yaw;
        m_PitchOffset = pitch;
    }
    float GetYawOffset() const { return m_YawOffset; }
    float GetPitchOffset() const { return m_PitchOffset; }
    T_INSTANCE* GetEye() const { return m_Eye; }
    T_INSTANCE* GetTarget() const { return m_Target; }
    const float* GetStoredCameraMatrix() const { return m_CameraMatrix; }
    // The eye and look points of the last update.
    const Vec3& GetEyePoint() const { return m_EyePoint; }
    const Vec3& GetLookPoint() const { return m_LookPoint; }

private:
    CutSceneCamera* m_Camera = nullptr;
    T_INSTANCE* m_Scene = nullptr;
    T_INSTANCE* m_Eye = nullptr;
    T_INSTANCE* m_Target = nullptr;
    float m_CameraMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool m_Override = false;
    float m_YawOffset = 0.0f;
    float m_PitchOffset = 0.0f;
    bool m_MissingLogged = false;
    Vec3 m_EyePoint{0, 0, 0};
    Vec3 m_LookPoint{0, 0, 0};
};

class CutSceneAnimControl {
public:
    // Controller channels: 41/42 the yaw axis (42 positive), 45/46 pitch (45 positive).
    static constexpr int YAW_NEGATIVE = 41;
    static constexpr int YAW_POSITIVE = 42;
    static constexpr int PITCH_POSITIVE = 45;
    static constexpr int PITCH_NEGATIVE = 46;

    // Where the first game controller comes from (the input layer sets it; null: none).
    using ControllerSource = Controller* (*)();
    static void SetControllerSource(ControllerSource source);

    // The offsets straight from the controls when on (and a controller exists), else 0.
    void Snap(bool on);
    // Once per step: the offsets move by the controls x g_StepTime x rate, clamped,
    // and override the path; without control the path eases back.
    void UpdateStep();

    bool enabled = false;
    CutSceneCameraPath* path = nullptr;
    float yawLimit = 0.3f;
    float pitchLimit = 0.3f;
    float rate = 500.0f;
    float yawOffset = 0.0f;
    float pitchOffset = 0.0f;

private:
    Controller* m_Controller = nullptr;
};
