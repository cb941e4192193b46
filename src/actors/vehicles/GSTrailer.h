#pragma once
// GSTrailer: the trailer behind the player's truck and the computer-driven lorries
// (level keyword "TRAILER"): the trailer chassis with its own shadow, kept in the towed
// control mode by the trailer brain. Its towing truck is the vehicle at the other end of
// its first joint.

#include "actors/vehicles/GSVehicle.h"

class GSTrailer : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSTrailer, GSVehicle)

    static constexpr int32_t KIND = 3;

    GSTrailer();

    void Reset() override;
    // The base sections, then a section (its name not tested; "GSTRAILER") { --- }.
    void ReadScript(ScriptReader& reader) override;

    // The vehicle joined at the first joint, or null.
    VehicleMover* GetTowingTruck() const;
};
