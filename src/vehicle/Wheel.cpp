// The wheel as far as the framework holds it.

#include "vehicle/Wheel.h"

Wheel::Wheel(Axle* axle, Tyre* tyre) : m_Axle(axle), m_Tyre(tyre) {
    SetTag("WHL");
    SetPriority(PRIORITY);
}
