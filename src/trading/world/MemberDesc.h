#pragma once
// Member descriptors: how one member of a reflected record is read and written.
//
// Each kind is built from the member's name (a constant string, not copied) and the
// field it addresses. Fields are named by C++ member pointers rather than byte offsets,
// so a descriptor reaches exactly the field of the record class it was built for.
//
//   ObjectMember        a field of any value type (int, float, flag, word, record)
//   StaticObjectMember  a value at a fixed address, whatever the record
//   ArrayMember         name "[" index "]" value into a fixed array
//   ClampedArrayMember  the same into an array held by pointer; indices are clamped
//   RefMember           a pointer to another record, named by "#REF"
//   CharArrayMember     text in place, skipped when empty on writing
//   AllocString         a heap copy of a word
//   ReaderMember        a function that reads the member itself
//
// The array kinds keep the last index read. It belongs to the descriptor, so it is
// shared by every record of the type and carries over from one record to the next.

#include "trading/world/ReflectedRecord.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ScriptReader;

class MemberDesc {
public:
    explicit MemberDesc(const char* name);
    MemberDesc(const MemberDesc&) = delete;
    MemberDesc& operator=(const MemberDesc&) = delete;
    virtual ~MemberDesc() = default;

    // Reads the member's value (the member's name has been read) or writes the member,
    // by the reader's mode, for the record at `record`.
    virtual void Handle(ScriptReader& reader, ReflectedRecord* record) = 0;
    // Array kinds: the shared last index back to 0.
    virtual void ResetLastIndex() {}

    const char* GetName() const { return m_Name; }
    int32_t GetNameLength() const { return m_Length; }
    MemberDesc* GetNext() const { return m_Next; }

private:
    friend class TypeDesc;
    const char* m_Name;
    MemberDesc* m_Next;
    int32_t m_Length;
};

// The address a value type expects for a field of type T.
template <class T> void* ValueAddress(T* field) {
    if constexpr (std::is_base_of_v<ReflectedRecord, T>) {
        return RecordValueAddress(static_cast<ReflectedRecord*>(field));
    } else {
        return static_cast<void*>(field);
    }
}

// --- Field of any value type -----------------------------------------------------------

class ValueMemberBase : public MemberDesc {
public:
    ValueMemberBase(const char* name, const ValueType& type) : MemberDesc(name), m_Type(type) {}
    void Handle(ScriptReader& reader, ReflectedRecord* record) override;

protected:
    virtual void* Address(ReflectedRecord* record) = 0;
    const ValueType& m_Type;
};

template <class R, class T> class ObjectMember final : public ValueMemberBase {
public:
    ObjectMember(const char* name, const ValueType& type, T R::*field)
        : ValueMemberBase(name, type), m_Field(field) {}

protected:
    void* Address(ReflectedRecord* record) override {
        return ValueAddress(&(static_cast<R*>(record)->*m_Field));
    }

private:
    T R::*m_Field;
};

class StaticObjectMember final : public ValueMemberBase {
public:
    // `address` as a value type expects it (see ValueAddress).
    StaticObjectMember(const char* name, const ValueType& type, void* address)
        : ValueMemberBase(name, type), m_Address(address) {}

protected:
    void* Address(ReflectedRecord*) override { return m_Address; }

private:
    void* m_Address;
};

// --- Arrays ----------------------------------------------------------------------------

class ArrayMemberBase : public MemberDesc {
public:
    ArrayMemberBase(const char* name, const ValueType& element, int32_t count, bool clamped)
        : MemberDesc(name), m_Element(element), m_Count(count), m_LastIndex(0), m_Clamped(clamped) {}
    void Handle(ScriptReader& reader, ReflectedRecord* record) override;
    void ResetLastIndex() override { m_LastIndex = 0; }
    int32_t GetLastIndex() const { return m_LastIndex; }
    int32_t GetCount() const { return m_Count; }

protected:
    // Element i (0 <= i < count) of the record's array; null when there is no array.
    virtual void* ElementAddress(ReflectedRecord* record, int32_t i) = 0;

private:
    void Read(ScriptReader& reader, ReflectedRecord* record);
    void Write(ScriptReader& reader, ReflectedRecord* record);

    const ValueType& m_Element;
    int32_t m_Count;
    int32_t m_LastIndex;
    bool m_Clamped;
};

template <class R, class E, size_t N> class ArrayMember final : public ArrayMemberBase {
public:
    ArrayMember(const char* name, const ValueType& element, E (R::*array)[N])
        : ArrayMemberBase(name, element, static_cast<int32_t>(N), false), m_Array(array) {}

protected:
    void* ElementAddress(ReflectedRecord* record, int32_t i) override {
        return ValueAddress(&(static_cast<R*>(record)->*m_Array)[i]);
    }

private:
    E (R::*m_Array)[N];
};

template <class R, class E> class ClampedArrayMember final : public ArrayMemberBase {
public:
    ClampedArrayMember(const char* name, const ValueType& element, int32_t count, E* R::*pointer)
        : ArrayMemberBase(name, element, count, true), m_Pointer(pointer) {}

protected:
    void* ElementAddress(ReflectedRecord* record, int32_t i) override {
        E* array = static_cast<R*>(record)->*m_Pointer;
        return array ? ValueAddress(array + i) : nullptr;
    }

private:
    E* R::*m_Pointer;
};

// --- References ------------------------------------------------------------------------

class RefMemberBase : public MemberDesc {
public:
    RefMemberBase(const char* name, const TypeDesc& target) : MemberDesc(name), m_Target(target) {}
    void Handle(ScriptReader& reader, ReflectedRecord* record) override;

protected:
    virtual ReflectedRecord* Get(ReflectedRecord* record) = 0;
    // `target` is a record of the member's target type (or of a type extending it).
    virtual void Set(ReflectedRecord* record, ReflectedRecord* target) = 0;
    const TypeDesc& m_Target;
};

template <class R, class T> class RefMember final : public RefMemberBase {
public:
    // `target` describes T (the type the field points at).
    RefMember(const char* name, T* R::*field, const TypeDesc& target)
        : RefMemberBase(name, target), m_Field(field) {}

protected:
    ReflectedRecord* Get(ReflectedRecord* record) override { return static_cast<R*>(record)->*m_Field; }
    void Set(ReflectedRecord* record, ReflectedRecord* target) override {
        static_cast<R*>(record)->*m_Field = static_cast<T*>(target);
    }

private:
    T* R::*m_Field;
};

// --- Text ------------------------------------------------------------------------------

class CharArrayMemberBase : public MemberDesc {
public:
    CharArrayMemberBase(const char* name, int32_t bytes) : MemberDesc(name), m_Type(bytes) {}
    void Handle(ScriptReader& reader, ReflectedRecord* record) override;

protected:
    virtual char* Text(ReflectedRecord* record) = 0;
    CharArray m_Type;
};

template <class R, size_t N> class CharArrayMember final : public CharArrayMemberBase {
public:
    CharArrayMember(const char* name, char (R::*text)[N])
        : CharArrayMemberBase(name, static_cast<int32_t>(N)), m_Text(text) {}

protected:
    char* Text(ReflectedRecord* record) override { return static_cast<R*>(record)->*m_Text; }

private:
    char (R::*m_Text)[N];
};

// The block is made with new[] and replaced (the old one freed, with a report) when the
// member is read again; the record frees it.
class AllocStringBase : public MemberDesc {
public:
    explicit AllocStringBase(const char* name) : MemberDesc(name) {}
    void Handle(ScriptReader& reader, ReflectedRecord* record) override;

protected:
    virtual char*& Pointer(ReflectedRecord* record) = 0;
};

template <class R> class AllocString final : public AllocStringBase {
public:
    AllocString(const char* name, char* R::*pointer) : AllocStringBase(name), m_Pointer(pointer) {}

protected:
    char*& Pointer(ReflectedRecord* record) override { return static_cast<R*>(record)->*m_Pointer; }

private:
    char* R::*m_Pointer;
};

// --- Custom reading --------------------------------------------------------------------

class ReaderMember final : public MemberDesc {
public:
    using Function = void (*)(ScriptReader& reader, ReflectedRecord* record);
    ReaderMember(const char* name, Function function) : MemberDesc(name), m_Function(function) {}
    // Read mode calls the function; write mode writes nothing.
    void Handle(ScriptReader& reader, ReflectedRecord* record) override;

private:
    Function m_Function;
};
