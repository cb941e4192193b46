#pragma once
// Reflected records: records that describe their fields by name, so that one generic
// routine reads a whole tree of them from text (and writes it back) in the token
// syntax of the ScriptReader. The trading world's text file is read this way.
//
// Text grammar (tokens are the ScriptReader's; "[", "]", "{" and "}" must stand apart):
//   file   := { rootName record }
//   record := "{" { memberName value | "#REF" name } "}"
//   value  := one token (int, float, word) | nothing (flag) | record
//   array item := memberName "[" index "]" value   (a negative index: last index + 1)
//   reference  := one token naming a record that an earlier "#REF" named
// Members may come in any order and any number of times; the last value wins. A record's
// OnRead runs after its closing brace. Errors are reported and reading goes on.
//
// Value types are stateless objects with two operations, read-or-write and size. A
// record type's descriptor (TypeDesc) is a value type too; it holds the record's member
// descriptors (MemberDesc.h). Addresses handed to a value type are the value's own
// address, except for records: a record value is always passed as its ReflectedRecord
// base, so that descriptors may cast back safely.

#include <cstdint>

class ScriptReader;
class MemberDesc;
class TypeDesc;

class ValueType {
public:
    constexpr ValueType() = default;
    ValueType(const ValueType&) = delete;
    ValueType& operator=(const ValueType&) = delete;
    virtual ~ValueType() = default;

    // Reads the value at the address from the reader, or writes it, by the reader's mode.
    virtual void ReadWrite(ScriptReader& reader, void* address) const = 0;
    // Bytes the value takes.
    virtual int32_t GetSize() const = 0;
    // True when writing the value at the address would give nothing to read back, so
    // that its member is left out of the written text (a flag that is not set).
    virtual bool IsUnsetFlag(const void* /*address*/) const { return false; }
};

// One byte, set by naming the member (no value token); writes nothing, so only a set
// flag's member is written (its name alone).
class FlagType final : public ValueType {
public:
    constexpr FlagType() = default;
    void ReadWrite(ScriptReader& reader, void* address) const override;
    int32_t GetSize() const override { return 1; }
    bool IsUnsetFlag(const void* address) const override {
        return *static_cast<const uint8_t*>(address) == 0;
    }
};

// A signed integer read as atoi. The standard width is 4 bytes; narrower fields (1 or 2
// bytes) take the low bytes of the value, least significant first, and nothing beyond.
class IntType final : public ValueType {
public:
    explicit constexpr IntType(int32_t bytes) : m_Bytes(bytes) {}
    void ReadWrite(ScriptReader& reader, void* address) const override;
    int32_t GetSize() const override { return m_Bytes; }

private:
    int32_t m_Bytes;
};

// A 32-bit float read as atof; written with "%f".
class FloatType final : public ValueType {
public:
    constexpr FloatType() = default;
    void ReadWrite(ScriptReader& reader, void* address) const override;
    int32_t GetSize() const override { return 4; }
};

// 8-bit text in place: 16 bytes by default, or the room the field has. A word longer
// than 15 characters (or than the room) is reported; it is cut to the room and always
// terminated.
class CharArray final : public ValueType {
public:
    static constexpr int32_t STANDARD_BYTES = 16;
    static constexpr int32_t REPORT_LENGTH = 15;
    explicit constexpr CharArray(int32_t bytes = STANDARD_BYTES) : m_Bytes(bytes) {}
    void ReadWrite(ScriptReader& reader, void* address) const override;
    int32_t GetSize() const override { return m_Bytes; }

private:
    int32_t m_Bytes;
};

// The built-in value types.
extern const FlagType g_FlagType;
extern const IntType g_IntType;      // 4 bytes
extern const IntType g_ByteIntType;  // the low byte of the value
extern const IntType g_ShortIntType; // the low two bytes of the value
extern const FloatType g_FloatType;
extern const CharArray g_CharArray; // 16 bytes

// The base of every record that a TypeDesc describes.
class ReflectedRecord {
public:
    ReflectedRecord() = default;
    ReflectedRecord(const ReflectedRecord&) = default;
    ReflectedRecord& operator=(const ReflectedRecord&) = default;
    virtual ~ReflectedRecord() = default;

    // Reads or writes this record through its own descriptor.
    virtual void ReadWrite(ScriptReader& reader);
    // Called after the record's closing brace has been read.
    virtual void OnRead() {}
    // The descriptor of the record's class.
    virtual const TypeDesc& GetTypeDesc() const = 0;
};

// A record type's descriptor: a singly linked list of members, newest first.
class TypeDesc final : public ValueType {
public:
    // `base` is the descriptor of the class this record type extends (its members are
    // listed again here); references to `base` accept records of this type.
    TypeDesc(const char* name, int32_t size, const TypeDesc* base = nullptr);
    ~TypeDesc() override;

    // Pushes the member on the front of the list; the descriptor owns it. A null member
    // (allocation failure) is logged and ignored.
    void AddMember(MemberDesc* member);

    // The value-type form: the address is a ReflectedRecord.
    void ReadWrite(ScriptReader& reader, void* address) const override;
    void ReadWrite(ScriptReader& reader, ReflectedRecord* record) const;
    int32_t GetSize() const override { return m_Size; }

    const char* GetName() const { return m_Name; }
    const TypeDesc* GetBase() const { return m_Base; }
    // This type, or a type that extends it down to `other`.
    bool IsA(const TypeDesc& other) const;
    // The first member (from the front of the list) with that name, or null.
    MemberDesc* FindMember(const char* name) const;
    MemberDesc* GetFirstMember() const { return m_First; }
    // Sets every array member's shared last index back to 0 (as when built).
    void ResetArrayIndices() const;

private:
    void Read(ScriptReader& reader, ReflectedRecord* record) const;
    void Write(ScriptReader& reader, ReflectedRecord* record) const;

    const char* m_Name;
    int32_t m_Size;
    const TypeDesc* m_Base;
    MemberDesc* m_First;
};

// The address a value type expects for a field: records go as their ReflectedRecord base.
void* RecordValueAddress(ReflectedRecord* record);
