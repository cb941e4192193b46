#pragma once
// The table of one read or write run of reflected records: the root entries (the
// top-level names a file may hold) and the records named by "#REF", which are one
// name space for the whole file. It is the ScriptReader's parse handler for the run.
//
// A load: build a table, AddRoot the roots, open the text in a ScriptReader, set the
// table as its parse handler, ScriptReader::Parse, CloseAll, then drop the table.
//
// The table also counts the reports made while it is in use, so that a caller can tell
// a clean text from a damaged one.

#include "core/ScriptReader.h"

#include <cstdint>

class ReflectedRecord;
class TypeDesc;
class ValueType;

class ObjRefTable : public ScriptParseHandler {
public:
    ObjRefTable();
    ObjRefTable(const ObjRefTable&) = delete;
    ObjRefTable& operator=(const ObjRefTable&) = delete;
    virtual ~ObjRefTable();

    // The reader's parse handler: reads the roots, or writes them in write mode.
    void Parse(ScriptReader& reader) override;
    void ReadRoots(ScriptReader& reader);
    void WriteRoots(ScriptReader& reader);

    // A root entry: a top-level name and the object its value type reads. The name is
    // not copied. `object` is the address the value type expects (records: their
    // ReflectedRecord base). False when memory is short.
    bool AddRoot(const char* name, void* object, const ValueType& type);
    // Names a record (the name is copied). `type` is the descriptor that read it.
    bool AddName(const char* name, ReflectedRecord* object, const TypeDesc* type);

    struct Named {
        Named* next;
        char* name;
        ReflectedRecord* object;
        const TypeDesc* type;
    };
    // The newest entry that matches both keys; a null key matches anything. Names
    // compare with regard to case.
    const Named* FindEntry(const char* name, const ReflectedRecord* object) const;
    ReflectedRecord* Find(const char* name, const ReflectedRecord* object) const;
    // Names the object "OBJ%d%d%d" from the counter (counter / 100, its tens and its
    // units), going on to the next counter while that name is taken; returns the counter
    // used.
    int32_t MakeFreeName(ReflectedRecord* object, int32_t counter);

    // Reports counted here: through the reader's error report, or printed to standard
    // output (and the debug log) as the array messages are.
    void CountError() { ++m_ErrorCount; }
    void CountPrint() { ++m_PrintCount; }
    int32_t GetReportCount() const { return m_ErrorCount + m_PrintCount; }
    int32_t GetPrintCount() const { return m_PrintCount; }

    // The table whose run the reader is in: its parse handler, or null.
    static ObjRefTable* Of(const ScriptReader& reader);

private:
    struct Root {
        Root* next;
        const char* name;
        void* object;
        const ValueType* type;
    };
    Root* m_Roots;
    Named* m_Names;
    int32_t m_ErrorCount;
    int32_t m_PrintCount;
};

// True when the reader's last token was the end of the text (not an empty quoted word).
inline bool AtEndOfText(const ScriptReader& reader) {
    return !reader.HasToken() && reader.IsEnd() && reader.GetTokenKind() != SCRIPT_TOKEN_STRING;
}

// Reports of the record layer. RecordError goes through the reader's error report;
// RecordPrint prints to standard output and the debug log. Both count in the reader's
// table when it has one.
void RecordError(ScriptReader& reader, const char* message);
void RecordPrint(ScriptReader& reader, const char* format, ...) __attribute__((format(printf, 2, 3)));
