/*
 * Plays the radio over a Radio it holds by reference and shows the station's name through
 * RadioDisplay. Load is polled until the tuning sound is bound or given up, Show puts the name on
 * the HUD, and Update then runs once a step. Update asks for the playlist, waits until it has
 * loaded, tunes, and starts the track when the tuning sound has run out. Progress lives in the
 * Radio's state bits, so Hide, which clears them, sends the next show through the whole sequence
 * again, while station and clock keep their values.
 */
#include "gameplay/hud/RadioPlayer.h"

#include "core/DataBanks.h"
#include "core/Cfile.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/MusicTheme.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudText.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "sound/SoundArchive.h"
#include "trading/world/Radio.h"

#include <algorithm>

namespace {

constexpr float kFadeOutSeconds = 2.5f;
constexpr float kFadeInSeconds = 0.25f;

int32_t MusicVolume() { return MusicTheme::Current().GetMusicVolume(); }

} // namespace

// --- The display. ---

RadioDisplay::RadioDisplay() {
    SetAlignment(1, 4);
    SetRectKeepHeight(320, 470, 65315, 295, true);
    SetAutoHeight(true);
    SetColour(0, 0, 0, 0, true);
    SetColour2(0, 0, 0, 0, true);
    SetFadeRate(0.2f);
    SetOpacity(0.0f, true);
}

void RadioDisplay::Draw() {
    if (m_TextId < 0) return;
    SetText(&text::Get(static_cast<uint32_t>(m_TextId)));
    if (GetOpacity() * 255.0f < 5.0f) return;
    if (GetFont() == nullptr) SetFont(&HudText::Small());
    Dialog::Draw();
}

// --- The radio. ---

RadioPlayer::RadioPlayer(Radio& radio) : m_Radio(radio) {}

RadioPlayer::~RadioPlayer() {
    if (GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Display);
    m_Tuning.Release();
    if (m_Archive != nullptr) SampleArchive::Release(&m_Archive);
}

bool RadioPlayer::Load(T_ARCBANK* bank) {
    // The header is looked for once per load; without this flag every poll after a missing file
    // would open it and log again.
    if (!m_ArchiveTried) {
        m_ArchiveTried = true;
        Cfile header;
        if (header.Open("RadioSoundArc.hdr", Cfile::MODE_READ) == 0) {
            DebugPrint("ERROR: Radio: %s is missing; the radio tunes silently\n", kSoundArchive);
            return true;
        }
        header.Close();
        m_Archive = SoundArcBank_c::StreamArchive(bank ? bank : g_SoundBank, kSoundArchive, 1, -1);
        if (m_Archive == nullptr) {
            DebugPrint("ERROR: Radio: %s could not be streamed; the radio tunes silently\n", kSoundArchive);
        }
    }
    if (m_Archive == nullptr) return true;
    if (!m_Archive->IsLoaded()) {
        if (m_Archive->GetState() != SoundArchive::STATE_FAILED) return false;
        DebugPrint("ERROR: Radio: %s failed to load; the radio tunes silently\n", kSoundArchive);
        SampleArchive::Release(&m_Archive);
        return true;
    }
    // Bound once, as later polls come through here too. The length turns bytes into seconds: 44100
    // bytes at a rate of 22050 give 44100 / (2 * 22050) = 1 s. A missing sample or a zero rate
    // gives 0, so tuning doesn't wait.
    if (!m_TuningBound) {
        m_TuningBound = m_Tuning.SetSample(m_Archive, kTuningSound, true);
        const SampleRecord* s = m_TuningBound ? m_Tuning.GetSample() : nullptr;
        // 16-bit mono samples: two bytes a sample.
        m_TuningLength = s && s->rate > 0 ? static_cast<float>(s->length) / (2.0f * static_cast<float>(s->rate)) : 0.0f;
    }
    return true;
}

// A poll that finds the archive stops and lets go of the sound before the archive it was bound
// from, then returns false; a poll that finds none lets Load try again and returns true.
bool RadioPlayer::Unload() {
    if (m_Archive != nullptr) {
        m_Tuning.Stop();
        m_Tuning.Release();
        m_TuningBound = false;
        SampleArchive::Release(&m_Archive);
        return false;
    }
    m_ArchiveTried = false;
    return true;
}

void RadioPlayer::Show(bool show) {
    if (!show) {
        Hide(false);
        return;
    }
    if (GSHud::IsBuilt() && !g_Hud.SetHudDialog(&m_Display)) return;
    m_Radio.m_Shown = 1;
}

void RadioPlayer::Hide(bool force) {
    if (!m_Radio.m_Shown && !force) return;
    Music::FadeVolume(0, kFadeOutSeconds, true);
    m_Radio.m_Shown = 0;
    m_Radio.m_StateBits = 0;
    if (GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Display);
}

int32_t RadioPlayer::StationCount() const {
    // No playlist (a count of -1) leaves only "off".
    return std::max<int32_t>(Music::GetTrackCount(), 0);
}

void RadioPlayer::TakeStation() {
    // With 5 tracks there are 6 positions, so station 6 wraps to 0; without a playlist the
    // remainder by 1 is 0. C++ keeps the sign of a negative number here, hence the check below.
    m_Radio.m_Station %= StationCount() + 1;
    if (m_Radio.m_Station < 0) m_Radio.m_Station = 0;
    m_Display.SetTextId(static_cast<int32_t>(RadioDisplay::kOffText) + m_Radio.m_Station);
}

void RadioPlayer::Announce() {
    TakeStation();
    m_Display.SetOpacity(1.0f, true);
}

void RadioPlayer::PlayTuning() {
    // Without a bound sound or a sound slot the wait is 0, so a pending track starts without
    // delay.
    if (!m_TuningBound || !m_Tuning.AcquireSlot()) {
        m_TuningLeft = 0.0f;
        return;
    }
    m_Tuning.SetVolume(MusicVolume());
    m_Tuning.Play();
    m_TuningLeft = m_TuningLength;
}

void RadioPlayer::NextStation(bool playNow) {
    ++m_Radio.m_Station;
    TuneStation(playNow);
}

void RadioPlayer::TuneStation(bool playNow) {
    if (m_Radio.m_StateBits & LOADED) Announce();
    Music::Stop();
    if (playNow) {
        if (m_Radio.m_Station > 0) {
            Music::PlayTrackAt(m_Radio.m_Station - 1, m_Radio.m_Clock);
            Music::Play();
        }
        return;
    }
    m_Radio.m_StateBits |= START_PENDING;
    if (m_Radio.m_Station != 0) PlayTuning();
}

void RadioPlayer::Update(float dt, bool buttonPressed) {
    if (!m_Radio.m_Shown) return;
    m_Display.Update();
    if (m_TuningLeft > 0.0f) m_TuningLeft = std::max(0.0f, m_TuningLeft - dt);
    if (buttonPressed) {
        // Until the playlist is loaded the number may run past the last station; TakeStation wraps
        // it later. Another press before the track starts plays the sound again for a station
        // above 0, and its full wait begins anew.
        ++m_Radio.m_Station;
        if (Music::IsPlaylistLoaded() && (m_Radio.m_StateBits & LOADED)) Announce();
        Music::Stop();
        m_Radio.m_StateBits |= START_PENDING;
        if (m_Radio.m_Station > 0) PlayTuning();
    }
    if (!(m_Radio.m_StateBits & REQUESTED)) {
        Music::LoadPlaylist(kPlaylist);
        m_Radio.m_StateBits |= REQUESTED;
        // Each way out of Update while shown adds dt exactly once, so broadcast time also passes
        // during loading and tuning.
        m_Radio.m_Clock += dt;
        return;
    }
    if (!(m_Radio.m_StateBits & LOADED)) {
        if (Music::IsPlaylistLoaded()) {
            m_Radio.m_StateBits |= LOADED;
            TuneStation(false);
            m_Radio.m_Clock += dt;
            return;
        }
    }
    if ((m_Radio.m_StateBits & START_PENDING) && m_TuningLeft <= 0.0f && (m_Radio.m_StateBits & LOADED)) {
        // The name shows at full opacity and fades away from there.
        m_Display.SetOpacity(1.0f, true);
        m_Display.SetOpacity(0.0f, false);
        TakeStation();
        if (m_Radio.m_Station != 0) {
            DebugPrint("Radio:: Change track to position %.3f\n", static_cast<double>(m_Radio.m_Clock));
            Music::PlayTrackAt(m_Radio.m_Station - 1, m_Radio.m_Clock);
            // The volume drops to 0 before Play so that the track rises over 0.25 s instead of
            // cutting in at full level.
            Music::SetVolume(0);
            Music::FadeVolume(MusicVolume(), kFadeInSeconds, false);
            Music::SetLooping(true);
            Music::Play();
        }
        m_Radio.m_StateBits &= static_cast<uint8_t>(~START_PENDING);
    }
    m_Radio.m_Clock += dt;
}
