#pragma once
// GSHoboCharacter (mover keyword "HOBOCHARACTER"): the tramp who waits at the roadside,
// jumps onto the player's trailer when it passes slowly enough and close enough, rides
// on it with a balance meter that runs away by itself (the player's swerving holds it
// back), sways when the danger timer asks, and falls off when the balance runs out or
// his state asks. His encounter state ("GSHoboState") is his owner: it hears of the
// start and the end of the encounter through HoboOwner and of his fall as the messages
// "HOBO:FALLINGSTART" and "HOBO:FALLINGEND".
//
// Move network: 500 waiting, 501 jumping on, 502 riding, 503/504 falling (first/second
// side), 505/506 swaying (first/second side).

#include "actors/characters/CharacterOwners.h"
#include "actors/characters/GSCharacter.h"
#include "actors/characters/GSFallTrigger.h"

#include <cstdint>

class GSHoboCharacter : public GSHijacker {
public:
    GV_OBJECT_CLASS(GSHoboCharacter, GSHijacker)

    enum Node : int32_t { WAITING = 500, JUMPING, RIDING, FALLING_FIRST, FALLING_SECOND, SWAYING_FIRST,
                          SWAYING_SECOND };
    static constexpr float MAX_TRAILER_SPEED = 15.0f;
    static constexpr float MAX_SIDE_OFFSET = 4.0f;
    static constexpr float MIN_BEHIND = -1.0f;
    static constexpr float MAX_BEHIND = 5.5f;
    static constexpr float BALANCE_LIMIT = 100.0f;
    static constexpr float DANGER_TIME = 195.0f;
    static constexpr float DANGER_MIN_SECONDS = 5.0f;
    static constexpr float DANGER_MAX_SECONDS = 8.0f;
    static constexpr float LIFT = 0.3f;
    // The local-state type of the police and biker chases: no boarding while one runs.
    static constexpr int32_t CHASE_STATE_TYPE = 6;

    GSHoboCharacter();
    ~GSHoboCharacter() override;

    void Reset() override;
    Mover* Clone() override;
    // The character's scopes, then the check of its move network.
    void ReadScript(ScriptReader& reader) override;
    bool OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress) override;
    void OnNodeRunning(MoveNode* node) override;

    void OnDismounted() override;
    void SetRideOutcome(bool completed) override;
    void OnFallingStart() override;
    void OnFallingEnd() override;

    bool CanBoard();
    void CheckBalance();
    // The side of a danger sway for a random percentage: 0 below 50, else 1.
    static int32_t DangerSide(float percent) { return percent < 50.0f ? 0 : 1; }
    float GetBalance() const { return m_Balance.energy; }
    void SetOwner(HoboOwner* owner) { m_Owner = owner; }
    HoboOwner* GetOwner() const { return m_Owner; }

    HoboOwner* m_Owner = nullptr;
    uint8_t m_RideCompleted = 0;
    float m_StartRotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float m_NextDangerTime = 0.0f;
    GSFallTrigger m_Balance;

protected:
    void PlaceUnboarded(Vec3* position, float rotation[12]) override;
    void BlendStart(Vec3* position, float rotation[12]) override;
    float Lift() const override;
    void BeforePlacement() override;

private:
    void DangerTimer(float animTime);
};
