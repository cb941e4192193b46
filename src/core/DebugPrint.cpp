/*
 * Formats log messages and sends them to standard error, to an installed sink, or to both.
 * DebugPrintV looks at the atomic flag first, so that with neither target nothing is formatted,
 * and takes the mutex only around the sink. The levelled log is separate: it has its own threshold
 * and buffer and does not reach the sink.
 */
#include "core/DebugPrint.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_SinkLock;
DebugPrintSink g_Sink = nullptr;
void* g_SinkContext = nullptr;
std::atomic<bool> g_HaveSink{false};
int g_DebugPrintThreshold = 0;
char g_DebugPrintLevelBuffer[256];
} // namespace

void SetDebugPrintSink(DebugPrintSink sink, void* context) {
    std::lock_guard<std::mutex> lock(g_SinkLock);
    g_Sink = sink;
    g_SinkContext = context;
    g_HaveSink = sink != nullptr;
}

void DebugPrintV(const char* format, va_list args) {
#if GV_DEBUG_LOG
    const bool toStderr = true;
#else
    const bool toStderr = false;
#endif
    if (!toStderr && !g_HaveSink) {
        return;
    }
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (toStderr) {
        fputs(buffer, stderr);
    }
    if (g_HaveSink) {
        std::lock_guard<std::mutex> lock(g_SinkLock);
        // The flag was read without the lock and the sink may be gone by now, so it is tested
        // again. The sink runs under the lock and must not call DebugPrint, since std::mutex is
        // not recursive.
        if (g_Sink) {
            g_Sink(buffer, g_SinkContext);
        }
    }
}

void DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DebugPrintV(format, args);
    va_end(args);
}

void SetDebugPrintLevel(int threshold) { g_DebugPrintThreshold = threshold; }

void DebugPrintLevel(int level, const char* format, ...) {
    if (g_DebugPrintThreshold == 0 || level > g_DebugPrintThreshold) {
        return;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(g_DebugPrintLevelBuffer, sizeof(g_DebugPrintLevelBuffer), format, args);
    va_end(args);
    // The debugger output of the original platform: standard error here.
    fputs(g_DebugPrintLevelBuffer, stderr);
}
