#include "world/movers/UserData.h"

#include <cmath>
#include <cstring>
#include <new>

float le::F32(const uint8_t* p) {
    const uint32_t bits = U32(p);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

void UserData::Reset() {
    Disable();
    m_SecondFlag = 0;
}

bool UserData::ReadRecord(const uint8_t* record, int32_t size) {
    if (record == nullptr || size < RECORD_SIZE) return false;
    Matrix4 matrix;
    for (int i = 0; i < 16; ++i) {
        matrix.m[i] = le::F32(record + 16 + 4 * i);
        if (!std::isfinite(matrix.m[i])) return false;
    }
    m_Matrix = matrix;
    m_TypeNumber = le::I16(record + 80);
    m_Index = le::I16(record + 82);
    m_Key84 = le::I16(record + 84);
    m_Kind = le::I16(record + 86);
    m_FourthKey = le::I16(record + 88);
    m_Key90 = le::I16(record + 90);
    m_Word = le::U32(record + 92);
    return true;
}

UserData* UserData::CreatePlain(int16_t type, const uint8_t* record, int32_t size) {
    if (type == TYPE_NONE) return nullptr;
    UserData* data = new (std::nothrow) UserData;
    if (data && !data->ReadRecord(record, size)) {
        delete data;
        return nullptr;
    }
    return data;
}

void UserData::DestroyPlain(UserData* data) { delete data; }
