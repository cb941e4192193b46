#pragma once
// The states of a cut-scene. A requesting state fills a CutSceneRequest, installs the
// hooks and spawns DoCutSceneState with the cut-scene's name; it spawns
// CutSceneDataRead beside itself, which reads the ".cut" file and spawns CutSceneState;
// each leaves once it has handed on.
//
// CutSceneState loads what the file names (its cast, cameras and sounds: see
// CutSceneCast.cpp), sends "CUTSCENEREADY" to the request's reply state, plays the
// commands line by line, answers the line messages, and at the end sends
// "FINISHEDCUTSCENE", releases everything and calls the finished callback.
//
// Messages it takes (exact texts): "END", "PAUSE", "DIS-SKIP", "EN-SKIP", "FORCE_SKIP",
// "PA-CHANGELINE", "CHANGELINE", "ADVANCELINE", "GETNUM_SUBLINES", "WIDEBARS" and
// "USERCAMERACONTROL" (see CutSceneRequest.h for where the number and record go).

#include "camera/cutscene/CutSceneCommand.h"
#include "camera/cutscene/CutSceneData.h"
#include "camera/cutscene/CutSceneRequest.h"
#include "core/Maths.h"
#include "core/Object.h"
#include "scene/anim/CutSceneCameraPath.h"
#include "states/BaseState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimatorList;
class Archive;
class Character;
class Mover;
class SampleArchive;
class Sound3d;
class SpeechBank;
class T_INSTANCE;
class UserData;

// The letterbox bar level: ramps from 0 to the top level and back over a duration.
struct CutSceneBarTimer {
    enum Phase : int32_t { OFF = 0, FULL = 1, RISING = 2, FALLING = 3 };
    void StartRising(float d);
    void StartFalling(float d);
    // A bars command's ramp as the scene runs it: bars that are already up (or rising)
    // stay on their course when asked to rise again, and likewise down (or falling) when
    // asked to fall, so that a looping block that repeats its bars command does not
    // flash them; a change of direction ramps on from the current level.
    void Head(bool up, float d);
    // One step (nothing while the renderer is paused).
    void Step(float stepTime, bool rendererPaused);

    float duration = 1.0f;
    float elapsed = 0.0f;
    uint8_t rising = 0;
    int32_t topLevel = 60;
    int32_t level = 0;
    int32_t phase = OFF;
};

// The game camera as a cut-scene camera path sees it: the world's current camera.
class CutSceneGameCamera : public CutSceneCamera {
public:
    void GetMatrix(float* out) override;
    void SetPosition(const Vec3& position) override;
    void SetTarget(const Vec3& point) override;
    void UpdateFollow() override;
};

class CutSceneState : public States::BaseState, public CutSceneContext {
public:
    static constexpr int32_t MAX_PATHS = CutScene::MAX_CAMERAS;
    static constexpr int32_t LAST_LOAD_STEP = 20;

    // Takes the record's contents (its commands move here).
    CutSceneState(CutSceneData& data, int32_t finishValue, T_ARCBANK* sceneBank, T_ARCBANK* dataBank,
                  T_ARCBANK* soundBank, uint8_t skipWhenReady, uint8_t userCamera);
    ~CutSceneState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void Draw() override;
    void OnMessage(States::GSMessage* message) override;

    // Lets a held cut-scene go on (and place its actors).
    void ReleaseHold();
    void SelectCamera(int32_t camera);
    void SyncAttachedCharacters();
    void StepSampleRing();
    // Load steps 5, 6 and 9; true when done.
    bool BindMovers();
    bool AddCharacterNodes();
    void PlaceMovers();

    // Line changes: code = line + 256 x sub-line; `asking` names the asking state.
    void ChangeLine(int32_t code, const char* asking, CutSceneReplyRecord* record);
    void AdvanceLine();
    void Skip();

    // The archive that holds the camera dummy "dumb" ("CutSceneCameraDummy.arc");
    // null streams none (the cut-scene then has no camera paths).
    static void SetCameraDummyArchive(const char* name);

    void SetOwnerTag(int32_t tag) { ownerTag = tag; }
    void SetNoEndCover(uint8_t flag) { noEndCover = flag; }
    void SetCutSceneName(const char* name);

    // For the game and the tests.
    const CutSceneData& GetData() const { return data; }
    int32_t GetLoadStep() const { return loadStep; }
    int32_t GetCurrentLine() const { return currentLine; }
    int32_t GetCurrentSubLine() const { return currentSubLine; }
    int32_t GetCurrentBlock() const { return currentBlock; }
    int32_t GetCurrentCamera() const { return currentCamera; }
    const CutSceneBarTimer& GetBars() const { return bars; }
    bool IsSkipEnabled() const { return skipEnabled != 0; }
    bool IsPaused() const { return paused != 0; }
    bool IsSpeechHeld() const { return speechHold != 0; }
    CutSceneCameraPath& GetPath(int32_t i) { return paths[i]; }
    Mover* GetBoundMover(int32_t entry) const;
    // The INSTANCES node resolved for the entry (null when unresolved or out of range).
    T_INSTANCE* GetInstanceNode(int32_t entry) const;
    // What the morph and particle commands do to a resolved node. The morph weight at the
    // index (0 to 15) goes to the node's mesh, which hands its largest weights to the
    // renderer when it draws; false when the node has no mesh to take it. An emitter
    // node, or every emitter below a node, restarts (its system's live particles cleared,
    // then emitting) or stops emitting; false when there is none.
    static bool SetNodeMorphWeight(T_INSTANCE* node, int32_t morph, float weight);
    static bool SetNodeEmitting(T_INSTANCE* node, bool restart);
    // The awaited speech (a bank and a line name): the clock of commands that wait for
    // speech holds until the speech system reports the line finished.
    static bool IsSpeechAwaited();
    static void ClearAwaitedSpeech();
    static void SetAwaitedSpeech(SpeechBank* bank, const char* line);

    // CutSceneContext.
    CutSceneBlock* BlockOf(const CutSceneCommand& command) override;
    float StepTime() const override;
    bool Animate(const CutSceneCommand& command, int32_t target, int32_t node, int32_t mode, float time,
                 AnimPhase phase) override;
    bool PlaySound(int32_t sound, float duration, bool again) override;
    bool QueueSpeech(int32_t line, int32_t speakerMover) override;
    void StopSpeech() override;
    bool ResolveAttach(int32_t indexA, const char* nameA, int32_t indexB, const char* nameB) override;
    void AlignAttach(int32_t indexA, const char* nameA, int32_t indexB, const char* nameB) override;
    void ShowAttachScene(int32_t indexB, bool show) override;
    bool SwitchEngine(int32_t mover, bool off) override;
    bool Skipping() const override { return skipped != 0; }
    bool SetParticleEmitting(int32_t particle, bool emit) override;
    void ShowOneInstance(const int32_t* instances, int32_t count, int32_t shown) override;
    void StartBars(bool rising, float duration) override;
    void SetAmbient(int32_t red, int32_t green, int32_t blue) override;
    void SendMessage(const char* state, const char* text, int32_t value) override;
    bool SetMorphWeight(int32_t instance, int32_t morph, float weight) override;
    bool SetMoverVisible(int32_t mover, bool visible) override;

private:
    struct Path {
        Archive* archive = nullptr;
        // The camera script's own archive, asked for early; let go once the script
        // runner holds it.
        Archive* script = nullptr;
        int32_t slot = -1;
        uint8_t scriptLoaded = 0;
        uint8_t selected = 0;
        uint8_t keepRunning = 0;
        uint8_t scriptDone = 0;
        float fov = 45.0f;
    };
    struct SceneSlot {
        Archive* archive = nullptr;
        T_INSTANCE* instance = nullptr;
        Matrix4 saved;
    };

    // Step 17: clocks to 0, the ambient colour saved and set, Init and PreStart.
    void StartPlaying();
    void SendReply(const char* text);
    bool HasOwnerTag(const CutSceneReplyRecord* record) const;
    void SendRecord(CutSceneReplyRecord* record, const char* blockReply);
    // The commands of the current line and sub-line.
    template <typename F> void ForCurrentCommands(F f);
    bool SkipPressed();
    void CallBegin();
    void CallEnd();
    void ReleaseAll(bool endOfPlay);
    bool CastLoadStep(int32_t step);
    void UpdateCameras();
    T_INSTANCE* MoverInstance(int32_t entry) const;
    UserData* ActionPoint(int32_t index) const;
    T_INSTANCE* ResolveNode(const CutSceneIndexedName& entry, bool scenesToo) const;
    void PrepareCameras();
    void StreamSamples();
    bool BindSounds();
    SampleArchive* SampleOf(int32_t sample) const;
    void Release(Archive*& archive);
    T_INSTANCE* AttachNode(int32_t index, const char* name) const;
    // The animation of a command's target, by kind (CutSceneCastAnim.cpp).
    bool AnimateCamera(const CutSceneCommand& command, int32_t camera, int32_t node, int32_t mode, float time,
                       AnimPhase phase);
    bool AnimateMover(Mover* mover, int32_t mode, float time, AnimPhase phase);
    bool AnimateCharacter(Character* character, int32_t node, int32_t mode, AnimPhase phase);
    bool AnimateLandBlock(int32_t block, int32_t animator, int32_t mode, float time, AnimPhase phase);
    // The bound mover of a character entry (kind 2) when it is a Character; null otherwise.
    Character* BoundCharacter(int32_t entry) const;
    // The animator list of a land block (null when the block has none).
    static AnimatorList* LandAnimators(int32_t block);
    // The cut-scene's hold on its characters ends: actions let go of, the eyes given back.
    void ReleaseCharacters();
    static int32_t CameraSlotHook(ScriptReader& reader, const char* word);

    CutSceneData data;
    std::vector<SceneSlot> scenes;
    std::vector<ObjectRef> movers;
    std::vector<UserData*> actionPoints;
    std::vector<T_INSTANCE*> particles;
    std::vector<T_INSTANCE*> instances;
    SampleArchive* sampleArchives[CutScene::MAX_SAMPLES] = {};
    SampleArchive* ringArchives[2] = {};
    std::vector<std::unique_ptr<Sound3d>> sounds;
    std::vector<SpeechBank*> speechBanks;
    Archive* landArchives[CutScene::MAX_LAND_BLOCKS] = {};
    Archive* dummyArchive = nullptr;
    T_INSTANCE* dumb = nullptr;
    CutSceneCameraPath paths[MAX_PATHS];
    Path pathState[MAX_PATHS];
    struct CameraSlot {
        CutSceneCameraPath* path = nullptr;
        Archive* archive = nullptr;
        uint8_t* loaded = nullptr;
        T_INSTANCE* model = nullptr;
    };
    CameraSlot cameraSlots[MAX_PATHS];
    CutSceneGameCamera gameCamera;
    CutSceneAnimControl userControl;
    char cutSceneName[128] = "No File yet";
    CutSceneFinishedCallback finished = nullptr;
    int32_t finishValue = 0;
    T_ARCBANK* sceneBank = nullptr;
    T_ARCBANK* dataBank = nullptr;
    T_ARCBANK* soundBank = nullptr;
    T_ARCBANK* soundSubBank = nullptr;
    int32_t loadStep = 0;
    int32_t heldStep = 0;
    int32_t currentLine = 0;
    int32_t currentSubLine = 0;
    int32_t currentBlock = 0;
    int32_t currentCamera = -2;
    int32_t previousCamera = -1;
    int32_t cameraActionPoint = -1;
    int32_t ownerTag = -1;
    uint8_t noEndCover = 1;
    uint8_t skipWhenReady = 0;
    uint8_t skipEnabled = 1;
    uint8_t paused = 0;
    uint8_t endRequested = 0;
    uint8_t skipped = 0;
    uint8_t speechHold = 0;
    uint8_t stopped = 0;
    uint8_t loaded = 0;
    int32_t savedAmbient[3] = {200, 200, 200};
    CutSceneBarTimer bars;
    // The sample ring (more than two samples).
    int32_t ringOrder[CutScene::MAX_SAMPLES] = {};
    int32_t ringNext = 0;
    int32_t ringCurrent = 0;
    int32_t ringStep = 5;
    int32_t pendingRingSample = -1;
    uint32_t landScriptDone = 0;
    bool moverWaitLogged = false;
    // Archives let go of, which Unload waits for.
    std::vector<std::string> releasedNames;

public:
    // Sound commands started on a bound sample (for the game's checks and the tests).
    int32_t soundsStarted = 0;
};

// Covers the screen and hands over to the reader.
class DoCutSceneState : public States::BaseState {
public:
    DoCutSceneState(const char* name, T_ARCBANK* bank, const CutSceneRequest& request, int32_t finishValue);
    void Setup() override;
    int32_t Update() override;

private:
    char cutSceneName[128] = {};
    T_ARCBANK* bank = nullptr;
    int32_t finishValue = 0;
    CutSceneRequest request;
};

// Reads the ".cut" file through the level-script runner and hands the record on.
class CutSceneDataRead : public States::BaseState {
public:
    // A non-null target receives a copy of the record instead of a new cut-scene state.
    CutSceneDataRead(const char* name, T_ARCBANK* bank, int32_t finishValue, const CutSceneRequest& request,
                     CutSceneData* target);
    ~CutSceneDataRead() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override { return 0; }
    void Cleanup() override;

    // The section reader the runner calls for each top-level word of the script.
    static int32_t ParseCommand(ScriptReader& reader, const char* word);
    const CutSceneData& GetData() const { return data; }

private:
    char cutSceneName[128] = {};
    T_ARCBANK* bank = nullptr;
    int32_t finishValue = 0;
    CutSceneRequest request;
    CutSceneData* target = nullptr;
    CutSceneData data;
    int32_t slot = -1;
    bool read = false;
    bool done = false;
};
