#pragma once
// A list of objects handed from one owner to another (a mover type's list of objects
// for the vehicle its script makes): intrusive {next, previous, object} nodes on a head.

#include "core/Object.h"

struct ObjectListNode : ListNode {
    Object* object = nullptr;
};

class ObjectList {
public:
    ObjectList() = default;
    ~ObjectList() { DeleteAll(this); }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Appends a new node for the object (the list owns it from now on); false when the
    // node cannot be made.
    bool Add(Object* object);
    int32_t Count() const;
    Object* Get(int32_t index) const;
    bool IsEmpty() const { return m_Head.IsEmpty(); }

    // Empties the list, deleting each object and its node; nothing for a null list.
    static void DeleteAll(ObjectList* list);

private:
    ListHead m_Head;
};
