#pragma once
// What the characters that board the trailer need of the encounter states that drive
// them. The states implement these and store themselves in their characters as owners;
// everything else the characters say goes to the states by name, as broadcast messages.

#include <cstdint>

// The hobo's encounter state ("GSHoboState").
class HoboOwner {
public:
    // The hobo has begun to jump onto the trailer.
    virtual void StartEncounter() = 0;
    // The hobo has left for good: his ride ran to its end (true) or he fell off.
    virtual void EndEncounter(bool rideCompleted) = 0;

protected:
    ~HoboOwner() = default;
};

// The biker gang's chase state ("GSBikerState").
class BikerOwner {
public:
    // The chase phase in which riders leap onto the trailer.
    static constexpr int32_t PHASE_ATTACK = 2;

    // A rider has stood up and leaps now.
    virtual void StartAttack() = 0;
    // A rider has left for good (after his ride or his fall).
    virtual void ResetChase() = 0;
    // Whether any of the gang's riders is busy (his pose request is not the seated one).
    virtual bool AnyRiderActive() const = 0;
    virtual int32_t GetChasePhase() const = 0;

protected:
    ~BikerOwner() = default;
};
