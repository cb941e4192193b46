#pragma once
// One result movie over the card table (a win, loss or push banner, a poker hand's
// name, snap's too-slow notice, the betting hints). A game spawns it as a sub-state; it
// streams its movie, waits the delay once the movie is there, plays it once and ends.
//
// Every language but English has movies of its own: the name takes the language's
// suffix ("winanim" in English, "winanim_FRE" in French). An English movie hangs from
// its y (its top edge there); the others are centred on y = 187. Both are centred on x.
//
// A stop ends the state at once, also while the movie still loads; a movie that never
// becomes ready ends it after the load backstop (logged), as a stop would.

#include "frontend/LoadWait.h"
#include "states/BaseState.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class T_ARCBANK;

class GSCasinoFlashState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSCasinoFlashState";
    static constexpr int32_t kNameLength = 64;
    static constexpr uint32_t kDepth = 65413;
    static constexpr int32_t kOtherLanguagesY = 187;

    GSCasinoFlashState(const char* movieName, T_ARCBANK* bank, float delayMs, int32_t x, int32_t y);
    ~GSCasinoFlashState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;

    void RequestStop();
    // The movie's name with the language suffix, as streamed.
    const char* GetMovieName() const { return m_MovieName; }
    float GetDelay() const { return m_Delay; }
    bool IsStopRequested() const { return m_StopRequested; }
    bool IsPlaying() const { return m_Playing; }
    FlashDialog& Dialog() { return m_Dialog; }
    FlashArcData& Movie() { return m_Movie; }

private:
    char m_MovieName[kNameLength] = {};
    T_ARCBANK* m_Bank;
    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    float m_Delay;
    bool m_StopRequested = false;
    bool m_Playing = false;
    bool m_GaveUp = false;
    int32_t m_X, m_Y;
    LoadWait m_Wait;
};
