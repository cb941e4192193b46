#pragma once
// The music player: one file-mode sound stream driven by small numeric commands that
// the Music front end posts into a ring of 20. Update carries out at most one command
// at a time, so requests reach the stream in order and never while the stream's
// previous worker is still ending. A get-or-create singleton; the game creates it
// when the sound device has opened and it lives until exit.
//
// A playlist is a streamed sample archive (its records only name tracks, each the
// file named by the record followed by ".ogg"); the player keeps a table of its
// tracks.

#include "sound/CommandRing.h"
#include "sound/pc/SoundStream.h"

#include <cstdint>

class PCSampleArchive;
struct SampleRecord;

class StreamPlayerBase {
public:
    virtual ~StreamPlayerBase() = default;
};

class StreamPlayer : public StreamPlayerBase {
public:
    static constexpr int kRingSize = 20;
    static constexpr int NAME_LENGTH = 32; // the playlist name with its terminating zero

    enum Command : int32_t {
        CMD_NONE = 0,
        CMD_PAUSE = 1,
        CMD_START = 2,
        CMD_STOP = 3,
        CMD_RESUME = 4,
        CMD_LOAD_PLAYLIST = 5,
        CMD_BUILD_TABLE = 6,
        CMD_CHOOSE_TRACK = 8,
    };
    enum State : int32_t {
        STATE_NONE = 0,     // constructed, or stopped for good
        STATE_READY = 1,    // initialised, or a playlist built
        STATE_STOPPED = 2,
        STATE_OPENED = 3,   // a track opened, not started
        STATE_PAUSED = 4,
        STATE_PLAYING = 5,
    };
    // One track: its playlist record (whose first bytes are the track's name) and a
    // word nothing uses.
    struct TrackEntry {
        const SampleRecord* record;
        uint32_t unused;
    };

    static StreamPlayer* GetInstance();
    // Deletes the one object at exit, when it was made (the next GetInstance makes a new one).
    static void DestroyInstance();
    // Whether the singleton has been created (without creating it).
    static bool Exists();

    StreamPlayer();
    ~StreamPlayer() override;
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    // Appends a command; false when it is dropped (20 waiting, or a track choice while
    // one is pending). A resume posted while paused counts as playing at once.
    bool PostCommand(int32_t command);
    // A track choice with its track, start time and shuffle flag; false when dropped.
    bool PostChooseTrack(int32_t track, float startSeconds, bool shuffle);
    // One step: the music fade, at most one command, the finished-track callback, the
    // playlists' loading.
    void Update(float stepTime);

    // Opens "<name>.ogg" (an empty name does nothing), stopping a track that plays.
    bool PlayFile(const char* trackName);
    // The current track: the index when it is in the table; with shuffle, a random
    // track other than the current one (the only one when there is one).
    void SelectTrack(int32_t index);
    void Pause();
    void Start();
    void Resume();

    void SetVolume(int32_t volume);
    int32_t GetVolume() const { return m_Volume; }
    void SetStartTime(float seconds);
    void SetLooping(bool loop) { m_Loop = loop ? 1 : 0; }

    // The playlist name for the next load; false (logged, nothing changed) when it is
    // null or does not fit.
    bool SetPlaylistName(const char* name);
    const char* GetPlaylistName() const { return m_PlaylistName; }
    PCSampleArchive* GetPlaylist() const { return m_Playlist; }
    // Drops the playlist and its table without releasing it (the playlists are being
    // deleted).
    void ForgetPlaylist();
    const TrackEntry* GetTrackTable() const { return m_Tracks; }
    int32_t GetTrackCount() const { return m_TrackCount; }
    int32_t GetCurrentTrack() const { return m_CurrentTrack; }
    // The current track's entry, null when there is none.
    const TrackEntry* GetCurrentEntry() const;
    const SampleRecord* GetEntryRecord(int32_t index) const;
    void SetEntryRecord(int32_t index, const SampleRecord* record);

    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    int32_t GetCurrentCommand() const { return m_CurrentCommand; }
    int32_t GetWaitingCommands() const { return m_Ring.Count(); }
    // Empties the ring and the command in progress.
    void ClearCommands();
    SoundStream& GetStream() { return m_Stream; }

private:
    // Carries out the current command; false when it cannot run yet.
    bool RunCommand(int32_t command);
    void FreeTrackTable();

    CommandRing<kRingSize> m_Ring;
    char m_PlaylistName[NAME_LENGTH];
    int32_t m_RequestedTrack;
    float m_RequestedStart;
    int32_t m_Volume;
    SoundStream m_Stream;
    PCSampleArchive* m_Playlist;
    TrackEntry* m_Tracks;
    int32_t m_TrackCount;
    int32_t m_CurrentTrack;
    uint8_t m_ChoosePending;
    int32_t m_State;
    int32_t m_CurrentCommand;
    uint8_t m_Loop;
    uint8_t m_Shuffle;
};
