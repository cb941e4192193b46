/*
 * Plays the ending as a relay between two movie players, then fades to black and runs the credits.
 * A player takes a queued name, loads it, waits for its cue, plays it and unloads it. When the
 * front player reaches its outro, the sequence queues the next name on it, cues the other player
 * and swaps their depths. One fade timer runs from 3.0 to 0.9 before the credits and on to 0 after
 * them. Update returns -1 until then, and Unload keeps polling the players until both are done.
 */
#include "gameplay/encounters/GSOutroFlashes.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "frontend/GSCreditsState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "scene/Material.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "states/gui/MenuInput.h"

#include <cstring>

namespace {

// Every list opens with the same flash, has the character's own flash second and a
// shared one third, up to two more of the character's own, and the same five closing
// flashes (the last closes the story).
constexpr const char* kZelvie[] = {"FLASH_OPEN",   "FLASH_ZELVIE1", "FLASH_TOWNS",  "FLASH_ZELVIE2",
                                   "FLASH_ZELVIE3", "FLASH_CLOSE1",  "FLASH_CLOSE2", "FLASH_CLOSE3",
                                   "FLASH_CLOSE4", "FLASH_CLOSE5",  nullptr};
constexpr const char* kAmbrel[] = {"FLASH_OPEN",   "FLASH_AMBREL1", "FLASH_TOWNS",  "FLASH_CLOSE1", "FLASH_CLOSE2",
                                   "FLASH_CLOSE3", "FLASH_CLOSE4",  "FLASH_CLOSE5", nullptr};
constexpr const char* kWenk[] = {"FLASH_OPEN",   "FLASH_WENK1",  "FLASH_TOWNS",  "FLASH_WENK2", "FLASH_CLOSE1",
                                 "FLASH_CLOSE2", "FLASH_CLOSE3", "FLASH_CLOSE4", "FLASH_CLOSE5", nullptr};
constexpr const char* kTornik[] = {"FLASH_OPEN",   "FLASH_TORNIK1", "FLASH_TOWNS",  "FLASH_TORNIK2", "FLASH_CLOSE1",
                                   "FLASH_CLOSE2", "FLASH_CLOSE3",  "FLASH_CLOSE4", "FLASH_CLOSE5",  nullptr};

constexpr int32_t kMenuButtonZero = 0;

} // namespace

// --- One player. ---

OutroFlash::OutroFlash() {
    m_Dialog.SetMovie(&m_Movie);
    m_Dialog.SetAlignment(1, 1);
    m_Dialog.SetPosition(320, 237, true);
}

OutroFlash::~OutroFlash() { Close(); }

// m_Movie is declared after m_Dialog and is therefore destroyed before it. Detaching in the
// destructor's body ends the dialog's link while the movie still exists.
void OutroFlash::Close() {
    m_Dialog.Stop();
    m_Dialog.Detach();
}

void OutroFlash::UseMovie(FlashData* movie) {
    m_Source = movie;
    m_Dialog.SetMovie(movie != nullptr ? movie : &m_Movie);
}

// Only queues the request; Update takes it up in IDLE, which a finished player returns to first. A
// name set during an outro thus waits until the old movie is unloaded, and a second call before
// then replaces the first.
void OutroFlash::SetMovie(const char* name, T_ARCBANK* bank) {
    StrCopyCut(m_NextName, sizeof(m_NextName), name ? BuildResourceName(name, 1) : "");
    m_NextBank = bank;
}

void OutroFlash::SetDepth(uint32_t depth) { m_Dialog.SetDepth(depth); }

void OutroFlash::Draw() {
    // Nothing is drawn in the other phases, so a movie loaded ahead stays hidden until its cue.
    if (m_Phase == PLAYING || m_Phase == OUTRO) m_Dialog.Draw();
}

void OutroFlash::Update() {
    m_Dialog.Update();
    switch (m_Phase) {
    case IDLE:
        if (m_NextName[0] != '\0') {
            if (m_Source == nullptr) m_Movie.Load(m_NextName, m_NextBank, g_SoundBank, nullptr, 0);
            m_Dialog.Stop();
            // An emptied name marks the request as taken; left in place, it would look like a new
            // request in DONE and the same movie would play again.
            m_NextName[0] = '\0';
            m_NextBank = nullptr;
            m_Phase = LOADING;
        } else if (skip) {
            m_Phase = DONE;
        }
        break;
    case LOADING: {
        FlashData* movie = m_Source != nullptr ? m_Source : &m_Movie;
        // A ready movie waits here for its cue, which is what lets it load ahead of its turn. A
        // skip also starts it, so that it still passes through the later phases and is unloaded.
        if (movie->IsReady() && (playOut || skip)) {
            m_OutroLabel = movie->FindLabelIndex(kOutroLabel);
            // The cue is used up, so the next movie on this player needs one of its own.
            playOut = 0;
            m_Dialog.PlayAll();
            m_Phase = PLAYING;
        }
        break;
    }
    case PLAYING: {
        // A movie without the outro label has its outro at its end.
        const bool atOutro = m_OutroLabel >= 0 ? m_Dialog.HasReachedLabel(m_OutroLabel) : m_Dialog.IsFinished();
        // The skip flag stays set here, so the next update cuts the outro as well unless the
        // player is held.
        if (skip || atOutro) m_Phase = OUTRO;
        break;
    }
    case OUTRO:
        // A hold outranks both a skip and the movie's end, which keeps the last flash on screen
        // under the fade until Stop lifts it.
        if (!hold && (skip || m_Dialog.IsFinished())) {
            skip = 0;
            m_Phase = UNLOADING;
        }
        break;
    case UNLOADING:
        // Unloading is polled on successive updates until it reports success; a movie supplied by
        // the caller is not unloaded.
        if (m_Source != nullptr || m_Movie.Unload()) {
            m_Dialog.SetMovie(m_Source != nullptr ? m_Source : &m_Movie);
            m_Phase = DONE;
        }
        break;
    default:
        // This only returns to IDLE, and the load starts on the following update. Clearing the
        // skip flag keeps a late skip from cutting the new movie.
        if (m_NextName[0] != '\0') {
            m_Phase = IDLE;
            skip = 0;
        }
        break;
    }
}

// --- The sequence. ---

GSOutroFlashes::GSOutroFlashes(T_ARCBANK* bank) : m_Bank(bank) { SetName(kStateName); }

GSOutroFlashes::~GSOutroFlashes() {
    for (OutroFlash& p : m_Players) p.Close();
}

const char* const* GSOutroFlashes::MovieList(int32_t characterNameId) {
    switch (characterNameId) {
    case 30: return kAmbrel;
    case 31: return kWenk;
    case 32: return kTornik;
    default: return kZelvie;
    }
}

int32_t GSOutroFlashes::CharacterNameId() {
    PlayerProfile* profile = g_PlayerProfile;
    const StartingStatus* status = profile ? profile->GetCareer().m_StartingStatus : nullptr;
    return status ? status->m_CharacterNameId : FIRST_CHARACTER_NAME_ID;
}

bool GSOutroFlashes::Pressed(int32_t button) { return MenuInput::ButtonPressed(button, true); }

void GSOutroFlashes::StartCredits() { SpawnState(new GSCreditsState(true), false, false); }

void GSOutroFlashes::Setup() {
    m_List = MovieList(CharacterNameId());
    m_Length = 0;
    while (m_List[m_Length] != nullptr) ++m_Length;
    m_Current = 0;
    m_Players[0].SetMovie(m_List[0], m_Bank);
    m_Players[1].SetMovie(m_List[1], m_Bank);
    // Entries 0 and 1 are already handed out. Player 1 gets no cue here, so it only loads.
    m_NextIndex = 2;
    m_Players[0].SetDepth(kFrontDepth);
    m_Players[1].SetDepth(kBackDepth);
    m_Players[0].playOut = 1;
    m_FadeTimer = kFadeSeconds;
}

int32_t GSOutroFlashes::Update() {
    OutroFlash& current = m_Players[m_Current];
    OutroFlash& other = m_Players[m_Current ^ 1];
    if (!m_Finishing) {
        // With the eight-entry list, entry 0's outro queues entry 2 on player 0 and cues entry 1
        // on player 1. This goes on until entry 5's outro queues entry 7 and raises m_NextIndex to
        // 8, so entry 6's outro takes the branch below.
        if (m_NextIndex < m_Length && current.GetPhase() >= OutroFlash::OUTRO) {
            current.SetDepth(kBackDepth);
            current.SetMovie(m_List[m_NextIndex++], m_Bank);
            other.SetDepth(kFrontDepth);
            other.playOut = 1;
            m_Current ^= 1;
        } else if (m_NextIndex >= m_Length && current.GetPhase() >= OutroFlash::OUTRO) {
            // The other player holds the last movie: it stays in its outro.
            other.hold = 1;
            other.playOut = 1;
            // m_Current is not switched for the last movie, so this waits for the second-last to
            // be unloaded and the last to reach its outro.
            if (current.GetPhase() == OutroFlash::DONE && other.GetPhase() == OutroFlash::OUTRO) {
                m_Finishing = 1;
                // The 2.1 matches the timer's run from 3.0 to 0.9, so the music has faded out as
                // the credits start.
                Music::FadeVolume(0, 2.1f, false);
                m_FadeTimer = kFadeSeconds;
                return -1;
            }
        }
        // Looked up again because the hand-over above may have switched players; a press then acts
        // on the movie now in front.
        OutroFlash& shown = m_Players[m_Current];
        const bool cutShort = shown.GetPhase() <= OutroFlash::OUTRO;
        if (Pressed(kMenuButtonZero)) {
            Music::FadeVolume(0, 0.0f, false);
            Music::Stop();
            // Starting at the credits mark makes the next update begin the credits. The black
            // cover jumps to 255 x (1 - 0.9 / 3) = 178.5, cut to 178.
            m_FadeTimer = kCreditsAt;
            m_Finishing = 1;
            if (cutShort) shown.skip = 1;
        } else if (Pressed(MenuInput::BUTTON_SELECT)) {
            if (cutShort) shown.skip = 1;
        }
    } else if (!m_CreditsStarted) {
        m_FadeTimer -= g_StepTime;
        if (m_FadeTimer <= kCreditsAt) {
            m_CreditsStarted = 1;
            Music::PlayTrack(1);
            Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), 0.3f, false);
            Music::Play();
            StartCredits();
        }
    } else if (!m_MusicFading) {
        // The credits have ended (this update does not run while they do).
        Music::FadeVolume(0, 0.9f, true);
        // The timer stood still during the credits, so about 0.9 is left, which matches the length
        // of this music fade. It starts to run down on the next update.
        m_MusicFading = 1;
    } else {
        m_FadeTimer -= g_StepTime;
        if (m_FadeTimer <= 0.0f) {
            m_FadeTimer = 0.0f;
            return 0;
        }
    }
    // The players are updated during the fade too, so the held outro carries on beneath the cover.
    m_Players[0].Update();
    m_Players[1].Update();
    return -1;
}

int32_t GSOutroFlashes::CoverAlpha() const {
    // A timer of 3.0 gives 0, 1.5 gives 127 and 0 gives 255. The clamp keeps the result within the
    // one byte that Draw shifts it into.
    const float a = 255.0f * (1.0f - m_FadeTimer / kFadeSeconds);
    return a <= 0.0f ? 0 : (a >= 255.0f ? 255 : static_cast<int32_t>(a));
}

void GSOutroFlashes::Draw() {
    m_Players[0].Draw();
    m_Players[1].Draw();
    const uint32_t alpha = static_cast<uint32_t>(CoverAlpha());
    // The shift leaves the colour bytes zero, so the cover is black and only its alpha changes;
    // before the fade that alpha is 0.
    GrDrawFilledRect(0, 0, kBlackDepth, 640, 480, alpha << 24);
}

void GSOutroFlashes::Stop() {
    if (GSTopState* top = GSTopState::Instance()) top->PushFade(true, false);
    for (OutroFlash& p : m_Players) {
        if (p.GetPhase() <= OutroFlash::OUTRO) p.skip = 1;
        // Without this the last player would stay in its outro despite the skip, and Unload would
        // keep returning -1.
        p.hold = 0;
    }
}

int32_t GSOutroFlashes::Unload() {
    m_Players[0].Update();
    m_Players[1].Update();
    // Phases advance only through the players' own updates, which is why Unload calls them itself.
    // The fade pushed by Stop is popped only once both movies are gone.
    if (m_Players[0].GetPhase() != OutroFlash::DONE || m_Players[1].GetPhase() != OutroFlash::DONE) return -1;
    if (GSTopState* top = GSTopState::Instance()) top->PopFade(true, false);
    return 0;
}
