#pragma once
// The radio's play while driving, over the profile's Radio (its station and broadcast
// clock, which the career saves). Each press of the radio button (77) tunes to the next
// station: station 0 is "off", stations 1 to N the tracks of the music playlist "radio".
// The station's name (text 249 + station) shows at the bottom of the screen and fades;
// the tuning sound ("radiochange" of "RadioSoundArc") plays, and once it has finished
// the station's track starts where a broadcast that kept running would be now (the
// broadcast clock, which grows every step whatever the station).

#include "sound/Sound.h"
#include "states/gui/Dialog.h"

#include <cstdint>

class Radio;
class SampleArchive;
class T_ARCBANK;

// The station name at the bottom of the screen.
class RadioDisplay : public Dialog {
public:
    static constexpr uint32_t kOffText = 249;
    RadioDisplay();
    void Draw() override;
    void SetTextId(int32_t id) { m_TextId = id; }
    int32_t GetTextId() const { return m_TextId; }

private:
    int32_t m_TextId = -1;
};

class RadioPlayer {
public:
    static constexpr int32_t kRadioButton = 77;
    static constexpr const char* kPlaylist = "radio";
    static constexpr const char* kSoundArchive = "RadioSoundArc";
    static constexpr const char* kTuningSound = "radiochange";
    enum Bits : uint8_t { REQUESTED = 1, LOADED = 2, START_PENDING = 4 };

    explicit RadioPlayer(Radio& radio);
    ~RadioPlayer();
    RadioPlayer(const RadioPlayer&) = delete;
    RadioPlayer& operator=(const RadioPlayer&) = delete;

    // Polled: streams the sample archive, then binds the tuning sound; true when ready
    // (also when the archive is missing or failed: the radio tunes silently).
    bool Load(T_ARCBANK* bank);
    // Polled: the sound and its archive go; true when done.
    bool Unload();
    void Show(bool show);
    // The music fades out and stops; the playlist is asked for again on the next show.
    void Hide(bool force);
    void NextStation(bool playNow);
    void TuneStation(bool playNow);
    // Each step while driving: the button, the playlist, a pending start, the clock.
    void Update(float dt, bool buttonPressed);

    RadioDisplay& Display() { return m_Display; }
    // Seconds until the tuning sound has finished (0 when silent).
    float GetTuningLeft() const { return m_TuningLeft; }

private:
    // The station taken round the playlist's N + 1 positions, its name on the display.
    void TakeStation();
    // TakeStation, and the name shown at full opacity at once.
    void Announce();
    void PlayTuning();
    int32_t StationCount() const;

    Radio& m_Radio;
    Sound m_Tuning;
    bool m_TuningBound = false;
    float m_TuningLength = 0.0f;
    float m_TuningLeft = 0.0f;
    SampleArchive* m_Archive = nullptr;
    bool m_ArchiveTried = false;
    RadioDisplay m_Display;
};
