// libFuzzer target for the ".cut" reader: the input is read as a cut-scene data file,
// then every stored command is driven through its calls against a cut-scene that does
// nothing but find blocks. No count may pass its list's capacity, no stored command may
// be null, and no block lookup may leave the tables.

#include "camera/cutscene/CutSceneCommand.h"
#include "camera/cutscene/CutSceneData.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Stands in for the running cut-scene so that commands can be driven without a scene, sound or
// actors. Most calls do nothing or report false; BlockOf and ShowOneInstance check the indexes the
// commands hand them and abort on a bad one.
class QuietScene : public CutSceneContext {
public:
    explicit QuietScene(CutSceneData& d) : data(d) {}
    CutSceneBlock* BlockOf(const CutSceneCommand& c) override {
        const int32_t block = data.BlockIndex(c.line, c.subLine);
        // A negative index means no block and becomes null below. Anything else must lie inside
        // the vector: with 3 blocks, 2 passes and 3 aborts before the element is touched.
        if (block >= 0 && static_cast<size_t>(block) >= data.blocks.size()) abort();
        return block < 0 ? nullptr : &data.blocks[static_cast<size_t>(block)];
    }
    float StepTime() const override { return 1.0f / 60.0f; }
    bool Animate(const CutSceneCommand&, int32_t, int32_t, int32_t, float, AnimPhase) override { return false; }
    bool PlaySound(int32_t, float, bool) override { return false; }
    bool QueueSpeech(int32_t, int32_t) override { return false; }
    void StopSpeech() override {}
    // The one call that reports success, so commands that depend on an attachment can go on past
    // resolving it.
    bool ResolveAttach(int32_t, const char*, int32_t, const char*) override { return true; }
    void AlignAttach(int32_t, const char*, int32_t, const char*) override {}
    void ShowAttachScene(int32_t, bool) override {}
    bool SwitchEngine(int32_t, bool) override { return false; }
    bool SetParticleEmitting(int32_t, bool) override { return false; }
    // The shown index must name one of the count instances, so a call with a count of 0 aborts
    // whatever index it carries.
    void ShowOneInstance(const int32_t*, int32_t count, int32_t shown) override {
        if (shown < 0 || shown >= count) abort();
    }
    void StartBars(bool, float) override {}
    void SetAmbient(int32_t, int32_t, int32_t) override {}
    void SendMessage(const char*, const char*, int32_t) override {}
    bool SetMorphWeight(int32_t, int32_t, float) override { return false; }
    bool SetMoverVisible(int32_t, bool) override { return false; }

private:
    // Only a reference: the data must outlive the scene, which holds below because data is
    // declared first.
    CutSceneData& data;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Bounds the work for one input and keeps the size well within the int32_t that ReadText
    // takes.
    if (size > 65536) return 0;
    std::vector<char> copy(bytes, bytes + size);
    const int32_t extra[5] = {1, 2, 3, 4, 5};
    CutSceneData data;
    CutScene::ReadText(copy.data(), static_cast<int32_t>(copy.size()), "fuzz.cut", data, extra);
    // Checked before the commands run, since the loop below trusts commandCount as its bound. A
    // count equal to its maximum is a full list and passes; one more aborts.
    if (data.sceneCount > CutScene::MAX_SCENES || data.moverCount > CutScene::MAX_MOVERS ||
        data.actionPointCount > CutScene::MAX_ACTION_POINTS || data.cameraCount > CutScene::MAX_CAMERAS ||
        data.landBlockCount > CutScene::MAX_LAND_BLOCKS || data.sampleCount > CutScene::MAX_SAMPLES ||
        data.soundCount > CutScene::MAX_SOUNDS || data.speechBankCount > CutScene::MAX_SPEECH_BANKS ||
        data.speechLineCount > CutScene::MAX_SPEECH_LINES || data.commandCount > CutScene::MAX_COMMANDS ||
        data.particleCount > CutScene::MAX_PARTICLES || data.instanceCount > CutScene::MAX_INSTANCES ||
        data.BlockCount() > CutScene::MAX_BLOCKS || data.LineCount() > CutScene::MAX_LINES) {
        abort();
    }
    QuietScene scene(data);
    // Each command goes through its whole life before the next one starts, in the order Init,
    // PreStart, Update, Finish. Finish comes after three steps of 1/60 second, 0.05 seconds in
    // all, so a longer command is finished while still under way.
    for (int32_t i = 0; i < data.commandCount; ++i) {
        CutSceneCommand* c = data.commands[i];
        if (c == nullptr) abort();
        c->Init(scene);
        c->PreStart(scene);
        for (int step = 0; step < 3; ++step) c->Update(scene);
        c->Finish(scene);
    }
    return 0;
}
