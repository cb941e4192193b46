#pragma once
// The timed commands of a cut-scene. Each EVENTS entry of a ".cut" file becomes one
// command of its block (sub-line); the cut-scene runs the commands of the current block
// as the block's clock passes their start times and finishes them when it stops or is
// skipped. A command changes the world only through a CutSceneContext (the cut-scene
// state), which checks every index the command names against the cut-scene's lists:
// a command whose lookup fails skips its effect and still moves on through its states.
//
// Calling contract (the context is the cut-scene):
//   Init      once for every command when the cut-scene starts playing;
//   PreStart  for the commands of line 0 starting at exactly 0, right after Init;
//   Update    every tick while the block clock is past the start (Start, then Run);
//   Start     directly for start-0 commands of a block entered by a line change;
//   Finish    for every command of the current block when the cut-scene stops or skips.

#include <cstddef>
#include <cstdint>

class CutSceneCommand;
class ScriptReader;
struct CutSceneBlock;

// What a command asks of the cut-scene that plays it. Every operation checks its
// indices; false means the effect was skipped.
class CutSceneContext {
public:
    enum AnimPhase : int32_t { ANIM_INIT = 0, ANIM_PRESTART = 1, ANIM_START = 2, ANIM_FINISH = 3 };

    virtual ~CutSceneContext() = default;
    // The block a command belongs to (its line and sub-line), null when outside the tables.
    virtual CutSceneBlock* BlockOf(const CutSceneCommand& command) = 0;
    virtual float StepTime() const = 0;
    // The animation of a target (>= 0 mover entry, -1 .. -99 camera -target - 1,
    // <= -100 land block -target - 100) at one of the four points of its command.
    virtual bool Animate(const CutSceneCommand& command, int32_t target, int32_t node, int32_t mode, float time,
                         AnimPhase phase) = 0;
    // Plays a sound handle at the listener at full volume; `again` re-acquires a voice
    // for a looping sample.
    virtual bool PlaySound(int32_t sound, float duration, bool again) = 0;
    virtual bool QueueSpeech(int32_t line, int32_t speakerMover) = 0;
    virtual void StopSpeech() = 0;
    // Attach: resolves both nodes (false: one is missing); aligns B's topmost ancestor
    // so that B sits on A; shows or hides the children of B's scene.
    virtual bool ResolveAttach(int32_t indexA, const char* nameA, int32_t indexB, const char* nameB) = 0;
    virtual void AlignAttach(int32_t indexA, const char* nameA, int32_t indexB, const char* nameB) = 0;
    virtual void ShowAttachScene(int32_t indexB, bool show) = 0;
    virtual bool SwitchEngine(int32_t mover, bool off) = 0;
    virtual bool SetParticleEmitting(int32_t particle, bool emit) = 0;
    // Shows the children of instance `shown` (an index into `instances`) and hides the rest.
    virtual void ShowOneInstance(const int32_t* instances, int32_t count, int32_t shown) = 0;
    virtual void StartBars(bool rising, float duration) = 0;
    virtual void SetAmbient(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SendMessage(const char* state, const char* text, int32_t value) = 0;
    virtual bool SetMorphWeight(int32_t instance, int32_t morph, float weight) = 0;
    virtual bool SetMoverVisible(int32_t mover, bool visible) = 0;
    // True once the cut-scene has been skipped: the commands it finishes early then
    // leave the world as a played block would.
    virtual bool Skipping() const { return false; }
};

class CutSceneCommand {
public:
    enum State : int32_t { WAITING = 0, RUNNING = 1, DONE = 2 };
    enum Type : int32_t {
        END = 0, ANIM = 1, SOUND = 2, SPEECH = 3, ATTACH = 4, ENGINE = 5, PARTICLE = 6, RANDOM_SHOW = 8,
        NULL_COMMAND = 9, BARS = 10, AMBIENT = 11, MESSAGE = 12, MORPH_RAMP = 13, VISIBLE = 14, MOVER_FLAG = 15,
    };
    static constexpr int32_t MAX_TYPE = 15;

    virtual ~CutSceneCommand() = default;
    // Commands come and go by the hundred with each file read: freed ones are kept, by
    // size, for the next on the same thread (see CutSceneCommands.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    virtual void Init(CutSceneContext& /*scene*/) {}
    // Start while waiting, Run while running.
    virtual void Update(CutSceneContext& scene);
    virtual void PreStart(CutSceneContext& /*scene*/) {}
    virtual void Start(CutSceneContext& scene);
    virtual void Run(CutSceneContext& scene);
    virtual void Finish(CutSceneContext& scene);
    // The start time, then the type's own values.
    virtual void ReadParams(ScriptReader& reader, float version);
    virtual int32_t GetType() const { return -1; }

    float start = 0.0f;
    int32_t state = WAITING;
    uint16_t line = 0;
    uint16_t subLine = 0;
    uint8_t waitForSpeech = 0;
};

// Where an animation node starts for a command's time: a negative time means the
// node's length minus 1.0 (its last frame).
inline float AnimStartTime(float time, float length) { return time < 0.0f ? length - 1.0f : time; }

// A new command of a type (0 .. 15 without 7); null for any other type.
CutSceneCommand* CreateCutSceneCommand(int32_t type);

// The command classes, for the reader's speech link and the tests.
class CutSceneAnimCommand : public CutSceneCommand {
public:
    void Init(CutSceneContext& scene) override;
    void PreStart(CutSceneContext& scene) override;
    void Start(CutSceneContext& scene) override;
    void Run(CutSceneContext& scene) override;
    void Finish(CutSceneContext& scene) override;
    void ReadParams(ScriptReader& reader, float version) override;
    int32_t GetType() const override { return ANIM; }

    int32_t target = 0;
    int32_t node = 0;
    int32_t mode = 1;
    float time = 0.0f;
};

class CutSceneSpeechCommand : public CutSceneCommand {
public:
    void Start(CutSceneContext& scene) override;
    void Run(CutSceneContext& scene) override;
    void Finish(CutSceneContext& scene) override;
    void ReadParams(ScriptReader& reader, float version) override;
    int32_t GetType() const override { return SPEECH; }

    int32_t lineIndex = 0;
    int32_t speaker = -1;
    // The animation command of the same list that this line was linked to (not owned).
    CutSceneCommand* linkedAnim = nullptr;
};
