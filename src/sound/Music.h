#pragma once
// Music: the front end through which the game plays streamed tracks (every call posts
// commands to the stream player or reads its state), a volume fade, shuffled play,
// and the list of loaded playlists. Main thread only.

#include <cstdint>

class PCSampleArchive;

namespace Music {
using TrackFinishedCallback = void (*)();

// State 1, no playlist asked for yet, the shuffle list emptied (the game's start).
void Init();
void Play();
void Stop();
void Pause();
void Resume();
// Loads a playlist (posts the load and the table build); a name of 32 characters or
// more is refused (logged) and nothing is posted.
void LoadPlaylist(const char* name);
bool IsPlaylistLoaded();
// The playlist's track count once loaded, else -1.
int32_t GetTrackCount();
int32_t GetCurrentTrack();
const char* GetLastPlaylistName();
// Opens a track (a following Play starts it); PlayTrackAt starts it that many
// seconds in. PlayRandomTrack stops the music and opens a random other track.
void PlayTrack(int32_t index);
void PlayTrackAt(int32_t index, float seconds);
void PlayRandomTrack(int32_t index);
// Playing covers a track opened and not yet started.
bool IsPlaying();
bool IsPaused();
// Pauses music that plays; true when it was playing (the caller resumes it later).
bool PauseIfPlaying();
void SetVolume(int32_t volume);
int32_t GetVolume();
void SetLooping(bool loop);
// Stops the stream and waits for its worker, empties the commands, state 0, and gives
// the stream's buffer back (the game's exit, before the device closes).
void StopNow();
// Fades the volume to `target` over `seconds` (at once below 0.01 s) while music
// plays, posting a stop at the end when asked.
void FadeVolume(int32_t target, float seconds, bool stopAtEnd);
void UpdateFade(float stepTime);
bool IsFading();
// A random track of the loaded playlist, faded in over 0.5 s (or at once).
void PlayShuffledFadeIn(int32_t volume);
void PlayShuffled(int32_t volume);
// Called on every update while a track has finished and the player still plays.
void SetTrackFinishedCallback(TrackFinishedCallback callback);
TrackFinishedCallback GetTrackFinishedCallback();
bool IsPlaylistLoading();
void SetPlaylistLoading(bool loading);
} // namespace Music

// The loaded playlists: streamed sample archives on a list of their own.
class MusicTrackList {
public:
    // The listed playlist with its reference count raised, else a new one (loading
    // starts on the next update).
    static PCSampleArchive* Get(const char* name);
    static PCSampleArchive* Find(const char* name);
    static bool Exists(const char* name);
    static void Link(PCSampleArchive* playlist);
    static void Unlink(PCSampleArchive* playlist);
    static void Release(PCSampleArchive** playlist);
    static void Update(float stepTime);
    static PCSampleArchive* GetFirst();
    // Deletes every playlist (the game's exit); the player lets go of its own first.
    static void DeleteAll();
};
