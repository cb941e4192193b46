#pragma once
// Being caught by the police. GSBustedState (the police chase's child) locks the truck's
// controls and zooms the current camera in beside the cab over 100 steps, holds once the
// truck stands still, then runs the fine (FineState) and zooms back over 50 steps to where
// the camera was. FineState takes the cab's cargo (unless the truck has upgrade 288) or
// a cash fine and shows the matching movie. The scripted busted state of a staged arrest
// tells the mission instead of fining.

#include "core/Maths.h"
#include "core/Object.h"
#include "states/BaseState.h"
#include "states/flash/FlashData.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class Archive;
class Camera;
class GSVehicle;
class PCMaterial;
class ResourceDef;

class GSBustedState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSBustedState";
    static constexpr int32_t kCameraMode = 32;
    static constexpr int32_t kZoomInSteps = 100;
    static constexpr int32_t kZoomBackSteps = 50;
    static constexpr float kEndDistance = 7.0f;
    static constexpr float kHoldSeconds = 1.0f;
    enum Stage : int32_t { ZOOM_IN = 0, HOLD = 1, ZOOM_BACK = 2 };

    GSBustedState();
    ~GSBustedState() override = default;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;

    virtual void PlayTip();
    virtual void OnZoomedIn();

    // The camera's point on the blend from (start direction, distance) to (end
    // direction, distance) at t in 0..1 around the target: the direction is the
    // normalised blend.
    static Vec3 ZoomPoint(const Vec3& target, const Vec3& startDirection, float startDistance,
                          const Vec3& endDirection, float endDistance, float t, Vec3* direction, float* distance);
    // The side the camera comes to: -1 when the trailer points back along the truck's
    // side axis (first truck axis . -third trailer axis >= 0), else 1 (1 without a trailer).
    static float ChooseSide(const Matrix4& truck, const Matrix4* trailer);

    int32_t GetStage() const { return m_Stage; }
    int32_t GetStepCount() const { return m_StepCount; }
    float GetHoldTimer() const { return m_HoldTimer; }
    float GetSide() const { return m_Side; }
    float GetCurrentDistance() const { return m_CurrentDistance; }

protected:
    GSVehicle* Truck() const;
    void PlaceCamera(const Vec3& position, const Vec3& target);
    void RestoreCamera();
    void UnlockTruck();

    int32_t m_Stage = ZOOM_IN;
    int32_t m_SavedMode = -1;
    Camera* m_Camera = nullptr;
    ObjectRef m_Truck;
    float m_StartDistance = -1.0f;
    float m_EndDistance = -1.0f;
    float m_CurrentDistance = 0.0f;
    Vec3 m_StartDirection{0.0f, 0.0f, 0.0f};
    Vec3 m_EndDirection{0.0f, 0.0f, 0.0f};
    Vec3 m_CurrentDirection{0.0f, 0.0f, 0.0f};
    int32_t m_StepCount = 0;
    float m_HoldTimer = 0.0f;
    float m_Side = 1.0f;
    // Where the camera stood at the start, in the truck's own axes: the way back ends there.
    Vec3 m_HomeOffset{0.0f, 0.0f, 0.0f};
    uint8_t m_Locked = 0;
    uint8_t m_CameraBlocked = 0;
};

class GSBustedStateScripted : public GSBustedState {
public:
    void PlayTip() override;
    void OnZoomedIn() override;
};

class FineState : public States::BaseState, public FlashLabelListener {
public:
    static constexpr const char* kStateName = "FineState";
    static constexpr int32_t kUpgradeId = 288;
    static constexpr int32_t kTip = 654;
    static constexpr int32_t kDepth = 65315;

    FineState();
    ~FineState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    int32_t Unload() override;
    void Cleanup() override;
    void Draw() override;
    void OnLabel(FlashDialog* dialog, const char* name, int32_t index, float time) override;

    // The fine taken from the cash: the smaller of the fine and the cash (never below 0).
    static int32_t FineFor(int32_t fine, int32_t cash) { return fine < cash ? (fine < 0 ? 0 : fine) : (cash < 0 ? 0 : cash); }

    int32_t GetFine() const { return m_Fine; }
    const char* GetMovieBase() const { return m_MovieBase; }
    const ResourceDef* GetConfiscated() const { return m_Confiscated; }
    bool IsShowing() const { return m_Showing != 0; }

private:
    void PayFine();
    void ShowMovie();

    int32_t m_LoadStep = 0;
    PCMaterial* m_IconMaterial = nullptr;
    int32_t m_Fine = 0;
    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    ResourceDef* m_Confiscated = nullptr;
    Archive* m_IconArchive = nullptr;
    const char* m_MovieBase = nullptr;
    char m_IconName[32] = {};
    int32_t m_Waited = 0;
    uint8_t m_Showing = 0;
};
