/*
 * Runs the load screen: a backdrop, a row of stars, a text image and a panel with a hint and up to
 * three pictures. Open makes a bank for the pictures and starts two streams, a random picture
 * archive and the text archive of the current language. Update polls them and takes the picture
 * through WAITING, READY, SHOWN and CLOSING, then back to WAITING with another number. Draw shows
 * whatever has arrived. To take it down step by step, ReleaseArchives and then ReleaseBank are
 * repeated until true; ReleaseAll does it without waiting.
 */
#include "frontend/LoadScreen.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/Text.h"
#include "frontend/MusicTheme.h"
#include "shell/GameClock.h"
#include "sound/Sound.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
constexpr int32_t kBlackDepth = 65425;
constexpr int32_t kStarDepth = 65429;
constexpr int32_t kLoadPanelDepth = 65435;
constexpr int32_t kLoadPanelX = 320;
constexpr int32_t kLoadPanelY = 191;
constexpr int32_t kStarRight = 585;
constexpr int32_t kStarY = 440;
constexpr int32_t kTextBottom = 424;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

void PictureName(int32_t n, char* out, size_t size) { snprintf(out, size, "LoadScreen%d.arc", n); }

Sprite2D* TakeImage(Archive* archive, const char* name) {
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, true));
}

bool LoadedOrFailed(const Archive* archive) {
    // Failure counts as finished, otherwise ReleaseArchives would wait for ever on an archive that
    // cannot load.
    return archive == nullptr || archive->IsLoaded() || archive->GetState() == ARCHIVE_FAILED;
}
} // namespace

LoadScreen::~LoadScreen() { ReleaseAll(); }

void LoadScreen::Open() {
    m_LargestSlots = 0;
    char name[Archive::NAME_LENGTH];
    for (int32_t n = 0; n < PICTURE_COUNT && g_StaticGraphicsBank; ++n) {
        PictureName(n, name, sizeof(name));
        const int32_t slots = T_ARCBANK::SlotsForArchive(name, g_StaticGraphicsBank, false);
        // The bank is sized for the largest picture archive and holds one at a time: needs of 3, 5
        // and 4 slots make a bank of 5.
        m_LargestSlots = slots > m_LargestSlots ? slots : m_LargestSlots;
    }
    if (m_Bank == nullptr && m_LargestSlots > 0) {
        m_Bank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, m_LargestSlots, "Loading");
        // Allocate is tried only if the memory kind was accepted. If either fails the bank is
        // given back and the screen goes on without pictures.
        if (m_Bank && (!m_Bank->SetMemoryKind(2) ||
                       !m_Bank->Allocate(1, static_cast<uint32_t>(m_LargestSlots) * g_StaticGraphicsBank->GetSlotSize(),
                                         0))) {
            DebugPrint("ERROR: LoadScreen: no bank for the pictures\n");
            m_Bank->SetReleaseAtOnce(true);
            T_ARCBANK::Release(&m_Bank);
        }
    } else if (m_LargestSlots <= 0) {
        DebugPrint("WARNING: LoadScreen: no picture archive; the load screen shows no pictures\n");
    }
    do {
        // Only this first choice leaves out 3; the later one in Update leaves out just the
        // previous number.
        m_PictureNumber = RandNum::Rand(PICTURE_COUNT);
    } while (m_PictureNumber == 3);
    if (m_PictureArchive == nullptr) {
        StreamPicture();
    }
    if (m_LoadArchive == nullptr) {
        const char* suffix = text::GetLanguageSuffix();
        // Without a language suffix the name becomes LOAD_ENG.
        snprintf(m_LoadName, sizeof(m_LoadName), "LOAD%s", suffix ? suffix : "_ENG");
        m_LoadArchive = g_StaticGraphicsBank ? g_StaticGraphicsBank->StreamArchive(m_LoadName, -1, -1, 0) : nullptr;
        if (m_LoadArchive == nullptr) {
            DebugPrint("WARNING: LoadScreen: %s is not there; the load screen shows no text\n", m_LoadName);
        }
    }
    // Reload also comes through here, so a picture archive that is already loaded passes through
    // READY again and the panel is placed anew.
    m_PictureState = WAITING;
    if (m_Backdrop == nullptr) {
        m_Backdrop = std::make_unique<MenuBackdrop>(BACKDROP_DEPTH);
        m_Backdrop->Show();
    }
}

void LoadScreen::StreamPicture() {
    if (m_Bank == nullptr) {
        return;
    }
    char name[Archive::NAME_LENGTH];
    PictureName(m_PictureNumber, name, sizeof(name));
    m_PictureArchive = m_Bank->StreamArchive(name, -1, -1, 0);
    if (m_PictureArchive == nullptr) {
        DebugPrint("WARNING: LoadScreen: %s did not stream\n", name);
    }
}

void LoadScreen::Update(int32_t requests, bool pictureClose) {
    m_Panel.Update();
    if (m_StarTimer <= STAR_TIME_MS) {
        m_StarTimer += static_cast<float>(g_StepTimeMs);
    } else {
        m_Star = (m_Star + 1) % STAR_COUNT;
        m_StarTimer = 0.0f;
    }
    if (m_Backdrop) {
        m_Backdrop->Update();
    }
    if (requests <= 0) {
        // Only a picture that was really shown is replaced. The panel and the image pointers are
        // cleared before the release because they point into the archive.
        if (m_PictureState == SHOWN && pictureClose) {
            m_PictureState = CLOSING;
            m_Panel.SetValues(nullptr, nullptr, nullptr);
            for (Sprite2D*& image : m_Images) {
                image = nullptr;
            }
            if (m_PictureArchive) {
                ReleaseArchive(&m_PictureArchive);
            }
        }
        // Kept apart from the picture state, so the sound returns even if no picture ever arrived.
        if (m_Muted) {
            Sound::SetEffectsVolume(m_SavedEffectsVolume);
            m_Muted = false;
            MusicTheme::Current().Apply();
        }
    } else {
        if (!m_Muted) {
            // Saved only on the change to muted; saving on later frames would overwrite the real
            // volume with 0.
            m_SavedEffectsVolume = Sound::GetEffectsVolume();
            Sound::SetEffectsVolume(0);
            m_Muted = true;
        }
        if (m_PictureState == READY) {
            m_PictureState = SHOWN;
        }
    }
    // Everything below waits for the text archive, so the panel is not placed before its logo can
    // be fetched, and a closing picture is not replaced either.
    if (m_LoadArchive == nullptr || !m_LoadArchive->IsLoaded()) {
        return;
    }
    if (!m_LoadLogo || !m_LoadText || !m_LoadStar) {
        // Images already found are kept, so only the missing ones are asked for again on later
        // updates.
        m_LoadLogo = m_LoadLogo ? m_LoadLogo : TakeImage(m_LoadArchive, "LOAD_LOGO");
        m_LoadText = m_LoadText ? m_LoadText : TakeImage(m_LoadArchive, "LOAD_TEXT");
        m_LoadStar = m_LoadStar ? m_LoadStar : TakeImage(m_LoadArchive, "LOAD_STAR");
        if (m_PanelPlaced) {
            m_Panel.picture = m_LoadLogo; // the new language's logo after a reload
        }
    }
    if (m_PictureState == WAITING && m_PictureArchive && m_PictureArchive->IsLoaded()) {
        m_PictureState = READY;
        if (m_Pictures) {
            char name[8];
            for (int i = 0; i < 3; ++i) {
                snprintf(name, sizeof(name), "IMG%d", i + 1);
                m_Images[i] = m_Images[i] ? m_Images[i] : TakeImage(m_PictureArchive, name);
            }
        }
        PlacePanel();
    } else if (m_PictureState == CLOSING && (m_Bank == nullptr || m_Bank->IsEmpty())) {
        // The bank has room for the largest archive only, so the next stream waits until the old
        // one has left it. The number is drawn again until it differs from the last.
        m_PictureState = WAITING;
        const int32_t previous = m_PictureNumber;
        do {
            m_PictureNumber = RandNum::Rand(PICTURE_COUNT);
        } while (m_PictureNumber == previous);
        StreamPicture();
    }
}

void LoadScreen::PlacePanel() {
    m_PanelPlaced = true;
    m_Panel.SetX(kLoadPanelX, true);
    m_Panel.SetY(kLoadPanelY, true);
    m_Panel.SetDepth(kLoadPanelDepth);
    m_Panel.picture = m_LoadLogo;
    // The hint is chosen by the picture's number, so the two go together.
    m_Panel.ShowHint(m_PictureNumber);
    m_Panel.SetValues(m_Images[0], m_Images[1], m_Images[2]);
}

void LoadScreen::ClearPanelPictures() {
    for (Sprite2D*& image : m_Images) {
        image = nullptr;
    }
    m_Panel.picture = nullptr;
    m_Panel.SetValues(nullptr, nullptr, nullptr);
    m_PanelPlaced = false;
}

void LoadScreen::Draw() {
    GrDrawFilledRect(0, 0, kBlackDepth, 640, 480, kBlack);
    if (m_Backdrop) {
        m_Backdrop->DrawAll();
    }
    const int32_t starWidth = m_LoadStar ? m_LoadStar->GetWidth() : 0;
    if (m_LoadStar) {
        for (int32_t i = STAR_COUNT - 1; i >= 0; --i) {
            // Stars are laid out leftwards from 585: at a width of 30 the last is at 585 and the
            // one before it at 555. All are drawn, the lit one in white and the rest in black.
            const int32_t x = kStarRight - (STAR_COUNT - 1 - i) * starWidth;
            m_LoadStar->DrawColoured(x, kStarY, kStarDepth, i == m_Star ? kWhite : kBlack);
        }
    }
    if (m_LoadText) {
        // The text is centred four star widths left of 585: at a width of 30 the centre is 465,
        // and a text 200 wide starts at 365. Without stars the centre is 485.
        const int32_t centre = kStarRight - (m_LoadStar ? 4 * starWidth : 100);
        m_LoadText->DrawColoured(centre - m_LoadText->GetWidth() / 2, kTextBottom - m_LoadText->GetHeight(), kStarDepth,
                                 kWhite);
    }
    if (m_Pictures && m_PanelPlaced) {
        m_Panel.Draw();
    }
}

// Takes at least three calls, returning -1 to be called again and 0 when done. The text archive is
// released first, then its name must leave the archive list, and only then does Open stream the
// file for the current language.
int32_t LoadScreen::Reload() {
    switch (m_ReloadStep) {
    case 0:
        if (m_LoadArchive) {
            ReleaseArchive(&m_LoadArchive);
        }
        m_LoadLogo = m_LoadText = m_LoadStar = nullptr;
        m_Panel.picture = nullptr;
        m_ReloadStep = 1;
        return -1;
    case 1:
        if (m_LoadName[0] != '\0' && IsArchiveListed(m_LoadName)) {
            return -1;
        }
        m_LoadName[0] = '\0';
        m_ReloadStep = 2;
        return -1;
    default:
        Open();
        m_ReloadStep = 0;
        return 0;
    }
}

bool LoadScreen::ReleaseArchives() {
    bool done = true;
    for (Archive** archive : {&m_PictureArchive, &m_LoadArchive}) {
        if (*archive == nullptr) {
            continue;
        }
        // An archive still loading is left alone and makes the result false, while the other may
        // already go. The caller repeats until true.
        if (!LoadedOrFailed(*archive)) {
            done = false;
            continue;
        }
        ReleaseArchive(archive);
    }
    if (done) {
        m_LoadLogo = m_LoadText = m_LoadStar = nullptr;
        ClearPanelPictures();
    }
    return done;
}

bool LoadScreen::ReleaseBank() {
    if (m_Bank == nullptr) {
        return true;
    }
    // Archives must have left the bank first, so this belongs after ReleaseArchives has returned
    // true.
    if (!m_Bank->IsEmpty()) {
        return false;
    }
    T_ARCBANK::Release(&m_Bank);
    return true;
}

// Used by the destructor, so it cannot wait for loads. The picture archive goes before the bank it
// was streamed into, and the effects volume is restored if the screen was still muting it.
void LoadScreen::ReleaseAll() {
    for (Archive** archive : {&m_PictureArchive, &m_LoadArchive}) {
        if (*archive) {
            ReleaseArchive(archive);
        }
    }
    m_LoadLogo = m_LoadText = m_LoadStar = nullptr;
    ClearPanelPictures();
    m_Backdrop.reset();
    if (m_Muted) {
        Sound::SetEffectsVolume(m_SavedEffectsVolume);
        m_Muted = false;
    }
    if (m_Bank) {
        T_ARCBANK::Release(&m_Bank);
    }
}
