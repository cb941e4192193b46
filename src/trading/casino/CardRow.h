#pragma once
// A laid-out row of up to 60 cards: a hand, a snap pile, the red dog spread. Entry i
// lies centred at (x + dx i, y). Each entry keeps its card and five flags (face up,
// gone, highlighted, raised, held). A gone entry stays in its place, no longer drawn,
// until a new card takes it, so that discarded cards are replaced where they were.
//
// Two fly-away animations of 250 ms toward (320, -50): clearing (every card, then the
// row is empty) and the gone animation (the entries just flagged gone). The games
// advance them once per update with Animate.

#include "trading/casino/Card.h"

#include <cstdint>

class CardRow {
public:
    static constexpr int32_t kCapacity = 60;
    static constexpr float kFlyTime = 250.0f;      // milliseconds
    static constexpr float kFlyRate = 0.004f;      // share of the distance per millisecond
    static constexpr int32_t kFlyTargetX = 320;
    static constexpr int32_t kFlyTargetY = -50;
    static constexpr int32_t kRaise = 10;          // pixels a raised card moves up
    static constexpr int32_t kPulseHigh = 255;
    static constexpr int32_t kPulseLow = 126;
    static constexpr int32_t kPulseStep = 5;

    struct Entry {
        Card* card = nullptr;
        uint8_t faceUp = 0;
        uint8_t gone = 0;
        uint8_t highlighted = 0;
        uint8_t raised = 0;
        uint8_t held = 0;
    };

    CardRow() = default;
    virtual ~CardRow() = default;
    CardRow(const CardRow&) = delete;
    CardRow& operator=(const CardRow&) = delete;

    void SetLayout(int32_t x, int32_t y, int32_t dx);
    // 1 (the default): every entry is drawn; 0: only the last one.
    void SetShowAll(bool on) { m_ShowAll = on ? 1 : 0; }
    // Into the first gone entry, else appended; the other flags clear. The entry's
    // index, or -1 (logged) when the row is full.
    int32_t AddCard(Card* card, bool faceUp);
    // The later entries move down one place.
    void RemoveAt(int32_t index);
    // Every entry whose held flag equals the value becomes gone and flies away (no
    // animation when none does).
    void DiscardWhereHeld(bool held);
    Card* GetCard(int32_t index) const;
    const Entry* GetEntry(int32_t index) const;
    int32_t Count() const { return m_Count; }
    // Entries not gone.
    int32_t CountKept() const;
    // At once: the row is empty; otherwise the clear animation starts.
    void Clear(bool atOnce);
    // Either animation runs.
    bool IsBusy() const { return m_Clearing != 0 || m_Leaving != 0; }
    void SetFaceUp(int32_t index, bool faceUp);
    void ShowAll();
    void SetHeld(int32_t index, bool held);
    void SetHighlight(int32_t index, bool on);
    void SetHighlightAll(bool on);
    void SetRaised(int32_t index, bool on);
    void SetRaisedAll(bool on);
    // The x at which the next added card will lie.
    int32_t NextSlotX() const;
    // The highlight alpha: up by 5 to 255, then down by 5 to below 126, and so on.
    virtual void Pulse();
    // Moves the running animations on by the milliseconds; the clear animation empties
    // the row and the gone animation ends after 250 ms.
    void Animate(float milliseconds);
    void Draw() const;

    int32_t GetX() const { return m_X; }
    int32_t GetY() const { return m_Y; }
    int32_t GetDx() const { return m_Dx; }
    int32_t GetPulse() const { return m_Pulse; }
    float GetClearTime() const { return m_ClearTime; }
    float GetLeaveTime() const { return m_LeaveTime; }
    // Where entry i lies now (its place, or on its way out during an animation).
    void GetDrawPosition(int32_t index, int32_t* x, int32_t* y) const;
    // Whether entry i would be drawn in the normal pass.
    bool IsEntryShown(int32_t index) const;

protected:
    Entry m_Entries[kCapacity];
    int32_t m_Count = 0;

private:
    int32_t m_X = 0, m_Y = 0, m_Dx = 0;
    uint8_t m_Clearing = 0;
    float m_ClearTime = 0.0f;
    uint8_t m_Leaving = 0;
    float m_LeaveTime = 0.0f;
    int32_t m_Pulse = kPulseHigh;
    uint8_t m_PulseUp = 0;
    uint8_t m_ShowAll = 1;
};
