/*
 * Polls an archive's state between upkeep passes, streams freshly written bytes through the same
 * loop, and tears the loader down.
 */
#include "ArchiveSettle.h"

#include "Headless.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <thread>

void UpdateArchivesUntilSettled(Archive* archive) {
    if (archive == nullptr) {
        return;
    }
    for (;;) {
        const uint32_t state = archive->GetState();
        if (state == ARCHIVE_LOADED || state == ARCHIVE_FAILED || state == ARCHIVE_HELD) {
            return;
        }
        // An archive that is already settled gets no upkeep pass; otherwise the yield gives the
        // streaming worker processor time between polls.
        UpdateArchives();
        std::this_thread::yield();
    }
}

Archive* StreamWrittenArchive(const TempDir& dir, const std::string& base, const std::vector<uint8_t>& bytes) {
    dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
    // The name goes in without ".arc", though the file was written with it.
    Archive* a = StreamArchive(dir.file(base).c_str(), -1);
    UpdateArchivesUntilSettled(a);
    return a;
}

void CloseArchiveLoader() {
    // Archives go first, while the entry types and file managers are still in place.
    UnloadAllArchives();
    ArchivePC::ResetTypes();
    SetArchiveCreator(nullptr);
    FileList::GetInstance()->Close();
    PCArchiveFileManager::closeManager();
}
