#pragma once
// A message between states: a short colon-separated text ("EXIT:QUITGAME:Y") and a few
// numbers, broadcast by state name into the receivers' bounded queues.

#include <cstdint>

namespace States {

class BaseState;

struct GSMessage {
    enum { TextCapacity = 32 }; // at most 31 characters and the terminator

    BaseState* sender = nullptr; // not owning; set by the broadcast
    int32_t value = 0;
    char text[TextCapacity] = {};
    int32_t code = 0;     // -1 in a text broadcast without code; menu codes 1-4, 259-261
    uint32_t fromMenu = 0; // 1 when a menu dialog sent it
    uint32_t itemId = 0;   // id of the sending menu item list
    int8_t priority = 0;   // set by the receiver; higher first; negative drops it
    bool pending = false;  // the queue slot holds an unhandled message

    // Copies at most 31 characters of text (null gives an empty text).
    void SetText(const char* newText);
    // Same value, code, fromMenu, itemId, priority and text.
    bool SameContent(const GSMessage& other) const;
};

} // namespace States
