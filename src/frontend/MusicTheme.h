#pragma once
// The audio settings record: the effects, music and speech volumes (0..16383, 16383
// full), saved with every save game, and the controller configuration record that the
// current settings carry.

#include "frontend/ControllerConfigBackup.h"

#include <cstdint>

class MusicTheme {
public:
    static constexpr int32_t DEFAULT_VOLUME = 16383;

    // Effects volume to the sound system, speech volume to the speech player, and the
    // music at once to its volume (no stop).
    void Apply() const;
    // All three volumes back to 16383.
    void Clear();
    // Clear; with a controller configuration attached, one entry that holds the first
    // controller's current bindings.
    void Reset();
    bool Equals(const MusicTheme& other) const;

    // What a load has read, held until the caller takes it.
    struct Loaded {
        int32_t effects = DEFAULT_VOLUME;
        int32_t music = DEFAULT_VOLUME;
        int32_t speech = DEFAULT_VOLUME;
        ControllerConfigBackup controllerConfig;
    };
    // The three volumes through the running save run (4 bytes each, ident 10, item
    // version 0.0, default 16383), then the controller configuration (the attached
    // record, or an empty one without: a save always carries it). A load reads both,
    // then takes and applies them (TakeLoaded). False (logged) when an item fails or
    // the record is refused; a failed load changes nothing.
    bool Serialize();
    // The same, except that a load only reads into `loaded` (for a caller that reads
    // more after the settings and applies them only once everything has been read).
    bool Serialize(Loaded& loaded);
    // Takes loaded settings: the volumes (each kept within 0..16383) and, with a record
    // attached, the controller configuration; then applies the volumes and the
    // bindings to the controllers.
    void TakeLoaded(const Loaded& loaded);

    int32_t GetEffectsVolume() const { return m_Effects; }
    int32_t GetMusicVolume() const { return m_Music; }
    int32_t GetSpeechVolume() const { return m_Speech; }
    void SetEffectsVolume(int32_t volume) { m_Effects = volume; }
    void SetMusicVolume(int32_t volume) { m_Music = volume; }
    void SetSpeechVolume(int32_t volume) { m_Speech = volume; }
    ControllerConfigBackup* GetControllerConfig() const { return m_ControllerConfig; }
    void SetControllerConfig(ControllerConfigBackup* record) { m_ControllerConfig = record; }

    // The settings in force (applied at front-end load, saved with every save game)
    // and the sound menu's working copy.
    static MusicTheme& Current();
    static MusicTheme& Copy();

private:
    int32_t m_Effects = DEFAULT_VOLUME;
    int32_t m_Music = DEFAULT_VOLUME;
    int32_t m_Speech = DEFAULT_VOLUME;
    ControllerConfigBackup* m_ControllerConfig = nullptr;
};
