/*
 * Keeps the three volumes and an optional controller configuration, applies them to the sound
 * players and moves them through a save. Saving writes straight from the members, while loading
 * reads into a separate Loaded record that TakeLoaded then copies in and applies. Two shared
 * instances live here, one for the settings in force and one as a working copy.
 */
#include "frontend/MusicTheme.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "sound/Music.h"
#include "sound/Sound.h"
#include "sound/Speech.h"

#include <initializer_list>

namespace {
constexpr uint8_t kThemeIdent = 10;
MusicTheme g_Current;
MusicTheme g_Copy;
} // namespace

MusicTheme& MusicTheme::Current() { return g_Current; }
MusicTheme& MusicTheme::Copy() { return g_Copy; }

void MusicTheme::Apply() const {
    Sound::SetEffectsVolume(m_Effects);
    speech::SetVolume(m_Speech);
    Music::FadeVolume(m_Music, 0.0f, false);
}

void MusicTheme::Clear() {
    m_Effects = DEFAULT_VOLUME;
    m_Music = DEFAULT_VOLUME;
    m_Speech = DEFAULT_VOLUME;
}

void MusicTheme::Reset() {
    Clear();
    if (m_ControllerConfig == nullptr) {
        return;
    }
    m_ControllerConfig->Capture();
}

bool MusicTheme::Equals(const MusicTheme& other) const {
    // Compares the volumes alone; a changed controller configuration does not make two themes
    // differ.
    return m_Effects == other.m_Effects && m_Music == other.m_Music && m_Speech == other.m_Speech;
}

bool MusicTheme::Serialize() {
    Loaded loaded;
    if (!Serialize(loaded)) {
        return false;
    }
    // Reached only after every item was read, so a load that fails halfway leaves the members as
    // they were. When saving, the Loaded record stays unused.
    if (GFS::IsLoading()) {
        TakeLoaded(loaded);
    }
    return true;
}

bool MusicTheme::Serialize(Loaded& loaded) {
    const int32_t fallback = DEFAULT_VOLUME;
    if (!GFS::IsLoading()) {
        // A save always carries a controller configuration, empty without a record.
        ControllerConfigBackup empty;
        ControllerConfigBackup* record = m_ControllerConfig ? m_ControllerConfig : &empty;
        // The order effects, music, speech and then the controller record must match the reading
        // loop below, since all three volumes share one ident and size.
        for (int32_t* word : {&m_Effects, &m_Music, &m_Speech}) {
            if (GFS::Serialize(word, sizeof(*word), kThemeIdent, 0.0f, &fallback) != 1) {
                return false;
            }
        }
        return record->Serialize();
    }
    for (int32_t* word : {&loaded.effects, &loaded.music, &loaded.speech}) {
        if (GFS::Serialize(word, sizeof(*word), kThemeIdent, 0.0f, &fallback) != 1) {
            DebugPrint("ERROR: MusicTheme::Serialize: the save's volumes could not be read\n");
            return false;
        }
    }
    if (!loaded.controllerConfig.Serialize()) {
        DebugPrint("ERROR: MusicTheme::Serialize: the save's controller configuration is refused\n");
        return false;
    }
    return true;
}

void MusicTheme::TakeLoaded(const Loaded& loaded) {
    // A damaged save may hold any word: keep each volume within its range.
    const auto clamp = [](int32_t v) { return v < 0 ? 0 : (v > DEFAULT_VOLUME ? DEFAULT_VOLUME : v); };
    // A stored -5 becomes 0 and 20000 becomes 16383. Clamping comes before Apply, so the sound
    // players never get the raw words.
    m_Effects = clamp(loaded.effects);
    m_Music = clamp(loaded.music);
    m_Speech = clamp(loaded.speech);
    Apply();
    // Without an attached record the loaded configuration is dropped, and the bindings stay as
    // they are.
    if (m_ControllerConfig != nullptr) {
        *m_ControllerConfig = loaded.controllerConfig;
        m_ControllerConfig->Apply();
    }
}
