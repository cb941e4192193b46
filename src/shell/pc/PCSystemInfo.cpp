/*
 * Collects facts about the Linux machine once, when the single object is built, and keeps them in
 * members for later queries. The constructor runs four probes for system, processor, memory and
 * drives; they read /proc, /sys, /etc and system calls, and pass the raw text or register values
 * to small parsing functions that take their input as arguments. A source that cannot be read
 * leaves the constructor's default or leads to a fallback, so probing never fails as a whole. The
 * processor flags found here later decide which bits the flush-to-zero methods may touch.
 */
#include "shell/pc/PCSystemInfo.h"

#include "core/DebugPrint.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
// On other processors the CPUID code is left out, m_Flags stays 0 and the flush-to-zero methods do
// nothing.
#define GV_X86 1
#include <cpuid.h>
#include <xmmintrin.h>
#endif

namespace {

// Overrides only what getAvailablePageFileMB returns. The probed figure is kept, so clearing the
// switch brings it back.
std::atomic<bool> g_NoPageFileForTest{false};

constexpr uint32_t kEdxMMX = 1u << 23;
constexpr uint32_t kEdxFXSR = 1u << 24;
constexpr uint32_t kEdxSSE = 1u << 25;
constexpr uint32_t kEdxSSE2 = 1u << 26;
constexpr uint32_t kExtEdx3DNow = 1u << 31;

// Reads up to capacity - 1 bytes of a text file, terminated; false when it cannot be opened.
bool ReadTextFile(const char* path, char* buffer, size_t capacity) {
    buffer[0] = '\0';
    FILE* f = fopen(path, "r");
    if (!f) {
        return false;
    }
    // Reads up to the buffer's capacity instead of asking for the length first, since files under
    // /proc report a size of 0. Longer files are cut without notice.
    size_t n = fread(buffer, 1, capacity - 1, f);
    buffer[n] = '\0';
    fclose(f);
    return true;
}

// `destination` must have room for kTextLength characters; longer text is cut to fit with its
// terminator. `source` need not be terminated, which allows copying from the middle of a larger
// text.
void CopyText(char* destination, const char* source, size_t length) {
    if (length >= static_cast<size_t>(PCSystemInfo::kTextLength)) {
        length = PCSystemInfo::kTextLength - 1;
    }
    memcpy(destination, source, length);
    destination[length] = '\0';
}

// Rounds down, so 2047 KB gives 1 MB, and stops at the largest 32-bit value instead of wrapping.
uint32_t ClampMB(uint64_t kilobytes) {
    uint64_t mb = kilobytes / 1024;
    return mb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(mb);
}

// Calls `visit` with the key and value of each "key : value" line up to the first blank
// line; keys and values are trimmed.
template <class Visit>
void ForEachField(const char* text, Visit visit) {
    const char* line = text;
    while (line && *line) {
        const char* end = strchr(line, '\n');
        size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
        // In /proc/cpuinfo an empty line closes one processor's block, so only the first processor
        // is visited.
        if (length == 0) {
            break;
        }
        const char* colon = static_cast<const char*>(memchr(line, ':', length));
        // Lines without a colon are skipped. A line "cpu MHz", two tabs, ": 2400.000" yields the
        // key "cpu MHz" and the value "2400.000".
        if (colon) {
            const char* keyEnd = colon;
            while (keyEnd > line && (keyEnd[-1] == ' ' || keyEnd[-1] == '\t')) {
                --keyEnd;
            }
            const char* value = colon + 1;
            const char* valueEnd = line + length;
            while (value < valueEnd && (*value == ' ' || *value == '\t')) {
                ++value;
            }
            while (valueEnd > value && (valueEnd[-1] == ' ' || valueEnd[-1] == '\r')) {
                --valueEnd;
            }
            // Key and value point into the original text and are not terminated, so the visitor
            // has to respect the lengths.
            visit(line, static_cast<size_t>(keyEnd - line), value, static_cast<size_t>(valueEnd - value));
        }
        line = end ? end + 1 : nullptr;
    }
}

// Comparing the lengths as well keeps "model" from matching the "model name" line.
bool KeyIs(const char* key, size_t keyLength, const char* name) {
    return strlen(name) == keyLength && strncmp(key, name, keyLength) == 0;
}

#if GV_X86
PCSystemInfo::CpuidResult ReadCpuid() {
    PCSystemInfo::CpuidResult result{};
    unsigned a, b, c, d;
    // Without leaf 1 the result stays all zero with `available` false, which ComputeFlags turns
    // into no flags.
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return result;
    }
    result.available = true;
    result.leaf1Edx = d;
    result.maxExtendedLeaf = __get_cpuid_max(0x80000000u, nullptr);
    if (result.maxExtendedLeaf >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        result.extendedLeaf1Edx = d;
    }
    return result;
}

// The MXCSR mask from a zeroed, aligned FXSAVE area (bytes 28 to 31).
uint32_t ReadMxcsrMask() {
    // FXSAVE needs a 512-byte area on a 16-byte boundary and faults on a misaligned one. The
    // instruction exists only where CPUID reports FXSR, so that bit must be checked before
    // calling.
    alignas(16) uint8_t area[512] = {};
    __asm__ volatile("fxsave %0" : "=m"(area));
    uint32_t mask;
    memcpy(&mask, area + 28, sizeof(mask));
    return mask;
}
#endif

} // namespace

namespace {
PCSystemInfo* s_PCSystemInfoInstance = nullptr;
} // namespace

PCSystemInfo* PCSystemInfo::getInstance() {
    if (s_PCSystemInfoInstance == nullptr) {
        s_PCSystemInfoInstance = new PCSystemInfo;
    }
    return s_PCSystemInfoInstance;
}

void PCSystemInfo::destroyInstance() {
    delete s_PCSystemInfoInstance;
    s_PCSystemInfoInstance = nullptr;
}

void PCSystemInfo::SetNoPageFileForTest(bool none) { g_NoPageFileForTest = none; }

uint32_t PCSystemInfo::getAvailablePageFileMB() const { return g_NoPageFileForTest ? 0 : m_AvailablePageFileMB; }

// The initial values matter: the probes mostly write only what they manage to read, and
// ProbeDrives counts up from m_DriveCount. None of the probes sets the DirectX fields, which keep
// "0.0" and 0.
PCSystemInfo::PCSystemInfo()
    : m_NTFamily(0), m_MajorVersion(0), m_MinorVersion(0), m_BuildNumber(0), m_ServicePack(0), m_SystemName{},
      m_Language(0), m_ProcessorCount(0), m_ProcessorIdentifier{}, m_ProcessorVendor{}, m_ProcessorName{},
      m_ProcessorSpeedMHz(0), m_Flags(0), m_TotalPhysicalMB(0), m_AvailablePhysicalMB(0), m_TotalVirtualMB(0),
      m_AvailableVirtualMB(0), m_TotalPageFileMB(0), m_AvailablePageFileMB(0), m_Drives{}, m_DriveCount(0),
      m_DirectXVersionText{"0.0"}, m_DirectXVersion(0) {
    ProbeSystem();
    ProbeProcessor();
    ProbeMemory();
    ProbeDrives();
}

// ---- System and language ---------------------------------------------------------------

uint32_t PCSystemInfo::LanguageFromLocale(const char* locale) {
    if (!locale || !locale[0]) {
        return 1;
    }
    // Must come before the general result of 1, which other English locales such as "en_GB"
    // receive.
    if (strncmp(locale, "en_US", 5) == 0) {
        return 6;
    }
    struct {
        const char* prefix;
        uint32_t language;
    } const table[] = {{"de", 3}, {"es", 5}, {"fr", 2}, {"it", 4}};
    for (const auto& row : table) {
        // The third character must not be a letter, so "de", "de_AT" and "de.UTF-8" give 3 while
        // "est_EE" is not taken for "es". Reading index 2 is within the string because two
        // characters have already matched.
        if (strncmp(locale, row.prefix, 2) == 0 && !isalpha(static_cast<unsigned char>(locale[2]))) {
            return row.language;
        }
    }
    return 1;
}

void PCSystemInfo::ProbeSystem() {
    // One family of system here; the archive worker's locking takes the NT path.
    m_NTFamily = 1;
    struct utsname names;
    const char* release = "";
    if (uname(&names) == 0) {
        release = names.release;
        unsigned major = 0, minor = 0, build = 0;
        // Two numbers are enough; a release without a third leaves the build number at 0.
        if (sscanf(names.release, "%u.%u.%u", &major, &minor, &build) >= 2) {
            m_MajorVersion = major;
            m_MinorVersion = minor;
            m_BuildNumber = build;
        }
    }
    char osRelease[4096];
    const char* pretty = "Linux";
    size_t prettyLength = strlen(pretty);
    if (ReadTextFile("/etc/os-release", osRelease, sizeof(osRelease))) {
        if (const char* p = strstr(osRelease, "PRETTY_NAME=")) {
            p += strlen("PRETTY_NAME=");
            if (*p == '"') {
                ++p;
            }
            // Stops at the closing quote or the end of the line, so quoted and bare values both
            // work. An empty value keeps "Linux".
            size_t n = strcspn(p, "\"\n");
            if (n > 0) {
                pretty = p;
                prettyLength = n;
            }
        }
    }
    char name[kTextLength * 2];
    // `pretty` may point into the middle of osRelease with no terminator after the name, so its
    // length is passed to the format.
    snprintf(name, sizeof(name), "%.*s %s", static_cast<int>(prettyLength), pretty, release);
    CopyText(m_SystemName, name, strlen(name));

    // The usual POSIX order of precedence, where an empty variable counts as unset. If none is
    // set, the null pointer reaches LanguageFromLocale and gives 1.
    const char* locale = getenv("LC_ALL");
    if (!locale || !locale[0]) {
        locale = getenv("LC_MESSAGES");
    }
    if (!locale || !locale[0]) {
        locale = getenv("LANG");
    }
    m_Language = LanguageFromLocale(locale);
}

// ---- Processor ---------------------------------------------------------------------------

uint32_t PCSystemInfo::ComputeFlags(const CpuidResult& cpuid, uint32_t mxcsrMask) {
    if (!cpuid.available) {
        return 0;
    }
    uint32_t flags = 0;
    if (cpuid.leaf1Edx & kEdxMMX) {
        flags |= FLAG_MMX;
    }
    if (cpuid.leaf1Edx & kEdxSSE) {
        flags |= FLAG_SSE;
    }
    if (cpuid.leaf1Edx & kEdxSSE2) {
        flags |= FLAG_SSE2;
    }
    // The extended register means something only if the processor reports that leaf.
    if (cpuid.maxExtendedLeaf >= 0x80000001u && (cpuid.extendedLeaf1Edx & kExtEdx3DNow)) {
        flags |= FLAG_3DNOW;
    }
    // Needs both SSE or SSE2 and the bit in the MXCSR mask. A leaf1Edx of 0x06800000 has bits 23,
    // 25 and 26 set and gives MMX, SSE and SSE2; the mask then decides on FLAG_DAZ, and a mask of
    // 0 leaves it out.
    if ((flags & (FLAG_SSE | FLAG_SSE2)) && (mxcsrMask & MXCSR_DENORMALS_ARE_ZERO)) {
        flags |= FLAG_DAZ;
    }
    return flags;
}

// The three text buffers must each hold kTextLength characters. They are emptied first, so a
// missing field gives an empty string.
void PCSystemInfo::ParseCpuinfo(const char* text, char* vendor, char* name, char* identifier, uint32_t* speedMHz) {
    vendor[0] = name[0] = identifier[0] = '\0';
    *speedMHz = 0;
    // -1 marks a field as not seen, since 0 is a legitimate value. The identifier is built only
    // when all three numbers were found.
    long family = -1, model = -1, stepping = -1;
    ForEachField(text, [&](const char* key, size_t keyLength, const char* value, size_t valueLength) {
        if (KeyIs(key, keyLength, "vendor_id")) {
            CopyText(vendor, value, valueLength);
        } else if (KeyIs(key, keyLength, "model name")) {
            CopyText(name, value, valueLength);
        } else if (KeyIs(key, keyLength, "cpu family")) {
            family = strtol(value, nullptr, 10);
        } else if (KeyIs(key, keyLength, "model")) {
            model = strtol(value, nullptr, 10);
        } else if (KeyIs(key, keyLength, "stepping")) {
            stepping = strtol(value, nullptr, 10);
        } else if (KeyIs(key, keyLength, "cpu MHz")) {
            // Fractions are dropped, so 2400.5 becomes 2400. The bounds come before the cast
            // because converting a double outside the target's range is undefined; such values,
            // and NaN, become 0.
            double mhz = strtod(value, nullptr);
            *speedMHz = mhz > 0 && mhz < 4294967295.0 ? static_cast<uint32_t>(mhz) : 0;
        }
    });
    if (family >= 0 && model >= 0 && stepping >= 0) {
        char text2[kTextLength];
        snprintf(text2, sizeof(text2), "x86 Family %ld Model %ld Stepping %ld", family, model, stepping);
        CopyText(identifier, text2, strlen(text2));
    }
}

void PCSystemInfo::ProbeProcessor() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    m_ProcessorCount = count > 0 ? static_cast<uint32_t>(count) : 0;

    // Only the first processor's block is needed.
    char cpuinfo[16384];
    if (ReadTextFile("/proc/cpuinfo", cpuinfo, sizeof(cpuinfo))) {
        ParseCpuinfo(cpuinfo, m_ProcessorVendor, m_ProcessorName, m_ProcessorIdentifier, &m_ProcessorSpeedMHz);
    }
    // Not every /proc/cpuinfo has a "cpu MHz" line. The fallback file gives the maximum frequency
    // in kHz, so 3600000 is stored as 3600.
    if (m_ProcessorSpeedMHz == 0) {
        char khz[64];
        if (ReadTextFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", khz, sizeof(khz))) {
            m_ProcessorSpeedMHz = static_cast<uint32_t>(strtoul(khz, nullptr, 10) / 1000);
        }
    }

#if GV_X86
    CpuidResult cpuid = ReadCpuid();
    uint32_t mask = 0;
    // Guards the FXSAVE in ReadMxcsrMask. Without FXSR the mask stays 0 and ComputeFlags reports
    // no FLAG_DAZ.
    if (cpuid.available && (cpuid.leaf1Edx & kEdxFXSR)) {
        mask = ReadMxcsrMask();
    }
    m_Flags = ComputeFlags(cpuid, mask);
#else
    m_Flags = 0;
#endif
}

// MXCSR belongs to the thread, so this affects only the caller and has to be repeated on each
// thread that needs it.
void PCSystemInfo::enableFlushToZero() const {
#if GV_X86
    uint32_t csr = _mm_getcsr() | MXCSR_FLUSH_TO_ZERO;
    // Setting an MXCSR bit the processor does not support raises a fault, so this one is added
    // only when the probe found it.
    if (m_Flags & FLAG_DAZ) {
        csr |= MXCSR_DENORMALS_ARE_ZERO;
    }
    _mm_setcsr(csr);
#endif
}

void PCSystemInfo::disableFlushToZero() const {
#if GV_X86
    // Clears the bits and leaves the rest of the register alone. It does not bring back a state
    // saved before enableFlushToZero.
    uint32_t csr = _mm_getcsr() & ~MXCSR_FLUSH_TO_ZERO;
    if (m_Flags & FLAG_DAZ) {
        csr &= ~MXCSR_DENORMALS_ARE_ZERO;
    }
    _mm_setcsr(csr);
#endif
}

// ---- Memory ------------------------------------------------------------------------------

bool PCSystemInfo::MeminfoValueKB(const char* text, const char* key, uint64_t* kilobytes) {
    bool found = false;
    if (!text || !key) {
        return false;
    }
    const size_t keyLength = strlen(key);
    for (const char* line = text; line && *line && !found;) {
        // The colon must follow the key directly, so a key that is merely the start of a longer
        // name does not match. "MemTotal:  16384 kB" with the key "MemTotal" gives 16384.
        // `kilobytes` is left untouched when nothing is found.
        if (strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            const char* value = line + keyLength + 1;
            char* end = nullptr;
            unsigned long long v = strtoull(value, &end, 10);
            if (end != value) {
                *kilobytes = v;
                found = true;
            }
        }
        line = strchr(line, '\n');
        if (line) {
            ++line;
        }
    }
    return found;
}

uint32_t PCSystemInfo::AvailablePageFileMBFromMeminfo(const char* meminfo, int overcommitMode) {
    uint64_t limit = 0, committed = 0;
    const bool haveCommit =
        MeminfoValueKB(meminfo, "CommitLimit", &limit) && MeminfoValueKB(meminfo, "Committed_AS", &committed);
    // The comparison prevents an unsigned wrap, since the committed amount can exceed the limit
    // when overcommit is allowed.
    const uint64_t commitAvailable = haveCommit && limit > committed ? limit - committed : 0;
    // In mode 2 the kernel enforces the commit limit, so the difference is the answer even when it
    // is 0.
    if (haveCommit && overcommitMode == 2) {
        return ClampMB(commitAvailable);
    }
    // In the other modes the limit is not enforced, and headroom below 1 MB says little about what
    // can still be allocated. With a limit of 8000000 KB, 9000000 committed, 4096000 available and
    // 2048000 of free swap, the result is 6144000 / 1024 = 6000 MB, where mode 2 would give 0.
    if (commitAvailable >= 1024) {
        return ClampMB(commitAvailable);
    }
    uint64_t available = 0, swapFree = 0;
    if (!MeminfoValueKB(meminfo, "MemAvailable", &available)) {
        MeminfoValueKB(meminfo, "MemFree", &available);
    }
    MeminfoValueKB(meminfo, "SwapFree", &swapFree);
    return ClampMB(available + swapFree);
}

void PCSystemInfo::ProbeMemory() {
    char meminfo[8192];
    if (ReadTextFile("/proc/meminfo", meminfo, sizeof(meminfo))) {
        uint64_t kb = 0;
        if (MeminfoValueKB(meminfo, "MemTotal", &kb)) {
            // One is added to the rounded-down figure, here and in the sysinfo branch: 16000000 KB
            // is 15625 MB and is stored as 15626.
            m_TotalPhysicalMB = ClampMB(kb) + 1;
        }
        if (MeminfoValueKB(meminfo, "MemAvailable", &kb) || MeminfoValueKB(meminfo, "MemFree", &kb)) {
            m_AvailablePhysicalMB = ClampMB(kb);
        }
        if (MeminfoValueKB(meminfo, "CommitLimit", &kb)) {
            m_TotalPageFileMB = ClampMB(kb);
        }
        char mode[16];
        // Stays 0 when the mode cannot be read, which selects the unenforced handling in
        // AvailablePageFileMBFromMeminfo.
        int overcommit = 0;
        if (ReadTextFile("/proc/sys/vm/overcommit_memory", mode, sizeof(mode))) {
            overcommit = atoi(mode);
        }
        m_AvailablePageFileMB = AvailablePageFileMBFromMeminfo(meminfo, overcommit);
    } else {
        struct sysinfo info;
        if (sysinfo(&info) == 0) {
            // sysinfo counts in multiples of mem_unit; a unit of 0 is treated as single bytes.
            const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
            m_TotalPhysicalMB = ClampMB(info.totalram * unit / 1024) + 1;
            m_AvailablePhysicalMB = ClampMB(info.freeram * unit / 1024);
            m_TotalPageFileMB = ClampMB((info.totalram + info.totalswap) * unit / 1024);
            m_AvailablePageFileMB = ClampMB((info.freeram + info.freeswap) * unit / 1024);
        } else {
            DebugPrint("PCSystemInfo : no memory figures available\n");
        }
    }

    // The process's address space: its limit (or the 47-bit user space) less what it maps.
    uint64_t totalKB = (1ull << 47) / 1024;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        totalKB = static_cast<uint64_t>(limit.rlim_cur) / 1024;
    }
    // Without a limit, 2^47 bytes come to 134217728 MB, well within 32 bits.
    m_TotalVirtualMB = ClampMB(totalKB);
    char status[8192];
    uint64_t usedKB = 0;
    // The status file uses the same "key: number" lines as meminfo, so the same parser serves. If
    // the size is missing or not below the total, the available figure stays 0.
    if (ReadTextFile("/proc/self/status", status, sizeof(status)) && MeminfoValueKB(status, "VmSize", &usedKB) &&
        usedKB < totalKB) {
        m_AvailableVirtualMB = ClampMB(totalKB - usedKB);
    }
}

// ---- Drives ------------------------------------------------------------------------------

void PCSystemInfo::ProbeDrives() {
    FILE* mounts = fopen("/proc/mounts", "r");
    if (!mounts) {
        return;
    }
    char line[1024];
    // The count is tested before a line is read, so m_Drives is never written past kMaxDrives;
    // further mounts are ignored.
    while (m_DriveCount < static_cast<uint32_t>(kMaxDrives) && fgets(line, sizeof(line), mounts)) {
        char device[256], mountPoint[512];
        // Each width is one less than its buffer, leaving room for the terminator.
        if (sscanf(line, "%255s %511s", device, mountPoint) != 2) {
            continue;
        }
        // Fixed drives: mounted block devices, not loop images.
        if (strncmp(device, "/dev/", 5) != 0 || strncmp(device, "/dev/loop", 9) == 0) {
            continue;
        }
        struct statvfs fs;
        if (statvfs(mountPoint, &fs) != 0) {
            continue;
        }
        // A slot is taken only after statvfs succeeded, so the first m_DriveCount entries are all
        // filled. A device mounted in two places gets two entries.
        Drive& drive = m_Drives[m_DriveCount++];
        CopyText(drive.name, mountPoint, strlen(mountPoint));
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening first
        // keeps the product in 64 bits: 1000000 blocks of 4096 bytes are 4000000 KB, stored as
        // 3906 MB.
        drive.freeMB = ClampMB(static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize / 1024);
    }
    fclose(mounts);
}
