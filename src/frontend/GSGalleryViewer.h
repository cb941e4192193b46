#pragma once
// GSGalleryViewer: one entry of a gallery item: a picture, a music track or a video
// clip, with a control bar (PLAY, LEFT, RIGHT, EJECT) that slides in from the right.
// Left and right (buttons 26, 27) move between the enabled controls; select works the
// selected one: LEFT and RIGHT go to the previous or next entry (wrapping), PLAY plays
// the track or the clip again, EJECT (or back) ends the viewer.
//
// A picture comes from the item's main archive; music stops the front end's music and
// plays a track of the item's playlist (the item's pictures beside it when the item has
// an extra archive); a clip plays full screen, repeating until skipped (back, or select
// on LEFT, RIGHT or EJECT). A music or video entry hands the front end's music back
// when the viewer ends. An entry with a licence note shows it in a framed box.
//
// A missing archive, picture, playlist or clip is left out: the viewer shows nothing
// for it (a clip that cannot be played finishes at once).

#include "frontend/LoadWait.h"
#include "states/BaseState.h"

#include <cstdint>

class Archive;
class GalleryItem;
class GallerySubItem;
class PlayVideoState;
class Sprite2D;

class GSGalleryViewer : public States::BaseState {
public:
    enum Control : int32_t { CONTROL_PLAY = 0, CONTROL_LEFT = 1, CONTROL_RIGHT = 2, CONTROL_EJECT = 3, CONTROL_COUNT };
    enum EntryType : uint8_t { TYPE_PICTURE = 0, TYPE_MUSIC = 1, TYPE_VIDEO = 2 };
    static constexpr const char* kStateName = "GSGalleryViewer";
    static constexpr const char* kControlImages[CONTROL_COUNT] = {"PLAY", "LEFT", "RIGHT", "EJECT"};
    static constexpr float BAR_START = 915.0f;
    static constexpr float BAR_TARGET = 485.0f;
    static constexpr float RAMP_SECONDS = 0.25f;
    static constexpr float SWITCH_SECONDS = 1.0f;
    static constexpr float LEAVE_SECONDS = 1.0f;
    static constexpr uint32_t PICTURE_DEPTH = 0xFF38;
    static constexpr uint32_t CLIP_DEPTH = 0xFF42;
    static constexpr uint32_t LICENCE_DEPTH = 0xFF4C;
    static constexpr uint32_t GREY = 0xFF808080u;

    GSGalleryViewer();
    ~GSGalleryViewer() override;

    // The item, the entry's index and the gallery's archive (for the control images).
    void SetEntry(GalleryItem* item, int32_t entry, Archive* galleryArchive);

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Draw() override;
    void Stop() override;
    int32_t Unload() override;

    // One frame's buttons (pressed this frame); the end of the viewer when it answers 0.
    int32_t HandleButtons(bool select, bool back, bool left, bool right);
    // The selection moved to the nearest enabled control that way (it stays when none).
    void MoveSelection(bool right);
    // Plays the current entry's clip (as a child; nothing while one plays).
    void PlayClip();
    bool IsClipPending() const { return clipPending; }

    int32_t GetEntry() const { return entry; }
    int32_t GetSelected() const { return selected; }
    bool IsEnabled(int32_t control) const { return control >= 0 && control < CONTROL_COUNT && enabled[control]; }
    uint8_t GetType() const { return type; }
    Sprite2D* GetPicture() const { return picture; }
    int32_t GetPendingTrack() const { return pendingTrack; }
    float GetBarPosition() const { return barPosition; }
    bool HasLicence() const { return licence; }
    PlayVideoState* GetClip() const;
    // Whether a clip of this viewer should stop (its skip test).
    bool ShouldSkipClip() const;

private:
    const GallerySubItem* Current() const;
    int32_t EntryCount() const;
    // The picture of the current entry from the main archive.
    void TakePicture();
    // Moves to another entry (wrapping).
    void Step(bool right);
    void UpdateMusic(float stepTime);

    GalleryItem* item = nullptr;
    int32_t entry = 0;
    uint8_t type = TYPE_PICTURE;
    Archive* galleryArchive = nullptr;
    Archive* mainArchive = nullptr;
    Sprite2D* picture = nullptr;
    Sprite2D* controlImages[CONTROL_COUNT] = {};
    Sprite2D* bar = nullptr;
    Sprite2D* highlight = nullptr;
    bool enabled[CONTROL_COUNT] = {true, true, true, true};
    int32_t selected = CONTROL_RIGHT;
    int32_t pendingTrack = -1;
    bool switching = false;
    float switchTimer = 0.0f;
    float barPosition = BAR_START;
    float leaveTimer = -1.0f;
    bool licence = false;
    bool loaded = false;
    bool playlistWanted = false;
    bool musicRestored = false;
    bool clipPending = false;
    LoadWait wait;
};
