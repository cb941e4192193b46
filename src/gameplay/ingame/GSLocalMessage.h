#pragma once
// A request for a gameplay state: its type code (2 driving, 3 train, 5 sat-nav, 6 chase,
// 7 local encounter, 8 mission, 9 and 13 character loading, 11 restart into a mission,
// 12 forward or finish, 15 arrival summary, 17 trading post), the variant within the
// type, its arguments and the payload handed to the new state's constructor.

#include <cstdint>

namespace States {
class BaseState;
}

// The five words at the head of a local message's payload.
struct LocalStateParams {
    int32_t moverCount = 0;
    int32_t usesManager = 0;
    int32_t regionId = -1; // the region scan puts the region's id here
    int32_t graphicsBudget = 0; // bytes; 0 = the state's default
    int32_t regionKind = 0;
};

struct LocalPayload {
    LocalStateParams params;
    int32_t words[6] = {};    // left alone by the constructor; the states that need them set them
    uint8_t flags[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t zeros[2] = {};
    int32_t minusOnes[3] = {-1, -1, -1};
    int32_t zeros2[2] = {};
    uint8_t bytes[2] = {};
    // For type 8 the mission state to run (owned by the message until it is spawned).
    States::BaseState* state = nullptr;
};

class GSLocalMessage {
public:
    GSLocalMessage() { ClearPayload(); }
    // Every field back to its default: type 0, mode 0, extra and value -1, flags 0 and a
    // cleared payload.
    void ClearPayload();
    void CopyFrom(const GSLocalMessage& other) { *this = other; }
    // Payload word n: the first five are the parameters, then the six free words.
    int32_t PayloadWord(int n) const;
    void SetPayloadWord(int n, int32_t value);

    int32_t type = 0; // 0: the slot is free
    int32_t mode = 0; // a queued message never has mode 0
    int32_t extra = -1;
    int32_t value = -1;
    uint8_t fade = 0;
    uint8_t faded = 0;
    LocalPayload payload;
    float timePosted = 0.0f;
    int32_t position = -1;
};
