#include "frontend/MusicTheme.h"

#include "core/GFS.h"
#include "input/Controllers.h"
#include "input/PCController.h"
#include "sound/Music.h"
#include "sound/Sound.h"
#include "sound/Speech.h"

#include <initializer_list>

ControllerConfigRecord g_ControllerConfigRecord;

namespace {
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
    m_ControllerConfig->entryCount = 1;
    m_ControllerConfig->size = 0;
    if (auto* pc = dynamic_cast<PCController*>(Controllers::GetPlayerOne())) {
        m_ControllerConfig->size = pc->SaveBindings(0, m_ControllerConfig->data, ControllerConfigRecord::DATA_SIZE);
    }
}

bool MusicTheme::Equals(const MusicTheme& other) const {
    return m_Effects == other.m_Effects && m_Music == other.m_Music && m_Speech == other.m_Speech;
}

bool MusicTheme::Serialize() {
    const int32_t fallback = DEFAULT_VOLUME;
    bool ok = true;
    for (int32_t* word : {&m_Effects, &m_Music, &m_Speech}) {
        ok = GFS::Serialize(word, sizeof(*word), 10, 0.0f, &fallback) == 1 && ok;
    }
    if (GFS::IsLoading()) {
        // A damaged save may hold any word: keep each volume within its range.
        for (int32_t* word : {&m_Effects, &m_Music, &m_Speech}) {
            *word = *word < 0 ? 0 : (*word > DEFAULT_VOLUME ? DEFAULT_VOLUME : *word);
        }
        Apply();
    }
    return ok;
}
