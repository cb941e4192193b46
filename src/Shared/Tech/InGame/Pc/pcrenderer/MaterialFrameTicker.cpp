// The material frame ticker: fixed records, an active list and a free stack.

#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"

#include "core/DebugPrint.h"

MaterialFrameTicker& MaterialFrameTicker::Instance() {
    static MaterialFrameTicker ticker;
    return ticker;
}

MaterialFrameTicker::MaterialFrameTicker() {
    // Matches the initial m_FreeTop of kCapacity - 1: the stack starts full, and Add takes the
    // last record first.
    for (int32_t i = 0; i < kCapacity; ++i) m_Free[i] = &m_Records[i];
}

// Does not look for duplicates: an object added twice holds two records, and each Remove frees
// one.
bool MaterialFrameTicker::Add(FrameTickTarget* object) {
    if (m_FreeTop < 0 || m_Count >= kCapacity) {
        DebugPrint("MaterialFrameTicker::Add: all %d records in use, the material's frames will not advance\n",
                   int(kCapacity));
        return false;
    }
    Record* record = m_Free[m_FreeTop];
    m_Free[m_FreeTop--] = nullptr;
    record->counter = 0;
    record->object = object;
    m_Active[m_Count++] = record;
    return true;
}

void MaterialFrameTicker::Remove(FrameTickTarget* object) {
    const int32_t i = Find(object);
    if (i < 0) return;
    Record* record = m_Active[i];
    record->object = nullptr;
    m_Free[++m_FreeTop] = record;
    // The last active record fills the gap, so the list stays dense but loses its order.
    m_Active[i] = m_Active[m_Count - 1];
    m_Active[--m_Count] = nullptr;
}

int32_t MaterialFrameTicker::Find(const FrameTickTarget* object) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Active[i]->object == object) return i;
    }
    return -1;
}

void MaterialFrameTicker::Update(float time, float period) {
    m_LastTime = time;
    if (time < m_NextTick) return;
    for (int32_t i = 0; i < m_Count; ++i) {
        Record* record = m_Active[i];
        // Counted up before the call, so the first frame an object receives is 1.
        ++record->counter;
        if (record->object) record->object->SetFrame(record->counter);
    }
    // Counts from now, so missed ticks are not made up: with a period of 0.1, an update at 0.35
    // ticks once and the next is due at 0.45.
    m_NextTick = time + period;
}
