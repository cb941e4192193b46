// The decoding half of a sound stream: its two sources (a Cfile through the stdio
// adapters, or a byte range read into memory), opening the decoder, and decoding one
// segment at a time.
#include "sound/pc/SoundStream.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Consecutive holes or bad links after which the data counts as ended: a damaged
// stream never keeps the decoder busy for ever.
constexpr int kMaxHoles = 1000;
// Both limits are inclusive: OpenSourceOf accepts a rate of exactly 100 or 200000.
constexpr long kMinRate = 100;
constexpr long kMaxRate = 200000;

// The entries stand in the field order of ov_callbacks: read, seek, close, tell.
const ov_callbacks kFileCallbacks = {
    CfileStdioRead,
    CfileStdioSeek,
    CfileStdioClose,
    CfileStdioTell,
};
} // namespace

// --- the memory source ------------------------------------------------------------------

size_t SoundStream::MemoryRead(void* buffer, size_t elementSize, size_t count, void* source) {
    MemorySource* m = static_cast<MemorySource*>(source);
    if (m == nullptr || m->data == nullptr || buffer == nullptr) {
        return 0;
    }
    // Cannot wrap below zero, because MemorySeek and this method keep position at or below size.
    const size_t left = m->size - m->position;
    size_t bytes = elementSize * count;
    // Dividing the product back detects a wrapped multiplication; the count test comes first so
    // that nothing is divided by zero.
    if (count != 0 && bytes / count != elementSize) {
        bytes = left; // the product overflowed: as much as is left
    }
    if (bytes > left) {
        bytes = left;
    }
    memcpy(buffer, m->data + m->position, bytes);
    m->position += bytes;
    // The result counts bytes, not elements; the two agree when elementSize is 1, which is how the
    // decoder library reads.
    return bytes;
}

// Moves the read position and clamps it to 0..size. With 100 bytes, SEEK_END with offset 0 gives
// 100, where the next read returns 0, and SEEK_END with offset -150 gives 0.
int SoundStream::MemorySeek(void* source, int64_t offset, int origin) {
    MemorySource* m = static_cast<MemorySource*>(source);
    if (m == nullptr) {
        return 0;
    }
    int64_t target = 0;
    switch (origin) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = static_cast<int64_t>(m->position) + offset;
        break;
    case SEEK_END:
        target = static_cast<int64_t>(m->size) + offset;
        break;
    default:
        return 0; // any other origin leaves the position
    }
    // The position stays inside the data, so that a read never starts past it.
    if (target < 0) {
        target = 0;
    }
    if (target > static_cast<int64_t>(m->size)) {
        target = static_cast<int64_t>(m->size);
    }
    m->position = static_cast<size_t>(target);
    return 0;
}

// Frees the block and empties the record. CloseSource can reach this twice, once through ov_clear
// and once directly, so the pointer must be cleared or the same block would be freed again.
int SoundStream::MemoryClose(void* source) {
    MemorySource* m = static_cast<MemorySource*>(source);
    if (m != nullptr) {
        MemFreeAligned(m->data);
        m->data = nullptr;
        m->position = 0;
        m->size = 0;
    }
    return 0;
}

long SoundStream::MemoryTell(void* source) {
    const MemorySource* m = static_cast<const MemorySource*>(source);
    return m != nullptr ? static_cast<long>(m->position) : -1;
}

// Reads the bytes firstByte to lastByte, both included, into a block that m_Memory then owns. The
// previous block is released first, so after any failure m_Memory is empty. The file is open only
// during the call.
bool SoundStream::LoadMemoryRange(Cfile* file, const char* name, uint32_t firstByte, uint32_t lastByte) {
    MemoryClose(&m_Memory);
    if (file == nullptr || name == nullptr) {
        return false;
    }
    if (lastByte < firstByte) {
        DebugPrint("ERROR: stream range %u..%u of %s is reversed\n", firstByte, lastByte, name);
        return false;
    }
    if (!file->Open(name, Cfile::MODE_READ)) {
        DebugPrint("ERROR: stream file %s could not be opened\n", name);
        return false;
    }
    const int32_t fileSize = file->GetSize();
    // The sign is tested first, since a negative size would become a huge unsigned one. In a file
    // of 200 bytes the last valid lastByte is 199.
    if (fileSize <= 0 || lastByte >= static_cast<uint32_t>(fileSize)) {
        DebugPrint("ERROR: stream range %u..%u lies outside the %d bytes of %s\n", firstByte, lastByte, fileSize,
                   name);
        file->Close();
        return false;
    }
    // Both ends count, so 100..199 is 100 bytes and 0..0 is one. The range lies inside the file,
    // so the size also fits the int32_t casts below.
    const size_t size = static_cast<size_t>(lastByte) - firstByte + 1;
    uint8_t* data = static_cast<uint8_t*>(MemAllocAligned(size, 16));
    if (data == nullptr) {
        DebugPrint("ERROR: no memory for the %zu bytes of stream range %u..%u of %s\n", size, firstByte, lastByte,
                   name);
        file->Close();
        return false;
    }
    file->Seek(static_cast<int32_t>(firstByte));
    if (file->Read(data, static_cast<int32_t>(size)) != static_cast<int32_t>(size)) {
        DebugPrint("ERROR: stream range %u..%u of %s could not be read\n", firstByte, lastByte, name);
        MemFreeAligned(data);
        file->Close();
        return false;
    }
    file->Close();
    // The block is handed over only after a complete read; until here the error paths have to free
    // it themselves.
    m_Memory.data = data;
    m_Memory.position = 0;
    m_Memory.size = size;
    return true;
}

// --- opening and closing the decoder -------------------------------------------------------

bool SoundStream::OpenSource(int32_t mode) {
    // Name and range are copied together under the lock, so they belong to the same request. The
    // lock is released before the slow work of opening and reading the file.
    char name[NAME_LENGTH];
    uint32_t first = 0;
    uint32_t last = 0;
    EnterCriticalSection(&m_Lock);
    memcpy(name, m_Name, sizeof(name));
    first = m_FirstByte;
    last = m_LastByte;
    LeaveCriticalSection(&m_Lock);
    return OpenSourceOf(mode, name, first, last);
}

bool SoundStream::OpenSourceOf(int32_t mode, const char* name, uint32_t firstByte, uint32_t lastByte) {
    CloseSource();
    // Any mode other than MODE_MEMORY is treated as file mode.
    m_ActiveMode = mode == MODE_MEMORY ? MODE_MEMORY : MODE_FILE;
    m_ActiveFirstByte = firstByte;
    m_SegmentBytes = m_ActiveMode == MODE_MEMORY ? kMemorySegmentBytes : kFileSegmentBytes;
    m_EndOfData = 0;
    m_EndCountdown = 0;
    m_OverflowCount = 0;
    m_Section = 0;
    void* source = nullptr;
    ov_callbacks callbacks;
    if (m_ActiveMode == MODE_MEMORY) {
        if (!LoadMemoryRange(&m_RangeFile, name, firstByte, lastByte)) {
            return false;
        }
        source = &m_Memory;
        // MemoryClose is the close callback, so ov_clear on an opened decoder also frees the
        // loaded block.
        callbacks = ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};
    } else {
        if (name[0] == '\0' || !m_File.Open(name, Cfile::MODE_READ)) {
            DebugPrint("ERROR: stream file %s could not be opened\n", name);
            return false;
        }
        source = &m_File;
        callbacks = kFileCallbacks;
    }
    // No bytes were read ahead, hence the null pointer and the 0. From a successful open on, the
    // decoder closes the source itself when it is cleared.
    const int opened = ov_open_callbacks(source, &m_Decoder, nullptr, 0, callbacks);
    if (opened < 0) {
        // The decoder leaves a source it could not open to its owner.
        DebugPrint("ERROR: %s is not an Ogg Vorbis stream (%d)\n", name, opened);
        if (m_ActiveMode == MODE_MEMORY) {
            MemoryClose(&m_Memory);
        } else {
            m_File.Close();
        }
        return false;
    }
    // Set before the format check below, so that the CloseSource there also clears the decoder.
    m_DecoderOpen = true;
    memset(m_DecodeArea, 0, sizeof(m_DecodeArea));
    memset(m_SegmentBuffer, 0, sizeof(m_SegmentBuffer));
    memset(m_OverflowBuffer, 0, sizeof(m_OverflowBuffer));
    // Only a file needs this seek: the memory block already begins at firstByte.
    if (m_ActiveMode == MODE_FILE && firstByte != 0) {
        ov_raw_seek(&m_Decoder, firstByte);
    }
    m_Info = ov_info(&m_Decoder, 0);
    // The null test must stay first, as the others read through m_Info.
    if (m_Info == nullptr || m_Info->channels < 1 || m_Info->channels > 2 || m_Info->rate < kMinRate ||
        m_Info->rate > kMaxRate) {
        DebugPrint("ERROR: %s has %d channels at %ld Hz; only mono or stereo at %ld to %ld Hz can play\n", name,
                   m_Info ? m_Info->channels : 0, m_Info ? m_Info->rate : 0L, kMinRate, kMaxRate);
        CloseSource();
        return false;
    }
    return true;
}

// Can be called in any state, including after a partly failed open. The decoder goes first because
// its close callback still needs the source.
void SoundStream::CloseSource() {
    if (m_DecoderOpen) {
        // Closes the file, or frees the memory source, through the callbacks.
        ov_clear(&m_Decoder);
        m_DecoderOpen = false;
    }
    // Catches a file that is open without an open decoder to close it.
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    MemoryClose(&m_Memory);
    m_Info = nullptr;
}

// --- one segment ---------------------------------------------------------------------------

void SoundStream::Decode() {
    // Produces one segment of m_SegmentBytes. The buffer is zeroed first, so whatever decoding
    // does not fill plays as silence.
    const uint32_t segment = m_SegmentBytes;
    memset(m_SegmentBuffer, 0, segment);
    if (!m_DecoderOpen) {
        m_EndOfData = 1;
        return;
    }
    bool loop = false;
    bool startPending = false;
    double start = 0.0;
    EnterCriticalSection(&m_Lock);
    loop = m_Loop != 0;
    // A worker that is ending leaves a start time to the next track.
    if (m_ActiveMode == MODE_FILE && m_StartTimePending && !m_Abort) {
        // The request is taken and cleared under one hold of the lock, so each start time is
        // applied once.
        startPending = true;
        m_StartTimePending = 0;
        start = m_StartTime;
    }
    LeaveCriticalSection(&m_Lock);

    if (startPending) {
        // The total is negative when the length cannot be determined; the start time is then not
        // wrapped.
        const double total = ov_time_total(&m_Decoder, -1);
        if (!(start > 0.0)) {
            start = 0.0; // negative or not a number: the beginning
        }
        // With a total of 60 s, a start of 130 s becomes 10 s.
        if (total > 0.0 && start >= total) {
            // Wrapped by a remainder: a huge time never keeps the worker subtracting.
            start = std::fmod(start, total);
            if (!(start > 0.0)) {
                start = 0.0;
            }
        }
        ov_time_seek(&m_Decoder, start);
        // The carried-over samples belong to the position before the seek.
        m_OverflowCount = 0;
    }

    uint32_t filled = 0;
    // Begins with what the previous call decoded beyond its segment.
    if (m_OverflowCount > 0) {
        filled = m_OverflowCount < segment ? m_OverflowCount : segment;
        memcpy(m_SegmentBuffer, m_OverflowBuffer, filled);
        m_OverflowCount = 0;
    }
    int holes = 0;
    while (filled < segment) {
        // Asks for 16-bit signed little-endian samples, up to a whole segment even when less room
        // is left, so the result may have to be split.
        const long n = ov_read(&m_Decoder, reinterpret_cast<char*>(m_DecodeArea), static_cast<int>(segment), 0, 2, 1,
                               &m_Section);
        if (n == OV_HOLE || n == OV_EBADLINK) {
            if (++holes > kMaxHoles) {
                DebugPrint("ERROR: stream data keeps breaking off; it ends here\n");
                m_EndOfData = 1;
                break;
            }
            continue;
        }
        if (n > 0) {
            const uint32_t got = static_cast<uint32_t>(n);
            const uint32_t room = segment - filled;
            if (got <= room) {
                memcpy(m_SegmentBuffer + filled, m_DecodeArea, got);
                filled += got;
            } else {
                // With a segment of 1000 bytes, 900 filled and 300 decoded, 100 go here and 200
                // wait in m_OverflowBuffer for the next call.
                memcpy(m_SegmentBuffer + filled, m_DecodeArea, room);
                memcpy(m_OverflowBuffer, m_DecodeArea + room, got - room);
                m_OverflowCount = got - room;
                filled = segment;
            }
            // Only consecutive breaks count towards kMaxHoles, so good data starts the count
            // again.
            holes = 0;
            continue;
        }
        if (n == 0 && m_ActiveMode == MODE_FILE && loop) {
            // The rest of this segment stays silent; the next starts at the first byte.
            ov_raw_seek(&m_Decoder, m_ActiveFirstByte);
            break;
        }
        if (n < 0) {
            DebugPrint("ERROR: stream decoding failed (%ld); the data ends here\n", n);
        }
        // Data copied before the end stays in the segment, so the last segment can be partly sound
        // and partly silence.
        m_EndOfData = 1;
        break;
    }
}
