// A laid-out row of cards: its entries, flags, the two fly-away animations and the
// drawing.
#include "trading/casino/CardRow.h"

#include "core/DebugPrint.h"

namespace {
// Keeps a fixed array of card entries and works out where and how each is drawn. Cards leave in
// two ways, each with its own timer: discarded entries are flagged and keep their slot for the
// next card, while a clear sends the whole row away and then empties it. Both need Animate to be
// called regularly, or the row stays busy. The row points at cards it does not own, so they must
// outlive it or be cleared first.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
}

void CardRow::SetLayout(int32_t x, int32_t y, int32_t dx) {
    m_X = x;
    m_Y = y;
    m_Dx = dx;
}

// A refilled slot leaves the count alone; only an appended card raises it. NextSlotX makes the
// same search, so the two must change together.
int32_t CardRow::AddCard(Card* card, bool faceUp) {
    int32_t index = -1;
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Entries[i].gone) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (m_Count >= kCapacity) {
            DebugPrint("WARNING: CardRow: the row is full; the card is not added\n");
            return -1;
        }
        index = m_Count++;
    }
    // Resets the whole entry, otherwise the gone or held flag of the discarded card would pass to
    // the new one.
    m_Entries[index] = Entry{};
    m_Entries[index].card = card;
    m_Entries[index].faceUp = faceUp ? 1 : 0;
    return index;
}

void CardRow::RemoveAt(int32_t index) {
    if (index < 0 || index >= m_Count) {
        return;
    }
    for (int32_t i = index; i + 1 < m_Count; ++i) {
        m_Entries[i] = m_Entries[i + 1];
    }
    --m_Count;
    // Wipes the slot left over at the end, which still holds a copy of the last card.
    m_Entries[m_Count] = Entry{};
}

void CardRow::DiscardWhereHeld(bool held) {
    bool any = false;
    for (int32_t i = 0; i < m_Count; ++i) {
        if ((m_Entries[i].held != 0) == held) {
            m_Entries[i].gone = 1;
            any = true;
        }
    }
    // Nothing discarded: nothing flies, and nothing waits for it.
    if (any) {
        // One timer serves all the gone entries, so they fly together.
        m_Leaving = 1;
        m_LeaveTime = 0.0f;
    }
}

Card* CardRow::GetCard(int32_t index) const { return index >= 0 && index < m_Count ? m_Entries[index].card : nullptr; }

const CardRow::Entry* CardRow::GetEntry(int32_t index) const {
    return index >= 0 && index < m_Count ? &m_Entries[index] : nullptr;
}

int32_t CardRow::CountKept() const {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        kept += m_Entries[i].gone ? 0 : 1;
    }
    return kept;
}

// The delayed form leaves cards and count in place until Animate calls this again with true. A
// card added in the meantime would be wiped with the rest. Even an empty row is busy for the
// length of the flight.
void CardRow::Clear(bool atOnce) {
    if (atOnce) {
        for (Entry& entry : m_Entries) {
            entry = Entry{};
        }
        m_Count = 0;
        m_Clearing = 0;
        m_Leaving = 0;
        m_ClearTime = 0.0f;
        m_LeaveTime = 0.0f;
        return;
    }
    m_Clearing = 1;
    m_ClearTime = 0.0f;
}

void CardRow::SetFaceUp(int32_t index, bool faceUp) {
    if (index >= 0 && index < m_Count) m_Entries[index].faceUp = faceUp ? 1 : 0;
}

void CardRow::ShowAll() {
    for (int32_t i = 0; i < m_Count; ++i) m_Entries[i].faceUp = 1;
}

void CardRow::SetHeld(int32_t index, bool held) {
    if (index >= 0 && index < m_Count) m_Entries[index].held = held ? 1 : 0;
}

void CardRow::SetHighlight(int32_t index, bool on) {
    if (index >= 0 && index < m_Count) m_Entries[index].highlighted = on ? 1 : 0;
}

void CardRow::SetHighlightAll(bool on) {
    for (int32_t i = 0; i < m_Count; ++i) m_Entries[i].highlighted = on ? 1 : 0;
}

void CardRow::SetRaised(int32_t index, bool on) {
    if (index >= 0 && index < m_Count) m_Entries[index].raised = on ? 1 : 0;
}

void CardRow::SetRaisedAll(bool on) {
    for (int32_t i = 0; i < m_Count; ++i) m_Entries[i].raised = on ? 1 : 0;
}

int32_t CardRow::NextSlotX() const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Entries[i].gone) {
            return m_X + m_Dx * i;
        }
    }
    // With x 280, a step of 30 and two cards, the third goes to 340.
    return m_X + m_Dx * m_Count;
}

// Starts at 255 going down. The steps reach 125, the first value below 126, then climb back to
// exactly 255, so the alpha stays within 125 to 255.
void CardRow::Pulse() {
    if (m_PulseUp) {
        m_Pulse += kPulseStep;
        if (m_Pulse >= kPulseHigh) {
            m_PulseUp = 0;
        }
    } else {
        m_Pulse -= kPulseStep;
        if (m_Pulse < kPulseLow) {
            m_PulseUp = 1;
        }
    }
}

void CardRow::Animate(float milliseconds) {
    if (m_Clearing) {
        m_ClearTime += milliseconds;
        if (m_ClearTime >= kFlyTime) {
            Clear(true);
            // Clear has already stopped the other animation and reset its timer.
            return;
        }
    }
    if (m_Leaving) {
        m_LeaveTime += milliseconds;
        if (m_LeaveTime >= kFlyTime) {
            // The entries stay flagged gone, which is what lets AddCard fill their slots.
            m_Leaving = 0;
            m_LeaveTime = 0.0f;
        }
    }
}

bool CardRow::IsEntryShown(int32_t index) const {
    if (index < 0 || index >= m_Count || m_Entries[index].gone) {
        return false;
    }
    return m_ShowAll || index == m_Count - 1;
}

// The index is not checked here; the caller must pass one within the row.
void CardRow::GetDrawPosition(int32_t index, int32_t* x, int32_t* y) const {
    const Entry& entry = m_Entries[index];
    float px = float(m_X + m_Dx * index);
    float py = float(m_Y - (entry.raised ? kRaise : 0));
    // The two flights can overlap, and each entry follows the timer of its own.
    const bool flying = entry.gone ? m_Leaving != 0 : m_Clearing != 0;
    if (flying) {
        // After 125 ms t is 0.5, and a card lying at (280, 250) is drawn at (300, 100), halfway to
        // the target.
        const float t = (entry.gone ? m_LeaveTime : m_ClearTime) * kFlyRate;
        px += (float(kFlyTargetX) - px) * t;
        py += (float(kFlyTargetY) - py) * t;
    }
    *x = int32_t(px);
    *y = int32_t(py);
}

void CardRow::Draw() const {
    for (int32_t i = 0; i < m_Count; ++i) {
        const Entry& entry = m_Entries[i];
        const bool inRule = m_ShowAll || i == m_Count - 1;
        // Normal and clearing entries are those not gone; gone ones show only while
        // their own animation runs.
        if (!inRule || entry.card == nullptr || (entry.gone && !m_Leaving)) {
            continue;
        }
        int32_t x = 0, y = 0;
        GetDrawPosition(i, &x, &y);
        // The pulse becomes the alpha of a white tint: 255 gives 0xFFFFFFFF and 125 gives
        // 0x7DFFFFFF.
        const uint32_t colour = entry.highlighted ? ((uint32_t(m_Pulse & 0xFF) << 24) | 0x00FFFFFFu) : kWhite;
        if (entry.faceUp) {
            entry.card->Draw(x, y, 2 * i, colour);
        } else {
            DrawCardBack(x, y, colour, 0.0f);
        }
    }
}
