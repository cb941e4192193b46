#include "ArchiveSettle.h"

#include "core/Archive.h"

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
        UpdateArchives();
        std::this_thread::yield();
    }
}
