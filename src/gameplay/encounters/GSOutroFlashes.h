#pragma once
// The game's ending: a fixed sequence of news-flash movies chosen by the player's
// character, shown by two movie players that take turns (the next movie loads while the
// current one plays its outro), then a fade to black and the credits. Select cuts the
// current flash short; menu button 0 silences the music and goes to the credits at once.

#include "states/BaseState.h"
#include "states/flash/FlashData.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class T_ARCBANK;

// One movie player.
class OutroFlash {
public:
    enum Phase : int32_t { IDLE = 0, LOADING = 1, PLAYING = 2, OUTRO = 3, UNLOADING = 4, DONE = 5 };
    static constexpr const char* kOutroLabel = "outro_start";

    OutroFlash();
    ~OutroFlash();
    OutroFlash(const OutroFlash&) = delete;
    OutroFlash& operator=(const OutroFlash&) = delete;

    // The name with the language suffix becomes the next movie, loaded into the bank.
    void SetMovie(const char* name, T_ARCBANK* bank);
    void SetDepth(uint32_t depth);
    void Update();
    void Draw();
    // Stops and detaches the dialog (before the movie goes).
    void Close();
    // Plays a movie of the caller's (already loaded, kept by the caller) in place of the
    // named ones: the names still pace the phases, but nothing is streamed.
    void UseMovie(FlashData* movie);

    int32_t GetPhase() const { return m_Phase; }
    const char* GetNextName() const { return m_NextName; }
    const char* GetMovieName() const { return m_Movie.GetMovieName(); }
    FlashDialog& Dialog() { return m_Dialog; }

    uint8_t playOut = 0;
    uint8_t skip = 0;
    uint8_t hold = 0;

private:
    int32_t m_Phase = IDLE;
    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    FlashData* m_Source = nullptr;
    char m_NextName[64] = {};
    T_ARCBANK* m_NextBank = nullptr;
    int32_t m_OutroLabel = -1;
};

class GSOutroFlashes : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSOutroFlashes";
    static constexpr uint32_t kFrontDepth = 65376;
    static constexpr uint32_t kBackDepth = 65326;
    static constexpr int32_t kBlackDepth = 65421;
    static constexpr float kFadeSeconds = 3.0f;
    static constexpr float kCreditsAt = 0.9f;

    explicit GSOutroFlashes(T_ARCBANK* bank);
    ~GSOutroFlashes() override;

    void Draw() override;
    void Setup() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;

    // The list of a character name id (29 to 32; others take the first), null-ended.
    static const char* const* MovieList(int32_t characterNameId);

    OutroFlash& Player(int n) { return m_Players[n & 1]; }
    int32_t GetCurrent() const { return m_Current; }
    int32_t GetNextIndex() const { return m_NextIndex; }
    int32_t GetListLength() const { return m_Length; }
    bool IsFinishing() const { return m_Finishing != 0; }
    bool AreCreditsStarted() const { return m_CreditsStarted != 0; }
    float GetFadeTimer() const { return m_FadeTimer; }
    // The black cover's alpha: 255 x (1 - timer / 3), truncated.
    int32_t CoverAlpha() const;

protected:
    // The character name id of the career's starting status.
    virtual int32_t CharacterNameId();
    // Menu buttons this step (tests press their own).
    virtual bool Pressed(int32_t button);
    // Starts the credits as the child.
    virtual void StartCredits();

private:
    T_ARCBANK* m_Bank = nullptr;
    const char* const* m_List = nullptr;
    int32_t m_Length = 0;
    int32_t m_Current = 0;
    int32_t m_NextIndex = 0;
    uint8_t m_Finishing = 0;
    uint8_t m_CreditsStarted = 0;
    uint8_t m_MusicFading = 0;
    float m_FadeTimer = kFadeSeconds;
    OutroFlash m_Players[2];
};
