/*
 * Collects bonus amounts into ten lines and a separate extra total, and hands them back for
 * display and payout. The constructor gives each line its label and kind from a constant table,
 * and AddEvent uses the kind to decide how an amount is merged. The totals are worked out on
 * demand from the values, so no cached sum has to be kept in step. The shown flags affect the
 * shown count and the widest label, but a hidden line still counts in the totals.
 */
#include "trading/world/BonusTally.h"

#include "core/DebugPrint.h"
#include "trading/world/SaveItems.h"
#include "trading/world/TradeMath.h"

#include <algorithm>

namespace {

struct LineSpec {
    int32_t label;
    int32_t kind;
};

// Lines 0 to 9: the biker chase (largest, sum), the police chase (escape, sum), the
// crash-cash combo, smash time, the driving state, the speed camera, the hobo, the UFO.
constexpr LineSpec kLines[BonusTally::LINES] = {
    {419, BonusTally::KEEP_LARGEST}, {420, BonusTally::ADD},          {421, BonusTally::KEEP_LARGEST},
    {423, BonusTally::ADD},          {426, BonusTally::KEEP_LARGEST}, {609, BonusTally::ADD},
    {424, BonusTally::KEEP_LARGEST}, {427, BonusTally::ADD},          {428, BonusTally::ADD},
    {422, BonusTally::KEEP_LARGEST},
};

constexpr float EXTRA_TOTAL_VERSION = 0.05f;

bool ValidLine(int32_t line) {
    return line >= 0 && line < BonusTally::LINES;
}

} // namespace

BonusTally::BonusTally() {
    for (int32_t i = 0; i < LINES; ++i) {
        m_Lines[i].kind = kLines[i].kind;
        m_Lines[i].label = kLines[i].label;
        m_Lines[i].shown = (i == 2 || i == 3) ? 0 : 1;
    }
}

void BonusTally::AddEvent(int32_t line, int32_t amount) {
    if (line == EXTRA_LINE) {
        m_ExtraTotal = trade::Add(m_ExtraTotal, amount);
        return;
    }
    if (!ValidLine(line)) {
        DebugPrint("BonusTally::AddEvent: no line %d\n", line);
        return;
    }
    Line& l = m_Lines[line];
    // With 300 stored, an amount of 200 leaves a KEEP_LARGEST line at 300 and brings an ADD line
    // to 500. Values start from 0, so a negative amount cannot lower a KEEP_LARGEST line below
    // that.
    l.value = l.kind == KEEP_LARGEST ? std::max(l.value, amount) : trade::Add(l.value, amount);
}

void BonusTally::Reset() {
    for (Line& l : m_Lines) {
        l.value = 0;
    }
    m_GalleryNews = 0;
    m_SecondByte = 0;
    m_ExtraTotal = 0;
}

void BonusTally::ShowFirstPair() {
    m_Lines[0].shown = 1;
    m_Lines[1].shown = 1;
    m_Lines[2].shown = 0;
    m_Lines[3].shown = 0;
}

void BonusTally::ShowSecondPair() {
    m_Lines[0].shown = 0;
    m_Lines[1].shown = 0;
    m_Lines[2].shown = 1;
    m_Lines[3].shown = 1;
}

int32_t BonusTally::GetLineValue(int32_t line) const {
    return ValidLine(line) ? m_Lines[line].value : 0;
}

int32_t BonusTally::GetLineLabel(int32_t line) const {
    return ValidLine(line) ? m_Lines[line].label : 0;
}

bool BonusTally::GetLineShown(int32_t line) const {
    return ValidLine(line) && m_Lines[line].shown != 0;
}

int32_t BonusTally::GetLinesTotal() const {
    // Summed in 64 bits and clamped once at the end, so large values of opposite sign cancel out
    // before the limit applies.
    int64_t sum = 0;
    for (const Line& l : m_Lines) {
        sum += l.value;
    }
    return trade::ClampToInt32(sum);
}

int32_t BonusTally::GetTotal() const {
    return trade::Add(GetLinesTotal(), m_ExtraTotal);
}

int32_t BonusTally::CountShownLines() const {
    int32_t count = 0;
    for (const Line& l : m_Lines) {
        count += l.shown ? 1 : 0;
    }
    return count;
}

bool BonusTally::Serialize() {
    if (!saveitem::Value(&m_GalleryNews) || !saveitem::Value(&m_SecondByte)) {
        return false;
    }
    // Label and kind are not written, since the constructor sets them from the table. The same
    // calls serve saving and loading, so their order is the layout of the save.
    for (Line& l : m_Lines) {
        if (!saveitem::Value(&l.shown) || !saveitem::Value(&l.value)) {
            return false;
        }
    }
    return saveitem::Value(&m_ExtraTotal, EXTRA_TOTAL_VERSION);
}

int32_t BonusTally::GetWidestLabel(const std::function<int32_t(int32_t label)>& width) const {
    int32_t widest = 0;
    for (const Line& l : m_Lines) {
        if (l.shown) widest = std::max(widest, width(l.label));
    }
    return widest;
}
