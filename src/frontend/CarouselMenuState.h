#pragma once
// The base of the front end's carousel screens (the mission menu and the gallery): a menu
// screen over the front end's backdrop with a one-item carousel strip, a one-item title
// strip, the pictures of one archive in an image list (waited for with the load's
// backstop), and the select and back prompts while it shows.

#include "frontend/LoadWait.h"
#include "states/flash/ArcImageList.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>

class Archive;

class CarouselMenuState : public GSMenuState {
public:
    static constexpr int32_t IMAGE_LIST_ID = 0;
    static constexpr int32_t BACKDROP_VALUE = 0xFF1A;

    CarouselMenuState();
    ~CarouselMenuState() override;

    // Releases the pictures.
    void Stop() override;
    // Waits (with the backstop) for the pictures to go.
    int32_t Unload() override;
    // The strips emptied, the dialog detached, the prompts given back.
    void Cleanup() override;
    // "EXIT" leaves; every other message is ignored.
    void OnMessage(States::GSMessage* message) override;

    // The screen's archive (null while it is not loaded).
    Archive* GetArchive() { return images.GetArchive(IMAGE_LIST_ID); }

protected:
    // Setup's shared part: the prompts enabled, control inhibited while a child runs, the
    // backdrop shown, the archive asked for.
    void SetupScreen(const char* archiveName);
    // One poll of the archive's wait: false while it is still coming.
    bool ImagesSettled();
    // The backdrop's step and the two prompts.
    void UpdateScreen();
    // The backdrop, then (while no child runs) the menu and the title strip; false when a
    // child runs.
    bool DrawScreen();

    ArcImageList images;
    MenuBackdrop backdrop{BACKDROP_VALUE};
    MenuStrip carouselStrip;
    MenuStrip titleStrip;
    LoadWait wait;

private:
    char archive[64] = {};
    bool promptsEnabled = false;
};
