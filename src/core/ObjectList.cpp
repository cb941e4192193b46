/*
 * Owns a chain of heap nodes that each carry one object, appended by Add, walked by Count and Get
 * in order of insertion, and freed with their objects by DeleteAll.
 */
#include "core/ObjectList.h"

#include <new>

bool ObjectList::Add(Object* object) {
    ObjectListNode* node = new (std::nothrow) ObjectListNode;
    // On failure the object is not taken over and stays the caller's.
    if (node == nullptr) return false;
    node->object = object;
    node->AppendTo(&m_Head);
    return true;
}

int32_t ObjectList::Count() const {
    int32_t n = 0;
    for (const ListNode* p = m_Head.next; p != &m_Head; p = p->next) ++n;
    return n;
}

Object* ObjectList::Get(int32_t index) const {
    int32_t n = 0;
    for (const ListNode* p = m_Head.next; p != &m_Head; p = p->next, ++n) {
        if (n == index) return static_cast<const ObjectListNode*>(p)->object;
    }
    return nullptr;
}

void ObjectList::DeleteAll(ObjectList* list) {
    if (list == nullptr) return;
    while (!list->m_Head.IsEmpty()) {
        ObjectListNode* node = static_cast<ObjectListNode*>(list->m_Head.next);
        node->Unlink();
        delete node->object;
        delete node;
    }
}
