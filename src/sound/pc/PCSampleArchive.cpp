/*
 * Loads a sample archive in steps and turns its records into device samples. Each Update call
 * carries out one state: open the header file, read the header, read the record table and begin
 * the data read, then wait for the data. A streamed archive is ready after its table, since its
 * data is not held in memory. Errors while loading go through Fail, which undoes what was built so
 * far. Once the archive is ready, GetSampleBuffer makes each device sample on its first request,
 * and FreeData gives the samples and the data back together.
 */
#include "sound/pc/PCSampleArchive.h"

#include "core/ArcBank.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "sound/pc/SoundDevice.h"

#include <cstdio>
#include <cstring>

PCSampleArchive* PCSampleArchive::Create() {
    PCSampleArchive* archive = new PCSampleArchive;
    if (archive == nullptr) {
        DebugPrint("ERROR: no memory for a sample archive\n");
    }
    return archive;
}

PCSampleArchive::PCSampleArchive() : m_Data(nullptr), m_DataSize(0), m_DataInSlot(0), m_Samples(nullptr) {}

PCSampleArchive::~PCSampleArchive() {
    // A pending read writes into the data: wait for it before the data goes.
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    // Handles let go before FreeData releases the samples made for them.
    UnbindAllHandles();
    FreeData();
}

// The samples are released before the data they were made from. GetRecordCount must still give the
// count m_Samples was allocated with, so this runs before the table is freed. Data in a bank slot
// is the slot's memory and is only forgotten here; the aligned block is the archive's own and is
// freed.
void PCSampleArchive::FreeData() {
    if (m_Samples != nullptr) {
        for (int i = 0; i < GetRecordCount(); ++i) {
            if (m_Samples[i] != nullptr) {
                m_Samples[i]->Release();
            }
        }
        MemFree(m_Samples);
        m_Samples = nullptr;
    }
    if (m_Data != nullptr && !m_DataInSlot) {
        MemFreeAligned(m_Data);
    }
    m_Data = nullptr;
    m_DataInSlot = 0;
}

void PCSampleArchive::Fail() {
    // Closed first, as in the destructor, because an unfinished read still writes into m_Data.
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    FreeData();
    FreeTable();
    m_State = STATE_FAILED;
}

// Returns true after a loading step, including one that failed or is still waiting, and false once
// there is nothing left to load.
bool PCSampleArchive::Update(float) {
    char fileName[NAME_LENGTH + 8];
    switch (m_State) {
    case STATE_OPEN_HEADER:
        snprintf(fileName, sizeof(fileName), "%s.hdr", m_Name);
        if (!m_File.Open(fileName, Cfile::MODE_READ)) {
            DebugPrint("< Failed to open sample : %s%s", m_Name, ".hdr >\n");
            Fail();
            return true;
        }
        m_State = STATE_READ_HEADER;
        return true;

    case STATE_READ_HEADER: {
        uint8_t header[kHeaderBytes];
        const int32_t fileSize = m_File.GetSize();
        if (m_File.Read(header, kHeaderBytes) != static_cast<int32_t>(kHeaderBytes) ||
            !DecodeHeader(header, sizeof(header), m_Header)) {
            DebugPrint("ERROR: sample archive %s: the header is shorter than %u bytes\n", m_Name, kHeaderBytes);
            Fail();
            return true;
        }
        DebugPrint("Sound Archive Header for archive %s\n", m_Name);
        const uint32_t count = m_Header[2];
        // An archive without records is complete at once: no table is allocated and no ".raw" file
        // is opened.
        if (count == 0) {
            m_File.Close();
            m_State = STATE_READY;
            return true;
        }
        // Worked out in 64 bits, so a huge count cannot wrap to a small size and pass the check.
        // The 32-bit product in STATE_READ_TABLE relies on this bound.
        const uint64_t needed = kHeaderBytes + static_cast<uint64_t>(count) * kRecordBytes;
        if (fileSize < 0 || needed > static_cast<uint64_t>(fileSize)) {
            DebugPrint("ERROR: sample archive %s: %u records do not fit in its %d-byte header file\n", m_Name, count,
                       fileSize);
            // The count is cleared because no table exists for it.
            m_Header[2] = 0;
            Fail();
            return true;
        }
        if (!AllocateTable(count)) {
            m_Header[2] = 0;
            Fail();
            return true;
        }
        m_State = STATE_READ_TABLE;
        return true;
    }

    case STATE_READ_TABLE: {
        const uint32_t count = m_Header[2];
        const int32_t bytes = static_cast<int32_t>(count * kRecordBytes);
        uint8_t* table = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(bytes)));
        if (table == nullptr || m_File.Read(table, bytes) != bytes) {
            DebugPrint("ERROR: sample archive %s: its record table could not be read\n", m_Name);
            MemFree(table);
            m_Header[2] = 0;
            Fail();
            return true;
        }
        DecodeRecords(table, count, IsStreamed(), m_Table, m_Name);
        MemFree(table);
        if (m_File.IsOpen()) {
            m_File.Close();
        }
        if (IsStreamed()) {
            m_State = STATE_READY;
            return true;
        }
        snprintf(fileName, sizeof(fileName), "%s.raw", m_Name);
        if (!m_File.Open(fileName, Cfile::MODE_READ)) {
            DebugPrint("< Failed to open sample : %s%s", m_Name, ".raw >\n");
            Fail();
            return true;
        }
        const int32_t size = m_File.GetSize();
        m_DataSize = size > 0 ? size : 0;
        CheckRecordData(m_Table, count, m_DataSize, m_Name);
        // An empty ".raw" file still makes a ready archive, but m_Data stays null and
        // GetSampleBuffer returns null for its records.
        if (size <= 0) {
            m_File.Close();
            m_State = STATE_READY;
            return true;
        }
        const int32_t alignment = m_File.GetReadAlignment() > 0 ? m_File.GetReadAlignment() : 1;
        // Rounded up to whole read units so that the last one fits in the buffer: 5000 bytes at an
        // alignment of 2048 give (5000 + 2047) / 2048 = 3 units, or 6144 bytes. An alignment below
        // 1 counts as 1, which also avoids dividing by zero.
        const uint64_t rounded = (static_cast<uint64_t>(size) + alignment - 1) / alignment * alignment;
        if (m_BankSlot != nullptr) {
            m_Data = static_cast<uint8_t*>(m_BankSlot->Malloc(static_cast<uint32_t>(rounded)));
            m_DataInSlot = 1;
        } else {
            m_Data = static_cast<uint8_t*>(MemAllocAligned(static_cast<size_t>(rounded), 16));
            m_DataInSlot = 0;
        }
        if (m_Data == nullptr) {
            DebugPrint("ERROR: sample archive %s: no room for its %d bytes of data\n", m_Name, size);
            Fail();
            return true;
        }
        if (!m_File.ReadAsync(m_Data, size)) {
            DebugPrint("ERROR: sample archive %s: its data could not be read\n", m_Name);
            Fail();
            return true;
        }
        m_State = STATE_WAIT_DATA;
        return true;
    }

    case STATE_WAIT_DATA:
        if (m_File.IsReadDone()) {
            const int32_t got = m_File.GetAsyncBytesRead();
            m_File.Close();
            // Compared with the file's real size, not with the rounded size of the buffer.
            if (got != m_DataSize) {
                DebugPrint("ERROR: sample archive %s: %d of its %lld data bytes arrived\n", m_Name, got,
                           static_cast<long long>(m_DataSize));
                Fail();
                return true;
            }
            DebugPrint("Sound Archive \"%s\" Loaded\n", m_Name);
            m_State = STATE_READY;
        }
        return true;

    case STATE_READY:
    case STATE_UNUSED:
        UpdateUse(false);
        return false;

    default:
        return false;
    }
}

bool PCSampleArchive::IsLoaded() {
    if (m_State == STATE_FAILED) {
        DebugPrint("ERROR loading SampleArchive %s\n", m_Name);
        return false;
    }
    return m_State == STATE_READY;
}

int PCSampleArchive::GetType() {
    // 0 stands for not ready, which includes STATE_UNUSED; 2 is a streamed archive and 1 one that
    // is not.
    if (m_State != STATE_READY) {
        return 0;
    }
    return IsStreamed() ? 2 : 1;
}

IDirectSoundSample* PCSampleArchive::GetSampleBuffer(int index) {
    const SampleRecord* record = GetRecord(index);
    // m_Data is null for a streamed archive, so it yields no samples. The record check also covers
    // an index outside the table, before the index is used on m_Samples.
    if (m_State != STATE_READY || m_Data == nullptr || record == nullptr || !record->usable ||
        record->length == kNeverStarts) {
        return nullptr;
    }
    if (m_Samples == nullptr) {
        m_Samples = static_cast<IDirectSoundSample**>(
            MemAlloc(sizeof(IDirectSoundSample*) * static_cast<size_t>(GetRecordCount())));
        if (m_Samples == nullptr) {
            return nullptr;
        }
        // A null entry means not made yet, both below and in FreeData, so the array must start
        // zeroed.
        memset(m_Samples, 0, sizeof(IDirectSoundSample*) * static_cast<size_t>(GetRecordCount()));
    }
    if (m_Samples[index] == nullptr) {
        // When no sample comes back the entry stays null and the next call tries again. The
        // archive keeps the reference and FreeData releases it, so callers must not.
        m_Samples[index] = SoundDevice::GetInstance()->CreateSample(Mono16Format(record->rate),
                                                                    m_Data + record->offset, record->length);
    }
    return m_Samples[index];
}
