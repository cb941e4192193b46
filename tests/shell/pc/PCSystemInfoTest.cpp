/*
 * Checks how processor features, free memory, language and processor names are worked out. The
 * calculations are static functions that take their raw input as arguments, so most tests feed
 * them invented CPUID results and /proc text with known answers. The last tests query the real
 * machine through the shared instance and can therefore assert only bounds and guaranteed
 * features. They also change process or thread state, the page file hook and the floating-point
 * control register, and put it back before they end.
 */
#include "shell/pc/PCSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

namespace pc_system_info_test {

#endif

namespace {
// Feature bits as CPUID leaf 1 reports them in EDX.
constexpr uint32_t kMMX = 1u << 23, kFXSR = 1u << 24, kSSE = 1u << 25, kSSE2 = 1u << 26;
} // namespace

TEST(PCSystemInfo, FlagWordFromCpuidAndTheMxcsrMask) {
    using Info = PCSystemInfo;
    // The CPUID fields are, in order: whether the instruction exists, the feature bits, the
    // highest extended leaf and the extended feature bits. Bit 6 of the mask tells whether
    // denormals-are-zero is supported: 0xFFBF is 0xFFFF without it. That flag also needs SSE. The
    // 3DNow! bit counts only if the highest extended leaf reaches 0x80000001, since otherwise its
    // word means nothing.
    struct Case {
        const char* what;
        Info::CpuidResult cpuid;
        uint32_t mask;
        uint32_t expected;
    } cases[] = {
        {"no CPUID", {false, kMMX | kSSE | kSSE2, 0, 0}, 0xFFFF, 0},
        {"MMX only", {true, kMMX, 0, 0}, 0, Info::FLAG_MMX},
        {"SSE2 with DAZ", {true, kMMX | kFXSR | kSSE | kSSE2, 0x80000008u, 0}, 0xFFFF,
         Info::FLAG_MMX | Info::FLAG_SSE | Info::FLAG_SSE2 | Info::FLAG_DAZ},
        {"SSE, mask without bit 6", {true, kMMX | kFXSR | kSSE, 0, 0}, 0xFFBF, Info::FLAG_MMX | Info::FLAG_SSE},
        {"mask bit 6 but no SSE", {true, kMMX | kFXSR, 0, 0}, 0xFFFF, Info::FLAG_MMX},
        {"3DNow! with the extended leaf", {true, kMMX, 0x80000001u, 1u << 31}, 0, Info::FLAG_MMX | Info::FLAG_3DNOW},
        {"3DNow! bit without the extended leaf", {true, kMMX, 0x80000000u, 1u << 31}, 0, Info::FLAG_MMX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Info::ComputeFlags(c.cpuid, c.mask), c.expected) << c.what;
    }
}

TEST(PCSystemInfo, AvailablePageFileFromMeminfo) {
    const char* plenty = "MemTotal:       32000000 kB\n"
                         "MemFree:         1000000 kB\n"
                         "MemAvailable:   24000000 kB\n"
                         "SwapFree:              0 kB\n"
                         "CommitLimit:    16000000 kB\n"
                         "Committed_AS:    6000000 kB\n";
    // More committed than the limit, as is common without swap under heuristic overcommit.
    const char* overcommitted = "MemAvailable:    2048000 kB\n"
                                "SwapFree:         1024000 kB\n"
                                "CommitLimit:     4000000 kB\n"
                                "Committed_AS:    9000000 kB\n";
    // Without MemAvailable, MemFree is used instead: 512000 kB / 1024 = 500 MB.
    const char* noCommitLines = "MemTotal: 100 kB\nMemFree:     512000 kB\n";
    // Commit room is CommitLimit minus Committed_AS: 10000000 kB / 1024 gives 9765, rounded down.
    // When more is committed than the limit, strict mode 2 has nothing left. Modes 0 and 1 fall
    // back to available memory plus free swap: (2048000 + 1024000) / 1024 = 3000.
    struct Case {
        const char* what;
        const char* text;
        int mode;
        uint32_t expected;
    } cases[] = {
        {"commit room", plenty, 0, 9765},
        {"commit room, strict", plenty, 2, 9765},
        {"over the limit, heuristic", overcommitted, 0, 3000},
        {"over the limit, always", overcommitted, 1, 3000},
        {"over the limit, strict", overcommitted, 2, 0},
        {"no commit lines", noCommitLines, 0, 500},
        {"nothing known", "", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PCSystemInfo::AvailablePageFileMBFromMeminfo(c.text, c.mode), c.expected) << c.what;
    }
    uint64_t kb = 0;
    EXPECT_TRUE(PCSystemInfo::MeminfoValueKB(plenty, "MemFree", &kb));
    EXPECT_EQ(kb, 1000000u);
    EXPECT_FALSE(PCSystemInfo::MeminfoValueKB(plenty, "Mem", &kb)); // whole keys only
    EXPECT_FALSE(PCSystemInfo::MeminfoValueKB(plenty, "SwapTotal", &kb));
}

TEST(PCSystemInfo, LanguageAndProcessorText) {
    // The region matters for American English, which has its own number. Unknown, empty and null
    // locales give 1, the number of British English. "dex" shows that the whole language code must
    // match, not just its first two letters.
    struct Case {
        const char* locale;
        uint32_t language;
    } cases[] = {{"en_US.UTF-8", 6}, {"en_GB.UTF-8", 1}, {"de_DE.UTF-8", 3}, {"es_ES", 5}, {"fr_CA", 2},
                 {"it", 4},          {"C", 1},           {"", 1},            {nullptr, 1}, {"dex", 1}};
    // Streaming a null char pointer is undefined, so the message substitutes a text.
    for (const Case& c : cases) {
        EXPECT_EQ(PCSystemInfo::LanguageFromLocale(c.locale), c.language) << (c.locale ? c.locale : "(null)");
    }

    // Two processors with different vendors show that the first entry wins. "model" and "model
    // name" share a beginning, so keys have to be compared whole.
    const char* cpuinfo = "processor\t: 0\n"
                          "vendor_id\t: GenuineIntel\n"
                          "cpu family\t: 6\n"
                          "model\t\t: 85\n"
                          "model name\t: Example CPU @ 2.00GHz\n"
                          "stepping\t: 7\n"
                          "cpu MHz\t\t: 1999.998\n"
                          "\n"
                          "processor\t: 1\n"
                          "vendor_id\t: Other\n";
    char vendor[PCSystemInfo::kTextLength], name[PCSystemInfo::kTextLength], id[PCSystemInfo::kTextLength];
    uint32_t mhz = 0;
    PCSystemInfo::ParseCpuinfo(cpuinfo, vendor, name, id, &mhz);
    EXPECT_STREQ(vendor, "GenuineIntel");
    EXPECT_STREQ(name, "Example CPU @ 2.00GHz");
    EXPECT_STREQ(id, "x86 Family 6 Model 85 Stepping 7");
    // The fraction is dropped, not rounded: 1999.998 gives 1999.
    EXPECT_EQ(mhz, 1999u);
    // The buffers still hold the previous results, so this shows that missing entries are cleared.
    PCSystemInfo::ParseCpuinfo("", vendor, name, id, &mhz);
    EXPECT_STREQ(vendor, "");
    EXPECT_EQ(mhz, 0u);
}

TEST(PCSystemInfo, ProbeOfThisMachineAndTheNoPageFileHook) {
    PCSystemInfo* info = PCSystemInfo::getInstance();
    EXPECT_EQ(PCSystemInfo::getInstance(), info);
    EXPECT_TRUE(info->isNTFamily());
    EXPECT_GT(info->getMajorVersion(), 0u);
    EXPECT_GT(info->getTotalPhysicalMB(), 1u);
    EXPECT_GT(info->getProcessorCount(), 0u);
    EXPECT_STREQ(info->getDirectXVersionText(), "0.0");
    EXPECT_GT(info->getAvailablePageFileMB(), 0u);
    // The hook applies to the whole process and must be switched off again, or later queries would
    // keep reporting 0.
    PCSystemInfo::SetNoPageFileForTest(true);
    EXPECT_EQ(info->getAvailablePageFileMB(), 0u);
    PCSystemInfo::SetNoPageFileForTest(false);
    EXPECT_GT(info->getAvailablePageFileMB(), 0u);
#if defined(__x86_64__)
    // Every x86-64 processor has MMX, SSE and SSE2.
    const uint32_t base = PCSystemInfo::FLAG_MMX | PCSystemInfo::FLAG_SSE | PCSystemInfo::FLAG_SSE2;
    // Masked, because further flags depend on the processor.
    EXPECT_EQ(info->getFlags() & base, base);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
TEST(PCSystemInfo, FlushToZeroFlushesDenormalResults) {
    PCSystemInfo* info = PCSystemInfo::getInstance();
    // The control register affects later arithmetic on this thread, so it is restored at the end.
    // The checks in between are EXPECTs, which do not leave the test early and skip that.
    const unsigned saved = _mm_getcsr();
    // Volatile keeps the compiler from working out the products in advance, where the run-time
    // mode would have no effect. The product 1e-40 lies below the smallest normal float, about
    // 1.2e-38, but can still be held as a denormal.
    volatile float tiny = 1e-30f;
    volatile float scale = 1e-10f;

    info->enableFlushToZero();
    EXPECT_TRUE(_mm_getcsr() & PCSystemInfo::MXCSR_FLUSH_TO_ZERO);
    // Setting this bit on a processor without support raises a fault, so it must follow the
    // detected flag.
    EXPECT_EQ(static_cast<bool>(_mm_getcsr() & PCSystemInfo::MXCSR_DENORMALS_ARE_ZERO),
              static_cast<bool>(info->getFlags() & PCSystemInfo::FLAG_DAZ));
    float flushed = tiny * scale;
    EXPECT_EQ(flushed, 0.0f);

    info->disableFlushToZero();
    EXPECT_FALSE(_mm_getcsr() & (PCSystemInfo::MXCSR_FLUSH_TO_ZERO | PCSystemInfo::MXCSR_DENORMALS_ARE_ZERO));
    // The same product as before now survives, which shows that the mode and not the operands made
    // it zero.
    float denormal = tiny * scale;
    EXPECT_GT(denormal, 0.0f);
    _mm_setcsr(saved);
}
#endif

} // namespace pc_system_info_test
