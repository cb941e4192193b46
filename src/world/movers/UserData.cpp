#include "world/movers/UserData.h"

#include "world/damage/PointSound.h"

#include <new>

void UserData::Reset() {
    Disable();
    m_SecondFlag = 0;
}

bool UserData::ReadRecord(const uint8_t* record, int32_t size) {
    if (record == nullptr || size < RECORD_SIZE || !le::AllFinite(record + 16, 16)) return false;
    for (int i = 0; i < 16; ++i) m_Matrix.m[i] = le::F32(record + 16 + 4 * i);
    m_TypeNumber = le::I16(record + 80);
    m_Index = le::I16(record + 82);
    m_Key84 = le::I16(record + 84);
    m_Kind = le::I16(record + 86);
    m_FourthKey = le::I16(record + 88);
    m_Key90 = le::I16(record + 90);
    m_Word = le::U32(record + 92);
    return true;
}

UserData* UserData::CreatePlain(int16_t type, const uint8_t* record, int32_t size, void* storage,
                                int32_t storageSize) {
    if (type == TYPE_NONE) return nullptr;
    if (PointSound::IsPointSoundType(type)) return PointSound::Create(record, size, storage, storageSize);
    const bool inPlace = storage && storageSize >= static_cast<int32_t>(sizeof(UserData));
    UserData* data = inPlace ? new (storage) UserData : new (std::nothrow) UserData;
    if (data && !data->ReadRecord(record, size)) {
        DestroyPlain(data, inPlace);
        return nullptr;
    }
    return data;
}

void UserData::DestroyPlain(UserData* data, bool inPlace) {
    if (data == nullptr) return;
    if (inPlace) {
        data->~UserData();
    } else {
        delete data;
    }
}
