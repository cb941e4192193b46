// The cut-scene commands against a recording cut-scene: what each type asks for and
// when, its states, and the edge cases of the looping end, the morph ramp, the message
// sent once, the random show's single chance and the frozen attach. The morph ramp and
// the particle command also act on real scene nodes through the cut-scene's own node
// effects: a mesh instance's weight and the renderer's live particles.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "camera/cutscene/CutSceneCommand.h"
#include "camera/cutscene/CutSceneData.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/ScriptReader.h"
#include "scene/Mesh.h"
#include "scene/ParticleEmitter.h"
#include "scene/T_MESHINSTANCE.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cut_scene_command_test {

namespace {

// Drives one command at a time by hand and checks what it asked of its context. Make turns a line
// of event text into a command; the test then calls the command's phases itself and compares its
// state, the shared block and the recorder's lists. Requests land in calls as text in the order
// they came, so a missing, repeated or reordered one fails the comparison, while morph weights go
// to weights as numbers. The recorder never advances the block clock, so a test that needs a later
// time sets block.time.
class Recorder : public CutSceneContext {
public:
    // Whichever command asks gets the same block, so a recorder fits one command under test; a
    // second command would share its flags and its clock.
    CutSceneBlock* BlockOf(const CutSceneCommand&) override { return &block; }
    float StepTime() const override { return step; }
    // The phase is logged as its number, and mode and time as they arrive, so the log shows what
    // the command made of its text. std::to_string prints a float with six decimals, hence "time
    // -1.000000" in the expected lines.
    bool Animate(const CutSceneCommand&, int32_t target, int32_t, int32_t mode, float time, AnimPhase phase) override {
        Log("anim " + std::to_string(phase) + " " + std::to_string(target) + " mode " + std::to_string(mode) +
            " time " + std::to_string(time));
        return true;
    }
    bool PlaySound(int32_t sound, float, bool again) override {
        Log(std::string(again ? "replay " : "play ") + std::to_string(sound));
        return true;
    }
    bool QueueSpeech(int32_t line, int32_t speaker) override {
        Log("speak " + std::to_string(line) + " " + std::to_string(speaker));
        return true;
    }
    void StopSpeech() override { Log("stop speech"); }
    bool ResolveAttach(int32_t, const char* a, int32_t, const char* b) override {
        Log(std::string("resolve ") + a + " " + b);
        return true;
    }
    void AlignAttach(int32_t, const char*, int32_t, const char*) override { Log("align"); }
    void ShowAttachScene(int32_t, bool show) override { Log(show ? "show" : "hide"); }
    bool SwitchEngine(int32_t mover, bool off) override {
        Log("engine " + std::to_string(mover) + (off ? " off" : " on"));
        return true;
    }
    bool SetParticleEmitting(int32_t p, bool emit) override {
        Log("particle " + std::to_string(p) + (emit ? " emit" : " stop"));
        return true;
    }
    void ShowOneInstance(const int32_t*, int32_t count, int32_t) override { Log("random of " + std::to_string(count)); }
    void StartBars(bool rising, float) override { Log(rising ? "bars up" : "bars down"); }
    void SetAmbient(int32_t r, int32_t g, int32_t b) override {
        Log("ambient " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    }
    void SendMessage(const char* state, const char* text, int32_t value) override {
        Log(std::string("message ") + state + " " + text + " " + std::to_string(value));
    }
    // Kept as floats and not as log text, so the ramp can be compared within a tolerance.
    bool SetMorphWeight(int32_t, int32_t, float weight) override {
        weights.push_back(weight);
        return true;
    }
    bool SetMoverVisible(int32_t mover, bool visible) override {
        Log("visible " + std::to_string(mover) + (visible ? " 1" : " 0"));
        return true;
    }
    bool Skipping() const override { return skipping; }
    void Log(const std::string& line) { calls.push_back(line); }

    CutSceneBlock block;
    bool skipping = false;
    // A quarter is exact in binary, so repeated steps add up to 0.5, 1.0 or 2.0 without rounding
    // and a ramp meets the end of each leg exactly on a step.
    float step = 0.25f;
    std::vector<std::string> calls;
    std::vector<float> weights;
};

// The first integer picks the class and ReadParams takes the rest, start time first, as a file of
// version 5.4 would be read. A type without a class gives a null pointer and the rest of its text
// stays unread.
std::unique_ptr<CutSceneCommand> Make(const std::string& text) {
    ScriptReader reader;
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "event");
    const int type = reader.ReadInt();
    std::unique_ptr<CutSceneCommand> command(CreateCutSceneCommand(type));
    if (command) command->ReadParams(reader, 5.4f);
    reader.CloseAll();
    return command;
}

using Calls = std::vector<std::string>;

// The range is probed one below and two above its ends. Types 0 to 6 and 8 to 15 must give an
// object that reports the same type, while -1, 7, 16 and 17 must give null.
TEST(CutSceneCommands, EveryTypeButSevenHasAClass) {
    for (int type = -1; type <= 17; ++type) {
        std::unique_ptr<CutSceneCommand> c(CreateCutSceneCommand(type));
        const bool expected = type >= 0 && type <= 15 && type != 7;
        EXPECT_EQ(c != nullptr, expected) << type;
        if (c) {
            EXPECT_EQ(c->GetType(), type);
        }
    }
}

TEST(CutSceneCommands, ALoopingEndGuardsItsBlockAndEndsIt) {
    Recorder scene;
    // The minus sign marks the end as looping and is then dropped, so -3.5 loops at 3.5 s. Init
    // already sets noSkip, before the end is reached, while ended, loop and endCommand are checked
    // after Update.
    auto end = Make("0 -3.5");
    EXPECT_FLOAT_EQ(end->start, 3.5f);
    end->Init(scene);
    EXPECT_EQ(scene.block.noSkip, 1);
    end->Update(scene);
    EXPECT_EQ(scene.block.ended, 1);
    EXPECT_EQ(scene.block.loop, 1);
    EXPECT_EQ(scene.block.endCommand, end.get());

    Recorder plain;
    auto once = Make("0 6.0");
    once->Init(plain);
    EXPECT_EQ(plain.block.noSkip, 0);
    // Finish comes without any Update here, as for an end that was never reached. It must still
    // mark the block ended and the command DONE, with loop left at 0.
    once->Finish(plain);
    EXPECT_EQ(plain.block.ended, 1);
    EXPECT_EQ(plain.block.loop, 0);
    EXPECT_EQ(once->state, CutSceneCommand::DONE);
}

TEST(CutSceneCommands, AnimationsRunUntilFinishedAndFinishOnce) {
    Recorder scene;
    auto anim = Make("1 0.0 -1 2 0 -1");
    anim->Init(scene);
    anim->Update(scene); // start
    anim->Update(scene); // runs on
    EXPECT_EQ(anim->state, CutSceneCommand::RUNNING);
    anim->Finish(scene);
    // The second Finish must add nothing: the five calls on this command leave three lines in the
    // log, the last one with phase 3.
    anim->Finish(scene);
    // Mode 0 is read as 1; the time is handed on as written.
    EXPECT_EQ(scene.calls, (Calls{"anim 0 -1 mode 1 time -1.000000", "anim 2 -1 mode 1 time -1.000000",
                                  "anim 3 -1 mode 1 time -1.000000"}));
    // A node started at time -1 starts at its length minus 1.0.
    EXPECT_FLOAT_EQ(AnimStartTime(-1.0f, 40.0f), 39.0f);
    // Only the -1 is counted back from the end; an ordinary time such as 2.5 comes back unchanged,
    // whatever the length.
    EXPECT_FLOAT_EQ(AnimStartTime(2.5f, 40.0f), 2.5f);
}

TEST(CutSceneCommands, SoundsReplayUntilTheirDurationAndSpeechStops) {
    Recorder scene;
    // Sound 3 starts at 1.0 and lasts 2.0, so it is over at 3.0. The Update at block time 2.0 is
    // still inside and asks for a replay; the one at 3.0 only sets DONE and asks for nothing.
    auto sound = Make("2 1.0 3 0 2.0");
    sound->Update(scene);
    scene.block.time = 2.0f;
    sound->Update(scene);
    scene.block.time = 3.0f;
    sound->Update(scene);
    EXPECT_EQ(sound->state, CutSceneCommand::DONE);
    EXPECT_EQ(scene.calls, (Calls{"play 3", "replay 3"}));

    Recorder still;
    // A duration of 0 means no end and no replay: at block time 100 the command is still RUNNING
    // and the sound was asked for once.
    auto endless = Make("2 0 1 0 0");
    endless->Update(still);
    still.block.time = 100.0f;
    endless->Update(still);
    EXPECT_EQ(endless->state, CutSceneCommand::RUNNING);
    EXPECT_EQ(still.calls, (Calls{"play 1"}));

    Recorder talk;
    auto speech = Make("3 0.5 4 0.0 1");
    speech->Update(talk);
    speech->Update(talk);
    EXPECT_EQ(speech->state, CutSceneCommand::DONE);
    // The command is already DONE here, yet Finish still has to stop the speech, since the queued
    // line can outlast the command that asked for it.
    speech->Finish(talk);
    EXPECT_EQ(talk.calls, (Calls{"speak 4 1", "stop speech"}));
}

TEST(CutSceneCommands, AMessageIsSentOnceWhateverFinishesIt) {
    Recorder fired;
    // The message text "done" reaches the context in capitals, while the state name keeps its
    // case. Update sends it, so the Finish that follows must not send it again.
    auto message = Make("12 1.0 GSDrivingState done 3");
    message->Update(fired);
    message->Finish(fired);
    EXPECT_EQ(fired.calls, (Calls{"message GSDrivingState DONE 3"}));

    Recorder skipped;
    auto unsent = Make("12 1.0 GSDrivingState done 3");
    // With no Update before it, Finish sends the message itself, so whatever waits for it still
    // hears it when the command is never reached.
    unsent->Finish(skipped);
    EXPECT_EQ(skipped.calls, (Calls{"message GSDrivingState DONE 3"}));
}

TEST(CutSceneCommands, TheMorphRampFollowsItsTwoLegs) {
    struct Case {
        const char* text;
        std::vector<float> weights; // Start, then each Run at elapsed 0, 0.25, ...
    } cases[] = {
        // Second duration 0: first to last over the first duration, then held.
        {"13 0 0 0 0.0 1.0 0.5 0.7 0", {0.0f, 0.0f, 0.5f, 1.0f}},
        {"13 0 0 0 0.0 1.0 0.5 0.6 0.5", {0.0f, 0.0f, 0.3f, 0.6f, 0.8f, 1.0f}},
    };
    // After type, start, instance and morph index come first weight, last weight, first duration,
    // middle weight and second duration. In the second case 0.25 s of the 0.5 s leg is halfway
    // from 0 to 0.6, giving 0.3, and halfway from 0.6 to 1.0 gives 0.8. In the first case the
    // middle 0.7 must never show, because there is no second leg.
    for (const Case& c : cases) {
        Recorder scene;
        auto morph = Make(c.text);
        morph->Update(scene);
        while (morph->state != CutSceneCommand::DONE && scene.weights.size() < 20) morph->Update(scene);
        // The loop above gives up at 20 weights, so a ramp that never ends fails here instead of
        // hanging. The assert also keeps the index below inside both lists.
        ASSERT_EQ(scene.weights.size(), c.weights.size()) << c.text;
        for (size_t i = 0; i < c.weights.size(); ++i) EXPECT_NEAR(scene.weights[i], c.weights[i], 1e-5f) << c.text;
    }
}

// Entry 0 of INSTANCES and of PARTICLES is `node`; what the commands ask for reaches it
// through the cut-scene's node effects.
class NodeScene : public Recorder {
public:
    // The base call keeps the weight list filled as in the other tests. Any index but 0 passes
    // null on, which the node effect refuses by returning false.
    bool SetMorphWeight(int32_t instance, int32_t morph, float weight) override {
        Recorder::SetMorphWeight(instance, morph, weight);
        return CutSceneState::SetNodeMorphWeight(instance == 0 ? node : nullptr, morph, weight);
    }
    bool SetParticleEmitting(int32_t particle, bool emit) override {
        Recorder::SetParticleEmitting(particle, emit);
        return CutSceneState::SetNodeEmitting(particle == 0 ? node : nullptr, emit);
    }
    // Not owned: it points at a local of the test, which has to set it before the command's first
    // call.
    T_INSTANCE* node = nullptr;
};

TEST(CutSceneCommands, TheMorphRampMovesTheMeshInstancesWeightOverItsTime) {
    Mesh mesh;
    mesh.morphTargetCount = 3;
    T_MESHINSTANCE flag;
    ASSERT_TRUE(flag.CreateRecord());
    // The instance is given the mesh's address. The mesh is declared first and so destroyed last,
    // which keeps that address valid for the instance's whole life.
    flag.SetMesh(&mesh);
    NodeScene scene;
    scene.node = &flag;
    // Morph target 2: from 0 to the middle 0.5 over 1 s, then to 1 over 1 s, in steps of
    // 0.25 s; Start sets the first weight, each Run the weight at the elapsed time.
    auto morph = Make("13 2.0 0 2 0.0 1.0 1.0 0.5 1.0");
    // A weight of 0.9 left from before makes Init's work visible: without it, the 0 checked below
    // would prove nothing.
    ASSERT_TRUE(flag.SetLightWeight(2, 0.9f));
    morph->Init(scene);
    EXPECT_EQ(flag.GetLightWeight(2), 0.0f);
    // Ten values for ten Updates: the start weight, then elapsed 0 to 2.0 in nine steps. Each leg
    // covers 0.5 in 1 s, so a step of 0.25 s adds 0.125. The assert inside the loop catches a ramp
    // that ends early, and the check after it one that ends late.
    const float expected[] = {0.0f, 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};
    for (float weight : expected) {
        ASSERT_NE(morph->state, CutSceneCommand::DONE);
        morph->Update(scene);
        EXPECT_FLOAT_EQ(flag.GetLightWeight(2), weight);
        // The weights the mesh instance hands the renderer when it draws.
        uint8_t targets[4];
        float weights[4];
        flag.ChooseLights(targets, weights);
        // Slot 2 must name target 2 and carry its weight, while slot 0 stays at 0, so the ramp has
        // not leaked into another target.
        EXPECT_EQ(targets[2], 2);
        EXPECT_FLOAT_EQ(weights[2], weight);
        EXPECT_EQ(weights[0], 0.0f);
    }
    EXPECT_EQ(morph->state, CutSceneCommand::DONE);

    // A node without a mesh, a morph index past the 16 or no node take nothing.
    T_NODE plain;
    ASSERT_TRUE(plain.CreateRecord());
    EXPECT_FALSE(CutSceneState::SetNodeMorphWeight(&plain, 0, 1.0f));
    EXPECT_FALSE(CutSceneState::SetNodeMorphWeight(&flag, 16, 1.0f));
    EXPECT_FALSE(CutSceneState::SetNodeMorphWeight(nullptr, 0, 1.0f));
    // The refused calls must leave no trace; an index of 16 that wrapped round to 0 would show up
    // here as 1.0.
    EXPECT_FLOAT_EQ(flag.GetLightWeight(0), 0.0f);
}

TEST(CutSceneCommands, AParticleRestartClearsTheLiveParticlesAndAStopLeavesThem) {
    // The particle store belongs to the renderer singleton, so it outlives a test. Clearing it
    // here also covers an earlier test that left through a failed ASSERT before its own cleanup.
    spResetParticles();
    spResetParticleSystems();
    const float rates[4] = {};
    ArchiveParticleSystem system;
    system.system = spCreateParticleSystem(nullptr, nullptr, rates, 0.0f, 0.0f, 0.0f, 5.0f, 0, 0.1f, 0.1f,
                                           0xFFFFFFFFu, 0);
    ASSERT_GE(system.system, 0);
    ParticleEmitter dust;
    ASSERT_TRUE(dust.CreateRecord());
    dust.SetParticleSystem(&system);
    dust.SetEmitInterval(0.1f);
    dust.StartEmitting();
    dust.AdvanceAnim(0.25f); // three (the most a step), then one a tenth of a second
    dust.AdvanceAnim(0.25f);
    const ParticleStore& store = GameRendererImpl::getInstance()->particles();
    ASSERT_GE(store.count(system.system), 4);

    NodeScene scene;
    scene.node = &dust;
    auto restart = Make("6 0.0 0 1");
    restart->Init(scene);
    restart->Update(scene);
    EXPECT_EQ(store.count(system.system), 0);
    EXPECT_EQ(store.head(system.system), nullptr);
    EXPECT_TRUE(dust.IsEmitting());
    // This step is half of the 0.1 s interval and still puts one particle out, so emission does
    // not wait a full interval after a restart.
    dust.AdvanceAnim(0.05f);
    EXPECT_EQ(store.count(system.system), 1);

    // Mode 0 stops the emitting; the particles already out live on.
    auto stop = Make("6 0.0 0 0");
    stop->Init(scene);
    stop->Update(scene);
    EXPECT_FALSE(dust.IsEmitting());
    EXPECT_EQ(store.count(system.system), 1);
    // At 0.1 s an emitting node would have added particles within this step, so an unchanged count
    // proves that the stop took effect.
    dust.AdvanceAnim(0.25f);
    EXPECT_EQ(store.count(system.system), 1);
    EXPECT_FALSE(CutSceneState::SetNodeEmitting(nullptr, true));
    spResetParticles();
    spResetParticleSystems();
}

TEST(CutSceneCommands, RandomShowActsOnlyBeforeTheOpeningBlock) {
    Recorder later;
    // Everything but PreStart is called, and nothing may be recorded. The choice hangs on PreStart
    // alone, so a command that is not given that call shows nothing.
    auto show = Make("8 2.0 3 0 -1 2");
    show->Init(later);
    show->Update(later);
    show->Update(later);
    show->Finish(later);
    EXPECT_TRUE(later.calls.empty());

    Recorder opening;
    auto first = Make("8 0 3 0 -1 2");
    first->PreStart(opening);
    // The count covers the -1 entry too: the command hands on the list as written and leaves it to
    // the context to deal with such an entry.
    EXPECT_EQ(opening.calls, (Calls{"random of 3"}));
}

TEST(CutSceneCommands, AFrozenAttachShowsAndHidesWithoutMoving) {
    struct Case {
        const char* text;
        Calls calls;
    } cases[] = {
        {"4 0 1000 scene_sign 0 truck_cab 1 0 0 0", {"resolve sign cab", "show", "hide"}},
        {"4 0 1000 scene_sign 0 truck_cab 0 0 0 0", {"resolve sign cab", "show", "align", "align", "hide"}},
    };
    // Names lose their part up to the underscore, so scene_sign resolves as sign. Three Updates
    // and two Finishes give one show and one hide; without the frozen flag, the 1 after truck_cab,
    // two aligns come in between.
    for (const Case& c : cases) {
        Recorder scene;
        auto attach = Make(c.text);
        attach->Init(scene);
        for (int i = 0; i < 3; ++i) attach->Update(scene);
        attach->Finish(scene);
        attach->Finish(scene);
        EXPECT_EQ(scene.calls, c.calls) << c.text;
    }
}

TEST(CutSceneCommands, TheSmallCommandsAskForTheirEffect) {
    struct Case {
        const char* text;
        Calls calls; // Init, PreStart, Update, Finish
        // State after all four phases have run, which need not be DONE.
        int32_t state;
    } cases[] = {
        // The engine's Finish leaves it running (it has nothing to undo).
        {"5 0 2 0 1", {"engine 2 off"}, CutSceneCommand::RUNNING},
        {"5 0 2 0 0", {"engine 2 on"}, CutSceneCommand::RUNNING},
        {"5 0 2 1 1", {}, CutSceneCommand::RUNNING},
        {"6 0 4 0", {"particle 4 stop", "particle 4 stop"}, CutSceneCommand::DONE},
        {"10 0 1 0.5", {"bars up", "bars up", "bars up"}, CutSceneCommand::DONE},
        {"11 0 10 20 30", {"ambient 10 20 30", "ambient 10 20 30"}, CutSceneCommand::DONE},
        {"14 0 1 0", {"visible 1 0"}, CutSceneCommand::DONE},
        {"15 0 1 1", {}, CutSceneCommand::DONE},
        {"9 0 2 5 6 7", {}, CutSceneCommand::DONE},
    };
    // The full list is compared, so the repeats count as well: bars are asked for three times over
    // the four phases and ambient twice. A change that drops or adds a repeat fails here.
    for (const Case& c : cases) {
        Recorder scene;
        auto command = Make(c.text);
        ASSERT_TRUE(command) << c.text;
        command->Init(scene);
        command->PreStart(scene);
        command->Update(scene);
        command->Finish(scene);
        EXPECT_EQ(scene.calls, c.calls) << c.text;
        EXPECT_EQ(command->state, c.state) << c.text;
    }
}

// A skip that comes before an engine command still switches the engine when the block
// is finished, once; a played block's finish leaves an unreached command alone, and a
// command marked to be skipped never switches.
TEST(CutSceneCommands, ASkippedBlockStillSwitchesTheEnginesItHadNotReached) {
    struct Case {
        const char* text;
        bool skipping;
        bool reached; // the block clock passed the command's start before the finish
        Calls calls;
    } cases[] = {
        {"5 1.0 0 0 1", true, false, {"engine 0 off"}},
        {"5 1.0 3 0 0", true, false, {"engine 3 on"}},
        {"5 1.0 0 0 1", true, true, {"engine 0 off"}},
        {"5 1.0 0 0 1", false, false, {}},
        {"5 1.0 0 1 1", true, false, {}},
    };
    for (const Case& c : cases) {
        Recorder scene;
        auto command = Make(c.text);
        command->Init(scene);
        if (c.reached) command->Update(scene);
        // Skipping is set only after Init and the optional Update, so a reached command has
        // switched during normal play. Finish must then see that and not switch again, and the
        // second Finish below must add nothing in any case.
        scene.skipping = c.skipping;
        command->Finish(scene);
        command->Finish(scene);
        EXPECT_EQ(scene.calls, c.calls) << c.text << (c.skipping ? " skipped" : " played");
    }
}

} // namespace

} // namespace cut_scene_command_test
