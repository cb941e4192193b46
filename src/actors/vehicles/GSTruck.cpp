#include "actors/vehicles/GSTruck.h"

GSTruck::GSTruck(bool raceBrain) : GSVehicle(true, false, KIND) {
    m_ProjectorValue = 100.0f;
    if (raceBrain && m_Brain == nullptr) {
        // The racing brain is not in the game yet: the truck keeps no brain and stands
        // unless the player or a state drives it.
        static bool logged = false;
        if (!logged) {
            logged = true;
            DebugPrint("WARNING: GSTruck: no race brain yet; the truck has no brain\n");
        }
    }
}

void GSTruck::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSTRUCK", "GSTruck")) return;
    ReadSection(reader, "GSTruck", [](ScriptReader& r) { return r.TokenIs("---"); });
}
