#pragma once
// The audio settings record: the effects, music and speech volumes (0..16383, 16383
// full), saved with every save game, and the controller configuration record that the
// current settings carry.

#include <cstdint>

// The controller configuration that the settings carry: the first controller's
// bindings as the controller writes them (at most 4096 bytes), and how many entries
// are in use.
struct ControllerConfigRecord {
    static constexpr uint32_t DATA_SIZE = 4096;
    int32_t entryCount = 0;
    uint32_t size = 0;
    uint8_t data[DATA_SIZE] = {};
};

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
    // The three volumes through the running GFS archive (4 bytes each, ident 10, item
    // version 0.0, default 16383); when loading they are then applied. False when an
    // item fails.
    bool Serialize();

    int32_t GetEffectsVolume() const { return m_Effects; }
    int32_t GetMusicVolume() const { return m_Music; }
    int32_t GetSpeechVolume() const { return m_Speech; }
    void SetEffectsVolume(int32_t volume) { m_Effects = volume; }
    void SetMusicVolume(int32_t volume) { m_Music = volume; }
    void SetSpeechVolume(int32_t volume) { m_Speech = volume; }
    ControllerConfigRecord* GetControllerConfig() const { return m_ControllerConfig; }
    void SetControllerConfig(ControllerConfigRecord* record) { m_ControllerConfig = record; }

    // The settings in force (applied at front-end load, saved with every save game)
    // and the sound menu's working copy.
    static MusicTheme& Current();
    static MusicTheme& Copy();

private:
    int32_t m_Effects = DEFAULT_VOLUME;
    int32_t m_Music = DEFAULT_VOLUME;
    int32_t m_Speech = DEFAULT_VOLUME;
    ControllerConfigRecord* m_ControllerConfig = nullptr;
};

// The program's one controller configuration record, attached to the current settings
// at start-up.
extern ControllerConfigRecord g_ControllerConfigRecord;
