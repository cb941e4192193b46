#pragma once
// The loading screen: a black screen with the localised "Loading" text and a row of
// eight stars that light up in turn, and, when pictures are asked for, a panel with the
// logo and three pictures of one of ten picture archives ("LoadScreen0.arc" to
// "LoadScreen9.arc", images "IMG1" to "IMG3") in a one-slot bank of its own
// ("Loading"). While it is requested the sound effects are muted.
//
// Behind it lies the front-end backdrop; the pictures sit in the hint panel (a hint
// chosen by the picture number, the logo beside its heading, the three pictures along
// its bottom edge).

#include "states/widgets/FramedPanel.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>
#include <memory>

class Archive;
class Sprite2D;
class T_ARCBANK;

class LoadScreen {
public:
    enum PictureState : int32_t { WAITING = 0, READY = 1, SHOWN = 2, CLOSING = 3 };
    static constexpr int32_t PICTURE_COUNT = 10;
    static constexpr int32_t STAR_COUNT = 8;
    static constexpr float STAR_TIME_MS = 300.0f;
    static constexpr int32_t BACKDROP_DEPTH = 65427;

    LoadScreen() = default;
    ~LoadScreen();
    LoadScreen(const LoadScreen&) = delete;
    LoadScreen& operator=(const LoadScreen&) = delete;

    // Makes the "Loading" bank (first time only), picks a picture (never picture 3
    // the first time) and streams it and the language's "LOAD" archive.
    void Open();
    // Every step: `requests` is the top state's load-screen request count.
    void Update(int32_t requests, bool pictureClose);
    // While a load screen is requested.
    void Draw();
    // Polled after a language change: -1 while busy, 0 when the new "LOAD" archive streams.
    int32_t Reload();
    // Unload: releases the picture and "LOAD" archives once each has loaded (or failed);
    // true when both are let go.
    bool ReleaseArchives();
    // Unload: waits until the "Loading" bank is empty, then releases it; true when done.
    bool ReleaseBank();
    // Exit: lets go of everything at once, restoring the sound effects when muted.
    void ReleaseAll();

    void SetPicturesFlag(bool on) { m_Pictures = on; }
    bool GetPicturesFlag() const { return m_Pictures; }
    int32_t GetPictureNumber() const { return m_PictureNumber; }
    int32_t GetPictureState() const { return m_PictureState; }
    int32_t GetStar() const { return m_Star; }
    float GetStarTimer() const { return m_StarTimer; }
    bool IsMuted() const { return m_Muted; }
    T_ARCBANK* GetBank() const { return m_Bank; }
    Archive* GetLoadArchive() const { return m_LoadArchive; }
    Archive* GetPictureArchive() const { return m_PictureArchive; }
    const char* GetLoadArchiveName() const { return m_LoadName; }
    const FramedPanel& GetPanel() const { return m_Panel; }
    // Null until the first Open.
    const MenuBackdrop* GetBackdrop() const { return m_Backdrop.get(); }
    int32_t GetLargestSlots() const { return m_LargestSlots; }

private:
    void StreamPicture();
    void PlacePanel();
    void ClearPanelPictures();

    int32_t m_PictureNumber = 0;
    T_ARCBANK* m_Bank = nullptr;
    int32_t m_PictureState = WAITING;
    int32_t m_LargestSlots = 0;
    Archive* m_LoadArchive = nullptr;
    Sprite2D* m_LoadLogo = nullptr;
    Sprite2D* m_LoadText = nullptr;
    Sprite2D* m_LoadStar = nullptr;
    Archive* m_PictureArchive = nullptr;
    Sprite2D* m_Images[3] = {};
    FramedPanel m_Panel;
    std::unique_ptr<MenuBackdrop> m_Backdrop;
    bool m_PanelPlaced = false;
    int32_t m_Star = 0;
    float m_StarTimer = 0.0f;
    bool m_Pictures = true;
    bool m_Muted = false;
    int32_t m_SavedEffectsVolume = 0;
    int32_t m_ReloadStep = 0;
    char m_LoadName[64] = {};
};
