/*
 * Builds a lorry with its own shadow. The base is told to create no default brain, so without
 * raceBrain the truck leaves its constructor with none.
 */
#include "actors/vehicles/GSTruck.h"

#include "actors/ai/AIRaceBrain.h"

GSTruck::GSTruck(bool raceBrain) : GSVehicle(true, false, KIND) {
    m_ProjectorValue = 100.0f;
    if (raceBrain && m_Brain == nullptr) {
        auto* brain = new AIRaceBrain(this);
        SetBrain(brain);
        brain->reset();
    }
}

void GSTruck::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSTRUCK", "GSTruck")) return;
    ReadSection(reader, "GSTruck", [](ScriptReader& r) { return r.TokenIs("---"); });
}
