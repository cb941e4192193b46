#pragma once
// The school bus's stop camera. It takes over the game camera and describes it by a yaw,
// a height and a distance around the truck plus a look-at offset, all in the truck's
// frame. A move to a new shot lasts the longest of the four changes at their rates (the
// yaw the shorter way round); every value changes at a constant rate and snaps to the
// target at the end. Ending it gives the game camera back in the mode it had.

#include "core/Maths.h"

#include <cstdint>

class GSCamera;

struct DropOffShot {
    float yaw = 0.0f; // radians, -pi..pi
    float height = 0.0f;
    float distance = 0.0f;
    Vec3 lookAt{0.0f, 0.0f, 0.0f};
};

struct DropOffRates {
    float yaw = 12.566371f;
    float height = 6.0f;
    float distance = 6.0f;
    float lookAt = 4.0f;
};

class DropOffCamera {
public:
    static constexpr float kDoneWithin = 0.0001f;

    // The yaw wrapped into -pi..pi.
    static float WrapAngle(float radians);
    // The shot of an eye and a look-at point seen from a frame (row-vector matrix).
    static DropOffShot ShotOf(const Matrix4& frame, const Vec3& eye, const Vec3& target);
    // The eye and look-at point of a shot in a frame.
    static void Place(const Matrix4& frame, const DropOffShot& shot, Vec3* eye, Vec3* target);

    // Takes the camera over (null: the shots still run, nothing is placed), starting
    // from the shot it has around the frame.
    void Begin(GSCamera* camera, const Matrix4& frame);
    void End();
    void MoveTo(const DropOffShot& target);
    // Advances the move by dt and places the camera (its offsets ride on the followed truck).
    void Update(float dt);
    bool IsMoveDone() const;
    bool IsActive() const { return m_Active; }

    void SetRates(const DropOffRates& rates) { m_Rates = rates; }
    const DropOffShot& GetShot() const { return m_Shot; }
    const DropOffShot& GetTakenOverShot() const { return m_TakenOver; }
    float GetDuration() const { return m_Duration; }

private:
    GSCamera* m_Camera = nullptr;
    int32_t m_SavedMode = 0;
    bool m_Active = false;
    DropOffRates m_Rates;
    DropOffShot m_Shot;
    DropOffShot m_From;
    DropOffShot m_To;
    DropOffShot m_TakenOver;
    float m_YawChange = 0.0f;
    float m_Elapsed = 0.0f;
    float m_Duration = 0.0f;
};
