// The stream player: the command ring, the commands, opening and choosing tracks.
#include "sound/StreamPlayer.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/pc/PCSampleArchive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Null until the first GetInstance; DestroyInstance and the destructor both set it back to null.
StreamPlayer* g_Instance = nullptr;
} // namespace

StreamPlayer* StreamPlayer::GetInstance() {
    if (g_Instance == nullptr) {
        g_Instance = new StreamPlayer;
    }
    return g_Instance;
}

bool StreamPlayer::Exists() { return g_Instance != nullptr; }

void StreamPlayer::DestroyInstance() {
    delete g_Instance;
    g_Instance = nullptr;
}

StreamPlayer::StreamPlayer()
    : m_PlaylistName{}, m_RequestedTrack(0), m_RequestedStart(0.0f),
      m_Volume(Sound::kMaxVolume), m_Playlist(nullptr), m_Tracks(nullptr), m_TrackCount(0), m_CurrentTrack(0),
      m_ChoosePending(0), m_State(STATE_NONE), m_CurrentCommand(CMD_NONE), m_Loop(0), m_Shuffle(0) {
    m_Stream.SetVolume(m_Volume);
}

StreamPlayer::~StreamPlayer() {
    // The stream is waited for before the table and the playlist it was fed from are given up.
    m_Stream.WaitForStop();
    FreeTrackTable();
    if (m_Playlist != nullptr) {
        MusicTrackList::Release(&m_Playlist);
    }
    // A player deleted by another route than DestroyInstance also clears the pointer, so
    // GetInstance cannot hand out a dead object.
    if (g_Instance == this) {
        g_Instance = nullptr;
    }
}

// --- the ring ------------------------------------------------------------------------------

bool StreamPlayer::PostCommand(int32_t command) {
    // Both refusals come before any change, so m_ChoosePending is raised only for a choice that
    // really enters the ring.
    if (m_Ring.IsFull() || (command == CMD_CHOOSE_TRACK && m_ChoosePending)) {
        return false;
    }
    if (command == CMD_CHOOSE_TRACK) {
        m_ChoosePending = 1;
    }
    m_Ring.Post(command);
    // The state changes at posting, before Update reaches the command, so a caller that asks
    // GetState at once already sees STATE_PLAYING.
    if (command == CMD_RESUME && m_State == STATE_PAUSED) {
        m_State = STATE_PLAYING;
    }
    return true;
}

bool StreamPlayer::PostChooseTrack(int32_t track, float startSeconds, bool shuffle) {
    // The refusals of PostCommand are repeated here because the request fields are read only when
    // the command runs: writing them while a choice is waiting would change that earlier request.
    if (m_ChoosePending || m_Ring.IsFull()) {
        return false;
    }
    m_RequestedTrack = track;
    m_RequestedStart = startSeconds;
    m_Shuffle = shuffle ? 1 : 0;
    return PostCommand(CMD_CHOOSE_TRACK);
}

void StreamPlayer::ClearCommands() {
    m_Ring.Clear();
    m_CurrentCommand = CMD_NONE;
    // Without this, dropping a choice together with its start would leave the flag set, and
    // further choices would be refused.
    m_ChoosePending = 0;
}

void StreamPlayer::Update(float stepTime) {
    Music::UpdateFade(stepTime);
    // A command stays in m_CurrentCommand until RunCommand returns true, so one that has to wait
    // is tried again on the next update and holds back those behind it.
    if (m_CurrentCommand == CMD_NONE) {
        m_CurrentCommand = m_Ring.Take();
    }
    if (m_CurrentCommand != CMD_NONE && RunCommand(m_CurrentCommand)) {
        m_CurrentCommand = CMD_NONE;
    }
    Music::TrackFinishedCallback finished = Music::GetTrackFinishedCallback();
    // Nothing here leaves STATE_PLAYING, so the callback is called again on each update until the
    // state or the stream changes.
    if (m_State == STATE_PLAYING && finished != nullptr && m_Stream.GetState() == SoundStream::STATE_FINISHED) {
        finished();
    }
    MusicTrackList::Update(stepTime);
}

// True means finished with, even after a failure that is only logged. False keeps the command for
// the next update: a start or resume waits for an open stop request, a table for its playlist to
// load.
bool StreamPlayer::RunCommand(int32_t command) {
    switch (command) {
    case CMD_PAUSE:
        Pause();
        return true;
    case CMD_START:
        // A new worker never starts while the previous one still holds the stream.
        if (m_Stream.IsStopRequested()) {
            return false;
        }
        Start();
        return true;
    case CMD_STOP:
        m_Stream.Stop();
        m_State = STATE_STOPPED;
        return true;
    case CMD_RESUME:
        if (m_Stream.IsStopRequested()) {
            return false;
        }
        Resume();
        return true;
    case CMD_LOAD_PLAYLIST:
        if (m_Playlist != nullptr) {
            m_Stream.Stop();
            m_State = STATE_STOPPED;
            MusicTrackList::Release(&m_Playlist);
        }
        // The entries point at records of the old playlist, so the table goes with it. The new
        // playlist may still be loading when Get returns, which is why building the table is a
        // separate command.
        FreeTrackTable();
        m_Playlist = MusicTrackList::Get(m_PlaylistName);
        return true;
    case CMD_BUILD_TABLE: {
        if (m_Playlist == nullptr || m_Playlist->GetState() == SoundArchive::STATE_FAILED) {
            // A playlist that cannot load never blocks the commands behind it.
            DebugPrint("ERROR: playlist %s did not load; its tracks cannot play\n", m_PlaylistName);
            Music::SetPlaylistLoading(false);
            return true;
        }
        if (m_Tracks != nullptr || !m_Playlist->IsLoaded()) {
            return false;
        }
        const int32_t count = m_Playlist->GetRecordCount();
        // An empty playlist is valid: no table is allocated, the count becomes 0 and the state
        // still becomes STATE_READY.
        if (count > 0) {
            m_Tracks = static_cast<TrackEntry*>(MemAlloc(sizeof(TrackEntry) * static_cast<size_t>(count)));
            if (m_Tracks == nullptr) {
                DebugPrint("ERROR: no memory for the track table of playlist %s\n", m_PlaylistName);
                Music::SetPlaylistLoading(false);
                return true;
            }
            for (int32_t i = 0; i < count; ++i) {
                // The record is pointed at, not copied, so the table must not outlive the
                // playlist.
                m_Tracks[i].record = m_Playlist->GetRecord(i);
                m_Tracks[i].unused = 0;
            }
        }
        m_TrackCount = count;
        m_CurrentTrack = 0;
        m_State = STATE_READY;
        Music::SetPlaylistLoading(false);
        return true;
    }
    case CMD_CHOOSE_TRACK: {
        SelectTrack(m_RequestedTrack);
        const TrackEntry* entry = GetCurrentEntry();
        // No entry or an unusable record becomes an empty name, which PlayFile ignores; the
        // command still counts as done.
        PlayFile(entry != nullptr && entry->record->usable ? entry->record->name : "");
        // After the open, so that a worker that is still ending never takes it.
        SetStartTime(m_RequestedStart);
        return true;
    }
    default:
        DebugPrint("WARNING: stream player command %d is not known\n", command);
        return true;
    }
}

// --- tracks ---------------------------------------------------------------------------------

bool StreamPlayer::PlayFile(const char* trackName) {
    if (trackName == nullptr || trackName[0] == '\0') {
        return true;
    }
    if (m_State == STATE_PLAYING || m_State == STATE_PAUSED) {
        // The stop is only a request and a worker may still be ending; CMD_START waits in
        // RunCommand until the request is gone.
        m_Stream.Stop();
        m_State = STATE_STOPPED;
    }
    // Pause and Resume leave an opened track alone; it takes CMD_START to make it play.
    m_State = STATE_OPENED;
    char fileName[SoundStream::NAME_LENGTH];
    snprintf(fileName, sizeof(fileName), "%s.ogg", trackName);
    m_Stream.Open(fileName, 0, 0);
    return true;
}

void StreamPlayer::SelectTrack(int32_t index) {
    if (!m_Shuffle) {
        // An index outside the table leaves the current track as it was, and CMD_CHOOSE_TRACK then
        // opens that one: with 5 tracks, index 5 changes nothing.
        if (index >= 0 && index < m_TrackCount) {
            m_CurrentTrack = index;
        }
        return;
    }
    if (m_TrackCount <= 0) {
        return;
    }
    if (m_TrackCount == 1) {
        m_CurrentTrack = 0;
        return;
    }
    int32_t track = m_CurrentTrack;
    // Draws until the index differs, which needs at least two tracks; the cases above ensure that.
    // With 3 tracks and track 1 current, a draw of 4 gives 4 % 3 = 1 and is repeated, a draw of 5
    // gives 2 and is kept.
    while (track == m_CurrentTrack) {
        track = rand() % m_TrackCount;
    }
    m_CurrentTrack = track;
}

void StreamPlayer::Pause() {
    // A pause in another state does nothing and is not remembered, so one that runs before the
    // start has no effect on it.
    if (m_State == STATE_PLAYING) {
        m_Stream.Pause();
        m_State = STATE_PAUSED;
    }
}

void StreamPlayer::Start() {
    // The loop flag is read at this moment, so SetLooping reaches the stream with the next Start
    // or Resume.
    m_Stream.Play(SoundStream::MODE_FILE, m_Loop != 0);
    m_State = STATE_PLAYING;
    // Cleared here and not when the track is opened: a choice and its start belong together, and a
    // second choice is refused until the first one plays.
    m_ChoosePending = 0;
}

void StreamPlayer::Resume() {
    // STATE_PLAYING is accepted too, because PostCommand has already switched a paused player to
    // it.
    if (m_State == STATE_PAUSED || m_State == STATE_PLAYING) {
        m_Stream.Play(SoundStream::MODE_FILE, m_Loop != 0);
        m_State = STATE_PLAYING;
        m_ChoosePending = 0;
    }
}

void StreamPlayer::SetVolume(int32_t volume) {
    m_Stream.SetVolume(volume);
    m_Volume = volume;
}

void StreamPlayer::SetStartTime(float seconds) { m_Stream.SetStartTime(seconds); }

// --- the playlist ------------------------------------------------------------------------------

bool StreamPlayer::SetPlaylistName(const char* name) {
    // At most 32 bytes are looked at, so a length of 32 means that no terminating zero was found.
    // 31 characters fit, with the zero at index 31; a refused name leaves the former one in place.
    const size_t length = name ? strnlen(name, NAME_LENGTH) : 0;
    if (name == nullptr || length >= static_cast<size_t>(NAME_LENGTH)) {
        DebugPrint("ERROR: playlist name %.40s%s is longer than %d characters; it is not loaded\n",
                   name ? name : "(null)", name ? "..." : "", NAME_LENGTH - 1);
        return false;
    }
    memcpy(m_PlaylistName, name, length);
    m_PlaylistName[length] = '\0';
    return true;
}

void StreamPlayer::FreeTrackTable() {
    MemFree(m_Tracks);
    m_Tracks = nullptr;
    // The count goes to 0 with the pointer, so the entry getters return null until a new table is
    // built; m_CurrentTrack keeps its value.
    m_TrackCount = 0;
}

void StreamPlayer::ForgetPlaylist() {
    FreeTrackTable();
    m_Playlist = nullptr;
}

const StreamPlayer::TrackEntry* StreamPlayer::GetCurrentEntry() const {
    if (m_Tracks == nullptr || m_CurrentTrack < 0 || m_CurrentTrack >= m_TrackCount) {
        return nullptr;
    }
    return &m_Tracks[m_CurrentTrack];
}

const SampleRecord* StreamPlayer::GetEntryRecord(int32_t index) const {
    return (m_Tracks != nullptr && index >= 0 && index < m_TrackCount) ? m_Tracks[index].record : nullptr;
}

void StreamPlayer::SetEntryRecord(int32_t index, const SampleRecord* record) {
    // CMD_CHOOSE_TRACK reads through entry->record, so a null record is not allowed to replace
    // one.
    if (m_Tracks != nullptr && index >= 0 && index < m_TrackCount && record != nullptr) {
        m_Tracks[index].record = record;
    }
}
