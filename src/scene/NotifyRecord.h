#pragma once
// The record through which a scene instance learns that the renderer queued it.

#include <cstdint>

class NotifyOwner {
public:
    virtual ~NotifyOwner() = default;
    virtual void OnQueued() = 0;
};

struct NotifyRecord {
    uint32_t words[2];
    uint32_t count;
    NotifyOwner* owner;
};

// Called by the renderer after it queued an item that carries the record: the owner
// hears of it when the record's count is 1.
inline void GrNotifyQueued(const NotifyRecord* record) {
    if (record && record->count == 1 && record->owner) {
        record->owner->OnQueued();
    }
}
