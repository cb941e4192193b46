/*
 * Reads one reflected record from a text, or writes one out as text, for tests. Both ways build a
 * fresh ObjRefTable with the record as a root and set it as the ScriptReader's parse handler
 * before Parse(). A read captures the log and adds the hook's count to the table's own prints. A
 * write goes through a temporary file, which is closed before its text is read back.
 */
#include "RecordTestSupport.h"

#include "Headless.h"
#include "core/ScriptReader.h"
#include "trading/world/ObjRefTable.h"

#include <gtest/gtest.h>

namespace {
int g_ReaderReports = 0;
int CountReport(const char*) {
    ++g_ReaderReports;
    return 0;
}
} // namespace

ReadResult ReadRecords(const std::string& text, const char* rootName, ReflectedRecord* record) {
    ReadResult result;
    LogCapture log;
    ObjRefTable table;
    table.AddRoot(rootName, RecordValueAddress(record), record->GetTypeDesc());
    ScriptReader reader;
    // The hook counts in a global, so each read starts again from zero.
    g_ReaderReports = 0;
    reader.SetErrorHook(&CountReport);
    EXPECT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "test.txt"));
    reader.SetParseHandler(&table);
    reader.Parse();
    reader.CloseAll();
    // Every report through the reader's error report passed the hook.
    result.reports = g_ReaderReports + table.GetPrintCount();
    result.log = log.text();
    return result;
}

std::string WriteRecords(const char* rootName, ReflectedRecord* record,
                         std::initializer_list<std::pair<const char*, ReflectedRecord*>> names) {
    TempDir dir;
    ObjRefTable table;
    table.AddRoot(rootName, RecordValueAddress(record), record->GetTypeDesc());
    for (const auto& [name, named] : names) {
        table.AddName(name, named, &named->GetTypeDesc());
    }
    {
        ScriptReader writer;
        EXPECT_TRUE(writer.OpenWrite(dir.file("out.txt").c_str()));
        writer.SetParseHandler(&table);
        writer.Parse();
        writer.CloseAll();
    }
    return dir.read("out.txt");
}
