/*
 * Turns text into records and back, one value at a time, with the reader's mode choosing the
 * direction. A record's virtual descriptor lookup leads to its TypeDesc, whose read loop matches
 * each word to a member and lets that member handle its own value, which may be another record.
 * Writing walks the same member list. Names given by #REF go into the ObjRefTable that belongs to
 * the reader, so references are resolved per reader and not per descriptor. Problems in the text
 * are reported through RecordError and the loop carries on, except at the end of the text.
 */
#include "trading/world/ReflectedRecord.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "trading/world/MemberDesc.h"
#include "trading/world/ObjRefTable.h"

#include <cstdio>
#include <cstring>

// The constructors are constexpr, so these objects are ready before any dynamic initialisation and
// descriptors built at start-up in other files can use them.
const FlagType g_FlagType;
const IntType g_IntType(4);
const IntType g_ByteIntType(1);
const IntType g_ShortIntType(2);
const FloatType g_FloatType;
const CharArray g_CharArray;

void* RecordValueAddress(ReflectedRecord* record) {
    return static_cast<void*>(record);
}

namespace {

// Valid only for an address that RecordValueAddress made: a void pointer keeps no type, so the
// address of a derived object whose base lies at another offset would come back wrong.
ReflectedRecord* RecordAt(void* address) {
    return static_cast<ReflectedRecord*>(address);
}

// A blank, then the text.
void WriteBlankAnd(ScriptReader& reader, const char* text) {
    reader.WriteSpace();
    reader.WriteRaw(text);
}

} // namespace

// --- Value types -----------------------------------------------------------------------

void FlagType::ReadWrite(ScriptReader& reader, void* address) const {
    if (!reader.IsWriteMode()) {
        *static_cast<uint8_t*>(address) = 1;
    }
}

// Narrow fields are written without sign extension: a one-byte field holding -1 is written as 255,
// and reading 255 restores the same byte. On reading, high bytes are dropped without a report, so
// 300 in a one-byte field becomes 44.
void IntType::ReadWrite(ScriptReader& reader, void* address) const {
    uint8_t* bytes = static_cast<uint8_t*>(address);
    if (reader.IsWriteMode()) {
        int32_t value = 0;
        if (m_Bytes >= 4) {
            std::memcpy(&value, bytes, sizeof value);
        } else {
            for (int32_t i = 0; i < m_Bytes; ++i) {
                value |= static_cast<int32_t>(bytes[i]) << (8 * i);
            }
        }
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        WriteBlankAnd(reader, text);
        return;
    }
    const int32_t value = reader.ReadInt();
    if (m_Bytes >= 4) {
        std::memcpy(bytes, &value, sizeof value);
        return;
    }
    // Shifting the unsigned form keeps the result well defined for negatives: -2 in a two-byte
    // field is stored as 254, then 255.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t i = 0; i < m_Bytes; ++i) {
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

void FloatType::ReadWrite(ScriptReader& reader, void* address) const {
    float* value = static_cast<float*>(address);
    if (reader.IsWriteMode()) {
        char text[64];
        // Six decimals are kept, so a value such as 0.0000001 is written as zero. The largest
        // finite float needs 39 digits before the point and still fits the buffer.
        std::snprintf(text, sizeof text, "%f", static_cast<double>(*value));
        WriteBlankAnd(reader, text);
        return;
    }
    *value = reader.ReadFloat();
}

void CharArray::ReadWrite(ScriptReader& reader, void* address) const {
    char* text = static_cast<char*>(address);
    if (m_Bytes < 1) {
        return;
    }
    if (reader.IsWriteMode()) {
        // Between double quotes; the reader has no escape for a quote inside.
        size_t length = strnlen(text, static_cast<size_t>(m_Bytes));
        reader.WriteSpace();
        reader.WriteRaw("\"");
        // A quote inside would end the token early and shift everything after it, so the text is
        // given up and an empty pair of quotes keeps the member's single value token in place.
        if (std::memchr(text, '"', length) != nullptr) {
            DebugPrint("CharArray: text holding '\"' written empty: %.*s\n", static_cast<int>(length), text);
        } else {
            // The field may be full with no terminator, so a terminated copy is what gets written,
            // cut at 255 characters.
            char copy[256];
            length = length < sizeof copy ? length : sizeof copy - 1;
            std::memcpy(copy, text, length);
            copy[length] = '\0';
            reader.WriteRaw(copy);
        }
        reader.WriteRaw("\"");
        return;
    }
    reader.NextToken();
    const char* word = reader.GetToken();
    size_t length = std::strlen(word);
    const size_t room = static_cast<size_t>(m_Bytes - 1);
    // Reporting and cutting are separate. In a 32-byte field a 20-letter word is reported but kept
    // whole; in an 8-byte field it is reported and cut to 7 letters.
    if (length > static_cast<size_t>(REPORT_LENGTH) || length > room) {
        RecordError(reader, "word too long for CharArray\n");
    }
    if (length > room) {
        length = room;
    }
    std::memcpy(text, word, length);
    text[length] = '\0';
}

// --- Records ---------------------------------------------------------------------------

void ReflectedRecord::ReadWrite(ScriptReader& reader) {
    GetTypeDesc().ReadWrite(reader, this);
}

// The name is kept as a pointer, not copied, so it must outlive the descriptor.
TypeDesc::TypeDesc(const char* name, int32_t size, const TypeDesc* base)
    : m_Name(name ? name : ""), m_Size(size), m_Base(base), m_First(nullptr) {}

TypeDesc::~TypeDesc() {
    while (m_First) {
        MemberDesc* next = m_First->m_Next;
        delete m_First;
        m_First = next;
    }
}

void TypeDesc::AddMember(MemberDesc* member) {
    if (member == nullptr) {
        DebugPrint("TypeDesc %s: out of memory adding a member\n", m_Name);
        return;
    }
    // Pushing on the front means that, of two members with one name, FindMember meets the one
    // added last, and that Write puts members out in the reverse of the order they were added.
    member->m_Next = m_First;
    m_First = member;
}

// Descriptors are compared by address, so each record type must have exactly one.
bool TypeDesc::IsA(const TypeDesc& other) const {
    for (const TypeDesc* t = this; t; t = t->m_Base) {
        if (t == &other) {
            return true;
        }
    }
    return false;
}

MemberDesc* TypeDesc::FindMember(const char* name) const {
    // Length and first character first: most tokens differ there.
    const size_t length = std::strlen(name);
    for (MemberDesc* m = m_First; m; m = m->m_Next) {
        if (static_cast<size_t>(m->m_Length) == length && m->m_Name[0] == name[0] &&
            std::memcmp(m->m_Name, name, length) == 0) {
            return m;
        }
    }
    return nullptr;
}

// The indices sit in the descriptors, which all records of a type share; without a reset, a
// negative index carries on from the array items read before.
void TypeDesc::ResetArrayIndices() const {
    for (MemberDesc* m = m_First; m; m = m->m_Next) {
        m->ResetLastIndex();
    }
}

void TypeDesc::ReadWrite(ScriptReader& reader, void* address) const {
    ReadWrite(reader, RecordAt(address));
}

void TypeDesc::ReadWrite(ScriptReader& reader, ReflectedRecord* record) const {
    if (record == nullptr) {
        return;
    }
    if (reader.IsWriteMode()) {
        Write(reader, record);
    } else {
        Read(reader, record);
    }
}

void TypeDesc::Read(ScriptReader& reader, ReflectedRecord* record) const {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        RecordError(reader, "ERROR expecting {, assuming { and continuing");
    }
    for (;;) {
        reader.NextToken();
        // Checked before the word is used, since text cut short has no closing brace to end the
        // loop.
        if (AtEndOfText(reader)) {
            RecordError(reader, "end of text inside a record");
            break;
        }
        const char* token = reader.GetToken();
        // Member names are tried first, so a member named like one of the special words below
        // would hide it.
        if (MemberDesc* member = FindMember(token)) {
            member->Handle(reader, record);
            continue;
        }
        if (reader.TokenIs("}")) {
            break;
        }
        if (reader.TokenIs("#REF")) {
            reader.NextToken();
            if (AtEndOfText(reader)) {
                RecordError(reader, "end of text inside a record");
                break;
            }
            ObjRefTable* table = ObjRefTable::Of(reader);
            // The descriptor is stored with the record so that the name carries its type as well
            // as its address.
            if (table == nullptr || !table->AddName(reader.GetToken(), record, this)) {
                RecordError(reader, "#REF name not kept");
            }
            continue;
        }
        // Only this word is skipped. Its value comes round as the next word, so an unknown "Foo
        // 12" is normally reported twice.
        RecordError(reader, "word not recognised");
    }
    // Runs on both ways out of the loop, so a record cut off by the end of the text gets it too,
    // with only the members read so far.
    record->OnRead();
}

void TypeDesc::Write(ScriptReader& reader, ReflectedRecord* record) const {
    reader.WriteNewLine();
    reader.WriteRaw("{");
    reader.IndentIn();
    reader.WriteNewLine();
    if (ObjRefTable* table = ObjRefTable::Of(reader)) {
        // The name is written ahead of the members because a reference can only use a name already
        // read; records nested inside this one can then refer back to it.
        const ObjRefTable::Named* named = table->FindEntry(nullptr, record);
        if (named == nullptr) {
            // The search for a free name starts one past the last number used, and the result is
            // stored back so the next record goes on from there. The entry is then looked up
            // again; if there is still none, the record is written without a name.
            reader.SetNameCounter(table->MakeFreeName(record, reader.GetNameCounter() + 1));
            named = table->FindEntry(nullptr, record);
        }
        if (named) {
            reader.WriteRaw("#REF");
            reader.WriteSpace();
            reader.WriteWord(named->name);
        }
    }
    for (MemberDesc* m = m_First; m; m = m->m_Next) {
        reader.WriteNewLine();
        m->Handle(reader, record);
    }
    reader.IndentOut();
    reader.WriteNewLine();
    reader.WriteRaw("}");
    reader.WriteNewLine();
}
