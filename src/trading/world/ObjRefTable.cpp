/*
 * Keeps two singly linked lists for one run over a script: root objects matched against top-level
 * words, and named records that can be looked up by name or object. Parse picks the direction from
 * the reader's mode and leaves each value to the root's ValueType. Both lists grow at the head, so
 * a search meets the newest entry first and roots are written in reverse order of adding. The
 * report functions find the table through the reader to keep its counts.
 */
#include "trading/world/ObjRefTable.h"

#include "core/DebugPrint.h"
#include "trading/world/ReflectedRecord.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ObjRefTable::ObjRefTable() : m_Roots(nullptr), m_Names(nullptr), m_ErrorCount(0), m_PrintCount(0) {}

// Frees the list nodes and the copied record names. Root names, value types and the objects
// themselves belong to others and are left alone.
ObjRefTable::~ObjRefTable() {
    while (m_Roots) {
        Root* next = m_Roots->next;
        delete m_Roots;
        m_Roots = next;
    }
    while (m_Names) {
        Named* next = m_Names->next;
        delete[] m_Names->name;
        delete m_Names;
        m_Names = next;
    }
}

ObjRefTable* ObjRefTable::Of(const ScriptReader& reader) {
    // The cast gives null when the handler is absent or of another class, so callers test the
    // result.
    return dynamic_cast<ObjRefTable*>(reader.GetParseHandler());
}

bool ObjRefTable::AddRoot(const char* name, void* object, const ValueType& type) {
    // Only the addresses of the name and the type are kept, so both must outlive the table's use.
    Root* root = new Root{m_Roots, name ? name : "", object, &type};
    if (root == nullptr) {
        DebugPrint("ObjRefTable: out of memory adding root %s\n", name ? name : "");
        return false;
    }
    m_Roots = root;
    return true;
}

bool ObjRefTable::AddName(const char* name, ReflectedRecord* object, const TypeDesc* type) {
    if (name == nullptr) {
        name = "";
    }
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, name, length + 1);
    Named* named = new Named{m_Names, copy, object, type};
    if (named == nullptr) {
        delete[] copy;
        return false;
    }
    m_Names = named;
    return true;
}

const ObjRefTable::Named* ObjRefTable::FindEntry(const char* name, const ReflectedRecord* object) const {
    for (const Named* n = m_Names; n; n = n->next) {
        if ((name == nullptr || std::strcmp(n->name, name) == 0) &&
            (object == nullptr || n->object == object)) {
            return n;
        }
    }
    return nullptr;
}

ReflectedRecord* ObjRefTable::Find(const char* name, const ReflectedRecord* object) const {
    // Null can also mean an entry stored with a null object; FindEntry tells the two cases apart.
    const Named* n = FindEntry(name, object);
    return n ? n->object : nullptr;
}

int32_t ObjRefTable::MakeFreeName(ReflectedRecord* object, int32_t counter) {
    char name[48];
    for (;; ++counter) {
        // Counter 7 gives OBJ007 and counter 1234 gives OBJ1234.
        std::snprintf(name, sizeof name, "OBJ%d%d%d", counter / 100, (counter / 10) % 10, counter % 10);
        if (FindEntry(name, nullptr) == nullptr) {
            break;
        }
    }
    AddName(name, object, object ? &object->GetTypeDesc() : nullptr);
    return counter;
}

void ObjRefTable::Parse(ScriptReader& reader) {
    if (reader.IsWriteMode()) {
        WriteRoots(reader);
    } else {
        ReadRoots(reader);
    }
}

void ObjRefTable::ReadRoots(ScriptReader& reader) {
    while (!reader.IsEnd()) {
        reader.NextToken();
        // The end may show only after NextToken has looked for a word; without this check the
        // empty token would be reported as an unknown object.
        if (AtEndOfText(reader)) {
            break;
        }
        const Root* root = m_Roots;
        while (root && !reader.TokenIs(root->name)) {
            root = root->next;
        }
        if (root) {
            root->type->ReadWrite(reader, root->object);
        } else {
            RecordError(reader, "Object not recognised");
        }
    }
}

void ObjRefTable::WriteRoots(ScriptReader& reader) {
    for (const Root* root = m_Roots; root; root = root->next) {
        reader.WriteNewLine();
        reader.WriteWord(root->name);
        root->type->ReadWrite(reader, root->object);
    }
}

void RecordError(ScriptReader& reader, const char* message) {
    if (ObjRefTable* table = ObjRefTable::Of(reader)) {
        table->CountError();
    }
    reader.Error(message);
}

void RecordPrint(ScriptReader& reader, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stdout);
    // The finished text goes in as an argument, so percent signs inside it are not formatted a
    // second time.
    DebugPrint("%s", text);
    if (ObjRefTable* table = ObjRefTable::Of(reader)) {
        table->CountPrint();
    }
}
