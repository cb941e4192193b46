#pragma once
// The object base of the game objects that others may point at.
//
// `Object` gives every derived class the same virtual hooks (render, reset, think,
// update, enable/disable/lock), a type test without RTTI, and safe back-pointers: an
// `ObjectRef` that points at an object is linked into that object's reference list and
// is cleared when the object is destroyed.
//
// Type test: every class that answers type tests owns one static u32, its type word.
// The word's address is the class's tag; the word's value is what GetType returns (0
// for almost every class; the physics world's collision bodies keep a shape number
// there). A class declares its word and its type-test overrides with
// GV_OBJECT_CLASS(Class, Base); ObjectCast<T>(object) is the checked downcast.

#include "core/Maths.h"

#include <cstdint>

// One link of an intrusive circular two-way list. A node that is in no list points at
// itself with both links; so does an empty list's head.
struct ListNode {
    ListNode* next;
    ListNode* prev;

    ListNode() : next(this), prev(this) {}
    // Links are never copied: a copy starts unlinked.
    ListNode(const ListNode&) : next(this), prev(this) {}
    ListNode& operator=(const ListNode&) { return *this; }

    bool IsLinked() const { return next != this; }
    // Takes the node out of its list and leaves it pointing at itself.
    void Unlink() {
        next->prev = prev;
        prev->next = next;
        next = this;
        prev = this;
    }
    // Appends the node at the tail of the list whose head is `head`.
    void AppendTo(ListNode* head) {
        next = head;
        prev = head->prev;
        head->prev->next = this;
        head->prev = this;
    }
};

// Heads of lists whose owner is not an Object (world and vehicle lists, static lists).
struct ListHead : ListNode {
    // Empties the list: while it is not empty, takes its last node, unlinks it and makes
    // it point at itself; then leaves the head pointing at itself and returns it. The
    // nodes' other fields (a reference's target, for one) are left as they were.
    static ListNode* Clear(ListNode* head);
    bool IsEmpty() const { return next == this; }
};

class Object;

// A weak reference to an Object, held by value in the object that uses it. While its
// target is set the node is linked into the target's reference list; destroying the
// target sets the target to null. Destroying the reference unlinks it.
class ObjectRef : public ListNode {
public:
    ObjectRef() : m_Target(nullptr) {}
    explicit ObjectRef(Object* target) : m_Target(nullptr) { Set(target); }
    ObjectRef(const ObjectRef& other) : ListNode(), m_Target(nullptr) { Set(other.m_Target); }
    ObjectRef& operator=(const ObjectRef& other) {
        if (this != &other) {
            Set(other.m_Target);
        }
        return *this;
    }
    ~ObjectRef() { Set(nullptr); }

    // Points the reference at `target` (null clears it): unlinks the node from the list
    // it is in and appends it at the tail of the new target's list.
    void Set(Object* target);
    Object* Get() const { return m_Target; }
    Object* operator->() const { return m_Target; }
    explicit operator bool() const { return m_Target != nullptr; }

private:
    friend class Object;
    Object* m_Target;
};

class Object {
public:
    static inline uint32_t s_TypeWord = 0;

    Object() : m_Enabled(1), m_Visible(1), m_Locked(0) {}
    // A copy has the flags of its source and no references of its own.
    Object(const Object& other) : m_Enabled(other.m_Enabled), m_Visible(other.m_Visible), m_Locked(other.m_Locked) {}
    Object& operator=(const Object& other) {
        m_Enabled = other.m_Enabled;
        m_Visible = other.m_Visible;
        m_Locked = other.m_Locked;
        return *this;
    }
    // Clears every reference that points at the object.
    virtual ~Object();

    // True when `tag` is the address of the type word of the object's class or of a
    // class above it. The root answers false for every tag.
    virtual bool IsA(const uint32_t* tag) const;
    // The size in bytes of the object's own class.
    virtual uint32_t GetSize() const { return static_cast<uint32_t>(sizeof(Object)); }
    // Draw hook: whether something was drawn.
    virtual bool Render() { return false; }
    virtual void Reset() {}
    // The low-rate update the world hands out to a share of its objects each step.
    virtual void Think() {}
    // The per-step update.
    virtual void Update() {}
    virtual bool IsEnabled() const { return m_Enabled != 0; }
    // A part handed to a vehicle with its type's object list attaches itself to it; the
    // value comes with the list. Nothing for the root.
    virtual void AttachTo(Object* /*owner*/, uint32_t /*value*/) {}
    // Refused (false, nothing changed) while the object is locked.
    virtual bool Enable();
    virtual void Disable() { m_Enabled = 0; }
    virtual void SetLocked(bool locked) { m_Locked = locked ? 1 : 0; }
    // The value of the class's type word.
    virtual uint32_t GetType() const { return s_TypeWord; }

    // The second flag byte: the world draws only movers whose visible flag is set.
    bool IsVisible() const { return m_Visible != 0; }
    void SetVisible(bool visible) { m_Visible = visible ? 1 : 0; }
    bool IsLocked() const { return m_Locked != 0; }
    // Whether any reference points at the object.
    bool IsReferenced() const { return m_References.IsLinked(); }
    // Every reference to the object lets go of it (a pooled object taken back).
    void DropReferences();

    // The chain of tags for derived classes: Object's own word ends every chain.
    static bool TypeChainHas(const uint32_t* tag) { return tag == &s_TypeWord; }

private:
    friend class ObjectRef;
    ListHead m_References;
    uint8_t m_Enabled;
    uint8_t m_Visible;
    uint8_t m_Locked;
};

// Declares the type word of `Class` (derived from `Base`) and the overrides that answer
// type tests and the size. Place it in the public part of the class.
#define GV_OBJECT_CLASS(Class, Base)                                                                               \
    static inline uint32_t s_TypeWord = 0;                                                                        \
    static bool TypeChainHas(const uint32_t* tag) { return tag == &Class::s_TypeWord || Base::TypeChainHas(tag); } \
    bool IsA(const uint32_t* tag) const override { return Class::TypeChainHas(tag); }                              \
    uint32_t GetType() const override { return Class::s_TypeWord; }                                                \
    uint32_t GetSize() const override { return static_cast<uint32_t>(sizeof(Class)); }

// The object as a T when it is one (by its type test), else null.
template <class T>
T* ObjectCast(Object* object) {
    return object && object->IsA(&T::s_TypeWord) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* ObjectCast(const Object* object) {
    return object && object->IsA(&T::s_TypeWord) ? static_cast<const T*>(object) : nullptr;
}

// An Object with a 4 x 4 placement matrix (rows: x axis, y axis, z axis, position;
// points are row vectors).
class PositionedObject : public Object {
public:
    GV_OBJECT_CLASS(PositionedObject, Object)

    PositionedObject() : m_Matrix(Matrix4::Identity()) {}

    // The translation row.
    virtual void SetPosition(const Vec3& position);
    // The three axis rows from a rotation held as three rows of four floats (the
    // upper rows of a 4 x 4 matrix); the position stays.
    virtual void SetRotation(const float rotation[12]);
    virtual void SetMatrix(const Matrix4& matrix) { m_Matrix = matrix; }
    // Adds a vector to the translation row.
    virtual void Translate(const Vec3& offset);

    const Matrix4& GetMatrix() const { return m_Matrix; }
    void GetMatrix(Matrix4* out) const { *out = m_Matrix; }
    Vec3 GetPosition() const { return Vec3{m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14]}; }

protected:
    Matrix4 m_Matrix;
};
