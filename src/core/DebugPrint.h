#pragma once
// The program-wide debug log.
//
// In debug and test builds (GV_DEBUG_LOG) every message goes to standard error,
// where tests can capture it; in release builds nothing is formatted or written.
// A test may also install a sink that receives each formatted message.

#include <cstdarg>

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintV(const char* format, va_list args);

// Levelled log: writes only when the threshold is non-zero and level <= threshold.
void SetDebugPrintLevel(int threshold);
void DebugPrintLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Receives every DebugPrint message (formatted) when set; null removes it.
// The sink is called even in release builds, so that tests of log lines work there too.
using DebugPrintSink = void (*)(const char* message, void* context);
void SetDebugPrintSink(DebugPrintSink sink, void* context);
