// The dealer's flights and flips.
#include "trading/casino/GSCasinoCardDealerState.h"

#include "core/DebugPrint.h"
#include "sound/Sound.h"

// Deals queued cards one at a time as an animation. QueueCard appends to a fixed array, and Update
// launches the next entry through StartNext and moves it with StepFlight. The card joins its
// CardRow only on landing, so a row lacks a queued card until then. Update sets m_Redraw while a
// card is out, and Draw clears it, so one update gives at most one picture. The row and card
// pointers must stay valid until the card lands.
GSCasinoCardDealerState::GSCasinoCardDealerState(float x, float y, float startAngle, Sound* dealSound)
    : m_StartX(x), m_StartY(y), m_StartAngle(startAngle), m_DealSound(dealSound) {
    SetName(kStateName);
}

void GSCasinoCardDealerState::QueueCard(CardRow* row, Card* card, bool faceUp) {
    if (row == nullptr || card == nullptr) {
        return;
    }
    // m_Queued also counts cards already taken from the array, because it returns to 0 only when
    // StartNext takes the last one.
    if (m_Queued >= kQueueSize) {
        DebugPrint("WARNING: GSCasinoCardDealerState: the deal queue is full; a card is dropped\n");
        return;
    }
    m_Queue[m_Queued++] = Deal{row, card, faceUp};
}

void GSCasinoCardDealerState::StartNext() {
    if (m_Dealing || m_ReadIndex >= m_Queued) {
        return;
    }
    m_Current = m_Queue[m_ReadIndex++];
    if (m_ReadIndex >= m_Queued) {
        m_Queued = 0;
        m_ReadIndex = 0;
    }
    // The slot is asked for at launch, not when queued, so it allows for the card that landed just
    // before.
    m_TargetX = float(m_Current.row->NextSlotX());
    m_TargetY = float(m_Current.row->GetY());
    m_DistX = m_StartX - m_TargetX;
    m_DistY = m_StartY - m_TargetY;
    m_Direction = 1.0f;
    if (m_DistX < 0.0f) {
        m_DistX = -m_DistX;
        m_Direction = -1.0f;
    }
    m_CardX = m_StartX;
    m_CardY = m_StartY;
    m_Angle = m_StartAngle;
    m_FlipFrame = 0;
    m_Dealing = true;
    if (m_DealSound != nullptr && m_DealSound->AcquireSlot()) {
        m_DealSound->SetVolume(kDealVolume);
        m_DealSound->Play();
    }
}

void GSCasinoCardDealerState::StepFlight() {
    if (m_CardX != m_TargetX) {
        const float speed = float(m_Speed);
        if (m_DistX < 1.0f) {
            // A target straight below the spot: no horizontal flight to pace the move.
            m_CardX = m_TargetX;
        } else {
            m_CardX -= speed * m_Direction;
            // The horizontal distance paces all three values: with speed 40, m_DistX 400 and
            // m_DistY 200, x moves 40, y 20 and the angle a tenth of its start, for ten updates.
            m_CardY -= speed / m_DistX * m_DistY;
            m_Angle -= m_StartAngle / (m_DistX / speed);
        }
        const bool passed = m_Direction > 0.0f ? m_CardX <= m_TargetX : m_CardX >= m_TargetX;
        if (passed) {
            m_CardX = m_TargetX;
            m_CardY = m_TargetY;
            m_Angle = 0.0f;
        }
    }
    if (m_CardX != m_TargetX) {
        return;
    }
    m_CardY = m_TargetY;
    m_Angle = 0.0f;
    // The landing update already sets frame 1, the next two set 2 and 3, and the one after adds
    // the card.
    if (m_Current.faceUp && m_FlipFrame < kFlipFrames) {
        ++m_FlipFrame;
        return;
    }
    m_Current.row->AddCard(m_Current.card, m_Current.faceUp);
    m_FlipFrame = 0;
    m_Dealing = false;
    m_Current = Deal{};
    StartNext();
}

int32_t GSCasinoCardDealerState::Update() {
    if (!m_Dealing) {
        StartNext();
    }
    if (m_Dealing) {
        StepFlight();
        m_Redraw = m_Dealing;
    }
    return -1;
}

void GSCasinoCardDealerState::Draw() {
    if (!m_Dealing || !m_Redraw) {
        return;
    }
    if (m_FlipFrame > 0) {
        DrawCardImage(int32_t(m_CardX), int32_t(m_CardY), CardImages::FLIP1 + m_FlipFrame - 1);
    } else {
        DrawCardBack(int32_t(m_CardX), int32_t(m_CardY), 0xFFFFFFFFu, m_Angle);
    }
    m_Redraw = false;
}
