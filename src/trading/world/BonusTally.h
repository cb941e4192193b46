#pragma once
// The bonus tally of the current journey: ten lines that the gameplay feeds with the
// bonuses of its events (chases, crashes, smashes, speed cameras, the hobo, the UFO),
// each keeping either the largest amount given or the sum, and an extra total of the
// transporter and mission rewards. The summary pays it out (PlayerProfile::PayBonusTally).

#include <cstdint>
#include <functional>

class BonusTally {
public:
    static constexpr int32_t LINES = 10;
    // AddEvent's line for the extra total.
    static constexpr int32_t EXTRA_LINE = 11;
    enum Kind : int32_t { KEEP_LARGEST = 0, ADD = 1 };

    struct Line {
        int32_t kind = KEEP_LARGEST;
        int32_t label = 0; // text id
        int32_t value = 0;
        uint8_t shown = 1;
    };

    // The lines with their labels and kinds; every line shown except 2 and 3.
    BonusTally();

    // Lines 0 to 9 keep the larger of their value and the amount (kind 0) or add it
    // (kind 1); line 11 adds to the extra total. Other lines are logged and ignored.
    void AddEvent(int32_t line, int32_t amount);
    // The values, the two bytes and the extra total to 0 (the shown flags stay).
    void Reset();
    // Shows lines 0 and 1 and hides 2 and 3, or the reverse.
    void ShowFirstPair();
    void ShowSecondPair();

    // 0 for a line outside 0 to 9.
    int32_t GetLineValue(int32_t line) const;
    int32_t GetLineLabel(int32_t line) const;
    bool GetLineShown(int32_t line) const;
    // The sum of the ten values, and that plus the extra total (within 32 bits).
    int32_t GetLinesTotal() const;
    int32_t GetTotal() const;
    int32_t GetExtraTotal() const { return m_ExtraTotal; }
    void ClearExtraTotal() { m_ExtraTotal = 0; }
    int32_t CountShownLines() const;
    // The widest label of the shown lines, measured by the caller's font (text id to
    // pixels); 0 when no line is shown.
    int32_t GetWidestLabel(const std::function<int32_t(int32_t label)>& width) const;

    // Saves or loads the two bytes, each line's shown byte and value, and the extra total.
    bool Serialize();

    Line m_Lines[LINES];
    uint8_t m_GalleryNews = 0; // set when a gallery item is unlocked
    uint8_t m_SecondByte = 0;  // set by the gameplay (the run failed)
    int32_t m_ExtraTotal = 0;
};
