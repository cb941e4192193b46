/*
 * Loads a speech bank's tables in steps and plays single takes from it. Update opens the header
 * file, reads the header and then the block of tables, and a read that is not done simply leaves
 * the state for the next update. The bank holds no sound itself: PlayEntry looks up a take's byte
 * range and passes it with the bank's name to the one SpeechStream. SpeechBank::Reference is
 * defined here too, so that asking for a bank by name creates this type.
 */
#include "sound/pc/PCSpeechBank.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "sound/Speech.h"
#include "sound/pc/SpeechStream.h"

#include <cstdio>

PCSpeechBank* PCSpeechBank::Create() {
    PCSpeechBank* bank = new PCSpeechBank;
    if (bank == nullptr) {
        DebugPrint("ERROR: no memory for a speech bank\n");
    }
    return bank;
}

PCSpeechBank::PCSpeechBank() = default;

PCSpeechBank::~PCSpeechBank() = default;

void PCSpeechBank::Fail() {
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    FreeTables();
    // The counts go with the tables, so no count is left that describes freed memory.
    m_LineCount = m_TakeCount = m_PhonemeBytes = 0;
    m_State = STATE_FAILED;
}

bool PCSpeechBank::Update(float) {
    switch (m_State) {
    case STATE_OPEN_HEADER: {
        char fileName[NAME_LENGTH + 8];
        snprintf(fileName, sizeof(fileName), "%s.hdr", m_Name);
        if (!m_File.Open(fileName, Cfile::MODE_READ)) {
            // Nothing is open or allocated yet, so the cleanup in Fail is not needed.
            m_State = STATE_FAILED;
            return true;
        }
        m_File.ClampToRemaining(static_cast<int32_t>(kHeaderBytes));
        m_State = STATE_READ_HEADER;
        return true;
    }

    case STATE_READ_HEADER: {
        if (!m_File.IsReadDone()) {
            return true;
        }
        uint8_t header[kHeaderBytes];
        if (m_File.Read(header, kHeaderBytes) != static_cast<int32_t>(kHeaderBytes)) {
            DebugPrint("ERROR: speech bank %s: the header is shorter than %u bytes\n", m_Name, kHeaderBytes);
            Fail();
            return true;
        }
        for (int i = 0; i < 8; ++i) {
            // Assembled with the lowest byte first, whatever the machine's own byte order: the
            // bytes 10 02 00 00 in hex give 0x210, which is 528.
            m_Header[i] = static_cast<uint32_t>(header[4 * i]) | static_cast<uint32_t>(header[4 * i + 1]) << 8 |
                          static_cast<uint32_t>(header[4 * i + 2]) << 16 |
                          static_cast<uint32_t>(header[4 * i + 3]) << 24;
        }
        // A bank without lines is ready at once and has no tables.
        if (m_Header[2] == 0) {
            m_File.Close();
            m_State = STATE_READY;
            return true;
        }
        const uint64_t block = GetBlockBytes();
        const int32_t fileSize = m_File.GetSize();
        // A negative size is tested first, since the cast would turn it into a huge one. The
        // unsigned subtraction relies on the full header having been read above. Passing also
        // keeps the block small enough for the int32_t casts that follow.
        if (fileSize < 0 || block > static_cast<uint64_t>(fileSize) - kHeaderBytes) {
            DebugPrint("ERROR: speech bank %s: %u lines, %u takes and %u phoneme bytes do not fit in its %d-byte "
                       "header file\n",
                       m_Name, m_Header[2], m_Header[3], m_Header[4], fileSize);
            Fail();
            return true;
        }
        m_File.ClampToRemaining(static_cast<int32_t>(block));
        m_State = STATE_READ_TABLE;
        return true;
    }

    case STATE_READ_TABLE: {
        if (!m_File.IsReadDone()) {
            return true;
        }
        const uint64_t block = GetBlockBytes();
        uint8_t* bytes = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(block)));
        // The order matters: reading needs the buffer, and decoding needs the whole block. The
        // buffer is temporary and is freed on both paths.
        if (bytes == nullptr ||
            m_File.Read(bytes, static_cast<int32_t>(block)) != static_cast<int32_t>(block) ||
            !DecodeTables(bytes, static_cast<size_t>(block))) {
            DebugPrint("ERROR: speech bank %s: its tables could not be read\n", m_Name);
            MemFree(bytes);
            Fail();
            return true;
        }
        MemFree(bytes);
        m_File.Close();
        DebugPrint("Speech bank \"%s\" loaded\n", m_Name);
        m_State = STATE_READY;
        return true;
    }

    case STATE_READY:
    case STATE_UNUSED:
        // Never while its line plays.
        UpdateUse(speech::IsCurrentBank(this));
        return false;

    case STATE_FAILED:
        DebugPrint("%s%s ", m_Name, ".hdr");
        return false;

    default:
        return false;
    }
}

void PCSpeechBank::PlayEntry(SpeechLine* line) {
    SpeechStream* player = SpeechStream::GetInstance();
    // The stop is posted before the take is looked up, so the former line ends even when this one
    // has no take to play. Such a line is still recorded as last played, but only one with a take
    // is marked active.
    player->PostStop();
    const int take = PickTake(line);
    speech::SetLastPlayed(this, line, take);
    const SpeechTake* record = GetTake(take);
    if (record == nullptr) {
        return;
    }
    speech::SetLineActive(true);
    player->Start(m_Name, record->firstByte, record->lastByte, speech::GetPlayingVolume());
}

SpeechBank* SpeechBank::Reference(const char* name) {
    // A listed bank is returned as Find gives it; a new one gets its single reference, and its
    // name before it is linked, because Find looks banks up by name.
    if (SpeechBank* listed = Find(name)) {
        return listed;
    }
    PCSpeechBank* bank = PCSpeechBank::Create();
    if (bank == nullptr) {
        return nullptr;
    }
    bank->SetReferences(1);
    bank->SetKeep(false);
    bank->SetName(name);
    Link(bank);
    return bank;
}
