/*
 * Turns a streamed movie archive, with an optional sound bank, into a playable FlashFile. IsReady
 * is the hub: it is both the query and the step that builds the player once loading has ended, and
 * most accessors go through it, so the first such call may do the parsing. Failures do not block:
 * a lost sound bank leaves the movie silent, a lost archive gives an empty movie. FlashData works
 * on an archive handed to SetData, while FlashArcData streams its own in Load and gives it back
 * through a polled Unload. Dialogs showing the movie hang on a linked list that ClearPlayer takes
 * apart.
 */
#include "states/flash/FlashData.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/Cfile.h"
#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "states/flash/FlashDialog.h"
#include "states/flash/FlashSfx.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies at most `limit` characters of text into a buffer of kNameLength bytes.
void CopyName(char* out, const char* text, size_t limit) {
    // Null text counts as empty. The terminator goes to out[n], so limit may be at most the buffer
    // size minus one.
    const size_t n = text ? strnlen(text, limit) : 0;
    if (n > 0) {
        memcpy(out, text, n);
    }
    out[n] = '\0';
}

bool SoundBankFailed(SampleArchive* bank) { return bank->GetState() == SoundArchive::STATE_FAILED; }

} // namespace

FlashData::FlashData() = default;

FlashData::~FlashData() { ClearPlayer(); }

void FlashData::OnSoundCommand(int32_t frame, FlashSfx* sfx) {
    if (!IsReady() || sfx == nullptr) {
        return;
    }
    // Set before the commands run, so that the sounds they start come from this movie's bank.
    sfx->SetBank(m_SoundBank);
    m_File->RunSoundCommands(frame, sfx);
}

// After a failure the FlashFile is created but never parsed. That still makes m_File non-null, so
// IsReady answers true from then on and callers waiting for the movie go on.
void FlashData::BuildPlayer(bool failed) {
    m_File = new FlashFile;
    if (!failed) {
        if (m_HasSubName) {
            m_File->Parse(m_Archive, m_SoundBank, m_SubName, m_SharedImages);
        } else {
            m_File->Parse(m_Archive, m_SoundBank, nullptr, false);
        }
    }
    OnLoaded();
}

bool FlashData::IsReady() {
    if (m_File != nullptr) {
        return true;
    }
    // The sound bank is settled before the archive is looked at, because Parse takes both. A movie
    // whose archive has loaded therefore still waits for its sound.
    if (m_SoundBank != nullptr && !m_SoundBank->IsLoaded()) {
        if (!SoundBankFailed(m_SoundBank)) {
            return false;
        }
        DebugPrint("ERROR: FlashData: sound bank %s failed to load; the movie plays silent\n",
                   m_SoundBank->GetName());
        SoundArchive::Release(&m_SoundBank);
    }
    if (m_Archive == nullptr) {
        // A null archive has two meanings, told apart by m_LoadFailed: nothing has been loaded
        // yet, or the stream could not be started.
        if (!m_LoadFailed) {
            return false;
        }
        BuildPlayer(true);
        return true;
    }
    if (m_Archive->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: FlashData: movie archive %s failed to load; it plays as an empty movie\n",
                   m_Archive->GetFileName());
        m_LoadFailed = true;
        BuildPlayer(true);
        return true;
    }
    if (!m_Archive->IsLoaded()) {
        return false;
    }
    BuildPlayer(false);
    return true;
}

void FlashData::OnLoaded() {
    // The duration is in seconds: 90 frames at a rate of 30 give 3.0.
    const int32_t frames = m_File->GetFrameCount();
    const uint32_t rate = m_File->GetFrameRate();
    // A file without a usable frame rate parses as an empty movie; its duration is 0.
    m_Duration = rate > 0 ? static_cast<float>(frames) / static_cast<float>(rate) : 0.0f;
    m_LabelCount = 0;
    for (;;) {
        // The count comes from probing until a name is null or empty. With three labels, indices 0
        // to 2 answer, index 3 ends the loop and m_LabelCount is 3.
        const char* name = m_File->GetLabelName(m_LabelCount);
        if (name == nullptr || name[0] == '\0') {
            break;
        }
        ++m_LabelCount;
    }
}

// Forgets m_Archive and m_SoundBank without releasing them, so an owner must release its
// references before calling this. A second call finds an empty list and null pointers and does no
// harm.
void FlashData::ClearPlayer() {
    for (FlashDialog* d = m_FirstDialog; d != nullptr;) {
        // Saved first, because the link inside the dialog is cleared before the loop moves on.
        FlashDialog* next = d->m_NextOnMovie;
        d->StopAllSfx();
        d->m_Movie = nullptr;
        d->m_NextOnMovie = nullptr;
        d = next;
    }
    m_FirstDialog = nullptr;
    delete m_File;
    m_File = nullptr;
    m_Archive = nullptr;
    m_SoundBank = nullptr;
    m_LabelCount = 0;
    m_Duration = 0.0f;
    m_LoadFailed = false;
}

bool FlashData::Unload() {
    IsReady();
    if (m_File != nullptr) {
        ClearPlayer();
    }
    return true;
}

// Ignored while a movie or archive is still set, so the old one has to be unloaded first.
void FlashData::SetData(Archive* archive, const char* subName, SampleArchive* soundBank, bool sharedImages) {
    if (m_File != nullptr || m_Archive != nullptr) {
        return;
    }
    m_Archive = archive;
    m_SoundBank = soundBank;
    m_SharedImages = sharedImages;
    // Keeps a null sub name apart from an empty one, since both leave m_SubName empty. Without a
    // sub name BuildPlayer also ignores m_SharedImages.
    m_HasSubName = subName != nullptr;
    CopyName(m_SubName, subName, kNameLength - 1);
}

int32_t FlashData::Render(const Rect& rect, int32_t depth, int32_t frame, uint32_t tint,
                          FlashVariableHandler* handler, FlashCanvas* canvas) {
    if (!IsReady()) {
        return depth;
    }
    // The movie receives the depth by address and may move it on; the caller gets the result back
    // and can draw the next thing from there.
    m_File->Render(frame, rect, &depth, tint, handler, canvas);
    return depth;
}

// The link is stored in the dialog itself, so a dialog can be on one list only. It must be
// detached first: attaching the front dialog again would make it point to itself and the list
// would never end.
void FlashData::AttachDialog(FlashDialog* dialog) {
    dialog->m_Movie = this;
    dialog->m_NextOnMovie = m_FirstDialog;
    m_FirstDialog = dialog;
}

void FlashData::DetachDialog(FlashDialog* dialog) {
    // Walks the links rather than the dialogs, so the first one is unlinked in the same way as the
    // others. A dialog that is not on the list is left alone.
    for (FlashDialog** link = &m_FirstDialog; *link != nullptr; link = &(*link)->m_NextOnMovie) {
        if (*link == dialog) {
            *link = dialog->m_NextOnMovie;
            dialog->StopAllSfx();
            dialog->m_Movie = nullptr;
            dialog->m_NextOnMovie = nullptr;
            return;
        }
    }
}

void FlashData::PlaySound(FlashSfx* sfx, int32_t n, bool loop) {
    if (m_SoundBank != nullptr && sfx != nullptr) {
        sfx->Play(m_SoundBank, n, loop);
    }
}

void FlashData::StopSound(FlashSfx* sfx, int32_t n) {
    if (sfx != nullptr) {
        sfx->Stop(n);
    }
}

int32_t FlashData::GetNumFrames() {
    if (!IsReady()) {
        DebugPrint("WARNING, accessing num frames on FlashData.. not yet loaded\n");
        return 0;
    }
    return m_File->GetFrameCount();
}

float FlashData::GetFrameRate() { return IsReady() ? static_cast<float>(m_File->GetFrameRate()) : 0.0f; }

void FlashData::GetSize(int32_t* width, int32_t* height) {
    int32_t w = 0;
    int32_t h = 0;
    if (IsReady()) {
        // Elements 2 and 3 of the display are taken as width and height, with fractions cut off.
        // Before the movie is ready both come out as 0.
        w = static_cast<int32_t>(m_File->GetDisplay()[2]);
        h = static_cast<int32_t>(m_File->GetDisplay()[3]);
    }
    if (width) *width = w;
    if (height) *height = h;
}

// The 0 returned before the movie is ready is also the index of the first label, so callers who
// must tell the two apart have to ask IsReady.
int32_t FlashData::FindLabelIndex(const char* name) { return IsReady() ? m_File->FindLabelIndex(name) : 0; }

const char* FlashData::GetLabelName(int32_t index) { return IsReady() ? m_File->GetLabelName(index) : nullptr; }

int32_t FlashData::FindLabelFrame(const char* name) { return IsReady() ? m_File->FindLabelFrame(name) : 0; }

int32_t FlashData::GetLabelFrame(int32_t index) { return IsReady() ? m_File->GetLabelFrame(index) : 0; }

bool FlashData::SetImage(int32_t index, PCMaterial* image, PCMaterial* overlay) {
    if (!IsReady() || !m_File->SetImage(index, image, overlay)) {
        DebugPrint("ERROR: FlashData::SetImage: image %d is not in the movie\n", index);
        return false;
    }
    return true;
}

bool FlashData::GetImage(int32_t index, PCMaterial** image, PCMaterial** overlay) {
    // IsReady comes first because m_File is null until it succeeds.
    const bool inside = IsReady() && index >= 0 && static_cast<uint32_t>(index) < m_File->GetImageCount();
    if (!inside) {
        DebugPrint("ERROR: FlashData::GetImage: image %d is not in the movie\n", index);
    }
    // Both outputs are written on failure too, as null, so a caller never keeps an old pointer.
    if (image) *image = inside ? m_File->GetImage(index) : nullptr;
    if (overlay) *overlay = inside ? m_File->GetOverlay(index) : nullptr;
    return inside;
}

// --- FlashArcData ---------------------------------------------------------------------

FlashArcData::~FlashArcData() {
    Unload();
    // An archive still streaming at destruction is not waited for: its reference goes
    // now and the archive layer unloads it once it has loaded.
    if (m_Archive != nullptr) {
        ReleaseArchive(&m_Archive);
    }
    if (m_SoundBank != nullptr) {
        SoundArchive::Release(&m_SoundBank);
    }
    // Unload returns early while the archive is streaming and leaves the dialogs attached; here
    // they are cut loose before the movie goes.
    ClearPlayer();
}

// Starts the streams and returns; IsReady picks up the results later. A call is ignored while an
// earlier load is still in place, until Unload or ReleaseNow has cleared it.
void FlashArcData::Load(const char* movieName, T_ARCBANK* archiveBank, T_ARCBANK* soundArcBank, const char* subName,
                        uint32_t slotFlags) {
    if (m_File != nullptr || m_ArchiveBank != nullptr || m_Archive != nullptr || movieName == nullptr) {
        return;
    }
    m_HasSubName = subName != nullptr;
    CopyName(m_SubName, subName, kNameLength - 1);
    CopyName(m_MovieName, movieName, kNameLength - 1);
    m_ArchiveBank = archiveBank;
    m_SoundArcBank = soundArcBank;
    m_LoadFailed = false;

    if (m_SoundArcBank != nullptr) {
        char header[kNameLength + 16];
        // The header is opened only to learn whether the movie has sound; without one it plays
        // silent, with no error. The cut at 54 leaves room for the 8 characters of the suffix, 62
        // in all.
        CopyName(header, movieName, 54);
        strcat(header, "_sfx.hdr");
        Cfile file;
        if (file.Open(header, Cfile::MODE_READ) != 0) {
            file.Close();
            // 59 characters plus the 4 of the suffix and the terminator need 64 bytes in
            // m_SoundName.
            CopyName(m_SoundName, movieName, 59);
            strcat(m_SoundName, "_sfx");
            m_SoundBank = SoundArcBank_c::StreamArchive(m_SoundArcBank, m_SoundName, 0, -1);
            if (m_SoundBank == nullptr) {
                DebugPrint("ERROR: FlashArcData: sound bank %s could not be streamed\n", m_SoundName);
                m_SoundName[0] = '\0';
            }
        } else {
            m_SoundArcBank = nullptr;
            m_SoundName[0] = '\0';
        }
    }

    if (m_ArchiveBank != nullptr) {
        m_Archive = m_ArchiveBank->StreamArchive(
            m_MovieName, T_ARCBANK::SlotsForArchive(m_MovieName, m_ArchiveBank, false), -1, slotFlags);
    } else {
        m_Archive = StreamArchive(m_MovieName, -1, -1);
    }
    if (m_Archive == nullptr) {
        DebugPrint("ERROR: FlashArcData: movie %s could not be streamed; it plays as an empty movie\n", m_MovieName);
        // With the name emptied, Unload has no archive to look for in the list, and m_LoadFailed
        // lets IsReady build the empty movie.
        m_MovieName[0] = '\0';
        m_LoadFailed = true;
    }
}

// Unlike Unload this does not wait for a streaming archive or for its name to leave the list. The
// releases must come before ClearPlayer, which overwrites both pointers.
void FlashArcData::ReleaseNow() {
    if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
    if (m_SoundBank != nullptr) SoundArchive::Release(&m_SoundBank);
    ClearPlayer();
    m_ArchiveBank = nullptr;
    m_SoundArcBank = nullptr;
    m_SoundName[0] = '\0';
    m_MovieName[0] = '\0';
}

// Meant to be called again until it returns true. The first calls may wait for the archive to
// load; once it is released, m_MovieName is kept so that later calls only check whether it has
// left the list.
bool FlashArcData::Unload() {
    IsReady();
    if (m_Archive != nullptr) {
        const uint32_t state = m_Archive->GetState();
        if (state != ARCHIVE_LOADED && state != ARCHIVE_FAILED) {
            return false; // still streaming: released once it has loaded
        }
        ReleaseArchive(&m_Archive);
    }
    if (m_SoundBank != nullptr) {
        SoundArchive::Release(&m_SoundBank);
    }
    ClearPlayer();
    m_ArchiveBank = nullptr;
    m_SoundArcBank = nullptr;
    m_SoundName[0] = '\0';
    if (m_MovieName[0] != '\0' && IsArchiveListed(m_MovieName)) {
        // Another holder keeps it loaded: its going is not ours to wait for.
        Archive* listed = FindArchive(m_MovieName);
        // Listed with a count of 0 means the archive is still being removed, so the caller has to
        // ask again.
        if (listed == nullptr || listed->GetRefCount() <= 0) {
            return false;
        }
    }
    m_MovieName[0] = '\0';
    return true;
}
