#pragma once
// Camera: the base of every camera the game draws through. It holds the camera's
// matrix (rows right, up, forward, position), its field of view and clip distances, the
// point it looks at, its viewport, a pool of six screen shakes, a timed field-of-view
// change and a timed roll, and the mode number that derived cameras interpret. Before
// the scene is drawn it hands itself to the renderer (SetupRender) and afterwards takes
// itself back (EndRender). Cut-scene and town code drive a camera with SetTarget then
// UpdateFollow; the in-game camera (GameCamera) derives from it.
//
// Main thread only.

#include "core/Maths.h"
#include "core/Object.h"

#include <cstdint>

class CameraDefinition;
class Controller;

// A viewport on the 640 x 480 virtual screen, with its depth range.
struct CameraViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 640.0f;
    float height = 480.0f;
    float minDepth = 0.0f;
    float maxDepth = 0.9f;

    // Remembered as the current viewport and handed to the renderer.
    void Apply() const;
    static const CameraViewport* s_Current;
};

class Camera : public PositionedObject {
public:
    GV_OBJECT_CLASS(Camera, PositionedObject)

    static constexpr int32_t SHAKES = 6;
    static constexpr int32_t HISTORY = 60;
    static constexpr int32_t EXTERNAL_VIEWS = 4;
    static constexpr int32_t INTERNAL_VIEWS = 3;
    static constexpr int32_t CUT_FRAMES = 5;
    // Modes at or above this are not modes: SetMode takes them as the first chase view.
    static constexpr int32_t FIRST_NON_MODE = 39;
    static constexpr int32_t DEFAULT_MODE = 4;

    struct Shake {
        float amplitude = 0.0f;
        float duration = 0.0f;
        float remaining = 0.0f;
        uint8_t active = 0;
    };

    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // The base draws nothing.
    bool Render() override { return true; }
    // Identity matrix, a fresh cut, mode 34, nothing followed, no look-back, no shakes,
    // the sway history zeroed, the clip distances and the FOV floor at their defaults.
    // The field of view, look-at point, up vector, viewport and view slots stay.
    void Reset() override;
    // After the derived camera has placed itself: the cut count, the velocity, the
    // shakes, the timed field of view and the timed roll.
    void Update() override;

    virtual int32_t GetMode() const { return m_Mode; }
    // A mode of 39 or more counts as 4; a new mode starts a cut; the derived camera's
    // set-up runs; the post filter is cleared.
    virtual void SetMode(int32_t mode, int32_t argument);
    virtual void ClearFollowList();
    virtual const Vec3& GetVelocity() const { return m_Velocity; }
    virtual void SetDefaultMode() { SetMode(DEFAULT_MODE, 1); }
    virtual void OnModeChange(int32_t /*argument*/) {}
    // The camera lets go of what it holds before it is deleted.
    virtual void Release() {}

    // The point looked at.
    void SetTarget(const Vec3& target) { m_LookAt = target; }
    const Vec3& GetLookAt() const { return m_LookAt; }
    // Looks at the target with the camera's up vector.
    void UpdateFollow() { LookAtTarget(m_Up); }
    // Turns the camera toward the look-at point (lifted and shaken); the position stays.
    void LookAtTarget(const Vec3& upVector);
    // At once for 0 seconds, else a timed change from the current value.
    void SetAngle(float degrees, float seconds);
    float GetFieldOfView() const { return m_FieldOfView; }
    // A negative amplitude counts as its size; none without a duration; dropped when all
    // six slots are busy.
    void AddShake(float amplitude, float seconds);
    void SetRoll(float degrees, float seconds);
    void SetViewport(const CameraViewport* viewport) { m_Viewport = viewport; }
    const CameraViewport* GetViewport() const { return m_Viewport; }
    void SetNearClip(float distance) { m_NearClip = distance; }
    void SetFarClip(float distance) { m_FarClip = distance; }
    float GetNearClip() const { return m_NearClip; }
    float GetFarClip() const { return m_FarClip; }
    // The slot that holds the controller the free view reads.
    void SetController(Controller** slot) { m_Controller = slot; }
    // A new cut of five updates.
    void RestartBlend();
    bool IsBlending() const { return m_CutFrames > 0; }
    int32_t GetCutFrames() const { return m_CutFrames; }
    int32_t GetBlendRestarts() const { return m_BlendRestarts; }
    // A value the game-state camera keeps for its own views (the cab view sets -1).
    void SetBlendValue(float blend) { m_Blend = blend; }
    float GetBlendValue() const { return m_Blend; }
    // The near clip distance the renderer is given: nearClip x sin 60 / sin FOV (a narrow
    // field of view moves it out); nearClip itself at a field of view of 0 or 180.
    float GetScaledNearClip() const;
    // Hands the camera to the renderer: viewport, field of view, clip distances, the
    // camera matrix with the shaken eye; the camera becomes the current render camera.
    void SetupRender();
    void EndRender();
    static Camera* GetRenderCamera() { return s_RenderCamera; }

    // The followed object; null when none (or it was destroyed).
    PositionedObject* GetFollow() const;
    bool HasFollow() const { return GetFollow() != nullptr; }
    // The look-back control (the game-state camera sets it from the player's input).
    void SetLookBack(bool on) { m_LookBack = on ? 1 : 0; }
    bool IsLookingBack() const { return m_LookBack != 0; }
    float GetShakeMagnitude() const { return m_ShakeMagnitude; }
    const Shake& GetShake(int32_t i) const { return m_Shakes[i % SHAKES]; }
    const Vec3& GetShakeOffset() const { return m_ShakeOffset; }
    const Vec3& GetUp() const { return m_Up; }
    float GetRollAngle() const { return m_RollAngle; }
    int32_t GetPreviousMode() const { return m_PreviousMode; }
    // A view slot's definition; null for an empty slot, and for every slot once the
    // object the slots were borrowed from is gone.
    CameraDefinition* GetExternalView(int32_t i) const {
        return i >= 0 && i < EXTERNAL_VIEWS && !ViewsGone() ? m_ExternalViews[i] : nullptr;
    }
    CameraDefinition* GetInternalView(int32_t i) const {
        return i >= 0 && i < INTERNAL_VIEWS && !ViewsGone() ? m_InternalViews[i] : nullptr;
    }
    // A view slot's definition (not owned: it belongs to the followed vehicle or the
    // caller).
    void SetExternalView(int32_t i, CameraDefinition* definition);
    void SetInternalView(int32_t i, CameraDefinition* definition);
    // The definition every camera owns.
    CameraDefinition* GetOwnDefinition() const { return m_OwnDefinition; }
    int32_t GetViewIndex() const { return m_ViewIndex; }

protected:
    // The followed object's position and rows; zero when nothing is followed.
    Vec3 FollowPosition() const;
    Vec3 FollowRow(int32_t row) const;
    // R x v: v0 R0 + v1 R1 + v2 R2 with the followed rows.
    Vec3 FollowRotate(const Vec3& v) const;
    void SetFollowObject(Object* object) { m_FollowRef.Set(object); }
    // Empties every view slot (and forgets where they were borrowed from).
    void EmptyViewSlots();
    // The slots now hold definitions that belong to `owner` (the followed vehicle, which
    // deletes them with itself): from the moment it is destroyed they read as empty.
    void BorrowViewsFrom(Object* owner);
    // The slots' owner has been destroyed since they were filled.
    bool ViewsGone() const { return m_ViewsBorrowed && !m_ViewOwner; }

    int32_t m_ViewIndex = 0;
    CameraDefinition* m_ExternalViews[EXTERNAL_VIEWS] = {};
    CameraDefinition* m_InternalViews[INTERNAL_VIEWS] = {};
    CameraDefinition* m_OwnDefinition = nullptr;
    // The object the view slots were borrowed from (see BorrowViewsFrom).
    ObjectRef m_ViewOwner;
    bool m_ViewsBorrowed = false;
    float m_FieldOfView = 60.5f;
    float m_FovFloor = -1.0f;
    float m_FovBlendTarget = 0.0f;
    float m_FovBlendStart = 0.0f;
    float m_FovBlendElapsed = 0.0f;
    float m_FovBlendDuration = 0.0f;
    uint8_t m_LookBack = 0;
    uint8_t m_LookBackPrevious = 0;
    int32_t m_LookBackDirection = 2;
    Shake m_Shakes[SHAKES];
    float m_ShakeMagnitude = 0.0f;
    Vec3 m_ShakeOffset{0.0f, 0.0f, 0.0f};
    Controller** m_Controller = nullptr;
    ObjectRef m_FollowRef;
    const CameraViewport* m_Viewport = nullptr;
    float m_NearClip = 0.4f;
    float m_FarClip = 2500.0f;
    Vec3 m_LookAt{0.0f, 0.0f, 1.0f};
    Vec3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    Vec3 m_Up{0.0f, 1.0f, 0.0f};
    float m_RollAngle = 0.0f;
    float m_RollStart = 0.0f;
    float m_RollTarget = 0.0f;
    float m_RollDuration = 0.0f;
    float m_RollElapsed = 0.0f;
    float m_LookAtLift = 0.0f;
    float m_LookAtLiftRequest = 0.0f;
    int8_t m_CutFrames = CUT_FRAMES;
    int32_t m_LastUpdatedMode = 34;
    Vec3 m_History[HISTORY];
    uint8_t m_LiftEnabled = 1;
    Vec3 m_Angles{0.0f, 0.0f, 0.0f};
    int32_t m_Mode = 34;
    int32_t m_PreviousMode = 34;
    Vec3 m_Velocity{0.0f, 0.0f, 0.0f};
    float m_SinHalfFov = -2.0f;
    float m_CosHalfFov = -2.0f;
    int32_t m_BlendRestarts = 0;
    float m_Blend = 0.0f;

private:
    void SetHalfAngle();
    static Camera* s_RenderCamera;
};

// Wraps an angle in degrees into -360 .. 360.
float WrapDegrees(float degrees);
