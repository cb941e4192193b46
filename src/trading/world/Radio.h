#pragma once
// The in-game radio as the profile keeps it: the station (0 off, 1 to N the tracks of
// the music playlist "radio") and the broadcast clock, which grows while the player
// drives so that a station plays from where a broadcast that kept running would be.
// Both travel with the saved career. The display, the tuning sound and the music are
// the driving state's; they come with it.

#include <cstdint>

class Radio {
public:
    static constexpr int32_t FIRST_STATION = 1;
    static constexpr float CLOCK_START_RANGE = 3600.0f; // seconds

    // Station 1, the clock at a random second of the first hour.
    Radio();
    Radio(const Radio&) = delete;
    Radio& operator=(const Radio&) = delete;

    // Lets go of what the radio holds while it plays (at the profile's teardown): it is
    // no longer shown and its playlist is requested again when it is next shown.
    void Release();
    // Saves or loads the station and the broadcast clock (a load takes a finite clock only).
    bool Serialise();

    int32_t m_Station = FIRST_STATION;
    float m_Clock = 0.0f;  // seconds of the broadcast
    uint8_t m_Shown = 0;   // the display is on the HUD
    uint8_t m_StateBits = 0; // 1 playlist requested, 2 playlist loaded, 4 start pending
};
