// GameWorld::Load: the polled load of the world's text from its archive.
#include "trading/world/GameWorld.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"

// Returns true so that a caller can end the polling with its result. Step 0 lets the next poll
// start a new run.
bool GameWorld::FailLoad(const char* why) {
    DebugPrint("ERROR: GameWorld::Load: %s (%s)\n", why, ARCHIVE_NAME);
    if (m_Load.archive) {
        ReleaseArchive(&m_Load.archive);
    }
    m_Load.step = 0;
    m_Load.result = WorldLoadResult::FAILED;
    return true;
}

// Does at most one step per call and returns false while there is more to do. A call after the
// final true starts another load, so the caller must stop polling there.
bool GameWorld::Load(bool keepProgress) {
    switch (m_Load.step) {
    case 0: {
        m_Load = LoadState();
        m_Load.result = WorldLoadResult::BUSY;
        if (g_DataBank == nullptr) {
            return FailLoad("there is no data bank to stream into");
        }
        // Without a positive slot count no stream is tried, and the null archive leads to the same
        // failure as a refused one.
        const int32_t slots = T_ARCBANK::SlotsForArchive(ARCHIVE_NAME, g_DataBank, false);
        m_Load.archive = slots > 0 ? g_DataBank->StreamArchive(ARCHIVE_NAME, slots, -1, 0) : nullptr;
        if (m_Load.archive == nullptr) {
            return FailLoad("the archive cannot be streamed");
        }
        m_Load.step = 1;
        return false;
    }
    case 1:
        if (m_Load.archive->GetState() == ARCHIVE_FAILED) {
            return FailLoad("the archive failed to load");
        }
        if (m_Load.archive->IsLoaded()) {
            // The text is read on the next poll, not in this one.
            m_Load.step = 2;
        }
        return false;
    case 2:
        return ReadArchive(keepProgress);
    case 3:
        // The archive goes over the next frames; a reload must not find it half gone.
        if (IsArchiveListed(ARCHIVE_NAME)) {
            // Polls 1 to 599 return false; the 600th logs and finishes the run.
            if (++m_Load.unlistWaits < UNLIST_WAIT_LIMIT) {
                return false;
            }
            DebugPrint("GameWorld::Load: %s is still listed after %d frames; going on\n", ARCHIVE_NAME,
                       m_Load.unlistWaits);
        }
        m_Load.step = 0;
        // The flag is cleared by ReadText and set by OnRead. Reports alone do not fail the load.
        // On this path the world has already been rebuilt, so its former contents are gone.
        if (!m_RootRead) {
            DebugPrint("ERROR: GameWorld::Load: %s holds no %s record\n", FILE_NAME, ROOT_NAME);
            m_Load.result = WorldLoadResult::FAILED;
        } else {
            m_Load.result = WorldLoadResult::LOADED;
        }
        return true;
    default:
        m_Load.step = 0;
        return false;
    }
}

// Returns true only through FailLoad, before the world is touched; success moves on to step 3 and
// returns false.
bool GameWorld::ReadArchive(bool keepProgress) {
    int32_t size = 0;
    const void* text = m_Load.archive->GetFile(FILE_NAME, &size, false);
    if (text == nullptr) {
        return FailLoad("GameWorld.txt is not in the archive");
    }
    // Progress that survives the reload: the gallery, the tips and two mission bits.
    GalleryMap* gallery = nullptr;
    TipControl* tips = nullptr;
    uint8_t missionBits[WORLD_MISSIONS] = {};
    // The copies live outside the world because Reset destroys its members.
    if (keepProgress) {
        gallery = new GalleryMap;
        tips = new TipControl;
        if (gallery == nullptr || tips == nullptr) {
            delete gallery;
            delete tips;
            return FailLoad("out of memory keeping the progress");
        }
        gallery->CopyFrom(m_GalleryMap);
        tips->CopyFrom(m_TipControl);
        for (int32_t i = 0; i < WORLD_MISSIONS; ++i) {
            missionBits[i] = m_Missions[i].m_status.bits & (MISSION_STARTED | MISSION_WON_OUTSIDE_CAREER);
        }
    }

    // Reset carries m_Load over, so the archive pointer is still there for the release below.
    Reset();
    bool rootRead = false;
    m_Load.reports = ReadText(text, size, FILE_NAME, &rootRead);
    // Released only after ReadText has finished with the text taken from this archive.
    ReleaseArchive(&m_Load.archive);

    if (keepProgress) {
        m_GalleryMap.CopyFrom(*gallery);
        m_TipControl.CopyFrom(*tips);
        for (int32_t i = 0; i < WORLD_MISSIONS; ++i) {
            // The kept bits are added to the status the new text left, so other bits stay as read.
            m_Missions[i].m_status.bits |= missionBits[i];
        }
        delete gallery;
        delete tips;
    }
    m_Load.step = 3;
    return false;
}
