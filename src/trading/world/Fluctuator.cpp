// The bounded random drift of prices and production, and a town's production rate.
#include "trading/world/GameWorld.h"
#include "trading/world/TradeMath.h"
#include "trading/world/TradeRecords.h"

#include "core/RandNum.h"

#include <cmath>

namespace {

// The low 8 bits of a step count: only those count.
uint8_t StepCount(int32_t step) {
    return static_cast<uint8_t>(static_cast<uint32_t>(step) & 0xFFu);
}

} // namespace

void Fluctuator::OnRead() {
    Setup(trade::Truncate(m_MinValue), trade::Truncate(m_MaxValue), trade::Truncate(m_CurrValue),
          StepCount(m_Step));
}

void Fluctuator::Setup(int32_t min, int32_t max, int32_t current, uint8_t steps) {
    m_MinValue = static_cast<float>(min);
    m_MaxValue = static_cast<float>(max);
    m_CurrValue = static_cast<float>(current);
    m_Step = steps;
    if (steps == 0) {
        return;
    }
    WorldRandomScope stream;
    const float r = RandNum::RandUnit(0);
    m_NextValue = r * (m_MaxValue - m_MinValue) + m_MinValue;
    m_Change = (m_NextValue - m_CurrValue) / static_cast<float>(steps);
}

void Fluctuator::Update() {
    const uint8_t steps = StepCount(m_Step);
    if (steps < 1) {
        return;
    }
    // A change of exactly 0 means the drift has not been set up: do it now.
    if (m_Change == 0.0f) {
        Setup(trade::Truncate(m_MinValue), trade::Truncate(m_MaxValue), trade::Truncate(m_CurrValue), steps);
    }
    WorldRandomScope stream;
    m_CurrValue = m_NextValue;
    const float r = RandNum::RandUnit(0);
    m_NextValue = r * (m_MaxValue - m_MinValue) + m_MinValue;
    m_Change = std::fabs(m_NextValue - m_CurrValue) / static_cast<float>(steps);
}

int32_t Fluctuator::GetValue() const {
    return trade::Truncate(m_CurrValue);
}

int32_t Producer::GetRate() const {
    return trade::Add(m_ProdFluctuator.GetValue(), m_ProductionRate);
}
