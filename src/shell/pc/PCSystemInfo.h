#pragma once
// The system probe: describes the machine once, when it is first asked for.
//
// The program reads four things from it: the system family (always the NT family
// here), the version numbers (the kernel's), the available page-file size (what
// the virtual-memory check at start-up tests) and the processor flag word, which
// selects the SSE matrix product and flush-to-zero. The rest is a readable
// description that nothing in the program reads.

#include <cstddef>
#include <cstdint>

class PCSystemInfo {
public:
    // Processor flag word.
    enum : uint32_t {
        FLAG_MMX = 1u << 0,
        FLAG_SSE = 1u << 1,
        FLAG_SSE2 = 1u << 2,
        FLAG_3DNOW = 1u << 3,
        FLAG_DAZ = 1u << 4, // denormals-are-zero can be set in MXCSR
    };
    static constexpr uint32_t MXCSR_FLUSH_TO_ZERO = 0x8000;
    static constexpr uint32_t MXCSR_DENORMALS_ARE_ZERO = 0x40;

    static constexpr int kTextLength = 128;
    static constexpr int kMaxDrives = 16;

    struct Drive {
        char name[kTextLength];
        uint32_t freeMB;
    };

    // What CPUID reported: leaf 1's EDX, the highest extended leaf and leaf 0x80000001's EDX.
    struct CpuidResult {
        bool available;
        uint32_t leaf1Edx;
        uint32_t maxExtendedLeaf;
        uint32_t extendedLeaf1Edx;
    };

    static PCSystemInfo* getInstance();
    // Deletes the one object at exit, when it was made (the next getInstance makes a new one).
    static void destroyInstance();

    // Probes the machine; every step that fails leaves its fields cleared.
    PCSystemInfo();
    virtual ~PCSystemInfo() = default;
    PCSystemInfo(const PCSystemInfo&) = delete;
    PCSystemInfo& operator=(const PCSystemInfo&) = delete;

    bool isNTFamily() const { return m_NTFamily != 0; }
    uint32_t getMajorVersion() const { return m_MajorVersion; }
    uint32_t getMinorVersion() const { return m_MinorVersion; }
    uint32_t getBuildNumber() const { return m_BuildNumber; }
    uint32_t getServicePack() const { return m_ServicePack; }
    const char* getSystemName() const { return m_SystemName; }
    // 6 US English, 3 German, 5 Spanish, 2 French, 4 Italian, 1 any other.
    uint32_t getLanguage() const { return m_Language; }

    uint32_t getProcessorCount() const { return m_ProcessorCount; }
    const char* getProcessorIdentifier() const { return m_ProcessorIdentifier; }
    const char* getProcessorVendor() const { return m_ProcessorVendor; }
    const char* getProcessorName() const { return m_ProcessorName; }
    uint32_t getProcessorSpeedMHz() const { return m_ProcessorSpeedMHz; }
    uint32_t getFlags() const { return m_Flags; }

    // Memory in MB.
    uint32_t getTotalPhysicalMB() const { return m_TotalPhysicalMB; }
    uint32_t getAvailablePhysicalMB() const { return m_AvailablePhysicalMB; }
    uint32_t getTotalVirtualMB() const { return m_TotalVirtualMB; }
    uint32_t getAvailableVirtualMB() const { return m_AvailableVirtualMB; }
    uint32_t getTotalPageFileMB() const { return m_TotalPageFileMB; }
    // The memory the system will still commit (see AvailablePageFileMBFromMeminfo);
    // 0 while the test hook asks for it.
    uint32_t getAvailablePageFileMB() const;

    uint32_t getDriveCount() const { return m_DriveCount; }
    const Drive* getDrive(uint32_t index) const { return index < m_DriveCount ? &m_Drives[index] : nullptr; }
    // No DirectX on this system: "0.0" and 0.
    const char* getDirectXVersionText() const { return m_DirectXVersionText; }
    uint32_t getDirectXVersion() const { return m_DirectXVersion; }

    // Sets flush-to-zero in MXCSR, and denormals-are-zero when the flag word allows it.
    void enableFlushToZero() const;
    // Clears both bits.
    void disableFlushToZero() const;

    // ---- The probe's steps, usable on given input ----

    // The flag word from CPUID's answers and the MXCSR mask saved by FXSAVE (0 when
    // FXSAVE was not run); 0 when CPUID is not available.
    static uint32_t ComputeFlags(const CpuidResult& cpuid, uint32_t mxcsrMask);
    // The value of a "Key:  value kB" line of /proc/meminfo-style text; false when absent.
    static bool MeminfoValueKB(const char* text, const char* key, uint64_t* kilobytes);
    // The memory still available for commitment, in MB: CommitLimit - Committed_AS. Under
    // strict accounting (overcommit mode 2) that is the answer, 0 when exhausted. Otherwise
    // the limit is not enforced, so when that difference is under 1 MB (or unknown) the
    // available memory plus free swap is taken instead. 0 when nothing is known.
    static uint32_t AvailablePageFileMBFromMeminfo(const char* meminfo, int overcommitMode);
    // The language number from a locale name such as "de_DE.UTF-8".
    static uint32_t LanguageFromLocale(const char* locale);
    // Vendor, model name, identifier and speed from /proc/cpuinfo-style text (the first
    // processor's block).
    static void ParseCpuinfo(const char* text, char* vendor, char* name, char* identifier, uint32_t* speedMHz);

    // Test hook: report no available page file (true) or the probed value (false).
    static void SetNoPageFileForTest(bool none);

private:
    void ProbeSystem();
    void ProbeProcessor();
    void ProbeMemory();
    void ProbeDrives();

    uint8_t m_NTFamily;
    uint32_t m_MajorVersion;
    uint32_t m_MinorVersion;
    uint32_t m_BuildNumber;
    uint32_t m_ServicePack;
    char m_SystemName[kTextLength];
    uint32_t m_Language;
    uint32_t m_ProcessorCount;
    char m_ProcessorIdentifier[kTextLength];
    char m_ProcessorVendor[kTextLength];
    char m_ProcessorName[kTextLength];
    uint32_t m_ProcessorSpeedMHz;
    uint32_t m_Flags;
    uint32_t m_TotalPhysicalMB;
    uint32_t m_AvailablePhysicalMB;
    uint32_t m_TotalVirtualMB;
    uint32_t m_AvailableVirtualMB;
    uint32_t m_TotalPageFileMB;
    uint32_t m_AvailablePageFileMB;
    Drive m_Drives[kMaxDrives];
    uint32_t m_DriveCount;
    char m_DirectXVersionText[16];
    uint32_t m_DirectXVersion;
};
