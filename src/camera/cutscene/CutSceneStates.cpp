// The two states before a cut-scene plays: DoCutSceneState covers the screen and hands
// over; CutSceneDataRead reads the ".cut" script through the level-script runner and
// spawns the CutSceneState beside itself (or copies the record into a target). A file
// that cannot be read or played finishes the request at once: the reply state hears
// "FINISHEDCUTSCENE", the finished callback runs and the cover is taken away.

#include "camera/cutscene/CutSceneState.h"

#include <cstdio>

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "world/land/GameLoadScript.h"

DoCutSceneState::DoCutSceneState(const char* name, T_ARCBANK* dataBank, const CutSceneRequest& req, int32_t value)
    : bank(dataBank), finishValue(value), request(req) {
    SetName("DoCutSceneState");
    DebugPrint(" ******************  Cutscene with %s ************\n", name ? name : "");
    StrCopyCut(cutSceneName, sizeof(cutSceneName), name ? name : "");
}

void DoCutSceneState::Setup() {
    if (request.coverStart && g_CutSceneBeginHook) g_CutSceneBeginHook();
}

int32_t DoCutSceneState::Update() {
    BaseState* owner = GetParent();
    if (owner) owner->SpawnState(new CutSceneDataRead(cutSceneName, bank, finishValue, request, nullptr), false, false);
    return 0;
}

CutSceneDataRead::CutSceneDataRead(const char* name, T_ARCBANK* dataBank, int32_t value, const CutSceneRequest& req,
                                   CutSceneData* copyTarget)
    : bank(dataBank), finishValue(value), request(req), target(copyTarget) {
    SetName("CutSceneDataRead");
    StrCopyCut(cutSceneName, sizeof(cutSceneName), name ? name : "");
    for (int32_t i = 0; i < CutScene::SKIP_BUTTONS; ++i) data.skipButtons[i] = request.skipButtons[i];
    data.moverOverrides = request.moverOverrides;
    StrCopyCut(data.replyStateName, sizeof(data.replyStateName), request.replyStateName);
    data.holdStart = request.holdStart;
    data.placeActors = request.placeActors;
    data.coverStart = request.coverStart;
}

CutSceneDataRead::~CutSceneDataRead() {
    // A reader that goes before its script has run gives its slot back.
    if (slot >= 0 && !done) GameLoadScript::RemoveArchiveSlot(slot);
}

void CutSceneDataRead::Setup() {
    slot = GameLoadScript::AddArchiveSlot(&CutSceneDataRead::ParseCommand, reinterpret_cast<intptr_t>(this));
    if (slot < 0) DebugPrint("ERROR: CutSceneDataRead %s: every script slot is taken; the file is not read\n", cutSceneName);
}

int32_t CutSceneDataRead::Load() {
    if (slot < 0 || done) return 0;
    // A missing file would be waited for without end: it is not read (the clean-up
    // reports it and finishes the cut-scene at once).
    char archive[sizeof(cutSceneName) + 8];
    std::snprintf(archive, sizeof(archive), "%s.arc", cutSceneName);
    if (!read && GetArchiveFileSize(archive) < 0) {
        DebugPrint("ERROR: cut-scene %s: the file %s is missing\n", cutSceneName, archive);
        GameLoadScript::RemoveArchiveSlot(slot);
        slot = -1;
        return 0;
    }
    done = GameLoadScript::RunScript(cutSceneName, bank, slot);
    return done ? 0 : -1;
}

int32_t CutSceneDataRead::ParseCommand(ScriptReader& reader, const char* word) {
    auto* self = reinterpret_cast<CutSceneDataRead*>(GameLoadScript::GetSlotContext());
    if (self == nullptr) return -1;
    if (self->read) {
        DebugPrint("WARNING: cut-scene %s: \"%s\" after END is ignored\n", self->cutSceneName, word ? word : "");
        return 0;
    }
    self->read = true;
    CutScene::ReadScript(reader, self->data, self->request.extraIds);
    return 0;
}

void CutSceneDataRead::Cleanup() {
    if (target) {
        target->TakeFrom(data);
        return;
    }
    BaseState* owner = GetParent();
    if (!read || data.rejected || data.BlockCount() == 0 || owner == nullptr) {
        DebugPrint("ERROR: cut-scene %s cannot be played (%s); it finishes at once\n", cutSceneName,
                   !read ? "not read" : data.rejected ? "refused" : data.BlockCount() == 0 ? "no blocks" : "no parent");
        if (data.replyStateName[0] != '\0') Broadcast(data.replyStateName, "FINISHEDCUTSCENE", 0);
        if (CutSceneFinishedCallback callback = g_CutSceneFinishedCallback) {
            g_CutSceneFinishedCallback = nullptr;
            callback(finishValue);
        }
        if (request.coverStart && g_CutSceneEndHook) g_CutSceneEndHook();
        return;
    }
    auto* state = new CutSceneState(data, finishValue, request.sceneBank, request.dataBank, request.soundBank,
                                    request.skipWhenReady, request.userCamera);
    state->SetOwnerTag(request.ownerTag);
    state->SetNoEndCover(request.noEndCover);
    state->SetCutSceneName(cutSceneName);
    owner->SpawnState(state, false, false);
}
