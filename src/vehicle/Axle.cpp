// The axle as far as the framework holds it.

#include "vehicle/Axle.h"

#include "vehicle/Wheel.h"

Axle::Axle() {
    SetTag("AXLE");
    SetPriority(PRIORITY);
}

void Axle::Reset() {
    m_DriveBias = m_ScriptDriveBias;
    m_SteerAngle = 0.0f;
    for (Wheel* wheel : m_Wheels) {
        if (wheel) wheel->Reset();
    }
}
