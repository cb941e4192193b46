// The music front end: commands posted to the stream player, the volume fade,
// shuffled play, and the list of playlists.
#include "sound/Music.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "sound/SoundArchive.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/PCSampleArchive.h"

#include <cstring>

namespace {
// Holds a single volume fade: a new FadeVolume call overwrites one still running.
struct Fade {
    int32_t startVolume = 0;
    int32_t targetVolume = 0;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool stopAtEnd = false;
    bool fading = false;
};

constexpr float kShortestFade = 0.01f;
constexpr float kShuffleFadeIn = 0.5f;

Fade g_Fade;
Music::TrackFinishedCallback g_TrackFinished = nullptr;
SoundArchive::List g_Playlists;
ShuffleListNoRepeat g_ShuffleList;
char g_LastPlaylist[StreamPlayer::NAME_LENGTH] = {};
bool g_PlaylistLoading = false;

StreamPlayer* Player() { return StreamPlayer::GetInstance(); }

// Silences the player, arranges the rise to the wanted volume, then posts stop, choose and start
// in that order for the next track of the shuffled list. Does nothing until a playlist is loaded.
void PlayShuffledWith(int32_t volume, float fadeSeconds) {
    if (!Music::IsPlaylistLoaded()) {
        return;
    }
    // The pop at the end runs only when this push succeeded, which keeps the two paired.
    const bool pushed = RandNum::PushCurrentSeeds();
    // This duration takes the immediate path of FadeVolume, so the volume is set to 0 before the
    // later call reads it as the starting point of the rise.
    Music::FadeVolume(0, kShortestFade, false);
    if (!g_ShuffleList.IsInitialised()) {
        // The loaded test above matters here: GetTrackCount would otherwise answer -1, which the
        // cast turns into 4294967295.
        g_ShuffleList.Init(static_cast<uint32_t>(Music::GetTrackCount()));
        g_ShuffleList.Shuffle();
        g_ShuffleList.SetReshuffleAtEnd(true);
    }
    Music::FadeVolume(volume, fadeSeconds, false);
    Music::PlayRandomTrack(static_cast<int32_t>(g_ShuffleList.Next()));
    Music::Play();
    if (pushed) {
        RandNum::PopSeeds();
    }
}
} // namespace

namespace Music {

void Init() {
    Player()->SetState(StreamPlayer::STATE_READY);
    g_LastPlaylist[0] = '\0';
    g_ShuffleList.Init(0);
}

void Play() { Player()->PostCommand(StreamPlayer::CMD_START); }
void Stop() { Player()->PostCommand(StreamPlayer::CMD_STOP); }
void Pause() { Player()->PostCommand(StreamPlayer::CMD_PAUSE); }
void Resume() { Player()->PostCommand(StreamPlayer::CMD_RESUME); }

void LoadPlaylist(const char* name) {
    StreamPlayer* player = Player();
    // A refused name posts nothing and leaves the shuffle list, the last name and the loading flag
    // as they were.
    if (!player->SetPlaylistName(name)) {
        return;
    }
    player->PostCommand(StreamPlayer::CMD_LOAD_PLAYLIST);
    player->PostCommand(StreamPlayer::CMD_BUILD_TABLE);
    memcpy(g_LastPlaylist, player->GetPlaylistName(), sizeof(g_LastPlaylist));
    // The list is sized to one playlist's track count, so it is reset here for PlayShuffledWith to
    // set up again.
    g_ShuffleList.Init(0);
    // Stays set until SetPlaylistLoading clears it; meanwhile IsPlaylistLoaded answers false even
    // if the player holds a loaded playlist.
    g_PlaylistLoading = true;
}

bool IsPlaylistLoaded() {
    PCSampleArchive* playlist = Player()->GetPlaylist();
    if (g_PlaylistLoading || playlist == nullptr) {
        return false;
    }
    return playlist->IsLoaded();
}

int32_t GetTrackCount() { return IsPlaylistLoaded() ? Player()->GetPlaylist()->GetRecordCount() : -1; }
int32_t GetCurrentTrack() { return Player()->GetCurrentTrack(); }
const char* GetLastPlaylistName() { return g_LastPlaylist; }

void PlayTrack(int32_t index) { Player()->PostChooseTrack(index, 0.0f, false); }
void PlayTrackAt(int32_t index, float seconds) { Player()->PostChooseTrack(index, seconds, false); }

void PlayRandomTrack(int32_t index) {
    StreamPlayer* player = Player();
    player->PostCommand(StreamPlayer::CMD_STOP);
    player->PostChooseTrack(index, 0.0f, true);
}

bool IsPlaying() {
    const int32_t state = Player()->GetState();
    // STATE_OPENED counts too, so fades advance and PauseIfPlaying acts in that state as well.
    return state == StreamPlayer::STATE_PLAYING || state == StreamPlayer::STATE_OPENED;
}

bool IsPaused() { return Player()->GetState() == StreamPlayer::STATE_PAUSED; }

bool PauseIfPlaying() {
    if (!IsPlaying()) {
        return false;
    }
    // Calls the player directly, without the posted command that Pause uses.
    Player()->Pause();
    return true;
}

void SetVolume(int32_t volume) { Player()->SetVolume(volume); }
int32_t GetVolume() { return Player()->GetVolume(); }
void SetLooping(bool loop) { Player()->SetLooping(loop); }

// Goes round the command queue: the stream is told to stop, waiting commands are dropped so that
// none can restart it, and the buffers go only after the stop has been waited for.
void StopNow() {
    StreamPlayer* player = Player();
    player->GetStream().Stop();
    player->ClearCommands();
    player->SetState(StreamPlayer::STATE_NONE);
    player->GetStream().WaitForStop();
    // The device closes after this: its buffer goes first.
    player->GetStream().ReleaseBuffers();
}

void FadeVolume(int32_t target, float seconds, bool stopAtEnd) {
    // Written as a negation so that NaN also takes the immediate path. A fade of 0.01 seconds is
    // still recorded afterwards, which keeps the duration above zero for the division in
    // UpdateFade.
    if (!(seconds > kShortestFade)) {
        SetVolume(target);
        if (stopAtEnd) {
            Stop();
        }
        seconds = kShortestFade;
    }
    g_Fade.startVolume = GetVolume();
    g_Fade.targetVolume = target;
    g_Fade.stopAtEnd = stopAtEnd;
    g_Fade.duration = seconds;
    g_Fade.elapsed = 0.0f;
    g_Fade.fading = true;
}

void UpdateFade(float stepTime) {
    if (!IsPlaying() || !g_Fade.fading) {
        return;
    }
    g_Fade.elapsed += stepTime;
    float t = g_Fade.elapsed / g_Fade.duration;
    if (t >= 1.0f) {
        t = 1.0f;
        g_Fade.fading = false;
    }
    // From 0 to 100 over 0.5 seconds, 0.125 seconds in, t is 0.25 and the volume 25; the cast
    // drops fractions towards zero.
    SetVolume(g_Fade.startVolume +
              static_cast<int32_t>(static_cast<float>(g_Fade.targetVolume - g_Fade.startVolume) * t));
    if (!g_Fade.fading && g_Fade.stopAtEnd) {
        Stop();
    }
}

bool IsFading() { return g_Fade.fading; }

void PlayShuffledFadeIn(int32_t volume) { PlayShuffledWith(volume, kShuffleFadeIn); }
void PlayShuffled(int32_t volume) { PlayShuffledWith(volume, kShortestFade); }

void SetTrackFinishedCallback(TrackFinishedCallback callback) { g_TrackFinished = callback; }
TrackFinishedCallback GetTrackFinishedCallback() { return g_TrackFinished; }
bool IsPlaylistLoading() { return g_PlaylistLoading; }
void SetPlaylistLoading(bool loading) { g_PlaylistLoading = loading; }

} // namespace Music

// --- the playlists ----------------------------------------------------------------------------

PCSampleArchive* MusicTrackList::Get(const char* name) {
    // A listed playlist is returned without a reference being added here; a new one starts with a
    // count of 1.
    if (PCSampleArchive* listed = Find(name)) {
        return listed;
    }
    PCSampleArchive* playlist = PCSampleArchive::Create();
    if (playlist == nullptr) {
        return nullptr;
    }
    playlist->SetReferences(1);
    playlist->SetKeep(false);
    // Named before it is linked, as Find looks playlists up by name.
    playlist->SetName(name);
    Link(playlist);
    return playlist;
}

// Link accepts nothing but PCSampleArchive objects, which is what makes this downcast valid.
PCSampleArchive* MusicTrackList::Find(const char* name) { return static_cast<PCSampleArchive*>(g_Playlists.Find(name)); }
bool MusicTrackList::Exists(const char* name) { return g_Playlists.Exists(name); }
void MusicTrackList::Link(PCSampleArchive* playlist) { g_Playlists.Link(playlist); }
void MusicTrackList::Unlink(PCSampleArchive* playlist) { g_Playlists.Unlink(playlist); }
void MusicTrackList::Release(PCSampleArchive** playlist) { SoundArchive::Release(playlist); }
void MusicTrackList::Update(float stepTime) { g_Playlists.UpdateAll(stepTime); }
PCSampleArchive* MusicTrackList::GetFirst() { return static_cast<PCSampleArchive*>(g_Playlists.GetFirst()); }

void MusicTrackList::DeleteAll() {
    // The player may still point at a playlist, so it drops it before the objects are deleted.
    if (StreamPlayer::Exists()) {
        StreamPlayer::GetInstance()->ForgetPlaylist();
    }
    g_Playlists.DeleteAll();
}
