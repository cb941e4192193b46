#pragma once
// What a state that wants a cut-scene fills in (CutSceneRequest), the per-mover
// animation overrides it may hand over, the reply record a state passes with its line
// requests, and the hooks around a cut-scene (begin and end cover, finished callback).
//
// Messages to "CutSceneState" carry their number in GSMessage::code and, for the
// messages that need one, the asking state's reply record as a handle in
// GSMessage::value (CutSceneReplyRecord::Handle; 0 for none).

#include "camera/cutscene/CutSceneData.h"

#include <cstdint>

class T_ARCBANK;

struct CutSceneRequest {
    CutSceneRequest();
    // The extra ids -1, the flags to their defaults, the name empty (buttons and banks kept).
    void Reset();
    void Copy(const CutSceneRequest& other) { *this = other; }

    int32_t skipButtons[CutScene::SKIP_BUTTONS];
    int32_t extraIds[CutScene::EXTRA_IDS];
    T_ARCBANK* sceneBank = nullptr;
    T_ARCBANK* dataBank = nullptr;
    T_ARCBANK* soundBank = nullptr;
    uint8_t skipWhenReady = 0;
    const struct MoverOverride* moverOverrides = nullptr;
    int32_t ownerTag = -1;
    uint8_t noEndCover = 1;
    uint8_t userCamera = 0;
    char replyStateName[CutScene::REPLY_NAME_LENGTH] = {};
    uint8_t holdStart = 0;
    uint8_t placeActors = 1;
    uint8_t coverStart = 1;
};

// One override of a mover entry's animation; a list ends with a record whose key is
// below 0.
struct MoverOverride {
    int32_t key = -1;
    int32_t moverId = 0;
    int32_t blockCode = 0; // line + 256 x sub-line
    uint8_t deactivate = 0;
    int32_t variant = -1;
};

// The asking state's record for a line request: sent back (text and value) when the
// requested block ends, or at once when the block does not exist.
struct CutSceneReplyRecord {
    CutSceneReplyRecord();
    ~CutSceneReplyRecord();
    CutSceneReplyRecord(const CutSceneReplyRecord&) = delete;
    CutSceneReplyRecord& operator=(const CutSceneReplyRecord&) = delete;

    // The record's handle for a message (0 when the table of live records was full).
    int32_t Handle() const { return handle; }
    // The live record of a handle, or null.
    static CutSceneReplyRecord* FromHandle(int32_t handle);

    char text[CutScene::REPLY_NAME_LENGTH] = {};
    int32_t value = 0;
    uint8_t toSender = 0;
    uint8_t pending = 0;
    int32_t ownerTag = -1;

private:
    int32_t handle = 0;
};

// The hooks a requesting state installs: the begin hook covers the screen (a fade or a
// load screen), the end hook uncovers it; the finished callback is taken (and cleared)
// by the next cut-scene, which calls it with its finish value when it is cleaned up.
using CutSceneHook = void (*)();
using CutSceneFinishedCallback = void (*)(int32_t value);
extern CutSceneHook g_CutSceneBeginHook;
extern CutSceneHook g_CutSceneEndHook;
extern CutSceneFinishedCallback g_CutSceneFinishedCallback;
// The depth of the two black bars the playing cut-scene draws (not in widescreen).
extern int32_t g_CutSceneBarDepth;

namespace CutScene {

// The records of an override list that are looked at (a list without its end record
// stops there).
constexpr int32_t MAX_OVERRIDES = 256;

// Applies a list of overrides to the record's mover entries: multi-arc names, the
// variant names and the block suffix "-n" (n the block the code names). A code whose
// line or block is outside the tables leaves the names alone (logged); names are built
// bounded in their 64-character fields. Returns the number of overrides applied.
int32_t ApplyMoverOverrides(CutSceneData& data, const MoverOverride* overrides);

} // namespace CutScene
