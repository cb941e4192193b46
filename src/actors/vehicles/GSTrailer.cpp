/*
 * Sets up a towed trailer with its own brain and finds the vehicle pulling it. The constructor
 * declines the default brain, so the trailer brain is the one installed.
 */
#include "actors/vehicles/GSTrailer.h"

#include "actors/ai/AIPlayerTruckBrain.h"
#include "vehicle/Joint.h"

GSTrailer::GSTrailer() : GSVehicle(true, false, KIND) {
    m_ProjectorValue = 100.0f;
    auto* brain = new AITrailerBrain(this);
    SetBrain(brain);
    brain->reset();
}

void GSTrailer::Reset() {
    GSVehicle::Reset();
    GSParticleManager::RegisterVehicle(this);
}

void GSTrailer::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, nullptr, "GSTrailer")) return;
    ReadSection(reader, "GSTrailer", [](ScriptReader& r) { return r.TokenIs("---"); });
}

VehicleMover* GSTrailer::GetTowingTruck() const {
    // The trailer may be at either end of the joint, so whichever end is not this trailer is
    // returned.
    const Joint* joint = m_JointCount > 0 ? m_Joints[0] : nullptr;
    if (joint == nullptr) return nullptr;
    if (joint->leader && joint->leader != this) return joint->leader;
    return joint->follower != this ? joint->follower : nullptr;
}
