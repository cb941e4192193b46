#include "world/paths/LandPath.h"

#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"

void LandPath::ReadRecord(const uint8_t* r) {
    m_Type = le::I16(r + 16);
    m_SubId = le::I16(r + 18);
    m_StartPoint = le::I16(r + 20);
    m_EndPoint = le::I16(r + 22);
    m_Index = le::I16(r + 24);
    m_LaneCount = le::I16(r + 26);
    m_PointCount = le::I16(r + 28);
    m_Density = le::I16(r + 30);
    m_SpeedLimit = le::I16(r + 32);
    m_LanesAgainst[0] = static_cast<int8_t>(r[34]);
    m_LanesAgainst[1] = static_cast<int8_t>(r[35]);
    m_LanesAlong[0] = static_cast<int8_t>(r[36]);
    m_LanesAlong[1] = static_cast<int8_t>(r[37]);
    m_OneWay = r[42];
    m_Closed = r[43];
    m_Kind = le::I32(r + 44);
    m_Length = le::F32(r + 48);
    ListHead::Clear(&m_Cursors);
    m_CursorCount = 0;
    Object::Disable();
}

bool ActionPoint::ReadJunction(const uint8_t* record, int32_t size) {
    if (size < RECORD_SIZE || !ReadRecord(record, size)) return false;
    const int16_t count = le::I16(record + 124);
    if (count < 0 || count > MAX_JOINED) return false;
    for (int32_t k = 0; k < MAX_JOINED; ++k) {
        m_JoinedPaths[k] = le::I16(record + 96 + 2 * k);
        m_JoinedDirections[k] = le::I16(record + 110 + 2 * k);
    }
    m_JoinedCount = count;
    m_OwnIndex = le::I16(record + 126);
    return true;
}
