/*
 * Keeps the reference lists through which a dying object clears the pointers held to it, and edits
 * the rows of a placement matrix. ObjectRef::Set links a reference into its target's list. The
 * destructor runs DropReferences, which empties that list from the tail.
 */
#include "core/Object.h"

ListNode* ListHead::Clear(ListNode* head) {
    while (head->next != head) {
        head->prev->Unlink();
    }
    head->next = head;
    head->prev = head;
    return head;
}

void ObjectRef::Set(Object* target) {
    m_Target = target;
    // A node in no list points at itself, so unlinking it changes nothing.
    Unlink();
    if (target) {
        AppendTo(&target->m_References);
    }
}

Object::~Object() { DropReferences(); }

void Object::DropReferences() {
    // Every node in the list is an ObjectRef: only ObjectRef::Set links nodes here.
    while (m_References.IsLinked()) {
        ObjectRef* last = static_cast<ObjectRef*>(m_References.prev);
        last->m_Target = nullptr;
        last->Unlink();
    }
    m_References.next = &m_References;
    m_References.prev = &m_References;
}

bool Object::IsA(const uint32_t*) const { return false; }

bool Object::Enable() {
    if (m_Locked) {
        return false;
    }
    m_Enabled = 1;
    return true;
}

void PositionedObject::SetPosition(const Vec3& position) {
    m_Matrix.m[12] = position.x;
    m_Matrix.m[13] = position.y;
    m_Matrix.m[14] = position.z;
}

void PositionedObject::SetRotation(const float rotation[12]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Elements 3, 7 and 11 keep their old values.
            m_Matrix.m[r * 4 + c] = rotation[r * 4 + c];
        }
    }
}

void PositionedObject::Translate(const Vec3& offset) {
    m_Matrix.m[12] += offset.x;
    m_Matrix.m[13] += offset.y;
    m_Matrix.m[14] += offset.z;
}
