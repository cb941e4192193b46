// The gallery's viewer of one entry: picture, music or clip, and its control bar.
#include "frontend/GSGalleryViewer.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuText.h"
#include "frontend/MusicTheme.h"
#include "frontend/PlayVideoState.h"
#include "shell/ClipNames.h"
#include "sound/Music.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/GalleryMap.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <algorithm>

namespace {
constexpr int32_t kThemeTrack = 0;
constexpr const char* kThemePlaylist = "m_theme";

// Null for a missing or unloaded archive and for an empty name. Draw skips null images, so a
// missing picture just leaves a gap.
Sprite2D* ImageOf(Archive* archive, const char* name) {
    if (archive == nullptr || !archive->IsLoaded() || name == nullptr || name[0] == '\0') return nullptr;
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, true));
}

// Plain-function adapter for the clip's skip test; PlayClip passes the viewer itself as the
// context pointer.
int32_t SkipClip(void* viewer) { return static_cast<GSGalleryViewer*>(viewer)->ShouldSkipClip() ? 1 : 0; }
} // namespace

GSGalleryViewer::GSGalleryViewer() {
    SetName(kStateName);
    SetControlInhibitor(false);
    SetDrawInhibitor(false);
    // The press that stops a clip is the viewer's too: back ends the viewer with it, and
    // select on LEFT or RIGHT goes on to the next clip.
    flags &= ~ClearInputAfterChild;
}

// Covers a viewer destroyed while it still holds its archive, without having gone through Stop.
GSGalleryViewer::~GSGalleryViewer() {
    if (mainArchive != nullptr) ReleaseArchive(&mainArchive);
}

// Must run before Setup, which reads all three values. The gallery's archive is borrowed: the
// viewer takes images from it but releases only mainArchive.
void GSGalleryViewer::SetEntry(GalleryItem* newItem, int32_t newEntry, Archive* archive) {
    item = newItem;
    entry = newEntry;
    galleryArchive = archive;
}

// Clamped to 0 to GALLERY_SUB_ITEMS, so an index below this count always fits SubItems. No item
// counts as 0.
int32_t GSGalleryViewer::EntryCount() const {
    return item != nullptr ? std::clamp(item->m_SubItemCount, int32_t(0), int32_t(GALLERY_SUB_ITEMS)) : 0;
}

const GallerySubItem* GSGalleryViewer::Current() const {
    return entry >= 0 && entry < EntryCount() ? &item->SubItems[entry] : nullptr;
}

PlayVideoState* GSGalleryViewer::GetClip() const { return dynamic_cast<PlayVideoState*>(GetChild()); }

// Back (29) always stops the clip. Select (28) stops it on LEFT, RIGHT or EJECT but not on PLAY,
// so pressing PLAY leaves the running clip alone.
bool GSGalleryViewer::ShouldSkipClip() const {
    if (MenuInput::ButtonPressed(29, false)) return true;
    return MenuInput::ButtonPressed(28, false) &&
           (selected == CONTROL_LEFT || selected == CONTROL_RIGHT || selected == CONTROL_EJECT);
}

void GSGalleryViewer::Setup() {
    const GallerySubItem* sub = Current();
    // An entry that does not exist is treated as a picture; TakePicture then finds nothing to
    // show.
    type = sub != nullptr ? sub->Type : uint8_t(TYPE_PICTURE);
    licence = sub != nullptr && sub->LicenceId >= 0;
    // With fewer than two entries there is nothing to step to, so the selection starts on EJECT.
    if (EntryCount() < 2) selected = CONTROL_EJECT;
    for (int32_t c = 0; c < CONTROL_COUNT; ++c) {
        controlImages[c] = ImageOf(galleryArchive, kControlImages[c]);
        enabled[c] = true;
    }
    bar = ImageOf(galleryArchive, "CONTROLS");
    highlight = ImageOf(galleryArchive, "HILIGHT");
    const char* mainName = item != nullptr ? item->MainArc : "";
    // Pictures always need the item's main archive, music only when the item has an extra one, and
    // clips never.
    const bool wantArchive = type == TYPE_PICTURE || (type == TYPE_MUSIC && item != nullptr && item->ExtraArc != 0);
    if (type == TYPE_PICTURE) {
        enabled[CONTROL_PLAY] = false;
    } else if (type == TYPE_MUSIC) {
        Music::FadeVolume(0, RAMP_SECONDS, true);
        Music::LoadPlaylist(mainName);
        playlistWanted = true;
    } else if (type == TYPE_VIDEO) {
        Music::FadeVolume(0, RAMP_SECONDS, false);
    } else {
        // An unknown type can only be left: EJECT is the one control still enabled.
        enabled[CONTROL_PLAY] = enabled[CONTROL_LEFT] = enabled[CONTROL_RIGHT] = false;
    }
    // EJECT is never disabled, which makes it the fallback when the type has switched off the
    // selected control.
    if (!enabled[selected]) selected = CONTROL_EJECT;
    if (wantArchive && mainName[0] != '\0' && g_GraphicsBank != nullptr) {
        mainArchive = g_GraphicsBank->StreamArchive(mainName, T_ARCBANK::SlotsForArchive(mainName, g_GraphicsBank, false),
                                                    -1, 0);
        if (mainArchive == nullptr) DebugPrint("WARNING: GSGalleryViewer: %s could not be streamed\n", mainName);
    }
    if (type == TYPE_VIDEO) PlayClip();
}

// Waits for the playlist, then for the archive, returning -1 while either is busy. Both share one
// LoadWait, so it is reset after each. A failed item does not stop the viewer from opening.
int32_t GSGalleryViewer::Load() {
    if (loaded) return 0;
    if (playlistWanted) {
        const WaitStatus status = wait.Poll(item->MainArc, PlaylistWaitStatus());
        if (status == WaitStatus::Busy) return -1;
        playlistWanted = false;
        // The remainder keeps the track within 0 to GetTrackCount(): if that returns 4, entry 2
        // gives track 2 and entry 5 gives track 0. UpdateMusic starts it later.
        if (status == WaitStatus::Done) pendingTrack = entry % (Music::GetTrackCount() + 1);
        wait.Reset();
    }
    if (mainArchive != nullptr) {
        const WaitStatus status = wait.Poll(item->MainArc, ArchiveWaitStatus(mainArchive));
        if (status == WaitStatus::Busy) return -1;
        if (status == WaitStatus::Failed) ReleaseArchive(&mainArchive);
        wait.Reset();
        TakePicture();
    }
    loaded = true;
    return 0;
}

// The image belongs to mainArchive, so the pointer is good only while that archive is held; Stop
// drops both together.
void GSGalleryViewer::TakePicture() {
    const GallerySubItem* sub = Current();
    picture = sub != nullptr ? ImageOf(mainArchive, sub->ThumbName) : nullptr;
}

void GSGalleryViewer::PlayClip() {
    const GallerySubItem* sub = Current();
    // One clip at a time: nothing starts while a child is still there, which is why Update waits
    // for it to go.
    if (sub == nullptr || GetChild() != nullptr) return;
    auto* clip = new PlayVideoState(Rect{0, 0, 640, 480}, CLIP_DEPTH);
    clip->SetLayoutMode(PlayVideoState::LAYOUT_FULL_SCREEN);
    clip->SetFileName(GetClipFileName(sub->ThumbName));
    clip->SetBank(g_GraphicsBank);
    // The clip repeats, so a press seen by the skip test is what normally ends it.
    clip->SetLoop(true);
    clip->SetSkipTest(SkipClip, this);
    // While the viewer is still starting, as when Setup calls this, the clip becomes its cascade
    // child; later clips are spawned.
    if (GetPhase() == PhaseStarting) {
        SetCascadeChild(clip, false);
    } else {
        SpawnState(clip, false, false);
    }
}

void GSGalleryViewer::Step(bool right) {
    const int32_t n = EntryCount();
    if (n <= 0) return;
    // Going left adds n - 1 rather than subtracting 1, so the remainder is never negative. With 5
    // entries, left from 0 gives 4 and right from 4 gives 0.
    entry = (entry + (right ? 1 : n - 1)) % n;
}

// Moves to the next enabled control in that direction. It does not wrap: a right press on EJECT
// leaves the selection alone and plays no sound.
void GSGalleryViewer::MoveSelection(bool right) {
    for (int32_t c = selected + (right ? 1 : -1); c >= CONTROL_PLAY && c <= CONTROL_EJECT; c += right ? 1 : -1) {
        if (!enabled[c]) continue;
        selected = c;
        FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
        return;
    }
}

// Returns 0 to end the viewer and -1 to stay. Back comes before movement and movement before
// select, so one step acts on one of them; left and right together count as right.
int32_t GSGalleryViewer::HandleButtons(bool select, bool back, bool left, bool right) {
    if (back) {
        FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        return 0;
    }
    if (left || right) {
        MoveSelection(right);
        return -1;
    }
    if (!select || !enabled[selected]) return -1;
    if (selected == CONTROL_EJECT) {
        FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        return 0;
    }
    const bool sideways = selected == CONTROL_LEFT || selected == CONTROL_RIGHT;
    switch (type) {
    case TYPE_PICTURE:
        if (sideways) {
            Step(selected == CONTROL_RIGHT);
            TakePicture();
        }
        break;
    case TYPE_MUSIC:
        if (selected == CONTROL_PLAY) {
            // Playing and stepping only set pendingTrack; UpdateMusic makes the actual change, so
            // the old track is silenced first.
            pendingTrack = entry;
        } else if (sideways && Music::GetTrackCount() >= 0) {
            Step(selected == CONTROL_RIGHT);
            pendingTrack = entry;
            if (mainArchive != nullptr) TakePicture();
        }
        break;
    case TYPE_VIDEO:
        // A sideways press also stops the clip that plays (its skip test): the next one
        // starts once it has gone. PLAY during a clip changes nothing.
        if (sideways) Step(selected == CONTROL_RIGHT);
        if (sideways || GetChild() == nullptr) clipPending = true;
        break;
    default: break;
    }
    return -1;
}

// Changes track over several updates. The first one silences the music and starts the timer, later
// ones count it down, and the last starts the track. A new choice during the countdown replaces
// pendingTrack without restarting the timer, so only the latest choice is played.
void GSGalleryViewer::UpdateMusic(float stepTime) {
    if (pendingTrack < 0) return;
    if (!switching) {
        Music::FadeVolume(0, 0.0f, true);
        switching = true;
        switchTimer = SWITCH_SECONDS;
        return;
    }
    switchTimer -= stepTime;
    if (switchTimer > 0.0f) return;
    Music::PlayTrack(pendingTrack);
    Music::FadeVolume(MusicTheme::DEFAULT_VOLUME, RAMP_SECONDS, false);
    Music::Play();
    // -1 means that no change is waiting, which makes the next calls return at once.
    pendingTrack = -1;
    switching = false;
}

int32_t GSGalleryViewer::Update() {
    if (GSTopState* top = GSTopState::Instance()) {
        top->AddButtonPrompt(28, 59);
        top->AddButtonPrompt(29, 56);
    }
    const float stepTime = States::GetStepTime();
    // Checked before the buttons are read, so a clip asked for in this step starts in a later one,
    // once the old clip has gone.
    if (clipPending && GetChild() == nullptr) {
        clipPending = false;
        PlayClip();
    }
    // Each update covers a fifth of the remaining distance: a gap of 100 becomes 80, then 64, so
    // the bar slows down as it arrives.
    barPosition += (BAR_TARGET - barPosition) * 0.2f;
    UpdateMusic(stepTime);
    return HandleButtons(MenuInput::ButtonPressed(28, false), MenuInput::ButtonPressed(29, false),
                         MenuInput::ButtonPressed(26, false), MenuInput::ButtonPressed(27, false));
}

void GSGalleryViewer::Draw() {
    Font* font = GSMenuGraphics::DefaultMenuFont;
    const GallerySubItem* sub = Current();
    if (licence && sub != nullptr) {
        // Centred on (320, 255): x runs from 25 to 615 and y from 130 to 380.
        const Rect box{320 - 295, 255 - 125, 590, 250};
        GrDrawFilledRect(box.x, box.y, int32_t(LICENCE_DEPTH), box.w, box.h, 0x60202830u, 0);
        DrawMenuText(font, StyleWith(GSMenuGraphics::SmallTextStyle, TextStyle::ALIGN_CENTRE, 0xFFC8C864u, 0.9f),
                     text::Get(uint32_t(sub->NameId)), Rect{box.x + 20, box.y + 16, box.w - 40, 30}, LICENCE_DEPTH + 2);
        TextStyle body = StyleWith(GSMenuGraphics::SmallTextStyle, TextStyle::ALIGN_CENTRE, 0xFFC8C864u, 0.9f);
        body.wrapMode = 3;
        DrawMenuText(font, body, text::Get(uint32_t(sub->LicenceId)), Rect{box.x + 20, box.y + 56, box.w - 40, box.h - 70},
                     LICENCE_DEPTH + 2);
    }
    if (bar != nullptr) {
        int32_t w = 0, h = 0;
        bar->GetSize(&w, &h);
        const int32_t x = int32_t(barPosition) - w / 2, y = 437 - h / 2;
        bar->DrawSized(x, y, 0xFF60, w, h, 0xFFFFFFFFu);
        for (int32_t c = 0; c < CONTROL_COUNT; ++c) {
            Sprite2D* image = controlImages[c];
            if (image == nullptr) continue;
            int32_t cw = 0, ch = 0;
            image->GetSize(&cw, &ch);
            // The bar is split into equal cells and each control is centred in its own. On a bar
            // 400 wide with four controls the centres would lie 50, 150, 250 and 350 from its left
            // edge.
            const int32_t cx = x + w * (2 * c + 1) / (2 * CONTROL_COUNT) - cw / 2, cy = 437 - ch / 2;
            image->DrawSized(cx, cy, 0xFF62, cw, ch, enabled[c] ? 0xFFFFFFFFu : GREY);
            if (c == selected && highlight != nullptr) {
                int32_t hw = 0, hh = 0;
                highlight->GetSize(&hw, &hh);
                // Centred on the control's image rather than aligned to its corner, so the two may
                // differ in size.
                highlight->DrawSized(cx + cw / 2 - hw / 2, 437 - hh / 2, 0xFF64, hw, hh, 0xFFFFFFFFu);
            }
        }
    }
    if ((type == TYPE_PICTURE || type == TYPE_MUSIC) && picture != nullptr) {
        int32_t w = 0, h = 0;
        picture->GetSize(&w, &h);
        picture->DrawSized(320 - w / 2, 237 - h / 2, PICTURE_DEPTH, w, h, 0xFFFFFFFFu);
    }
}

// Starts giving back what the viewer took; Unload finishes it. For music and clips the theme
// playlist is requested here and a pause is set, while the -1 for other types skips that pause.
void GSGalleryViewer::Stop() {
    if (mainArchive != nullptr) ReleaseArchive(&mainArchive);
    picture = nullptr;
    if (type == TYPE_MUSIC || type == TYPE_VIDEO) {
        Music::FadeVolume(0, RAMP_SECONDS, true);
        Music::LoadPlaylist(kThemePlaylist);
        leaveTimer = LEAVE_SECONDS;
    } else {
        leaveTimer = -1.0f;
    }
    // The wait was last used for loading; Unload polls it afresh.
    wait.Reset();
}

// Polled until it returns 0. It first lets the leave timer run out, then either brings the theme
// music back or waits for the item's archive to go.
int32_t GSGalleryViewer::Unload() {
    if (leaveTimer > 0.0f) {
        leaveTimer -= States::GetStepTime();
        return -1;
    }
    if (type == TYPE_MUSIC || type == TYPE_VIDEO) {
        // Calls after the theme has restarted must not start it again from the beginning.
        if (musicRestored) return 0;
        // Only a busy wait holds the viewer here; a failed one still goes on, so leaving cannot
        // hang on the playlist.
        if (wait.Poll(kThemePlaylist, PlaylistWaitStatus()) == WaitStatus::Busy) return -1;
        musicRestored = true;
        Music::PlayTrack(kThemeTrack);
        Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), RAMP_SECONDS, false);
        Music::Play();
        return 0;
    }
    // Waits until the released archive is no longer listed. Poll is always given Busy, so while
    // the archive stays listed only the wait's own limit ends it.
    if (item != nullptr && item->MainArc[0] != '\0' && IsArchiveListed(item->MainArc) &&
        wait.Poll(item->MainArc, WaitStatus::Busy) == WaitStatus::Busy) {
        return -1;
    }
    return 0;
}
