// The command base and the fifteen command classes of the cut-scene's EVENTS lists.

#include "camera/cutscene/CutSceneCommand.h"

#include "camera/cutscene/CutSceneData.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"

#include <cctype>
#include <vector>

// ---- Base ---------------------------------------------------------------------------------

namespace {

// Freed commands, kept in lists by size (16-byte steps up to 512 bytes, at most 1024 a
// list) for the next command of that size on the same thread; the lists are given back
// when the thread ends. Under the address sanitizer every command is its own allocation,
// so that a command used after it is freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepFreed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepFreed = false;
#else
constexpr bool kKeepFreed = true;
#endif
#else
constexpr bool kKeepFreed = true;
#endif

// Sizes round up to this step, so commands of slightly different size can share a list: 33 to 48
// bytes all fall in class 3.
constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = 32;
// Caps what one thread can hoard: once a list holds 1024 blocks, further frees of that size go
// straight back to the heap.
constexpr int32_t kMostKept = 1024;

// Overlays the first bytes of a freed command, so the lists need no memory of their own. This
// works because even the smallest class, 16 bytes, has room for the pointer.
struct FreedBlock {
    FreedBlock* next;
};

// Trivially destroyed, so that it stays usable to the thread's very end: a command freed
// after the lists were given back is freed at once.
struct FreedCommands {
    FreedBlock* lists[kSizes];
    // Length of the list with the same index. It must change together with the list, because
    // operator delete tests it against kMostKept.
    int32_t counts[kSizes];
    bool closed;
};
// Each thread has its own lists, so no lock is needed. A command freed on another thread than the
// one that made it simply joins the freeing thread's list.
thread_local FreedCommands t_Freed{};

// Gives the kept blocks back when the thread ends.
struct FreedCommandsDrain {
    ~FreedCommandsDrain() {
        // Set before the lists are emptied, so that operator delete adds no block to a list that
        // nothing would drain again.
        t_Freed.closed = true;
        for (std::size_t i = 0; i < kSizes; ++i) {
            while (FreedBlock* b = t_Freed.lists[i]) {
                t_Freed.lists[i] = b->next;
                ::operator delete(b);
            }
            t_Freed.counts[i] = 0;
        }
    }
};
// A thread_local object with a destructor is set up when a thread first uses it, so operator
// delete has to name it before keeping a block; otherwise the thread's kept blocks would not be
// given back.
thread_local FreedCommandsDrain t_FreedDrain;

// Rounds up to whole steps: 16 bytes give class 1, 17 give class 2 and 40 give (40 + 15) / 16 = 3,
// a block of 48 bytes.
std::size_t SizeClass(std::size_t size) { return (size + kStep - 1) / kStep; }

} // namespace

// Inherited by the command classes, so a plain new of any of them comes here with the size of the
// concrete class. Memory from a list still holds old bytes; the constructors and member
// initialisers must set every field.
void* CutSceneCommand::operator new(std::size_t size) {
    const std::size_t sizeClass = SizeClass(size);
    // Classes 1 to 31 are served from the lists, which means sizes up to 496 bytes. Larger ones go
    // to the heap at their exact size, and operator delete makes the same test so that they never
    // enter a list.
    if (!kKeepFreed || sizeClass >= kSizes) return ::operator new(size);
    FreedBlock* b = t_Freed.lists[sizeClass];
    // Allocates the full rounded size, not the requested one: the block may later be handed to a
    // larger command of the same class, such as 48 bytes after a request for 40.
    if (b == nullptr) return ::operator new(sizeClass * kStep);
    t_Freed.lists[sizeClass] = b->next;
    --t_Freed.counts[sizeClass];
    return b;
}

// Because the base destructor is virtual, deleting through a CutSceneCommand pointer still passes
// the size of the concrete class, and so finds the class the block was allocated for.
void CutSceneCommand::operator delete(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    const std::size_t sizeClass = SizeClass(size);
    if (!kKeepFreed || sizeClass >= kSizes || t_Freed.closed || t_Freed.counts[sizeClass] >= kMostKept) {
        ::operator delete(block);
        return;
    }
    static_cast<void>(&t_FreedDrain); // registers the drain for this thread
    auto* b = static_cast<FreedBlock*>(block);
    // Pushes at the head, and operator new pops from the head, so the block freed last is the
    // first one used again.
    b->next = t_Freed.lists[sizeClass];
    t_Freed.lists[sizeClass] = b;
    ++t_Freed.counts[sizeClass];
}

// Makes at most one step per call: the tick that starts a command does not also run it, and a
// command that is DONE is left alone however often its block updates it.
void CutSceneCommand::Update(CutSceneContext& scene) {
    if (state == WAITING) {
        Start(scene);
    } else if (state == RUNNING) {
        Run(scene);
    }
}

void CutSceneCommand::Start(CutSceneContext&) { state = RUNNING; }
// By default a command has nothing to do after Start, so the update following it marks it DONE.
// Classes that last longer override this and choose their own end.
void CutSceneCommand::Run(CutSceneContext&) { state = DONE; }
void CutSceneCommand::Finish(CutSceneContext&) { state = DONE; }
// Overrides call this first, because the start time comes before the type's own values in the
// file. Each override must then read exactly the values its type has, in file order, or the reader
// is left in the wrong place.
void CutSceneCommand::ReadParams(ScriptReader& reader, float) { start = reader.ReadFloat(); }

namespace {

// ---- 0: end -------------------------------------------------------------------------------
// Ends its block; a negative start time in the file makes it a looping end at that time.
class EndCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        // The sign carries the loop flag and the magnitude the time: -7.5 becomes a looping end at
        // 7.5, while 7.5 is a plain end at the same time.
        if (start < 0.0f) {
            loop = 1;
            start = -start;
        }
    }
    // Also re-arms the command: a looping block calls Init on its end command when it
    // starts again, so that the end comes round once more.
    void Init(CutSceneContext& scene) override {
        state = WAITING;
        if (!loop) return;
        // Marks the block of a looping end as not skippable as soon as the command is initialised,
        // before the block has reached its end.
        if (CutSceneBlock* block = scene.BlockOf(*this)) block->noSkip = 1;
    }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        EndBlock(scene);
    }
    // Ends the block even if its clock never got to this command, so stopping or skipping leaves
    // the same marks on the block as playing it through.
    void Finish(CutSceneContext& scene) override {
        state = DONE;
        EndBlock(scene);
    }
    int32_t GetType() const override { return END; }

private:
    void EndBlock(CutSceneContext& scene) {
        CutSceneBlock* block = scene.BlockOf(*this);
        if (!block) return;
        block->ended = 1;
        // The block gets a plain pointer to this command along with the loop flag, which is how
        // the end command can be found again and re-armed through Init when the block loops.
        block->endCommand = this;
        block->loop = loop;
    }
    uint8_t loop = 0;
};

// ---- 2: sound -----------------------------------------------------------------------------
class SoundCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        sound = reader.ReadInt();
        reader.ReadFloat(); // read and ignored
        // Files before version 5.4 have no such value. The duration then stays 0, which Run takes
        // as a sound that needs no further attention.
        if (CutScene::VersionAtLeast(version, 5.4f)) duration = reader.ReadFloat();
    }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        scene.PlaySound(sound, duration, false);
    }
    void Run(CutSceneContext& scene) override {
        // Returns with the state still RUNNING, so a sound without a duration stays in this state
        // until the base Finish marks it DONE.
        if (duration <= 0.0f) return; // plays on; nothing more to do
        const CutSceneBlock* block = scene.BlockOf(*this);
        // With no block there is no clock to read; using the end time itself makes the test below
        // succeed, so the command finishes instead of asking for the sound forever.
        const float clock = block ? block->time : start + duration;
        // Compared on the block's clock, not on time counted here: a start of 2 and a duration of
        // 3 keep the sound requested until the clock reaches 5.
        if (clock >= start + duration) {
            state = DONE;
            return;
        }
        // Asked again on every tick within the duration, with the last argument true so that a
        // looping sample can get a voice back.
        scene.PlaySound(sound, duration, true);
    }
    int32_t GetType() const override { return SOUND; }

private:
    int32_t sound = 0;
    float duration = 0.0f;
};

// ---- 4: attach ----------------------------------------------------------------------------
class AttachCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        indexA = reader.ReadInt();
        reader.NextToken();
        CutScene::NodeNameFromToken(reader.GetToken(), nameA, CutScene::NAME_LENGTH);
        indexB = reader.ReadInt();
        reader.NextToken();
        CutScene::NodeNameFromToken(reader.GetToken(), nameB, CutScene::NAME_LENGTH);
        // Any value but 0 keeps Run from aligning B, so this command then only shows and hides B's
        // scene.
        frozen = reader.ReadInt();
        for (int i = 0; i < 3; ++i) reader.ReadFloat(); // read and not used
    }
    // Must come before Start, Run and Finish, which all depend on the result. If either node is
    // missing, the command still goes through its states but touches nothing.
    void Init(CutSceneContext& scene) override { resolved = scene.ResolveAttach(indexA, nameA, indexB, nameB); }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        if (resolved) scene.ShowAttachScene(indexB, true);
    }
    // Leaves the state at RUNNING, so B is aligned anew on each tick and follows A while A moves,
    // until Finish ends it.
    void Run(CutSceneContext& scene) override {
        if (resolved && frozen == 0) scene.AlignAttach(indexA, nameA, indexB, nameB);
    }
    void Finish(CutSceneContext& scene) override {
        // Keeps a second Finish from hiding the scene again, which matters if something else has
        // shown it since. A command still WAITING does pass, and hides the scene.
        if (state == DONE) return;
        state = DONE;
        if (resolved) scene.ShowAttachScene(indexB, false);
    }
    int32_t GetType() const override { return ATTACH; }

private:
    int32_t indexA = 0;
    int32_t indexB = 0;
    char nameA[CutScene::NAME_LENGTH] = {};
    char nameB[CutScene::NAME_LENGTH] = {};
    int32_t frozen = 0;
    bool resolved = false;
};

// ---- 5: engine ----------------------------------------------------------------------------
class EngineCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        mover = reader.ReadInt();
        skip = reader.ReadInt();
        off = reader.ReadInt();
    }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        // A nonzero skip value in the file disables the switch, here and also when Finish comes
        // through Start.
        if (skip == 0) scene.SwitchEngine(mover, off != 0);
    }
    // A played block has nothing to undo here. A skipped one that had not reached this
    // command still switches the engine, so that skipping leaves the vehicle as the
    // played block would (an engine switched off in the block stays silent after it).
    void Finish(CutSceneContext& scene) override {
        if (state == WAITING && scene.Skipping()) Start(scene);
    }
    int32_t GetType() const override { return ENGINE; }

private:
    int32_t mover = 0;
    int32_t skip = 0;
    int32_t off = 0;
};

// ---- 6: particles -------------------------------------------------------------------------
class ParticleCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        particle = reader.ReadInt();
        mode = reader.ReadInt();
    }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        scene.SetParticleEmitting(particle, mode != 0);
    }
    // Applies the same setting as Start instead of reversing it, so a block cut short before this
    // command's time still leaves the emitter as the file asked.
    void Finish(CutSceneContext& scene) override {
        state = DONE;
        scene.SetParticleEmitting(particle, mode != 0);
    }
    int32_t GetType() const override { return PARTICLE; }

private:
    int32_t particle = 0;
    int32_t mode = 0;
};

// ---- 8: random show -----------------------------------------------------------------------
// Acts only before the opening block starts (start 0 on line 0).
class RandomShowCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        int32_t count = reader.ReadInt();
        if (count < 0) count = 0;
        // The count comes from the file, so the loop also stops when the tokens run out.
        for (int32_t i = 0; i < count && reader.HasToken(); ++i) {
            const int32_t index = reader.ReadInt();
            // Entries beyond MAX_INSTANCES are still read, which keeps the reader in step, but are
            // dropped. Negative indices become 0.
            if (indices.size() < static_cast<size_t>(CutScene::MAX_INSTANCES)) indices.push_back(index < 0 ? 0 : index);
        }
    }
    void PreStart(CutSceneContext& scene) override {
        // Moves past WAITING here, so the next Update goes to Run, which marks the command DONE.
        // Reached by any other way, the command has no effect, since Start is the base's.
        state = RUNNING;
        // An empty list has nothing to choose from, and a random pick out of 0 must not be asked
        // for.
        if (indices.empty()) return;
        const int32_t count = static_cast<int32_t>(indices.size());
        scene.ShowOneInstance(indices.data(), count, RandNum::Rand(count));
    }
    int32_t GetType() const override { return RANDOM_SHOW; }

private:
    std::vector<int32_t> indices;
};

// ---- 9: null ------------------------------------------------------------------------------
class NullCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        int32_t count = reader.ReadInt();
        // Consumes the listed values and then one more below, only to bring the reader to the next
        // entry. A count of 0 or less skips the loop but not that last value.
        for (int32_t i = 0; i < count && reader.HasToken(); ++i) reader.ReadInt();
        reader.ReadInt();
    }
    int32_t GetType() const override { return NULL_COMMAND; }
};

// ---- 10: bars -----------------------------------------------------------------------------
class BarsCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        direction = reader.ReadInt();
        duration = reader.ReadFloat();
    }
    // Leaves the state at WAITING, so Start still follows and asks for the bars a second time. A
    // direction of 1 or more means rising, anything else falling.
    void PreStart(CutSceneContext& scene) override { scene.StartBars(direction >= 1, duration); }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        scene.StartBars(direction >= 1, duration);
    }
    void Finish(CutSceneContext& scene) override {
        state = DONE;
        scene.StartBars(direction >= 1, duration);
    }
    int32_t GetType() const override { return BARS; }

private:
    int32_t direction = 0;
    float duration = 0.0f;
};

// ---- 11: ambient --------------------------------------------------------------------------
class AmbientCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        for (int32_t& c : rgb) c = reader.ReadInt();
    }
    // Sets the colour before the first tick without changing the state; Start then sets the same
    // colour again.
    void PreStart(CutSceneContext& scene) override { scene.SetAmbient(rgb[0], rgb[1], rgb[2]); }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        scene.SetAmbient(rgb[0], rgb[1], rgb[2]);
    }
    int32_t GetType() const override { return AMBIENT; }

private:
    int32_t rgb[3] = {0, 0, 0};
};

// ---- 12: message --------------------------------------------------------------------------
// Sends once: at Start, or at Finish when it had not been sent yet (a skipped or stopped
// block does not repeat a message the game has already acted on).
class MessageCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        reader.ReadString(target, sizeof(target));
        reader.ReadString(text, sizeof(text));
        // Only the text is put in capitals; the target keeps its case. The cast to unsigned char
        // is needed because toupper is undefined for negative values other than EOF, which a plain
        // char above 127 can be.
        for (char* c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        value = reader.ReadInt();
    }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        Send(scene);
    }
    void Finish(CutSceneContext& scene) override {
        state = DONE;
        if (!sent) Send(scene);
    }
    int32_t GetType() const override { return MESSAGE; }

private:
    void Send(CutSceneContext& scene) {
        scene.SendMessage(target, text, value);
        // Never cleared in this class. Finish is the one place that checks it, so Start sends
        // whenever it is called.
        sent = true;
    }
    char target[CutScene::REPLY_NAME_LENGTH] = {};
    char text[CutScene::REPLY_NAME_LENGTH] = {};
    int32_t value = 0;
    bool sent = false;
};

// ---- 13: morph ramp -----------------------------------------------------------------------
class MorphRampCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        instance = reader.ReadInt();
        morph = reader.ReadInt();
        firstWeight = reader.ReadFloat();
        // The file gives the last weight before the middle one, so the order of these reads
        // differs from the order in which the ramp uses the weights.
        lastWeight = reader.ReadFloat();
        firstDuration = reader.ReadFloat();
        middleWeight = reader.ReadFloat();
        secondDuration = reader.ReadFloat();
    }
    // Puts the morph at its first weight when the cut-scene starts playing, so it does not show
    // another shape before the ramp begins.
    void Init(CutSceneContext& scene) override { scene.SetMorphWeight(instance, morph, firstWeight); }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        scene.SetMorphWeight(instance, morph, firstWeight);
        elapsed = 0.0f;
    }
    // Ramps first to middle to last. With weights 0, 1 and 0.5 and durations 2 and 4, an elapsed
    // time of 1 gives 0.5, 3 gives 1 - 0.5 * 1 / 4 = 0.875, and 6 or more gives 0.5 and ends the
    // command.
    void Run(CutSceneContext& scene) override {
        const float e = elapsed;
        float weight;
        if (e >= firstDuration + secondDuration) {
            weight = lastWeight;
            state = DONE;
        } else if (e < firstDuration) {
            // Without a second part the ramp heads straight for the last weight, which avoids a
            // jump from the middle weight at the end.
            const float target = secondDuration > 0.0f ? middleWeight : lastWeight;
            // Neither division can be by zero: this branch needs an elapsed time, which starts at
            // 0, below firstDuration, and the next is reached only while time remains in the
            // second part.
            weight = firstWeight + (target - firstWeight) * e / firstDuration;
        } else {
            weight = middleWeight + (lastWeight - middleWeight) * (e - firstDuration) / secondDuration;
        }
        scene.SetMorphWeight(instance, morph, weight);
        // Added after the weight is set, so the first Run uses time 0 and repeats the first
        // weight.
        elapsed += scene.StepTime();
    }
    // Replaces the base version, so finishing leaves both the weight and the state as they are.
    void Finish(CutSceneContext&) override {}
    int32_t GetType() const override { return MORPH_RAMP; }

private:
    int32_t instance = 0;
    int32_t morph = 0;
    float firstWeight = 0.0f;
    float lastWeight = 0.0f;
    float firstDuration = 0.0f;
    float middleWeight = 0.0f;
    float secondDuration = 0.0f;
    float elapsed = 0.0f;
};

// ---- 14: visible --------------------------------------------------------------------------
class VisibleCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        mover = reader.ReadInt();
        // Only values above 0 show the mover; 0 and negative values hide it.
        visible = reader.ReadInt() > 0;
    }
    void Start(CutSceneContext& scene) override {
        state = RUNNING;
        scene.SetMoverVisible(mover, visible);
    }
    int32_t GetType() const override { return VISIBLE; }

private:
    int32_t mover = 0;
    bool visible = false;
};

// ---- 15: mover flag -----------------------------------------------------------------------
// Starts and is done; its mover and flag are read and have no effect.
class MoverFlagCommand : public CutSceneCommand {
public:
    void ReadParams(ScriptReader& reader, float version) override {
        CutSceneCommand::ReadParams(reader, version);
        reader.ReadInt(); // mover
        reader.ReadInt(); // flag
    }
    int32_t GetType() const override { return MOVER_FLAG; }
};

} // namespace

// ---- 1: animation -------------------------------------------------------------------------

void CutSceneAnimCommand::ReadParams(ScriptReader& reader, float version) {
    CutSceneCommand::ReadParams(reader, version);
    // The sign and range choose what is animated: 0 and up is a mover entry, -3 is camera 2 and
    // -105 is land block 5. For a land block, the node value below is the animator's number.
    target = reader.ReadInt();
    node = reader.ReadInt();
    mode = reader.ReadInt();
    // Mode 0 in the file counts as mode 1, the same as the field's default.
    if (mode == 0) mode = 1;
    time = reader.ReadFloat();
}

void CutSceneAnimCommand::Init(CutSceneContext& scene) {
    scene.Animate(*this, target, node, mode, time, CutSceneContext::ANIM_INIT);
}

// Leaves the state at WAITING: this only poses the target before the first tick, and Start still
// has to set it playing.
void CutSceneAnimCommand::PreStart(CutSceneContext& scene) {
    scene.Animate(*this, target, node, mode, time, CutSceneContext::ANIM_PRESTART);
}

void CutSceneAnimCommand::Start(CutSceneContext& scene) {
    state = RUNNING;
    scene.Animate(*this, target, node, mode, time, CutSceneContext::ANIM_START);
}

// Runs until its block ends or the cut-scene finishes it.
void CutSceneAnimCommand::Run(CutSceneContext&) { state = RUNNING; }

void CutSceneAnimCommand::Finish(CutSceneContext& scene) {
    // The end pose is applied once. A command that never started is still WAITING and does pass,
    // so a skipped block puts its animations at their end too.
    if (state == DONE) return;
    state = DONE;
    scene.Animate(*this, target, node, mode, time, CutSceneContext::ANIM_FINISH);
}

// ---- 3: speech ----------------------------------------------------------------------------

void CutSceneSpeechCommand::ReadParams(ScriptReader& reader, float version) {
    CutSceneCommand::ReadParams(reader, version);
    lineIndex = reader.ReadInt();
    reader.ReadFloat(); // read and not used
    speaker = reader.ReadInt();
}

void CutSceneSpeechCommand::Start(CutSceneContext& scene) {
    state = RUNNING;
    // The line is only queued here, and the next update marks the command DONE, so DONE does not
    // mean that the line has been spoken.
    scene.QueueSpeech(lineIndex, speaker);
}

void CutSceneSpeechCommand::Run(CutSceneContext&) { state = DONE; }

// Stops speech whatever the state, since a command that is already DONE may have a line still
// playing.
void CutSceneSpeechCommand::Finish(CutSceneContext& scene) {
    state = DONE;
    scene.StopSpeech();
}

// The caller owns the result and frees it with delete through the base pointer. Type 7, negative
// values and values above 15 give null, so the result must be checked before use.
CutSceneCommand* CreateCutSceneCommand(int32_t type) {
    switch (type) {
    case CutSceneCommand::END: return new EndCommand();
    case CutSceneCommand::ANIM: return new CutSceneAnimCommand();
    case CutSceneCommand::SOUND: return new SoundCommand();
    case CutSceneCommand::SPEECH: return new CutSceneSpeechCommand();
    case CutSceneCommand::ATTACH: return new AttachCommand();
    case CutSceneCommand::ENGINE: return new EngineCommand();
    case CutSceneCommand::PARTICLE: return new ParticleCommand();
    case CutSceneCommand::RANDOM_SHOW: return new RandomShowCommand();
    case CutSceneCommand::NULL_COMMAND: return new NullCommand();
    case CutSceneCommand::BARS: return new BarsCommand();
    case CutSceneCommand::AMBIENT: return new AmbientCommand();
    case CutSceneCommand::MESSAGE: return new MessageCommand();
    case CutSceneCommand::MORPH_RAMP: return new MorphRampCommand();
    case CutSceneCommand::VISIBLE: return new VisibleCommand();
    case CutSceneCommand::MOVER_FLAG: return new MoverFlagCommand();
    default: return nullptr;
    }
}
