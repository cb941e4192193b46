#pragma once
// The base of the five card games. It owns what they share: the stakes and the cash
// (through the career), the eight casino samples, the table's pictures and fonts, the
// help page with its scrolling text, the cash readout, the paying out of winnings, the
// result movies, the control panel (sub-state 0) and the dealers (sub-states 1 and 2),
// the deck, the betting phase and the protocol by which a game rebuilds its panel.
//
// Life: Setup streams "casinoSounds", "CASINOCP.ARC" and "CASINOHELPPAL.ARC"; Load runs
// the load steps one per call (the game's archive, the shared pictures, the deck and its
// pictures, the panel, the dealers, the game's own set-up); Update runs the game until
// it answers 0 (the player left); Unload waits until the archives are gone; Cleanup
// deletes the deck and lets the samples and pictures go.
//
// A game whose archive, deck pictures, shared archives or result movies are missing
// ends at once (logged) before any stake.
//
// Every update: the rows' animations, the help page's scroll and arrows. While the help
// page is up only its prompt shows and nothing else runs; otherwise the game's own
// UpdateGame runs and the panel presses it received are forgotten afterwards.

#include "core/LString.h"
#include "frontend/LoadWait.h"
#include "sound/Sound.h"
#include "states/BaseState.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class Archive;
class CardDeck;
class CardRow;
class Font;
class GSCasinoCardDealerState;
class GSCasinoControlPanelState;
class SampleArchive;
class Sprite2D;
struct CasinoConfig;

class GSCasinoGameState : public States::BaseState {
public:
    enum Sample : int32_t {
        SAMPLE_DEALCARD = 0,
        SAMPLE_FOLDCARD,
        SAMPLE_SHUFFLE,
        SAMPLE_WIN,
        SAMPLE_LOSE,
        SAMPLE_MONEY,
        SAMPLE_CLICK,
        SAMPLE_FOCUS,
        SAMPLE_COUNT
    };
    enum HelpScroll : int32_t { SCROLL_STILL = 0, SCROLL_UP = 1, SCROLL_DOWN = 2 };
    enum BetResult : int32_t { BET_NONE = 0, BET_STAKED = 1, BET_LEAVE = 2 };

    // Text ids of the panel buttons and prompts every game uses.
    static constexpr uint32_t kHighStakeText = 205;
    static constexpr uint32_t kLowStakeText = 206;
    static constexpr uint32_t kLeaveText = 241;
    static constexpr uint32_t kOkText = 23;
    static constexpr uint32_t kSelectText = 59;
    static constexpr uint32_t kHelpText = 583;
    static constexpr uint32_t kLeavePromptText = 126;
    static constexpr uint32_t kHintText = 54;
    static constexpr uint32_t kControlsText = 60;
    // Where result movies play, and their usual delay (milliseconds).
    static constexpr int32_t kMovieX = 320;
    static constexpr int32_t kMovieY = -35;
    static constexpr float kMovieDelay = 500.0f;
    static constexpr int32_t kPayOutDelayMs = 2500;
    static constexpr int32_t kMaxRows = 4;
    static constexpr int32_t kFirstAnimationId = 3;
    static constexpr uint32_t kBackgroundDepth = 65326;
    static constexpr uint32_t kCashDepth = 65346;
    static constexpr uint32_t kHelpFrameDepth = 65413;
    static constexpr uint32_t kBannerDepth = 65414;
    static constexpr uint32_t kHelpShadeDepth = 65403;
    static constexpr uint32_t kArrowDepth = 65423;
    static constexpr const char* kSampleArchive = "casinoSounds";
    static constexpr const char* kPanelArchive = "CASINOCP.ARC";
    static constexpr const char* kHelpArchive = "CASINOHELPPAL.ARC";

    explicit GSCasinoGameState(CasinoConfig* config);
    // Releases the eight samples.
    ~GSCasinoGameState() override;

    // The table, the help page or the hint, the cash; then the game's DrawGame.
    void Draw() override;
    // Streams the samples and the two shared archives; then the game's SetupGame.
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    int32_t Unload() override;
    // Deletes the deck, then lets the pictures, fonts and samples go.
    void Cleanup() override;
    // The help messages and the panel's presses; everything else to the state base.
    void OnMessage(States::GSMessage* message) override;
    // Plays a movie over the table as sub-state 3 + the animation count.
    virtual void SpawnAnimation(const char* movieName, float delayMs, int32_t x, int32_t y);

    // Asks every movie spawned since the last call to stop.
    void StopAnimations();
    // One step of paying a pending win into the cash; true once nothing is left. The low
    // stake counts as at least 1.
    bool PayOut(int32_t& pending);
    // Remembers the name and streams the game's archive into the config's bank; false
    // (logged) when it cannot be streamed.
    bool LoadGameArchive(const char* name);
    // Polled: -1 until the game's archive, the samples and both shared archives have
    // settled; then binds the pictures, samples and fonts: 0, or 1 (logged) when an
    // archive the table needs failed.
    int32_t LoadCommon();

    // The player's cash (0 without a career).
    int32_t GetCash() const;
    // Adds to the cash (negative to take); nothing without a career.
    void AddCash(int32_t amount);
    int32_t GetLowBet() const;
    int32_t GetHighBet() const;
    CasinoConfig* GetConfig() const { return m_Config; }

    bool IsHelpShown() const { return m_HelpShown != 0; }
    uint32_t GetHelpTextId() const { return m_HelpTextId; }
    int32_t GetHelpScroll() const { return m_HelpScroll; }
    int32_t GetHelpOffset() const { return m_HelpOffset; }
    int32_t GetAnimationCount() const { return m_AnimCount; }
    // The movie spawned last ("" before any).
    const char* GetLastAnimation() const { return m_LastAnimation; }
    bool HasLoadFailed() const { return m_LoadFailed; }
    bool IsLoaded() const { return m_Loaded; }
    int32_t GetGamePhase() const { return m_Phase; }
    int32_t GetStake() const { return m_Stake; }
    int32_t GetPending(int32_t hand = 0) const { return m_Pending[hand & 1]; }
    int32_t GetPanelShown() const { return m_PanelShown; }
    GSCasinoControlPanelState* GetPanel() const { return m_Panel; }
    GSCasinoCardDealerState* GetDealer(int32_t index = 0) const { return m_Dealers[index & 1]; }
    CardDeck* GetDeck() const { return m_Deck; }
    Sound& GetSample(int32_t sample) { return m_Sounds[sample]; }
    SampleArchive* GetSampleArchive() const { return m_SampleArchive; }
    Archive* GetGameArchive() const { return m_GameArchive; }

protected:
    struct DealerPlace {
        float x, y, angle;
        int32_t speed;
    };
    // What a game loads.
    struct GameDesc {
        const char* archive;  // the game's own archive
        const char* deck;     // the deck's pictures
        bool jokers;          // the card pictures with jokers
        int32_t dealerCount;  // 1 or 2
        DealerPlace dealers[2];
        uint32_t helpText;
        bool arrows;          // the help page shows its arrows while still
        const char* const* movies; // every result movie the game plays
        int32_t movieCount;
        int32_t bettingPhase; // the game's phase and panel mode of betting
        int32_t bettingMode;
    };
    // The description of a game with one dealer at the table's dealing spot (563, 79),
    // cards leaving it turned by -58 degrees at 40 pixels an update.
    static GameDesc TableGame(const char* archive, const char* deck, bool jokers, uint32_t helpText, bool arrows,
                              const char* const* movies, int32_t movieCount, int32_t bettingPhase);
    virtual const GameDesc& Describe() const = 0;
    // The rows' layout (from Setup).
    virtual void SetupGame() {}
    // The game's last load step (the odds panel); the deck and panel are there.
    virtual void OnLoaded() {}
    // One update of the rules while the help is down, before the betting phase's turn;
    // 0 leaves.
    virtual int32_t UpdateGame() = 0;
    // A stake was placed (taken from the cash, pending wins paid): the game resets its
    // table and starts dealing.
    virtual void OnStake() = 0;
    // Whether pending wins count out after 2.5 s of betting (some games: only after a
    // game won in full).
    virtual bool PayOutAllowed() const { return true; }
    // The game's texts, after the base's drawing and the rows.
    virtual void DrawGame() {}
    // The buttons of a panel mode (the panel is empty and hidden).
    virtual void AddPanelButtons(int32_t mode) = 0;
    // A panel press: recorded; the stake and leave buttons stop the movies first.
    virtual void OnPanelPress(uint32_t textId, int32_t code);
    // The cash the stake buttons test: the cash and every pending win.
    virtual int32_t StakeCover() const { return GetCash() + m_Pending[0] + m_Pending[1]; }

    // Rows the base animates every update and draws.
    void RegisterRow(CardRow* row);
    // Presses of this update, by text id.
    void RecordPress(uint32_t textId);
    bool WasPressed(uint32_t textId) const;
    // A press of a button the panel shows enabled (a press of a disabled one counts for
    // nothing, whoever reported it).
    bool WasPressedEnabled(uint32_t textId) const;
    void ForgetPresses() { m_PressCount = 0; }

    // The load steps without any archive, one per call as Load runs them (for a table
    // tested without its data): a deck of cards without pictures, the panel, the dealers
    // and the game's own set-up; no pictures, fonts or samples.
    int32_t LoadWithoutArchives();

    // The panel protocol: asks for a mode; the panel hides, takes the mode's buttons and
    // shows again when the mode shown differs. True once the mode shown is the one wanted.
    bool WantPanel(int32_t mode);
    // The betting mode's three buttons (low stake, high stake, leave; the stake of the
    // last game selected), and on the first betting panel of a visit the "nomoney" or
    // "placebet" movie.
    void AddBettingButtons();
    // Every pending win in full.
    void PayAllPending();
    // A sample of the eight.
    void Play(int32_t sample);
    // A result movie at the usual place.
    void SpawnResult(const char* movieName, float delayMs) { SpawnAnimation(movieName, delayMs, kMovieX, kMovieY); }
    // The step time in milliseconds.
    static float StepMs();
    // "$%d" in the panel font at the scale, in gold, in a box or centred on a point.
    void DrawAmount(int32_t amount, int32_t x, int32_t y, float scale, bool centred) const;

    CasinoConfig* m_Config;
    CardDeck* m_Deck = nullptr;
    GSCasinoControlPanelState* m_Panel = nullptr;
    GSCasinoCardDealerState* m_Dealers[2] = {};
    Font* m_DigitFont = nullptr;
    Font* m_PanelFont = nullptr;
    Archive* m_GameArchive = nullptr;
    int32_t m_Phase = 0;
    int32_t m_Stake = 0;
    int32_t m_LastStake = 0;
    int32_t m_Pending[2] = {};
    int32_t m_PayTimer = 0;
    bool m_MoneySoundPlayed = false;
    int32_t m_PanelShown = -1;
    int32_t m_PanelWanted = -1;
    bool m_Rebuilding = false;
    uint32_t m_HelpTextId = 0;
    uint8_t m_ArrowsEnabled = 0;

private:
    void StreamShared();
    // The load steps; -1 while busy, 0 done (also after a failure).
    int32_t RunLoadSteps();
    bool MoviesPresent() const;
    void Fail(const char* what, const char* name);
    void UpdateStakeButtons();
    // One update of the betting phase in the mode: the prompt, the stake buttons enabled
    // by what covers them, the pay-out of pending wins after 2.5 s when `payAllowed`, a
    // stake (taken from the cash, pending wins paid in full, m_Stake set) or leaving
    // (button 241 or 29; pending wins paid in full).
    int32_t RunBetting(int32_t mode, bool payAllowed);
    // The help page: the scroll by one update and the arrows' opacities.
    void UpdateHelp();
    void DrawHelp();
    void DrawHint(int32_t x, int32_t y, bool fromRight);
    void ReleaseArchives();

    Sound m_Sounds[SAMPLE_COUNT];
    uint8_t m_HelpShown = 1;
    uint8_t m_FirstPanel = 1;
    Sprite2D* m_Background = nullptr;
    Archive* m_PanelArchive = nullptr;
    Archive* m_HelpArchive = nullptr;
    SampleArchive* m_SampleArchive = nullptr;
    char m_GameArchiveName[64] = {};
    uint8_t m_HelpSoundPlayed = 0;
    int32_t m_HelpScroll = SCROLL_STILL;
    int32_t m_HelpOffset = 0;
    int32_t m_HelpTextHeight = 0;
    int32_t m_AnimCount = 0;
    char m_LastAnimation[32] = {};
    Sprite2D* m_HelpFrame[4] = {};
    Sprite2D* m_Banner = nullptr;
    MenuAnimImage m_UpArrow;
    MenuAnimImage m_DownArrow;
    uint8_t m_ArrowsReady = 0;
    CardRow* m_Rows[kMaxRows] = {};
    int32_t m_RowCount = 0;
    uint32_t m_Presses[8] = {};
    int32_t m_PressCount = 0;
    int32_t m_LoadStep = 0;
    int32_t m_LoadItem = 0;
    bool m_LoadFailed = false;
    bool m_Loaded = false;
    LoadWait m_Wait;
};
