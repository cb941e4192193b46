#pragma once
// The game's two cameras. GSCamera adds its own modes above the camera base's: 39 none
// (the base camera's own mode is in force), 40 the view from the player's cab, 41 set by
// the world's camera callback, 42 a scripted view; the camera button cycles through the
// modes that the mode table in force allows. GSSecondCamera is a plain follow camera
// with a callback before its draw.

#include "camera/GameCamera.h"

class GSPlayerTruck;

class GSCamera : public GameCamera {
public:
    GV_OBJECT_CLASS(GSCamera, GameCamera)

    static constexpr int32_t MODE_COUNT = 43;
    static constexpr int32_t MODE_NONE = 39;
    static constexpr int32_t MODE_IN_CAB = 40;
    static constexpr int32_t MODE_WORLD = 41;
    static constexpr int32_t MODE_SCRIPTED = 42;
    static constexpr int32_t BASE_FOLLOW_MODE = 32;
    // The first chase view: a drive starts in it until the player picks another.
    static constexpr int32_t MODE_FIRST_CHASE = 4;
    static constexpr int32_t BASE_CAB_MODE = 8;
    static constexpr int32_t CAMERA_BUTTON = 1;
    static constexpr int32_t LOOK_BACK_AXIS = 4;

    // Applies a mode; the GS mode now in force.
    int32_t ChangeMode(int32_t mode);
    // The GS mode above 39, else the base camera's mode.
    int32_t GetGSMode() const;
    int32_t GetRawGSMode() const { return m_GSMode; }
    int32_t GetRequestedMode() const { return m_RequestedMode; }
    // Keeps the object when it is a player truck, else forgets it; a truck that is
    // destroyed is forgotten with it.
    void SetCabTruck(Object* object);
    GSPlayerTruck* GetCabTruck() const;
    // The scripted view: 1 eye at an offset looking at the followed object, 2 two fixed
    // points, 3 both offsets carried by the followed object's matrix.
    void SetScripted(int32_t subKind, const Vec3& eye, const Vec3& target);
    int32_t GetScriptedKind() const { return m_SubKind; }
    bool IsLookingBack() const { return m_LookBack; }

    void Update() override;
    void Reset() override;

    // The world's camera callback: the world took the camera over.
    static void OnWorldCameraCallback();
    // Fills both mode tables: in the cab 4, 5, 6 and 40; otherwise 4 and 40.
    static void InitModeTables();
    static bool IsModeAllowed(bool inCab, int32_t mode);
    // The mode a drive starts in: the view the player picked (kept in the profile and the
    // launch block) when the camera button offers it in either table, else the first chase
    // view. 0 is "none picked"; 0 to 38 are the base camera's own modes, and the free view
    // among them would leave the truck to drive out of the picture.
    static int32_t StartMode(int32_t picked);

    static GSCamera* s_Instance;

private:
    void CabViewOff(int32_t oldMode);
    bool CabTableInForce() const;

    int32_t m_SubKind = 0;
    Vec3 m_EyeOffset{0.0f, 0.0f, 0.0f};
    Vec3 m_TargetOffset{0.0f, 0.0f, 0.0f};
    int32_t m_RequestedMode = MODE_NONE;
    int32_t m_GSMode = MODE_NONE;
    ObjectRef m_CabTruck;
    bool m_LookBack = false;
};

class GSSecondCamera : public GameCamera {
public:
    GV_OBJECT_CLASS(GSSecondCamera, GameCamera)
    using FrameCallback = void (*)(GSSecondCamera* camera);

    void SetFrameCallback(FrameCallback callback) { m_Callback = callback; }
    // The callback first, then the camera's own draw.
    bool Render() override;
    // Always in the base camera's follow mode.
    void Update() override;

    static GSSecondCamera* s_Instance;

private:
    FrameCallback m_Callback = nullptr;
};

// Makes both cameras into their instance pointers (null when one cannot be made).
void CreateGSCameras();
