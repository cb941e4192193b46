// The cut-scene state's life: set-up, the load step machine (its cast steps are in
// CutSceneCast.cpp), playing the current block's commands, line changes and the
// messages that ask for them, skipping, the bar timer, and the end: stop, unload and
// clean-up with their hooks and replies.

#include "camera/cutscene/CutSceneState.h"

#include <algorithm>

#include "core/Archive.h"
#include "core/ArcBank.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "frontend/GlobalTopState.h"
#include "input/Controller.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "sound/Sound3d.h"
#include "sound/SoundArchive.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandState.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CutSceneHook g_CutSceneBeginHook = nullptr;
CutSceneHook g_CutSceneEndHook = nullptr;
int32_t g_CutSceneBarDepth = 65325;
CutSceneFinishedCallback g_CutSceneFinishedCallback = nullptr;

namespace {

const char* s_CameraDummyArchive = "CutSceneCameraDummy.arc";
SpeechBank* s_AwaitedBank = nullptr;
char s_AwaitedLine[CutScene::NAME_LENGTH] = {};
bool s_Awaited = false;

void OnSpeechFinished(SpeechBank* bank, SpeechLine*) {
    if (s_Awaited && bank == s_AwaitedBank) CutSceneState::ClearAwaitedSpeech();
}

} // namespace

// ---- Bar timer ----------------------------------------------------------------------------

void CutSceneBarTimer::StartRising(float d) {
    duration = d;
    rising = 1;
    elapsed = 0.0f;
    phase = RISING;
    if (d == 0.0f) level = topLevel;
}

void CutSceneBarTimer::StartFalling(float d) {
    duration = d;
    rising = 0;
    elapsed = 0.0f;
    phase = FALLING;
}

void CutSceneBarTimer::Head(bool up, float d) {
    if (up && (phase == FULL || phase == RISING)) return;
    if (!up && (phase == OFF || phase == FALLING)) return;
    const float share = topLevel > 0 ? std::clamp(float(level) / float(topLevel), 0.0f, 1.0f) : 0.0f;
    if (up) {
        StartRising(d);
        elapsed = share * d;
    } else {
        StartFalling(d);
        elapsed = (1.0f - share) * d;
    }
}

void CutSceneBarTimer::Step(float stepTime, bool rendererPaused) {
    if (rendererPaused) return;
    switch (phase) {
    case OFF: level = 0; break;
    case FULL: level = topLevel; break;
    case RISING:
        if (elapsed >= duration) {
            level = topLevel;
            phase = FULL;
        } else {
            level = static_cast<int32_t>(elapsed / duration * static_cast<float>(topLevel));
        }
        break;
    case FALLING:
        if (elapsed >= duration) {
            level = 0;
            phase = OFF;
        } else {
            level = topLevel - static_cast<int32_t>(elapsed / duration * static_cast<float>(topLevel));
        }
        break;
    default: break;
    }
    elapsed += stepTime;
}

// ---- Construction -------------------------------------------------------------------------

CutSceneState::CutSceneState(CutSceneData& source, int32_t value, T_ARCBANK* scene, T_ARCBANK* dataArchives,
                             T_ARCBANK* sound, uint8_t skipReady, uint8_t userCamera)
    : finishValue(value), sceneBank(scene), dataBank(dataArchives), soundBank(sound), skipWhenReady(skipReady) {
    data.TakeFrom(source);
    scenes.resize(static_cast<size_t>(data.sceneCount));
    movers.resize(static_cast<size_t>(data.moverCount));
    actionPoints.assign(static_cast<size_t>(data.actionPointCount), nullptr);
    particles.assign(static_cast<size_t>(data.particleCount), nullptr);
    instances.assign(static_cast<size_t>(data.instanceCount), nullptr);
    for (int32_t i = 0; i < data.soundCount; ++i) sounds.emplace_back(new Sound3d());
    speechBanks.assign(static_cast<size_t>(data.speechBankCount), nullptr);
    userControl.enabled = userCamera != 0;
    userControl.path = &paths[0];
    SetName("CutSceneState");
    finished = g_CutSceneFinishedCallback;
    g_CutSceneFinishedCallback = nullptr;
    ClearAwaitedSpeech();
}

CutSceneState::~CutSceneState() {
    if (speech::s_LineFinished == &OnSpeechFinished) speech::s_LineFinished = nullptr;
    // Camera scripts that have not run give their slots back.
    for (Path& p : pathState) {
        if (p.slot >= 0) GameLoadScript::RemoveArchiveSlot(p.slot);
        p.slot = -1;
    }
    // A state ended without its clean-up still lets its characters go.
    ReleaseCharacters();
    ReleaseAll(true);
}

void CutSceneState::SetCameraDummyArchive(const char* name) { s_CameraDummyArchive = name; }

void CutSceneState::SetCutSceneName(const char* name) { StrCopyCut(cutSceneName, sizeof(cutSceneName), name); }

// ---- Awaited speech -----------------------------------------------------------------------

bool CutSceneState::IsSpeechAwaited() { return s_Awaited; }

void CutSceneState::ClearAwaitedSpeech() {
    s_Awaited = false;
    s_AwaitedBank = nullptr;
    s_AwaitedLine[0] = '\0';
}

void CutSceneState::SetAwaitedSpeech(SpeechBank* bank, const char* line) {
    s_Awaited = true;
    s_AwaitedBank = bank;
    StrCopyCut(s_AwaitedLine, sizeof(s_AwaitedLine), line ? line : "");
}

// ---- Life cycle ---------------------------------------------------------------------------

void CutSceneState::Setup() {
    loadStep = heldStep = 0;
    stopped = 0;
    for (int32_t i = 0; i < data.sceneCount; ++i) {
        if (data.scenes[i].load > 0) scenes[static_cast<size_t>(i)].archive = Land::StreamThrough(data.scenes[i].archiveName, sceneBank);
    }
    dummyArchive = s_CameraDummyArchive ? Land::StreamThrough(s_CameraDummyArchive, sceneBank) : nullptr;
    // The camera paths' archives and their scripts' archives stream beside the scenes and
    // the dummy rather than one after another later: the camera steps take them once they
    // are in (and ask again for any refused).
    for (int32_t i = 0; i < data.cameraCount; ++i) {
        const CutSceneCameraEntry& e = data.cameras[i];
        if (e.archiveName[0] == '\0') continue;
        Path& p = pathState[i];
        if (p.archive == nullptr) p.archive = Land::StreamThrough(e.archiveName, dataBank);
        if (p.script == nullptr && e.scriptName[0] != '\0') {
            char name[sizeof(e.scriptName) + 4];
            std::snprintf(name, sizeof(name), "%s.arc", e.scriptName);
            p.script = Land::StreamThrough(name, dataBank);
        }
    }
    currentLine = currentSubLine = currentBlock = 0;
    for (Archive*& a : landArchives) a = nullptr;
    CutScene::ApplyMoverOverrides(data, data.moverOverrides);
    cameraActionPoint = -1;
    if (soundBank && data.sampleCount > 2) {
        soundSubBank = T_ARCBANK::CreateSubBank(soundBank, 84, "CS Sound");
        if (soundSubBank) soundSubBank->SetReleaseAtOnce(true);
    }
}

void CutSceneState::CallBegin() {
    if (g_CutSceneBeginHook) g_CutSceneBeginHook();
}

void CutSceneState::CallEnd() {
    if (g_CutSceneEndHook) g_CutSceneEndHook();
}

void CutSceneState::SendReply(const char* text) {
    if (data.replyStateName[0] != '\0') Broadcast(data.replyStateName, text, 0);
}

void CutSceneState::StartPlaying() {
    for (CutSceneBlock& b : data.blocks) {
        b.time = 0.0f;
        b.ended = 0;
    }
    endRequested = 0;
    GrGetAmbientColour(&savedAmbient[0], &savedAmbient[1], &savedAmbient[2]);
    GrSetAmbientColour(200, 200, 200);
    if (!data.placeActors) return;
    paused = 0;
    for (int32_t i = 0; i < data.commandCount; ++i) data.commands[i]->Init(*this);
    for (int32_t i = 0; i < data.commandCount; ++i) {
        CutSceneCommand* c = data.commands[i];
        if (c->line == 0 && c->start == 0.0f) c->PreStart(*this);
    }
}

int32_t CutSceneState::Load() {
    if (loadStep == 0) {
        if (dummyArchive && dummyArchive->GetState() != ARCHIVE_FAILED && !dummyArchive->IsLoaded()) return -1;
        if (dummyArchive && dummyArchive->IsLoaded()) {
            dumb = static_cast<T_INSTANCE*>(dummyArchive->GetInstance("dumb"));
        } else if (s_CameraDummyArchive) {
            DebugPrint("ERROR: CutSceneState %s: the camera archive CutSceneCameraDummy did not load; no camera paths\n",
                       cutSceneName);
        }
        loadStep = 1;
    }
    while (loadStep >= 1 && loadStep <= 16) {
        if (!CastLoadStep(loadStep)) return -1;
        ++loadStep;
    }
    if (loadStep == 17) {
        StartPlaying();
        loadStep = 18;
    }
    if (loadStep == 18) {
        if (data.coverStart) {
            if (g_CutSceneEndHook) {
                CallEnd();
            } else {
                GetGlobalTopState().SetFade(0.0f, false, false, 0);
            }
        }
        if (data.placeActors) SyncAttachedCharacters();
        if (skipWhenReady) Skip();
        loadStep = 19;
    }
    if (loadStep == 19) {
        if (data.placeActors) SyncAttachedCharacters();
        if (!GetGlobalTopState().IsFadeDone()) return -1;
        SendReply("CUTSCENEREADY");
        if (!data.holdStart) {
            loaded = 1;
            speech::s_LineFinished = &OnSpeechFinished;
            return 0;
        }
        loadStep = 20;
    }
    // Held start: waits for ReleaseHold, then places the actors and starts again.
    if (data.holdStart) return -1;
    switch (heldStep) {
    case 0:
        if (data.coverStart) CallBegin();
        heldStep = 1;
        [[fallthrough]];
    case 1:
        if (!BindMovers()) return -1;
        heldStep = 2;
        [[fallthrough]];
    case 2:
        if (!AddCharacterNodes()) return -1;
        PlaceMovers();
        StartPlaying();
        SyncAttachedCharacters();
        if (data.coverStart) CallEnd();
        heldStep = 3;
        break;
    default: break;
    }
    loaded = 1;
    speech::s_LineFinished = &OnSpeechFinished;
    return 0;
}

void CutSceneState::ReleaseHold() {
    data.holdStart = 0;
    data.placeActors = 1;
}

template <typename F> void CutSceneState::ForCurrentCommands(F f) {
    for (int32_t i = 0; i < data.commandCount; ++i) {
        CutSceneCommand* c = data.commands[i];
        if (c->line == currentLine && c->subLine == currentSubLine) f(c);
    }
}

bool CutSceneState::SkipPressed() {
    Controller* pad = Controllers::GetPlayerOne();
    if (pad == nullptr) return false;
    CutSceneBlock* block = currentBlock >= 0 && currentBlock < data.BlockCount() ? &data.blocks[static_cast<size_t>(currentBlock)] : nullptr;
    const bool opening = currentLine == 0 && currentSubLine == 0;
    if (!opening && block && block->noSkip) return false;
    const int first = opening ? 0 : 4;
    for (int i = first; i < first + 4; ++i) {
        if (data.skipButtons[i] > -1 && pad->IsPressed(data.skipButtons[i])) return true;
    }
    return false;
}

int32_t CutSceneState::Update() {
    if (paused) return endRequested ? 0 : -1;
    if (g_GamePaused) return -1;
    if (data.sampleCount > 2) StepSampleRing();
    SyncAttachedCharacters();
    if (!s_Awaited) speechHold = 0;
    if (currentBlock < 0 || currentBlock >= data.BlockCount()) {
        DebugPrint("ERROR: CutSceneState %s: block %d is outside the file's %d blocks; the cut-scene ends\n",
                   cutSceneName, currentBlock, data.BlockCount());
        return 0;
    }
    CutSceneBlock& block = data.blocks[static_cast<size_t>(currentBlock)];
    ForCurrentCommands([&](CutSceneCommand* c) {
        if (c->state == CutSceneCommand::DONE || !(c->start < block.time)) return;
        if (c->waitForSpeech && c->state != CutSceneCommand::RUNNING && s_Awaited) {
            speechHold = 1;
            return;
        }
        c->Update(*this);
    });
    UpdateCameras();
    bars.Step(StepTime(), g_RendererPaused != 0);
    if (!paused) {
        if (speechHold) {
            DebugPrint(" ***************     Holding time    ***************\n");
        } else {
            block.time += StepTime();
        }
    }
    if (!paused && skipEnabled && SkipPressed()) Skip();
    bool replied = false;
    if (block.ended && block.replyRecord && block.replyRecord->pending) {
        SendRecord(block.replyRecord, block.replyStateName);
        replied = true;
    }
    if ((currentBlock != 0 || replied) && !block.loop) block.ended = 0;
    userControl.UpdateStep();
    if (endRequested) return 0;
    if (!block.ended) return -1;
    if (!block.loop) return 0;
    // A looping block starts again.
    for (CutSceneBlock& b : data.blocks) {
        b.time = 0.0f;
        b.ended = 0;
    }
    endRequested = 0;
    ForCurrentCommands([&](CutSceneCommand* c) {
        if (c != block.endCommand) c->Start(*this);
    });
    if (block.endCommand) block.endCommand->Init(*this);
    return -1;
}

// ---- Lines and messages -------------------------------------------------------------------

bool CutSceneState::HasOwnerTag(const CutSceneReplyRecord* record) const {
    return record != nullptr && record->ownerTag == ownerTag;
}

void CutSceneState::SendRecord(CutSceneReplyRecord* record, const char* asking) {
    const char* to = record->toSender ? asking : "CutSceneState";
    if (to && to[0] != '\0') Broadcast(to, record->text, record->value);
    record->pending = 0;
}

void CutSceneState::ChangeLine(int32_t code, const char* asking, CutSceneReplyRecord* record) {
    const int32_t line = code & 255;
    const int32_t subLine = code >> 8;
    paused = 0;
    const int32_t block = data.BlockIndex(line, subLine);
    if (block < 0) {
        DebugPrint("WARNING: CutSceneState %s: line %d, sub-line %d names no block; the request is answered at once\n",
                   cutSceneName, line, subLine);
        if (record) SendRecord(record, asking);
        return;
    }
    currentLine = line;
    currentSubLine = subLine;
    currentBlock = block;
    CutSceneBlock& b = data.blocks[static_cast<size_t>(block)];
    b.time = 0.0f;
    b.ended = 0;
    StrCopyCut(b.replyStateName, sizeof(b.replyStateName), asking ? asking : "");
    ForCurrentCommands([&](CutSceneCommand* c) {
        if (c->start == 0.0f) {
            c->Start(*this);
        } else {
            c->state = CutSceneCommand::WAITING;
        }
    });
    if (record) b.replyRecord = record;
}

void CutSceneState::AdvanceLine() {
    int32_t line = currentLine;
    int32_t subLine = currentSubLine + 1;
    if (subLine >= data.SubLineCount(line)) {
        subLine = 0;
        line = line + 1 < data.LineCount() ? line + 1 : 0;
    }
    ChangeLine(line + 256 * subLine, nullptr, nullptr);
}

void CutSceneState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    const char* text = message->text;
    CutSceneReplyRecord* record = CutSceneReplyRecord::FromHandle(message->value);
    const char* asking = message->sender ? message->sender->GetName() : "";
    const int32_t number = message->code;
    if (StrEqual(text, "END")) {
        endRequested = 1;
    } else if (StrEqual(text, "PAUSE")) {
        paused = 1;
    } else if (StrEqual(text, "UNPAUSE")) {
        paused = 0;
    } else if (StrEqual(text, "DIS-SKIP")) {
        skipEnabled = 0;
    } else if (StrEqual(text, "EN-SKIP")) {
        skipEnabled = 1;
    } else if (StrEqual(text, "FORCE_SKIP")) {
        if (HasOwnerTag(record)) Skip();
    } else if (StrEqual(text, "PA-CHANGELINE")) {
        if (HasOwnerTag(record) && !stopped) ChangeLine(number, asking, record);
    } else if (StrEqual(text, "CHANGELINE")) {
        if (!paused && !stopped) ChangeLine(number, asking, record);
    } else if (StrEqual(text, "ADVANCELINE")) {
        if (!stopped) AdvanceLine();
    } else if (StrEqual(text, "GETNUM_SUBLINES")) {
        if (!stopped && HasOwnerTag(record) && number >= 0 && number < data.LineCount()) {
            Broadcast(asking, record->text, data.SubLineCount(number));
        }
    } else if (StrEqual(text, "WIDEBARS")) {
        // Nothing: the bars follow the bar commands.
    } else if (StrEqual(text, "USERCAMERACONTROL")) {
        if (record == nullptr || HasOwnerTag(record)) {
            userControl.enabled = number != 0;
            userControl.Snap(userControl.enabled);
        }
    }
}

void CutSceneState::Skip() {
    DebugPrint(" ************************  SKIPPING   CUTSCENE   **************\n");
    DebugPrint(" ***********   %s    *************\n", cutSceneName);
    skipped = 1;
    if (noEndCover) ForCurrentCommands([&](CutSceneCommand* c) { c->Finish(*this); });
    SyncAttachedCharacters();
    for (int32_t i = 0; i < MAX_PATHS; ++i) {
        if (pathState[i].scriptLoaded) {
            paths[i].Update(0.0f);
            break;
        }
    }
    // On the opening block the cut-scene leaves; later blocks wait for their line change.
    if (currentLine == 0 && currentSubLine == 0) endRequested = 1;
}

void CutSceneState::Stop() {
    stopped = 1;
    if (speech::s_LineFinished == &OnSpeechFinished) speech::s_LineFinished = nullptr;
    StopSpeech();
    if (!noEndCover) {
        CallBegin();
        ForCurrentCommands([&](CutSceneCommand* c) { c->Finish(*this); });
    }
    ReleaseAll(false);
    SendReply("FINISHEDCUTSCENE");
    ReleaseAll(true);
}

void CutSceneState::Cleanup() {
    GrSetAmbientColour(savedAmbient[0], savedAmbient[1], savedAmbient[2]);
    for (SpeechBank*& bank : speechBanks) SoundArchive::Release(&bank);
    // The characters' cut-scene animation is cleared: an action still held (its block
    // was not finished) is let go of, and the eyes are given back.
    ReleaseCharacters();
    if (finished) {
        CutSceneFinishedCallback callback = finished;
        finished = nullptr;
        callback(finishValue);
    }
    if (!noEndCover) CallEnd();
    if (soundSubBank) T_ARCBANK::Release(&soundSubBank);
}

// ---- Context: what the commands ask for ---------------------------------------------------

CutSceneBlock* CutSceneState::BlockOf(const CutSceneCommand& command) {
    const int32_t block = data.BlockIndex(command.line, command.subLine);
    return block < 0 ? nullptr : &data.blocks[static_cast<size_t>(block)];
}

float CutSceneState::StepTime() const { return g_StepTime; }

void CutSceneState::StartBars(bool rising, float duration) { bars.Head(rising, duration); }

void CutSceneState::SetAmbient(int32_t red, int32_t green, int32_t blue) { GrSetAmbientColour(red, green, blue); }

// A broadcast walks the whole state tree, so any state of that name hears it.
void CutSceneState::SendMessage(const char* state, const char* text, int32_t value) { Broadcast(state, text, value); }

// ---- Request, reply records and overrides -------------------------------------------------

CutSceneRequest::CutSceneRequest() {
    for (int32_t& b : skipButtons) b = -1;
    for (int32_t& e : extraIds) e = -1;
}

void CutSceneRequest::Reset() {
    for (int32_t& e : extraIds) e = -1;
    skipWhenReady = 0;
    moverOverrides = nullptr;
    ownerTag = -1;
    noEndCover = 1;
    userCamera = 0;
    replyStateName[0] = '\0';
    holdStart = 0;
    placeActors = 1;
    coverStart = 1;
}

namespace {
constexpr int32_t REPLY_SLOTS = 32;
CutSceneReplyRecord* s_ReplyRecords[REPLY_SLOTS] = {};
} // namespace

CutSceneReplyRecord::CutSceneReplyRecord() {
    for (int32_t i = 0; i < REPLY_SLOTS; ++i) {
        if (s_ReplyRecords[i] == nullptr) {
            s_ReplyRecords[i] = this;
            handle = i + 1;
            return;
        }
    }
    DebugPrint("WARNING: CutSceneReplyRecord: %d records are live; this one has no handle\n", REPLY_SLOTS);
}

CutSceneReplyRecord::~CutSceneReplyRecord() {
    if (handle > 0) s_ReplyRecords[handle - 1] = nullptr;
}

CutSceneReplyRecord* CutSceneReplyRecord::FromHandle(int32_t h) {
    return h > 0 && h <= REPLY_SLOTS ? s_ReplyRecords[h - 1] : nullptr;
}

namespace CutScene {

namespace {

bool Format(char* out, const char* what, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Builds a name into its 64-character field; a longer one is cut (logged).
bool Format(char* out, const char* what, const char* format, ...) {
    char built[NAME_LENGTH * 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(built, sizeof(built), format, args);
    va_end(args);
    if (!StrCopyCut(out, NAME_LENGTH, built)) {
        DebugPrint("WARNING: cut-scene mover override: the %s \"%s\" is longer than %d characters; it is cut\n", what,
                   built, NAME_LENGTH - 1);
        return false;
    }
    return true;
}

} // namespace

int32_t ApplyMoverOverrides(CutSceneData& data, const MoverOverride* overrides) {
    if (overrides == nullptr) return 0;
    int32_t applied = 0;
    int32_t seen = 0;
    for (const MoverOverride* o = overrides; o->key >= 0; ++o) {
        if (++seen > MAX_OVERRIDES) {
            DebugPrint("WARNING: cut-scene mover overrides: more than %d records; the rest are ignored\n", MAX_OVERRIDES);
            break;
        }
        CutSceneMoverEntry* entry = nullptr;
        for (int32_t i = 0; i < data.moverCount && !entry; ++i)
            if (data.movers[i].id == o->moverId) entry = &data.movers[i];
        if (entry == nullptr) continue;
        ++applied;
        if (entry->multiArc) {
            // The file name without its ".csa" (a name shorter than that is kept whole).
            char base[NAME_LENGTH];
            StrCopyCut(base, sizeof(base), entry->animFile);
            const size_t length = std::strlen(base);
            if (length >= 4) base[length - 4] = '\0';
            char animName[NAME_LENGTH];
            StrCopyCut(animName, sizeof(animName), entry->animName);
            if (entry->arcCount > 0) {
                if (entry->variantEnable && o->variant != -1) {
                    Format(entry->variantAnimName, "variant animation name", "%s-S%d", animName, o->variant);
                    Format(entry->variantAnimFile, "variant file name", "%s-S%d.csa", base, o->variant);
                } else {
                    StrCopyCut(entry->variantAnimName, NAME_LENGTH, animName);
                    if (VersionAtLeast(data.version, 5.1f)) {
                        Format(entry->variantAnimFile, "variant file name", "%s.csa", base);
                    } else {
                        entry->variantAnimFile[0] = '\0';
                    }
                }
            } else {
                entry->variantAnimFile[0] = '\0';
            }
            const int32_t block = data.BlockIndex(o->blockCode & 255, o->blockCode >> 8);
            if (block < 0) {
                DebugPrint("WARNING: cut-scene mover override for mover %d: block code %d names no block; names kept\n",
                           o->moverId, o->blockCode);
            } else {
                Format(entry->animName, "animation name", "%s-%d", animName, block);
                Format(entry->animFile, "file name", "%s-%d.csa", base, block);
            }
        }
        if (o->deactivate > 0) entry->active = 0;
    }
    return applied;
}

} // namespace CutScene
