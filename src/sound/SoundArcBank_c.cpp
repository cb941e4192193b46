/*
 * Obtains a sample archive by name: one already listed is handed out again, otherwise bank slots
 * are claimed and a new archive is set up, named and linked. The slot count comes from the caller
 * or from the size of the archive's data file. Slots are claimed before the archive is created, so
 * a full bank ends the call with nothing to undo.
 */
#include "sound/SoundArcBank_c.h"

#include "core/ArcBank.h"
#include "core/Cfile.h"
#include "core/DebugPrint.h"
#include "core/FileList.h"
#include "sound/SoundArchive.h"
#include "sound/pc/PCSampleArchive.h"

#include <cstdio>
#include <cstring>

SampleArchive* SoundArcBank_c::StreamArchive(T_ARCBANK* bank, const char* name, uint32_t slotFlags,
                                             int32_t blockCount) {
    if (name == nullptr || strnlen(name, SoundArchive::NAME_LENGTH) >= static_cast<size_t>(SoundArchive::NAME_LENGTH)) {
        DebugPrint("SoundArcBank_c::StreamArchive - the archive name %.40s is too long\n", name ? name : "(null)");
        return nullptr;
    }
    if (SampleArchive* listed = SampleArchive::Find(name)) {
        return listed;
    }
    if (blockCount < 0) {
        blockCount = GetRawBlockCount(bank, name);
    }
    T_BANKSLOT* slot = nullptr;
    // A count of 0 claims nothing, and the archive is then created without a slot.
    if (blockCount > 0) {
        slot = bank != nullptr ? bank->GetSlots(blockCount, name, slotFlags) : nullptr;
        if (slot == nullptr) {
            DebugPrint("SoundArcBank_c::StreamArchive - Could not find a T_BANKSLOT for %s in %s\n", name,
                       bank ? bank->GetName() : "(no bank)");
            return nullptr;
        }
    }
    PCSampleArchive* archive = PCSampleArchive::Create();
    if (archive == nullptr) {
        if (slot != nullptr) {
            // No archive has taken the slots yet, so their use count was not raised here and they
            // go straight back to the bank.
            bank->FreeSlots(slot);
        }
        return nullptr;
    }
    archive->SetReferences(1);
    archive->SetKeep(false);
    archive->TakeBankSlot(slot);
    archive->SetName(name);
    SampleArchive::Link(archive);
    return archive;
}

int32_t SoundArcBank_c::GetFileBlockCount(T_ARCBANK* bank, const char* fileName) {
    int64_t offset = 0;
    int32_t size = -1;
    FileList* index = FileList::GetInstance();
    if (index->IsLoaded()) {
        if (!index->GetFileExtent(fileName, &offset, &size)) {
            size = -1;
        }
    } else {
        // Without the data-file index the file is on disk as named.
        Cfile file;
        if (file.Open(fileName, Cfile::MODE_READ)) {
            size = file.GetSize();
            file.Close();
        }
    }
    if (size < 0) {
        DebugPrint("The archive file could not be opened: %s\n", fileName ? fileName : "(null)");
        return 0;
    }
    const uint32_t slotSize = bank != nullptr ? bank->GetSlotSize() : 0;
    if (slotSize == 0) {
        return 0;
    }
    // Rounds up: with slots of 1000 bytes, 2500 bytes give 3499 / 1000 = 3. The sum is 64-bit
    // because a size near the 32-bit limit would overflow.
    return static_cast<int32_t>((static_cast<int64_t>(size) + slotSize - 1) / slotSize);
}

int32_t SoundArcBank_c::GetRawBlockCount(T_ARCBANK* bank, const char* archiveName) {
    char fileName[SoundArchive::NAME_LENGTH + 8];
    snprintf(fileName, sizeof(fileName), "%s.raw", archiveName ? archiveName : "");
    return GetFileBlockCount(bank, fileName);
}
