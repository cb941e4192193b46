#pragma once
// The player's truck at the least the game cameras need until the game's vehicles land:
// its cab interior count and the cab view it switches on and off.

#include "core/Object.h"

class GSPlayerTruck : public PositionedObject {
public:
    GV_OBJECT_CLASS(GSPlayerTruck, PositionedObject)

    // The object as a player truck when it is one, else null.
    static GSPlayerTruck* Cast(Object* object) { return ObjectCast<GSPlayerTruck>(object); }

    void ToggleCabView() {
        m_CabView = !m_CabView;
        ++m_CabToggles;
    }
    bool IsCabViewOn() const { return m_CabView; }
    int32_t GetCabToggles() const { return m_CabToggles; }
    int32_t GetCabInteriorCount() const { return m_CabInteriors; }
    void SetCabInteriorCount(int32_t count) { m_CabInteriors = count; }

private:
    bool m_CabView = false;
    int32_t m_CabToggles = 0;
    int32_t m_CabInteriors = 0;
};
