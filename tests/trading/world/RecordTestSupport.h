#pragma once
// Reading and writing reflected records in tests: a text read through a table with
// one root, and a write run into a file whose text is returned.

#include "trading/world/ReflectedRecord.h"

#include <initializer_list>
#include <string>
#include <utility>

struct ReadResult {
    int reports = 0; // every report: the reader's error reports and the printed ones
    std::string log; // every report as logged
};

// Reads `text` with one root entry `rootName` for `record`.
ReadResult ReadRecords(const std::string& text, const char* rootName, ReflectedRecord* record);

// Writes `record` as the root `rootName`; `names` (name, record) pairs are named first.
std::string WriteRecords(const char* rootName, ReflectedRecord* record,
                         std::initializer_list<std::pair<const char*, ReflectedRecord*>> names = {});
