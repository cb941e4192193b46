#pragma once
// The camera base and the game camera, at the least the game's own cameras need until
// the camera subsystem lands: a mode, a blend that can be restarted, a viewport, the
// object the camera follows with an eye and a look-at point, and the release slot.

#include "core/Object.h"

struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
};

class Camera : public PositionedObject {
public:
    GV_OBJECT_CLASS(Camera, PositionedObject)

    // The camera's mode (the last argument is the original's "apply now" flag).
    virtual void SetMode(int32_t mode, int32_t apply);
    virtual int32_t GetMode() const { return m_Mode; }
    void RestartBlend() { ++m_BlendRestarts; m_Blend = 0.0f; }
    int32_t GetBlendRestarts() const { return m_BlendRestarts; }
    void SetBlendValue(float blend) { m_Blend = blend; }
    float GetBlendValue() const { return m_Blend; }
    void SetViewport(const Viewport* viewport) { m_Viewport = viewport; }
    const Viewport* GetViewport() const { return m_Viewport; }

    // The followed object (null for none) and the eye and look-at points.
    void SetFollow(PositionedObject* object) { m_Follow = object; }
    PositionedObject* GetFollow() const { return m_Follow; }
    void ClearFollowList() { m_Follow = nullptr; }
    void SetEye(const Vec3& eye) { m_Eye = eye; }
    void SetTarget(const Vec3& target) { m_Target = target; }
    const Vec3& GetEye() const { return m_Eye; }
    const Vec3& GetTarget() const { return m_Target; }
    // Places the camera at its eye, looking at its target.
    void UpdateFollow();
    // The release slot: the camera lets go of what it holds before it is deleted.
    virtual void Release() {}

private:
    int32_t m_Mode = 0;
    int32_t m_BlendRestarts = 0;
    float m_Blend = 0.0f;
    const Viewport* m_Viewport = nullptr;
    PositionedObject* m_Follow = nullptr;
    Vec3 m_Eye{0.0f, 0.0f, 0.0f};
    Vec3 m_Target{0.0f, 0.0f, 1.0f};
};

class GameCamera : public Camera {
public:
    GV_OBJECT_CLASS(GameCamera, Camera)

    // Per step: behind and above the followed object, looking at it.
    void Update() override;
    void Reset() override { ClearFollowList(); }
};
