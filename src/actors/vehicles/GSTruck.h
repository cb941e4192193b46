#pragma once
// GSTruck: a lorry on the road (a rival or computer-driven truck) on the truck chassis,
// with its own shadow and its "GSTRUCK" script section.

#include "actors/vehicles/GSVehicle.h"

class GSTruck : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSTruck, GSVehicle)

    static constexpr int32_t KIND = 2;

    // `raceBrain`: the truck races (the level keyword "TRUCK").
    explicit GSTruck(bool raceBrain);

    // The base sections, then "GSTRUCK" { --- }.
    void ReadScript(ScriptReader& reader) override;
};
