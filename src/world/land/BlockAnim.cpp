/*
 * Moves named instances of a land block by script. Read binds an animation to its instance, and
 * UpdateAll then steps each one, feeding the blended value to the instance. The looping command
 * works apart from the set: it configures a child once and keeps nothing.
 */
#include "world/land/BlockAnim.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "world/land/LandBlock.h"

void BlockAnim::Read(ScriptReader& reader, const LandBlock* block) {
    reader.NextToken(); // x, not used
    from = reader.ReadFloat();
    to = reader.ReadFloat();
    char name[SCRIPT_TOKEN_SIZE];
    reader.ReadString(name, sizeof(name));
    // The instance is not owned here, so it must outlive the updates of this animation.
    target = block ? block->FindInstance(name) : nullptr;
    if (target == nullptr) DebugPrint("WARNING: PARANIM: the land block has no instance %s; it does not move\n", name);
    reader.NextToken(); // y, not used
}

// With t = 0.1, parameter 0.5 and goal 0.8, the first step climbs to 0.7. The next would reach
// 0.9, so a new goal is drawn and the parameter waits at 0.7. It never passes a goal, which keeps
// it inside the goals' range. Both start at 0, so the first step only draws a goal.
void BlockAnim::Update(float t) {
    if (target == nullptr) return;
    const float up = 2.0f * t, down = 3.0f * t;
    if (parameter <= goal) {
        if (parameter + up >= goal) {
            goal = RandNum::RandUnit(0);
        } else {
            parameter += up;
        }
    } else if (parameter - down <= goal) {
        goal = RandNum::RandUnit(0);
    } else {
        parameter -= down;
    }
    // From 2 to 6 at parameter 0.25 gives 3.
    const float value = from + (to - from) * parameter;
    for (int32_t i = 0; i < 3; ++i) target->SetParameter(i, value);
    target->ApplyParameters();
}

BlockAnim* BlockAnimSet::Add() {
    // Inserting shifts the owners, not the objects, so pointers returned earlier stay valid until
    // Clear.
    m_Anims.insert(m_Anims.begin(), std::make_unique<BlockAnim>());
    return m_Anims.front().get();
}

void BlockAnimSet::UpdateAll(float t) {
    for (auto& anim : m_Anims) anim->Update(t);
}

void BlockAnimSet::Clear() { m_Anims.clear(); }

void CommandNewBlockAnimObj(ScriptReader& reader, LandBlock* block) {
    if (!reader.ExpectToken("{")) {
        reader.Error("Expected openscope { when reading data for a blockanim object");
        DebugPrint("Expected openscope { when reading data for a blockanim object\n");
    }
    bool looping = false, endFrame = false;
    int32_t frame = 0;
    char name[128] = {};
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("CommandNewBlockAnimObj(ERROR): EOF found");
            DebugPrint("CommandNewBlockAnimObj(ERROR): EOF found\n");
            break;
        }
        if (reader.TokenIs("}")) break;
        if (reader.TokenIs("LOOPING")) {
            looping = true;
        } else if (reader.TokenIs("INSTANCE-NAME")) {
            char word[SCRIPT_TOKEN_SIZE];
            reader.ReadString(word, sizeof(word));
            StrCopyCut(name, sizeof(name), word);
        } else if (reader.TokenIs("LOOP-END-FRAME")) {
            frame = reader.ReadInt();
            endFrame = true;
        } else {
            reader.Error("CommandNewBlockAnimObj(ERROR): Unknown command");
            DebugPrint("CommandNewBlockAnimObj(ERROR): Unknown command %s\n", reader.GetToken());
            break;
        }
    }
    // Checked only after the scope is read, so the reader has moved past it even without a block.
    if (block == nullptr || block->m_TrackInstance == nullptr) return;
    T_INSTANCE* instance = block->m_TrackInstance->FindChild(name);
    if (instance == nullptr) {
        DebugPrint("CommandNewBlockAnimObj(ERROR): Invalid InstanceName\n");
        return;
    }
    instance->SetLooping(looping);
    instance->SetSecondAnimSetting(0);
    // The flag, not the number, tells whether a frame was given; without one the instance keeps
    // its own length.
    if (endFrame) instance->SetAnimLength(frame);
}
