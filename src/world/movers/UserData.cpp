/*
 * Turns the land's placed records into objects. Create picks a class by type number, builds it in
 * the caller's storage when it fits there or on the heap otherwise, and has it read its own
 * record; one that does not read is taken down again and gives null. Types without a branch of
 * their own go through CreatePlain, which ends at CreatePoint. The factories do not report where
 * the object was built, so whoever calls Destroy must know it to pass the right inPlace.
 */
#include "world/movers/UserData.h"

#include "core/DebugPrint.h"
#include "world/movers/TriggerUserData.h"
#include "world/damage/PointSound.h"
#include "world/land/LandPhysicsObject.h"

#include <new>

namespace {

// Builds a T in the storage when it fits there, else allocates one; null when the
// record does not read (the object is then gone again).
template <class T> T* Make(void* storage, int32_t storageSize, bool* inPlace) {
    *inPlace = storage && storageSize >= static_cast<int32_t>(sizeof(T));
    return *inPlace ? new (storage) T : new (std::nothrow) T;
}

template <class T> void Unmake(T* object, bool inPlace) {
    // The flag must be the one Make set for this object. A focus gate arrives here as a
    // TriggerUserData pointer; the virtual destructor still takes down the whole object.
    if (inPlace) {
        object->~T();
    } else {
        delete object;
    }
}

} // namespace

bool UserData::Enable() {
    // With an override of 2, an object of kind 3 is refused and also switched off if it was
    // enabled before, while kind 2 and negative kinds go on to Object::Enable.
    if (g_PathOverride >= 0 && m_Kind >= 0 && m_Kind != g_PathOverride) {
        Disable();
        return false;
    }
    return Object::Enable();
}

UserData* UserData::Create(int16_t type, const uint8_t* record, int32_t size, void* storage, int32_t storageSize) {
    if (type == TYPE_NONE) return nullptr;
    bool inPlace = false;
    if (type >= 100 && type <= 199) {
        // A gate record of 100 bytes fails this test, is logged and drops to the CreatePlain call
        // at the end; one below 96 bytes then gives null there.
        if (size >= TriggerUserData::RECORD_SIZE) {
            TriggerUserData* gate = type == TriggerUserData::STOP_LINE
                                        ? Make<TriggerUserData>(storage, storageSize, &inPlace)
                                        : Make<FocusTriggerUserData>(storage, storageSize, &inPlace);
            if (gate && !gate->ReadGate(record, size)) {
                Unmake<TriggerUserData>(gate, inPlace);
                return nullptr;
            }
            return gate;
        }
        DebugPrint("WARNING: UserData::Create: the gate record of type %d has %d bytes, fewer than %d; it is a plain "
                   "point\n",
                   type, size, TriggerUserData::RECORD_SIZE);
    } else if (type >= 400 && type <= 499 && size >= PathPointUserData::RECORD_SIZE) {
        PathPointUserData* point = Make<PathPointUserData>(storage, storageSize, &inPlace);
        if (point && !point->ReadRecord(record, size)) {
            Unmake<PathPointUserData>(point, inPlace);
            return nullptr;
        }
        // Unqualified, RECORD_SIZE is the 96 of UserData here, so this takes bytes 96 to 111,
        // which the 112-byte test above has covered.
        if (point) memcpy(point->m_Extra, record + RECORD_SIZE, sizeof(point->m_Extra));
        return point;
    } else if (type >= 500 && type <= 599) {
        // Point sounds are always allocated apart from the land's storage.
        return CreatePlain(type, record, size);
    }
    return CreatePlain(type, record, size, storage, storageSize);
}

void UserData::Destroy(UserData* data, bool inPlace) { DestroyPlain(data, inPlace); }

void UserData::Reset() {
    Disable();
    m_SecondFlag = 0;
}

bool UserData::ReadRecord(const uint8_t* record, int32_t size) {
    // The checks come before the first write, so a refused record leaves the object as it was.
    if (record == nullptr || size < RECORD_SIZE || !le::AllFinite(record + 16, 16)) return false;
    // Element 12 comes from byte 16 + 4 * 12 = 64, the x of the position.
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
    if (LandPhysicsObject::IsPhysicsObjectType(type)) {
        return LandPhysicsObject::Create(type, record, size, storage, storageSize);
    }
    return CreatePoint(record, size, storage, storageSize);
}

UserData* UserData::CreatePoint(const uint8_t* record, int32_t size, void* storage, int32_t storageSize) {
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
        // The memory belongs to the owner of the storage, so only the destructor runs; delete is
        // for objects that came from new.
        data->~UserData();
    } else {
        delete data;
    }
}
