#include "trading/world/WorldRecords.h"

#include "core/RandNum.h"

void Location::OnRead() {
    m_Coin = RandNum::RandSignedUnit() > 0.0f ? 1 : 0;
}

Trader::Trader() {
    for (StoreItem& item : m_Stock) {
        item.m_Owner = this;
    }
}

Juror::Juror() {
    for (int32_t i = 0; i < CASINO_GAMES; ++i) {
        m_lowCasinoBet[i] = 2;
        m_highCasinoBet[i] = 5;
    }
}

void TruckDef::OnRead() {
    m_NumDesigns = 0;
    for (int32_t i = 0; i < TRUCK_DESIGNS; ++i) {
        if (m_Designs[i].m_NameId != 0) {
            m_Designs[i].m_Owner = this;
            m_NumDesigns = i + 1;
        }
    }
}

bool TruckDef::HasDesign(int32_t nameId) const {
    for (const TruckDesign& design : m_Designs) {
        if (design.m_NameId == nameId) {
            return true;
        }
    }
    return false;
}
