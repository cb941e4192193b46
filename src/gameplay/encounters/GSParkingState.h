#pragma once
// The parking challenge on arriving at the destination town (local message type 7,
// mode 2). A box ("ParkArea" of "ParkingBox.arc", widened by 1.5 across and 3.0 along)
// is laid out at the town's parking point (action point 6, index the town's
// m_APointNumber); the "PARKING" banner shows, then the clock of the town's parking
// time runs, after which a bonus of 1000 shrinks by 10 every 0.1 s. Every knock of the
// truck or trailer costs 100 (a collision at most every 0.5 s, every smash). Standing in
// the box below 2.0 pays what is left of the bonus with a reward text and the
// "Park_Passed" banner; a bonus run down to nothing shows "Park_Failed". Driving out of
// the town's region ends it at once with the truck's controls locked. The arrival
// summary (type 15) is posted whatever the outcome.
//
// A banner the cash display refuses counts as finished at once, so the state never
// waits for it. A missing box archive or "ParkArea" is logged and a box of the default
// size is used; a town without a parking point is logged and the truck cannot park.

#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/hud/CashRewardText.h"
#include "gameplay/hud/GSTimeDisplay.h"
#include "frontend/LoadWait.h"

#include "core/Maths.h"

#include <cstdint>

class Archive;
class Location;
class T_INSTANCE;
class UserData;
class VehicleMover;

class GSParkingState : public GSLocalState {
public:
    static constexpr const char* kStateName = "GSParkingState";
    static constexpr const char* kArchiveName = "ParkingBox.arc";
    static constexpr const char* kModelName = "ParkArea";
    static constexpr const char* kFirstBanner = "PARKING";
    static constexpr const char* kPassedBanner = "Park_Passed";
    static constexpr const char* kFailedBanner = "Park_Failed";
    static constexpr const char* kBannerNotice = "CASHDISPLAY";
    static constexpr int32_t kLocalType = 7;
    static constexpr int32_t kLocalMode = 2;
    static constexpr int32_t kParkingPoint = 6;
    static constexpr int32_t kFullBonus = 1000;
    static constexpr int32_t kBonusDecrement = 10;
    static constexpr float kBonusInterval = 0.1f;
    static constexpr int32_t kKnockCost = 100;
    static constexpr float kKnockCooldown = 0.5f;
    static constexpr float kParkedSpeed = 2.0f;
    static constexpr float kWidenX = 1.5f;
    static constexpr float kWidenZ = 3.0f;
    static constexpr int32_t kPopUps = 16;
    static constexpr int32_t kGalleryBase = 76;
    static constexpr uint8_t kNoBanner = 255;
    enum Phase : int32_t { PARKING = 0, PARKED_FIRST = 1, PARKED_RESULT = 2, FAILED = 3 };

    struct PopUp {
        int32_t amount = -1; // -1 free
        Vec3 position{0.0f, 0.0f, 0.0f};
        float timer = 0.0f;
    };

    explicit GSParkingState(const LocalStateParams& params);
    ~GSParkingState() override;

    // Makes the state of a type-7 message of mode 2 (null for the other modes).
    static States::BaseState* Make(const GSLocalMessage& message);

    void Setup() override;
    int32_t Load() override;
    void Draw() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    int32_t UpdatePlay() override;
    // The step's collisions and smashes.
    void StepHook() override;

    // Both reference points of the truck and of the trailer (when there is one) lie
    // inside the box.
    bool IsParked();
    bool IsInsideBox(const Vec3& point) const;
    // A knock: the cost and a pop-up; the cooldown is the caller's.
    void AddPenalty(const Vec3& at);
    void UpdatePenalties(float dt);
    void OnTimeUp();
    void OnParked();

    // The box: extents in its own frame (x across, z along) and its frame.
    void SetBox(float minX, float maxX, float minZ, float maxZ, const Matrix4& frame);
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetBonus() const { return m_Timer.GetPot(); }
    float GetCooldown() const { return m_HitCooldown; }
    const PopUp& GetPopUp(int32_t i) const { return m_PopUps[i]; }
    Location* GetTown() const { return m_Town; }
    GSPotTimer& Timer() { return m_Timer; }
    const CashRewardText& Reward() const { return m_Reward; }
    uint8_t GetFirstBanner() const { return m_FirstBanner; }
    uint8_t GetResultBanner() const { return m_ResultBanner; }
    bool IsFirstBannerDone() const { return m_FirstDone != 0; }
    bool IsResultBannerDone() const { return m_ResultDone != 0; }
    UserData* GetParkingPoint() const { return m_ParkingPoint; }
    float GetBoxMinX() const { return m_MinX; }
    float GetBoxMaxX() const { return m_MaxX; }
    float GetBoxMinZ() const { return m_MinZ; }
    float GetBoxMaxZ() const { return m_MaxZ; }

protected:
    // Where the state reaches the game (tests replace them).
    virtual VehicleMover* PlayerTruck();
    virtual VehicleMover* PlayerTrailer();
    virtual bool InTownRegion();
    virtual bool SelectPressed();
    // A cash-display banner with the language suffix: its id, or kNoBanner when refused.
    virtual uint8_t ShowBanner(const char* movie, int32_t amount);
    virtual void PostLocal(const GSLocalMessage& message);
    virtual void PlayKerching();

private:
    void SetUpTimer();
    void ShowResultBanner(const char* movie, int32_t amount);
    void LayOutBox();
    // The laid-out box model, through the current camera.
    void DrawBox();
    // A vehicle's two reference points, in the world.
    void ReferencePoints(VehicleMover* vehicle, Vec3* front, Vec3* rear) const;
    void RemoveTimer();

    GSPotTimer m_Timer;
    Location* m_Town = nullptr;
    int32_t m_Phase = PARKING;
    float m_HitCooldown = 0.0f;
    PopUp m_PopUps[kPopUps];
    float m_MinX = 0.0f, m_MaxX = 0.0f, m_MinZ = 0.0f, m_MaxZ = 0.0f;
    Matrix4 m_Frame = Matrix4::Identity();
    bool m_HasBox = false;
    Archive* m_BoxArchive = nullptr;
    T_INSTANCE* m_Box = nullptr;
    UserData* m_ParkingPoint = nullptr;
    uint8_t m_FirstBanner = kNoBanner;
    uint8_t m_ResultBanner = kNoBanner;
    uint8_t m_FFBlockRaised = 0;
    uint8_t m_FirstDone = 0;
    uint8_t m_ResultDone = 0;
    bool m_BoxLaidOut = false;
    bool m_TimerOnHud = false;
    CashRewardText m_Reward;
    LoadWait m_Wait;
};
