/*
 * Turns the load states of archives, text sections, sound archives and the playlist into one
 * three-way status and bounds how long a wait may stay Busy. A caller asks one of the free
 * functions for an item's status at each step and hands the answer to Poll, which holds the step
 * count. The free functions keep no count, so the limit covers just the waits that go through
 * Poll.
 */
#include "frontend/LoadWait.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "sound/Music.h"
#include "sound/SoundArchive.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/PCSampleArchive.h"

WaitStatus LoadWait::Poll(const char* name, WaitStatus item) {
    // The 1800th Busy in a row becomes Failed here and is logged as a timeout; the else keeps it
    // from being logged again as a load failure.
    if (item == WaitStatus::Busy && ++m_Steps >= BACKSTOP_STEPS) {
        DebugPrint("ERROR: the front end gave up waiting for %s after %d steps\n", name ? name : "?", m_Steps);
        item = WaitStatus::Failed;
    } else if (item == WaitStatus::Failed) {
        DebugPrint("ERROR: the front end could not load %s\n", name ? name : "?");
    }
    if (item != WaitStatus::Busy) {
        m_Steps = 0;
    }
    return item;
}

WaitStatus ArchiveWaitStatus(const Archive* archive) {
    if (archive == nullptr || archive->GetState() == ARCHIVE_FAILED) {
        return WaitStatus::Failed;
    }
    return archive->IsLoaded() ? WaitStatus::Done : WaitStatus::Busy;
}

WaitStatus TextSectionWaitStatus(int32_t section) {
    switch (text::LoadSection(section)) {
    case text::LOAD_BUSY: return WaitStatus::Busy;
    case text::LOAD_DONE: return WaitStatus::Done;
    default: return WaitStatus::Failed;
    }
}

WaitStatus SoundArchiveWaitStatus(SoundArchive* archive) {
    if (archive == nullptr || archive->GetState() == SoundArchive::STATE_FAILED) {
        return WaitStatus::Failed;
    }
    return archive->IsLoaded() ? WaitStatus::Done : WaitStatus::Busy;
}

WaitStatus PlaylistWaitStatus() {
    if (Music::IsPlaylistLoaded()) return WaitStatus::Done;
    if (Music::IsPlaylistLoading()) return WaitStatus::Busy;
    const PCSampleArchive* playlist = StreamPlayer::GetInstance()->GetPlaylist();
    // Reached when the player reports neither loaded nor loading: a playlist that exists and has
    // not failed still counts as Busy, so Poll's backstop is what ends such a wait.
    return playlist == nullptr || playlist->GetState() == SoundArchive::STATE_FAILED ? WaitStatus::Failed
                                                                                      : WaitStatus::Busy;
}
