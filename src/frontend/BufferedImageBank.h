#pragma once
// The loading picture show: a list of picture archives shown one after another, each
// fading in, holding and fading out, while the next one streams into a bank of its own
// ("BufferedImageBank", twice the slots of the largest picture).

#include <cstdint>

class Archive;
class Sprite2D;
class T_ARCBANK;

class BufferedImageBank {
public:
    enum Phase : int32_t { FADE_IN = 0, HOLD = 1, FADE_OUT = 2, SWAP = 3 };

    BufferedImageBank() = default;
    ~BufferedImageBank();
    BufferedImageBank(const BufferedImageBank&) = delete;
    BufferedImageBank& operator=(const BufferedImageBank&) = delete;

    // Starts the show over `list` (null-terminated; null or empty for none) in a
    // sub-bank of `bank`; the fade time is stored halved. Without pictures nothing is
    // loaded and the show counts as finished at once.
    void Start(T_ARCBANK* bank, const char* const* list, bool loop, float hold, float fade);
    // One step (the top state's load and update call it).
    void Update();
    // The first picture's archive has loaded (true at once without pictures), or it
    // failed (see HasFailed).
    bool IsFirstLoaded() const;
    // No bank, or the last picture has been shown out (or a picture failed to load).
    bool IsFinished() const;
    // A picture archive failed: the show stopped there (logged).
    bool HasFailed() const { return m_Failed; }
    // Polled: releases both archives, then the bank once it is empty; true when done
    // (at once without a bank).
    bool Release();

    Sprite2D* GetCurrentImage() const { return m_Current.image; }
    float GetAlpha() const { return m_Alpha; }
    int32_t GetPhase() const { return m_Phase; }
    float GetHoldTime() const { return m_Hold; }
    float GetFadeTime() const { return m_Fade; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetNextIndex() const { return m_NextIndex; }
    T_ARCBANK* GetBank() const { return m_Bank; }
    const char* GetCurrentName() const { return m_Current.name; }

private:
    struct Picture {
        const char* name = nullptr;
        Archive* archive = nullptr;
        Sprite2D* image = nullptr;
        int32_t slots = 0;
    };
    void StreamNext();
    void ReleasePicture(Picture& picture);
    void Fail(const Picture& picture);

    T_ARCBANK* m_Bank = nullptr;
    const char* const* m_List = nullptr;
    bool m_Loop = false;
    bool m_Failed = false;
    int32_t m_Count = 0;
    int32_t m_NextIndex = 0;
    float m_Hold = 1.0f;
    float m_Fade = 1.0f;
    float m_Timer = 0.0f;
    float m_Alpha = 0.0f;
    int32_t m_Phase = FADE_IN;
    char m_LettingGo[64] = {};
    Picture m_Current;
    Picture m_Next;
};
