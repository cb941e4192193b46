// The card games' base: loading, the cash and its pay-out, the result movies, the
// panel protocol, the betting phase and the messages every game handles alike.
#include "trading/casino/GSCasinoGameState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "states/StateServices.h"
#include "trading/casino/Card.h"
#include "trading/casino/CardRow.h"
#include "trading/casino/CasinoUi.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"
#include "trading/casino/GSCasinoFlashState.h"
#include "trading/casino/GSCasinoState.h"
#include "trading/world/CareerState.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs a card game's life around the hooks that each game fills in, with Describe supplying its
// data. Setup starts the shared streams, and Load moves m_LoadStep on until the deck, the panel
// and the dealers exist and OnLoaded has run. Update then animates the rows and serves either the
// help page or the game, adding RunBetting in the betting phase. Panel presses come in through
// OnMessage and are kept for the next Update, which forgets them at its end. Unload waits for the
// archives to go, and Cleanup drops what pointed into them.
constexpr const char* kSampleNames[GSCasinoGameState::SAMPLE_COUNT] = {"Dealcard", "Foldcard", "Shuffle", "Win",
                                                                        "Lose",     "Money",    "Click",   "Focus"};
constexpr int32_t kLeaveButton = 29;
constexpr int32_t kFrontEndCancel = 0;
constexpr int32_t kFrontEndAltSelect = 3;
// The load steps.
enum LoadStep : int32_t {
    // The order matters: LoadWithoutArchives takes every step below STEP_PANEL as one that needs
    // archives and skips it, so a new step belongs on the matching side of STEP_PANEL.
    STEP_GAME_ARCHIVE = 0,
    STEP_COMMON,
    STEP_DECK,
    STEP_CARD_PICTURES,
    STEP_PANEL,
    STEP_DEALERS,
    STEP_GAME,
    STEP_DONE
};

WaitStatus SampleArchiveStatus(SampleArchive* archive) {
    if (archive == nullptr || archive->GetState() == SoundArchive::STATE_FAILED) {
        return WaitStatus::Failed;
    }
    return archive->IsLoaded() ? WaitStatus::Done : WaitStatus::Busy;
}

// Gives null when there is no bank or no slots for the archive. LoadGameArchive turns that into a
// load failure.
Archive* StreamInto(T_ARCBANK* bank, const char* name) {
    if (bank == nullptr) {
        return nullptr;
    }
    const int32_t slots = T_ARCBANK::SlotsForArchive(name, bank, false);
    return slots > 0 ? bank->StreamArchive(name, slots, -1, 0) : nullptr;
}

} // namespace

// Describes a game with one dealer. The second place is filled with the same spot, but the count
// of 1 keeps it unused. The betting phase is passed twice because one number serves both as the
// phase Update compares and as the panel mode given to RunBetting.
GSCasinoGameState::GameDesc GSCasinoGameState::TableGame(const char* archive, const char* deck, bool jokers,
                                                          uint32_t helpText, bool arrows, const char* const* movies,
                                                          int32_t movieCount, int32_t bettingPhase) {
    constexpr DealerPlace kDealingSpot{563.0f, 79.0f, -58.0f, 40};
    return GameDesc{archive, deck,   jokers,     1,           {kDealingSpot, kDealingSpot},
                    helpText, arrows, movies, movieCount, bettingPhase, bettingPhase};
}

GSCasinoGameState::GSCasinoGameState(CasinoConfig* config) : m_Config(config) {
    m_UpArrow.SetPosition(320, 33, true);
    m_DownArrow.SetPosition(320, 450, true);
    for (MenuAnimImage* arrow : {&m_UpArrow, &m_DownArrow}) {
        arrow->SetDepth(kArrowDepth);
        // Both arrows start invisible, and DrawHelp skips them until UpdateHelp has raised their
        // alpha.
        arrow->SetAlpha(0.0f);
        arrow->scaleX = 1.0f;
        arrow->scaleY = 1.0f;
    }
}

// The sounds are released before the sample archive that their samples come from. After Cleanup
// the deck is already null, so deleting it again does nothing.
GSCasinoGameState::~GSCasinoGameState() {
    for (Sound& sound : m_Sounds) {
        sound.Release();
    }
    delete m_Deck;
    m_Deck = nullptr;
    ReleaseArchives();
    SoundArchive::Release(&m_SampleArchive);
}

// ---- Cash -------------------------------------------------------------------------------------

int32_t GSCasinoGameState::GetCash() const {
    // A game without a config or career has a cash of 0, and AddCash then changes nothing.
    return m_Config != nullptr && m_Config->career != nullptr ? m_Config->career->GetCash() : 0;
}

void GSCasinoGameState::AddCash(int32_t amount) {
    if (m_Config != nullptr && m_Config->career != nullptr && amount != 0) {
        m_Config->career->AddCash(amount);
    }
}

int32_t GSCasinoGameState::GetLowBet() const {
    // A stake of 0 or less would pay out in steps of nothing: the low stake is at least 1.
    const int32_t low = m_Config != nullptr ? m_Config->lowBet : CasinoConfig::kDefaultLowBet;
    return low < 1 ? 1 : low;
}

// Keeps the high stake from falling below the low one: a low of 100 with a high of 50 gives 100
// for both. AddBettingButtons allows for the two being equal.
int32_t GSCasinoGameState::GetHighBet() const {
    const int32_t high = m_Config != nullptr ? m_Config->highBet : CasinoConfig::kDefaultHighBet;
    return high < GetLowBet() ? GetLowBet() : high;
}

// Moves one step of a win from `pending` to the cash and returns true once nothing is left, so
// repeated calls make the cash count up. With a low stake of 100, a win of 12000 goes in steps of
// 500 down to 10000 and then in steps of 50. A low stake under 4 gives steps of 1, as half of 1
// would be 0 and the win would never run out.
bool GSCasinoGameState::PayOut(int32_t& pending) {
    if (pending < 1) {
        return true;
    }
    const int32_t low = GetLowBet();
    int32_t step;
    // The product is taken in 64 bits because a large low stake times 100 can overflow 32. The
    // other branch needs no cap on its step: there the amount is over 100 low stakes and the step
    // is 5.
    if (int64_t(pending) <= 100 * int64_t(low)) {
        step = low < 4 ? 1 : low / 2;
        if (step > pending) {
            step = pending;
        }
    } else {
        step = 5 * low;
    }
    pending -= step;
    AddCash(step);
    return pending < 1;
}

// Settles both wins at once, for when the player leaves or stakes again before the count has
// ended. Clearing each entry keeps a second call from paying it twice.
void GSCasinoGameState::PayAllPending() {
    for (int32_t& pending : m_Pending) {
        if (pending > 0) {
            AddCash(pending);
        }
        pending = 0;
    }
}

// ---- Loading ------------------------------------------------------------------------------------

void GSCasinoGameState::StreamShared() {
    // Missing samples do not stop the load: LoadCommon skips its wait for a null sample archive
    // and leaves the sounds without samples.
    m_SampleArchive = g_SoundBank ? SoundArcBank_c::StreamArchive(g_SoundBank, kSampleArchive, 0, -1) : nullptr;
    if (m_SampleArchive == nullptr) {
        DebugPrint("WARNING: %s: the samples %s could not be streamed; the table is silent\n", GetName(),
                   kSampleArchive);
    }
    T_ARCBANK* bank = m_Config != nullptr ? m_Config->bank : nullptr;
    m_PanelArchive = StreamInto(bank, kPanelArchive);
    m_HelpArchive = StreamInto(bank, kHelpArchive);
}

void GSCasinoGameState::Setup() {
    // All load progress is reset before anything is streamed, so that a second Setup does not
    // carry on from the step or the failure of an earlier run.
    m_LoadStep = STEP_GAME_ARCHIVE;
    m_LoadItem = 0;
    m_LoadFailed = false;
    m_Loaded = false;
    m_Wait.Reset();
    StreamShared();
    SetupGame();
}

bool GSCasinoGameState::LoadGameArchive(const char* name) {
    // The name is copied because it is needed after this call: LoadCommon reports its wait under
    // it, and Unload checks with it whether the archive is gone.
    std::snprintf(m_GameArchiveName, sizeof m_GameArchiveName, "%s", name ? name : "");
    m_GameArchive = StreamInto(m_Config != nullptr ? m_Config->bank : nullptr, m_GameArchiveName);
    if (m_GameArchive == nullptr) {
        DebugPrint("ERROR: %s: the archive %s could not be streamed\n", GetName(), m_GameArchiveName);
        return false;
    }
    return true;
}

// Returns -1 while an archive is still loading, 1 when one has failed and 0 once the pictures,
// fonts and sounds are bound. m_LoadItem survives between calls, so a finished wait is not
// repeated, and several archives that are ready pass in one call.
int32_t GSCasinoGameState::LoadCommon() {
    // The four waits in turn: the game's archive, the samples, the panel, the help page.
    while (m_LoadItem < 4) {
        WaitStatus status = WaitStatus::Done;
        switch (m_LoadItem) {
        case 0: status = m_Wait.Poll(m_GameArchiveName, ArchiveWaitStatus(m_GameArchive)); break;
        case 1:
            if (m_SampleArchive != nullptr) {
                status = m_Wait.Poll(kSampleArchive, SampleArchiveStatus(m_SampleArchive));
                if (status == WaitStatus::Failed) {
                    SoundArchive::Release(&m_SampleArchive);
                    status = WaitStatus::Done; // silent, but playable
                }
            }
            break;
        case 2: status = m_Wait.Poll(kPanelArchive, ArchiveWaitStatus(m_PanelArchive)); break;
        default: status = m_Wait.Poll(kHelpArchive, ArchiveWaitStatus(m_HelpArchive)); break;
        }
        if (status == WaitStatus::Busy) {
            return -1;
        }
        if (status == WaitStatus::Failed) {
            const char* names[] = {m_GameArchiveName, kSampleArchive, kPanelArchive, kHelpArchive};
            DebugPrint("ERROR: %s: the archive %s is missing or damaged\n", GetName(), names[m_LoadItem]);
            return 1;
        }
        ++m_LoadItem;
    }
    // Pictures and fonts are looked up by name, which has to wait until the loop above has seen
    // the archives through.
    auto* game = static_cast<ArchivePC*>(m_GameArchive);
    auto* panel = static_cast<ArchivePC*>(m_PanelArchive);
    auto* help = static_cast<ArchivePC*>(m_HelpArchive);
    m_Background = static_cast<Sprite2D*>(game->GetImage("IMG_BACKGROUND", true));
    m_Banner = static_cast<Sprite2D*>(game->GetImage("IMG_BANNER", true));
    for (int32_t i = 0; i < SAMPLE_COUNT; ++i) {
        if (m_SampleArchive != nullptr) {
            m_Sounds[i].SetSample(m_SampleArchive, kSampleNames[i], true);
        }
    }
    m_DigitFont = static_cast<Font*>(panel->GetFont("CP_DIGITAL"));
    m_PanelFont = static_cast<Font*>(panel->GetFont("CP_FONT"));
    const char* frameNames[4] = {"IMG_HELPTOP", "IMG_HELPBOTTOM", "IMG_HELPLEFT", "IMG_HELPRIGHT"};
    for (int32_t i = 0; i < 4; ++i) {
        m_HelpFrame[i] = static_cast<Sprite2D*>(help->GetImage(frameNames[i], true));
    }
    m_UpArrow.SetImage(static_cast<PCMaterial*>(help->GetMaterial("IMG_HELPUPARROW")), true);
    m_DownArrow.SetImage(static_cast<PCMaterial*>(help->GetMaterial("IMG_HELPDOWNARROW")), true);
    return 0;
}

// Checks the movies in the game's own list before anything else is loaded, so that a missing one
// closes the game at the start and not in the middle of a hand. The name must be built exactly as
// in GSCasinoFlashState's constructor, or the check would look for another file than the one
// streamed.
bool GSCasinoGameState::MoviesPresent() const {
    const GameDesc& desc = Describe();
    const char* suffix = text::GetLanguageSuffix();
    const bool english = suffix == nullptr || std::strcmp(suffix, "_ENG") == 0;
    for (int32_t i = 0; i < desc.movieCount; ++i) {
        char name[GSCasinoFlashState::kNameLength];
        std::snprintf(name, sizeof name, "%s%s", desc.movies[i], english ? "" : suffix);
        if (GetArchiveFileSize(name) < 0) {
            DebugPrint("ERROR: %s: the result movie %s is missing\n", GetName(), name);
            return false;
        }
    }
    return true;
}

// Ends the load for good. Load answers 0 as if it had finished, and Update then sees m_LoadFailed
// and returns 0 on its first call. m_Loaded stays false.
void GSCasinoGameState::Fail(const char* what, const char* name) {
    DebugPrint("ERROR: %s: %s %s; the casino closes\n", GetName(), what, name ? name : "");
    m_LoadFailed = true;
    m_LoadStep = STEP_DONE;
}

// Handles one step per call and returns -1 until STEP_GAME is through. A failed step also returns
// -1 here, which Load replaces with 0.
int32_t GSCasinoGameState::RunLoadSteps() {
    const GameDesc& desc = Describe();
    T_ARCBANK* bank = m_Config != nullptr ? m_Config->bank : nullptr;
    switch (m_LoadStep) {
    case STEP_GAME_ARCHIVE:
        if (!MoviesPresent()) {
            Fail("a result movie is missing for", GetName());
        } else if (!LoadGameArchive(desc.archive)) {
            Fail("cannot stream", desc.archive);
        } else {
            m_LoadStep = STEP_COMMON;
        }
        return -1;
    case STEP_COMMON: {
        const int32_t common = LoadCommon();
        if (common > 0) {
            Fail("a table archive is missing with", desc.archive);
        } else if (common == 0) {
            m_LoadStep = STEP_DECK;
        }
        return -1;
    }
    case STEP_DECK:
        m_Deck = new CardDeck(1, desc.deck, bank);
        if (m_Deck->Images().GetArchive() == nullptr) {
            Fail("cannot stream the card pictures", desc.deck);
        } else {
            // The same wait object has already served the four archives of LoadCommon, so it
            // starts afresh for the card pictures.
            m_Wait.Reset();
            m_LoadStep = STEP_CARD_PICTURES;
        }
        return -1;
    case STEP_CARD_PICTURES: {
        const WaitStatus status = m_Wait.Poll(desc.deck, ArchiveWaitStatus(m_Deck->Images().GetArchive()));
        if (status == WaitStatus::Failed) {
            Fail("the card pictures are missing or damaged:", desc.deck);
        } else if (status == WaitStatus::Done) {
            m_Deck->Images().Bind(desc.jokers);
            m_LoadStep = STEP_PANEL;
        }
        return -1;
    }
    case STEP_PANEL:
        // The panel gets pointers to this game's own sounds and therefore must not outlive it. It
        // is sub-state 0, the dealers take 1 and 2, and the movies count up from
        // kFirstAnimationId.
        m_Panel = new GSCasinoControlPanelState(m_PanelArchive, &m_Sounds[SAMPLE_CLICK], &m_Sounds[SAMPLE_FOCUS]);
        SpawnSubState(0, m_Panel, false, false);
        m_LoadStep = STEP_DEALERS;
        return -1;
    case STEP_DEALERS:
        for (int32_t i = 0; i < desc.dealerCount && i < 2; ++i) {
            const DealerPlace& place = desc.dealers[i];
            m_Dealers[i] = new GSCasinoCardDealerState(place.x, place.y, place.angle, &m_Sounds[SAMPLE_DEALCARD]);
            m_Dealers[i]->SetSpeed(place.speed);
            SpawnSubState(1 + i, m_Dealers[i], false, false);
        }
        m_LoadStep = STEP_GAME;
        return -1;
    case STEP_GAME:
        // By now the deck, the panel and the dealers exist, so a game can use them in OnLoaded.
        // The help text and arrow setting from its description are stored afterwards and replace
        // any that OnLoaded has set.
        OnLoaded();
        m_HelpTextId = desc.helpText;
        m_ArrowsEnabled = desc.arrows ? 1 : 0;
        m_Loaded = true;
        m_LoadStep = STEP_DONE;
        return 0;
    default: return 0;
    }
}

// Loads with a deck that has no pictures and starts at the panel step. From a fresh start it takes
// three calls: the first makes the deck and the panel, the second the dealers, and the third runs
// OnLoaded and returns 0.
int32_t GSCasinoGameState::LoadWithoutArchives() {
    if (m_LoadStep < STEP_PANEL) {
        m_Deck = new CardDeck(1, nullptr, nullptr);
        m_LoadStep = STEP_PANEL;
    }
    return RunLoadSteps();
}

int32_t GSCasinoGameState::Load() {
    CasinoUi::ShowMenuHint(false);
    const int32_t result = RunLoadSteps();
    // A failure counts as a finished load, since -1 would keep the state waiting for archives that
    // will not come.
    return m_LoadFailed ? 0 : result;
}

void GSCasinoGameState::ReleaseArchives() {
    for (Archive** archive : {&m_GameArchive, &m_PanelArchive, &m_HelpArchive}) {
        if (*archive != nullptr) {
            ReleaseArchive(archive);
        }
    }
}

// Returns -1 while one of the three archives is still listed, and is then to be called again. An
// empty game archive name means that none was requested, so it is passed over.
int32_t GSCasinoGameState::Unload() {
    Font::SetClipRect(nullptr);
    ReleaseArchives();
    for (const char* name : {static_cast<const char*>(m_GameArchiveName), kPanelArchive, kHelpArchive}) {
        if (name[0] != '\0' && IsArchiveListed(name)) {
            return -1;
        }
    }
    return BaseState::Unload();
}

void GSCasinoGameState::Cleanup() {
    CasinoUi::ShowMenuHint(true);
    delete m_Deck;
    m_Deck = nullptr;
    m_Background = nullptr;
    m_Banner = nullptr;
    m_PanelFont = nullptr;
    m_DigitFont = nullptr;
    for (Sprite2D*& frame : m_HelpFrame) {
        frame = nullptr;
    }
    m_UpArrow.SetImage(nullptr, false);
    m_DownArrow.SetImage(nullptr, false);
    // The sounds stop and give up their samples before the sample archive goes, because a playing
    // sound still reads from it.
    for (Sound& sound : m_Sounds) {
        sound.Stop();
        sound.ClearSample();
    }
    SoundArchive::Release(&m_SampleArchive);
}

// ---- Movies ----------------------------------------------------------------------------------------

void GSCasinoGameState::SpawnAnimation(const char* movieName, float delayMs, int32_t x, int32_t y) {
    auto* movie = new GSCasinoFlashState(movieName, m_Config != nullptr ? m_Config->bank : nullptr, delayMs, x, y);
    // Each movie takes the next id after the last, and StopAnimations walks that same range, so
    // the count may rise only together with a spawn.
    SpawnSubState(kFirstAnimationId + m_AnimCount, movie, false, false);
    ++m_AnimCount;
    std::snprintf(m_LastAnimation, sizeof m_LastAnimation, "%s", movieName ? movieName : "");
}

void GSCasinoGameState::StopAnimations() {
    for (int32_t id = kFirstAnimationId; id < kFirstAnimationId + m_AnimCount; ++id) {
        BaseState* state = GetSubState(id);
        // An id may have no state any more once its movie has ended. The name is compared first
        // because the cast below does no check of its own.
        if (state != nullptr && std::strcmp(state->GetName(), GSCasinoFlashState::kStateName) == 0) {
            static_cast<GSCasinoFlashState*>(state)->RequestStop();
        }
    }
    m_AnimCount = 0;
}

// ---- Input and the panel ----------------------------------------------------------------------------

void GSCasinoGameState::RegisterRow(CardRow* row) {
    // Rows are drawn and animated in the order they were registered. One past kMaxRows is dropped
    // without a message. The rows are not deleted here and have to stay alive while the game
    // draws.
    if (row != nullptr && m_RowCount < kMaxRows) {
        m_Rows[m_RowCount++] = row;
    }
}

void GSCasinoGameState::RecordPress(uint32_t textId) {
    if (m_PressCount < int32_t(sizeof m_Presses / sizeof m_Presses[0])) {
        m_Presses[m_PressCount++] = textId;
    }
}

bool GSCasinoGameState::WasPressed(uint32_t textId) const {
    for (int32_t i = 0; i < m_PressCount; ++i) {
        if (m_Presses[i] == textId) {
            return true;
        }
    }
    return false;
}

// Besides the press, the button must still be on the panel and enabled, which a recorded text id
// alone does not tell.
bool GSCasinoGameState::WasPressedEnabled(uint32_t textId) const {
    const CasinoButton* button = m_Panel != nullptr ? m_Panel->FindButton(textId) : nullptr;
    return WasPressed(textId) && button != nullptr && button->enabled;
}

void GSCasinoGameState::OnPanelPress(uint32_t textId, int32_t /*code*/) {
    // Leaving or staking ends the movies of the last round at once. Other presses let them play
    // on.
    if (textId == kLeaveText || textId == kLowStakeText || textId == kHighStakeText) {
        StopAnimations();
    }
    RecordPress(textId);
}

// Has to be called on every update until it returns true. The first call for another mode starts
// the fade out, later ones wait until the panel is hidden, and then the new buttons are added and
// shown. Adding them earlier would mix them with the old ones, which go only when the panel is
// hidden. A mode that changes during the wait is no problem, as the buttons are made for the mode
// of the last call. True means the buttons are there, though they may still be fading in.
bool GSCasinoGameState::WantPanel(int32_t mode) {
    m_PanelWanted = mode;
    if (m_Panel == nullptr) {
        return false;
    }
    if (m_PanelShown != mode || m_Rebuilding) {
        if (!m_Rebuilding) {
            m_Rebuilding = true;
            m_Panel->Show(false);
        } else if (m_Panel->GetFade() == GSCasinoControlPanelState::FADE_HIDDEN) {
            AddPanelButtons(mode);
            m_Panel->Show(true);
            m_PanelShown = mode;
            m_Rebuilding = false;
        }
    }
    return m_PanelShown == mode && !m_Rebuilding;
}

void GSCasinoGameState::AddBettingButtons() {
    // Preselects the stake of the last round. With stakes of 100 and 500, a last stake of 500
    // selects the high button, while 100, or 0 before the first round, selects the low one. If
    // both stakes are equal the low button is taken, so that exactly one is selected.
    const bool highSelected = m_LastStake != 0 && m_LastStake == GetHighBet() && GetHighBet() != GetLowBet();
    // Both buttons use the low stake's text as their format and differ only in the number put into
    // it.
    const lstring& format = text::Get(kLowStakeText);
    if (CasinoButton* low = m_Panel->AddButton(kLowStakeText, !highSelected, GSCasinoControlPanelState::KIND_BUTTON)) {
        low->SetLabel(lstring(format, GetLowBet()));
    }
    if (CasinoButton* high = m_Panel->AddButton(kHighStakeText, highSelected, GSCasinoControlPanelState::KIND_BUTTON)) {
        high->SetLabel(lstring(format, GetHighBet()));
    }
    m_Panel->AddButton(kLeaveText, false, GSCasinoControlPanelState::KIND_BUTTON);
    UpdateStakeButtons();
    // The opening movie comes with the first betting panel only. It tells a player whose cash is
    // below the low stake that there is no money, and invites the others to bet.
    if (m_FirstPanel) {
        m_FirstPanel = 0;
        SpawnAnimation(GetCash() < GetLowBet() ? "nomoney" : "placebet", 0.0f, kMovieX, kMovieY);
    }
}

void GSCasinoGameState::UpdateStakeButtons() {
    if (m_Panel == nullptr) {
        return;
    }
    // RunBetting repeats this on every update, since the pay-out changes the cash while the
    // buttons are on show. StakeCover decides here and again when a press is accepted, so the two
    // agree.
    const int64_t cover = StakeCover();
    m_Panel->SetButtonEnabled(kLowStakeText, cover >= GetLowBet());
    m_Panel->SetButtonEnabled(kHighStakeText, cover >= GetHighBet());
}

int32_t GSCasinoGameState::RunBetting(int32_t mode, bool payAllowed) {
    CasinoUi::Prompt(kLeaveButton, kLeavePromptText);
    const bool ready = WantPanel(mode);
    if (ready) {
        UpdateStakeButtons();
    }
    // The fraction is cut off: a step of 16.7 ms adds 16.
    m_PayTimer += int32_t(StepMs());
    // Wins begin to count up only after the delay since the last stake, and both are stepped in
    // the same update, so two hands pay out side by side. The money sound plays once, until a new
    // stake clears its flag.
    if (m_PayTimer > kPayOutDelayMs && payAllowed && (m_Pending[0] > 0 || m_Pending[1] > 0)) {
        if (!m_MoneySoundPlayed) {
            Play(SAMPLE_MONEY);
            m_MoneySoundPlayed = true;
        }
        PayOut(m_Pending[0]);
        PayOut(m_Pending[1]);
    }
    // The leave key works even while the panel is being rebuilt, but a press on the leave button
    // needs the finished panel. Open wins are paid first, because nothing would pay them after the
    // player has left.
    if (CasinoUi::Pressed(kLeaveButton) || (ready && WasPressed(kLeaveText))) {
        PayAllPending();
        return BET_LEAVE;
    }
    if (!ready) {
        return BET_NONE;
    }
    int32_t amount = 0;
    // The cover is tested again because presses are recorded by text id without regard to whether
    // the button was enabled. If both stakes were pressed in one update, the low one wins.
    if (WasPressed(kLowStakeText) && StakeCover() >= GetLowBet()) {
        amount = GetLowBet();
    } else if (WasPressed(kHighStakeText) && StakeCover() >= GetHighBet()) {
        amount = GetHighBet();
    }
    if (amount == 0) {
        return BET_NONE;
    }
    m_Stake = amount;
    // m_LastStake is kept for AddBettingButtons, which preselects the same stake next time.
    m_LastStake = amount;
    m_PayTimer = 0;
    m_MoneySoundPlayed = false;
    AddCash(-amount);
    PayAllPending();
    return BET_STAKED;
}

// ---- Update and messages --------------------------------------------------------------------------------

float GSCasinoGameState::StepMs() { return States::GetStepTime() * 1000.0f; }

void GSCasinoGameState::Play(int32_t sample) {
    if (sample >= 0 && sample < SAMPLE_COUNT) {
        CasinoUi::PlaySample(&m_Sounds[sample]);
    }
}

int32_t GSCasinoGameState::Update() {
    if (m_LoadFailed) {
        return 0;
    }
    for (int32_t i = 0; i < m_RowCount; ++i) {
        m_Rows[i]->Animate(StepMs());
    }
    UpdateHelp();
    // The game stands still under the help page: UpdateGame and betting are skipped, and presses
    // are thrown away so that they do not take effect when the page closes. The rows and the
    // arrows have already been updated.
    if (m_HelpShown) {
        CasinoUi::Prompt(28, kOkText);
        ForgetPresses();
        return -1;
    }
    CasinoUi::Prompt(28, kSelectText);
    CasinoUi::Prompt(30, kHelpText);
    int32_t result = UpdateGame();
    const GameDesc& desc = Describe();
    // The phase is read after UpdateGame, so a game that has just entered betting gets its panel
    // in the same update. A result other than -1 means the game is ending, and no bet is taken any
    // more.
    if (result == -1 && m_Phase == desc.bettingPhase) {
        const int32_t bet = RunBetting(desc.bettingMode, PayOutAllowed());
        if (bet == BET_LEAVE) {
            result = 0;
        } else if (bet == BET_STAKED) {
            OnStake();
        }
    }
    // A press lives for one update. Left in the list, it would act again on the next.
    ForgetPresses();
    return result;
}

void GSCasinoGameState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) {
        return;
    }
    const char* text = message->text;
    if (std::strcmp(text, "SHOWHELP:Y") == 0) {
        StopAnimations();
        m_HelpTextId = Describe().helpText;
        if (m_Panel != nullptr) m_Panel->SetActive(false);
        // The message can arrive again while the page is open, so the sound is tied to the change
        // and not to the message.
        if (!m_HelpShown) {
            m_HelpShown = 1;
            CasinoUi::PlayFrontEndSound(kFrontEndAltSelect);
        }
    } else if (std::strcmp(text, "SHOWHELP:N") == 0) {
        StopAnimations();
        if (m_Panel != nullptr) m_Panel->SetActive(true);
        if (m_HelpShown) {
            m_HelpShown = 0;
            CasinoUi::PlayFrontEndSound(kFrontEndCancel);
            // Scrolling is stopped and the text put back to its top, so that the page opens from
            // the start next time.
            m_HelpScroll = SCROLL_STILL;
            m_HelpOffset = 0;
        }
    } else if (std::strcmp(text, "TOGGLEHELPUP:Y") == 0) {
        if (m_HelpShown) {
            // The same button starts and stops the scrolling, and pressing the opposite one turns
            // it round without a stop between.
            m_HelpScroll = m_HelpScroll == SCROLL_UP ? SCROLL_STILL : SCROLL_UP;
            if (m_HelpScroll == SCROLL_UP) m_UpArrow.SetScaleAnim(0.0f, 0.25f, 1.5f, 1.0f, false, false);
        }
    } else if (std::strcmp(text, "TOGGLEHELPDOWN:Y") == 0) {
        if (m_HelpShown) {
            m_HelpScroll = m_HelpScroll == SCROLL_DOWN ? SCROLL_STILL : SCROLL_DOWN;
            if (m_HelpScroll == SCROLL_DOWN) m_DownArrow.SetScaleAnim(0.0f, 0.25f, 1.5f, 1.0f, false, false);
        }
    } else if (std::strcmp(text, GSCasinoControlPanelState::kPressMessage) == 0) {
        OnPanelPress(uint32_t(message->value), message->code);
    } else {
        // What no branch here knows goes to the base class. A game that overrides this has to pass
        // on the messages it does not handle, or help and button presses stop working.
        BaseState::OnMessage(message);
    }
}

void GSCasinoGameState::UpdateHelp() {
    m_UpArrow.Update();
    m_DownArrow.Update();
    if (!m_HelpShown) {
        return;
    }
    // The lowest offset, using the height DrawHelp measured when it last drew the text. A height
    // of 400 gives -345: the text starts at 55 plus the offset, so its end then stands at y = 110.
    // Under a height of 55 the limit is above 0 and the text does not scroll.
    const int32_t bottom = 55 - m_HelpTextHeight;
    if (m_HelpScroll == SCROLL_DOWN) {
        if (m_HelpOffset > bottom) {
            // The offset moves in twos and may pass an odd limit by one: with -345 it goes from
            // -344 to -346 and stops.
            m_HelpOffset -= 2;
            m_DownArrow.SetAlpha(1.0f);
        } else {
            // At the end of the text the down arrow fades out and the up arrow fades in by a tenth
            // per update, showing the way that is left.
            m_DownArrow.SubtractAlpha(0.1f);
            m_UpArrow.AddAlpha(0.1f);
        }
    } else if (m_HelpScroll == SCROLL_UP) {
        if (m_HelpOffset < 0) {
            m_HelpOffset += 2;
            m_UpArrow.SetAlpha(1.0f);
        } else {
            m_UpArrow.SubtractAlpha(0.1f);
            m_DownArrow.AddAlpha(0.1f);
        }
    } else if (m_ArrowsEnabled) {
        // While the text stands still, each arrow is lit only if there is text left in its
        // direction. In the middle of a long text both are, and at the top just the down arrow.
        if (m_HelpOffset > bottom) {
            m_DownArrow.SetAlpha(1.0f);
        } else {
            m_DownArrow.SubtractAlpha(0.1f);
        }
        if (m_HelpOffset < 0) {
            m_UpArrow.SetAlpha(1.0f);
        } else {
            m_UpArrow.SubtractAlpha(0.1f);
        }
    } else {
        m_UpArrow.SubtractAlpha(0.1f);
        m_DownArrow.SubtractAlpha(0.1f);
    }
    m_ArrowsReady = 1;
}
