/*
 * Moves single members of a record between script text and memory, with the reader's mode choosing
 * the direction. Each Handle gets the field's address from its typed subclass, then passes the
 * value to a value type, to the reference table or to the reader itself. On reading, the member's
 * name has already been consumed; on writing, Handle puts out the name itself, so that an unset
 * member can be left out whole. Array descriptors also carry the last index from one call to the
 * next.
 */
#include "trading/world/MemberDesc.h"

#include "core/ScriptReader.h"
#include "trading/world/ObjRefTable.h"

#include <climits>
#include <cstdio>
#include <cstring>

// A null name becomes an empty one, so the length can be measured here. The name's text must
// outlive the descriptor, which keeps only the pointer.
MemberDesc::MemberDesc(const char* name)
    : m_Name(name ? name : ""), m_Next(nullptr), m_Length(static_cast<int32_t>(std::strlen(m_Name))) {}

namespace {

// Writes the member's name as the first word of its write form.
void WriteName(ScriptReader& reader, const MemberDesc& member) {
    reader.WriteWord(member.GetName());
}

// A bounded, terminated copy of text that may fill its field.
void WriteBoundedWord(ScriptReader& reader, const char* text, size_t room) {
    // A field filled to its last byte has no terminator, so the length is bounded by the room, or
    // by 255 to leave space in the copy. A full field of 32 characters gets its terminator at
    // copy[32].
    char copy[256];
    size_t length = strnlen(text, room < sizeof copy ? room : sizeof copy - 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    reader.WriteWord(copy);
}

} // namespace

// --- Fields of a value type ------------------------------------------------------------

void ValueMemberBase::Handle(ScriptReader& reader, ReflectedRecord* record) {
    void* address = Address(record);
    if (address == nullptr) {
        return;
    }
    if (reader.IsWriteMode()) {
        // Tested before the name is written, since a name without its value could not be taken
        // back.
        if (m_Type.IsUnsetFlag(address)) {
            return;
        }
        WriteName(reader, *this);
    }
    m_Type.ReadWrite(reader, address);
}

// --- Arrays ----------------------------------------------------------------------------

void ArrayMemberBase::Handle(ScriptReader& reader, ReflectedRecord* record) {
    if (reader.IsWriteMode()) {
        Write(reader, record);
    } else {
        Read(reader, record);
    }
}

// Reads "[", the index, "]" and then the value. A missing bracket is reported and ends the member
// with the element untouched.
void ArrayMemberBase::Read(ScriptReader& reader, ReflectedRecord* record) {
    reader.NextToken();
    if (!reader.TokenIs("[")) {
        RecordPrint(reader, "ERROR: Expected [, found %s\n", reader.GetToken());
        return;
    }
    int64_t index = reader.ReadInt();
    // A negative index means the element after the last one read: after [3], an index of -1
    // becomes 4. The sum is made in 64 bits so that it cannot overflow.
    if (index < 0) {
        index = static_cast<int64_t>(m_LastIndex) + 1;
    }
    // The shared last index keeps the index read, held within its own range.
    m_LastIndex = index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index);
    reader.NextToken();
    if (!reader.TokenIs("]")) {
        RecordPrint(reader, "ERROR: Expected ], found %s\n", reader.GetToken());
        return;
    }
    if (index >= m_Count) {
        // A fixed array refuses the index and leaves the value unread. A clamped one goes on with
        // its last element: with 4 elements, index 9 becomes 3. With a count of 0 the result is
        // -1, which the test before ElementAddress catches.
        if (!m_Clamped) {
            RecordPrint(reader, "ERROR: index %lld outside range [0,%d]\n", static_cast<long long>(index),
                        m_Count - 1);
            return;
        }
        char message[160];
        std::snprintf(message, sizeof message,
                      "index %lld outside range [0,%d]\nit has been limited to the range\n",
                      static_cast<long long>(index), m_Count - 1);
        RecordError(reader, message);
        index = m_Count - 1;
    }
    void* element = index >= 0 ? ElementAddress(record, static_cast<int32_t>(index)) : nullptr;
    if (element == nullptr) {
        // No array to read into (a clamped array without its block, or of no elements).
        RecordError(reader, "array member has no elements to read into");
        return;
    }
    m_Element.ReadWrite(reader, element);
}

void ArrayMemberBase::Write(ScriptReader& reader, ReflectedRecord* record) {
    for (int32_t i = 0; i < m_Count; ++i) {
        void* element = ElementAddress(record, i);
        if (element == nullptr) {
            return;
        }
        // Unset flags leave gaps in the written list; each element carries its own index, so the
        // rest still read back into the right places.
        if (m_Element.IsUnsetFlag(element)) {
            continue;
        }
        char word[160];
        std::snprintf(word, sizeof word, "%s%s%d%s", GetName(), "[", i, "]");
        reader.WriteNewLine();
        reader.WriteWord(word);
        m_Element.ReadWrite(reader, element);
    }
}

// --- References ------------------------------------------------------------------------

void RefMemberBase::Handle(ScriptReader& reader, ReflectedRecord* record) {
    ObjRefTable* table = ObjRefTable::Of(reader);
    if (reader.IsWriteMode()) {
        ReflectedRecord* target = Get(record);
        if (target == nullptr) {
            return; // nothing to name: a null reference is left out
        }
        WriteName(reader, *this);
        reader.WriteSpace();
        const ObjRefTable::Named* named = table ? table->FindEntry(nullptr, target) : nullptr;
        if (named) {
            reader.WriteWord(named->name);
        } else {
            reader.WriteRaw(";ERROR,refnotfound");
            RecordError(reader, "#REF not found");
        }
        return;
    }
    reader.NextToken();
    const ObjRefTable::Named* named = table ? table->FindEntry(reader.GetToken(), nullptr) : nullptr;
    if (named == nullptr) {
        RecordError(reader, "#REF not found");
        return;
    }
    // A name given to a record of another type would point the field at the wrong kind
    // of record.
    if (named->type == nullptr || !named->type->IsA(m_Target)) {
        RecordError(reader, "#REF names a record of another type");
        return;
    }
    Set(record, named->object);
}

// --- Text ------------------------------------------------------------------------------

void CharArrayMemberBase::Handle(ScriptReader& reader, ReflectedRecord* record) {
    char* text = Text(record);
    if (reader.IsWriteMode()) {
        // Empty text is left out name and all, so reading the script back leaves that field as it
        // was.
        if (text[0] == '\0') {
            return;
        }
        WriteName(reader, *this);
        reader.WriteSpace();
        WriteBoundedWord(reader, text, static_cast<size_t>(m_Type.GetSize()));
        return;
    }
    m_Type.ReadWrite(reader, text);
}

void AllocStringBase::Handle(ScriptReader& reader, ReflectedRecord* record) {
    // A reference to the record's own pointer, so the assignments below change the record.
    char*& pointer = Pointer(record);
    if (reader.IsWriteMode()) {
        if (pointer == nullptr) {
            return;
        }
        WriteName(reader, *this);
        reader.WriteSpace();
        reader.WriteWord(pointer);
        return;
    }
    reader.NextToken();
    if (pointer != nullptr) {
        RecordError(reader,
                    "AllocString already allocated (or non zero)\n attempting to free before re-allocating");
        delete[] pointer;
        // Cleared at once, so the record does not hold a freed block if the allocation below
        // fails.
        pointer = nullptr;
    }
    const size_t length = std::strlen(reader.GetToken());
    char* block = new char[length + 1];
    if (block == nullptr) {
        RecordError(reader, "AllocString: out of memory");
        return;
    }
    std::memcpy(block, reader.GetToken(), length + 1);
    pointer = block;
}

void ReaderMember::Handle(ScriptReader& reader, ReflectedRecord* record) {
    // A member without a function reads nothing, so its value stays in the script for whoever
    // reads next.
    if (!reader.IsWriteMode() && m_Function) {
        m_Function(reader, record);
    }
}
