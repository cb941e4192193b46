#pragma once
// The dealer: a sub-state of a card game that deals queued cards one at a time. Each
// card flies from the dealer's spot, turning from its start angle to 0, to the place
// its row will give it; a face-up card then shows the three flip frames, one per
// update, and joins the row face up; a face-down card joins it at once. The next
// queued card leaves in the update the last one arrived. The dealer never finishes by
// itself: it ends with its game.

#include "states/BaseState.h"
#include "trading/casino/CardRow.h"

#include <cstdint>

class Sound;

class GSCasinoCardDealerState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSCasinoCardDealerState";
    static constexpr int32_t kQueueSize = 60;
    static constexpr int32_t kDefaultSpeed = 40;
    static constexpr int32_t kDealVolume = 16383;
    static constexpr int32_t kFlipFrames = 3;

    struct Deal {
        CardRow* row = nullptr;
        Card* card = nullptr;
        bool faceUp = false;
    };

    GSCasinoCardDealerState(float x, float y, float startAngle, Sound* dealSound);

    void Draw() override;
    int32_t Update() override;

    // Appends to the queue; a full queue drops the card (logged).
    void QueueCard(CardRow* row, Card* card, bool faceUp);
    // A card is in flight or cards wait.
    bool IsBusy() const { return m_Dealing || m_Queued > 0; }
    void SetSpeed(int32_t pixelsPerUpdate) { m_Speed = pixelsPerUpdate > 0 ? pixelsPerUpdate : 1; }

    bool IsDealing() const { return m_Dealing; }
    int32_t GetFlipFrame() const { return m_FlipFrame; }
    int32_t GetQueued() const { return m_Queued; }
    float GetX() const { return m_CardX; }
    float GetY() const { return m_CardY; }
    float GetAngle() const { return m_Angle; }
    const Deal& GetCurrent() const { return m_Current; }

private:
    // Takes the next queued card into flight.
    void StartNext();
    // One update of the card in flight: its move, then its arrival.
    void StepFlight();

    float m_StartX, m_StartY, m_StartAngle;
    int32_t m_FlipFrame = 0;
    bool m_Dealing = false;
    bool m_Redraw = false;
    Deal m_Queue[kQueueSize];
    int32_t m_Queued = 0;
    int32_t m_ReadIndex = 0;
    float m_Direction = 1.0f;
    float m_DistX = 0.0f, m_DistY = 0.0f;
    float m_TargetX = 0.0f, m_TargetY = 0.0f;
    Deal m_Current;
    float m_CardX = 0.0f, m_CardY = 0.0f, m_Angle = 0.0f;
    Sound* m_DealSound;
    int32_t m_Speed = kDefaultSpeed;
};
