/*
 * Runs small programs of 16-bit words that choose a material's frame and scroll its texture layer.
 * CreateMaterialAnim ties a program to a material and registers the result in MaterialAnimSet.
 * Update counts the timers down, applies the scroll and then calls Step, which interprets words
 * until one shows a frame, waits or ends the step. Position, wait and loop state persist between
 * updates, so a waiting instruction is simply executed again on the next one.
 */
#include "scene/MaterialAnim.h"

#include "core/DebugPrint.h"
#include "core/MaterialAnimSet.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "scene/ChunkCursor.h"
#include "scene/PCMaterial.h"
#include "scene/materials/MaterialAnimReader.h"

#include <cstring>
#include <new>

namespace {

// Instruction words of a program, each followed by its operands. Numbers without a case in Step
// are handled like OP_END.
enum Opcode : int16_t {
    OP_END = 0,
    OP_TIME = 1,
    OP_LOOP = 2,
    OP_RTIME = 3,
    OP_OFFSET = 4,
    OP_RLOOP = 5,
    OP_END_LOOP = 6,
    OP_FRAME = 7,
    OP_RFRAME = 8,
    OP_ROFFSET = 9,
    OP_TARFRAME = 10,
    OP_SET_SCROLL = 14,
    OP_SCROLL = 15,
};

}  // namespace

// The words are not copied, so they must outlive their use here. `length` counts 16-bit words, not
// bytes; 0 or less leaves no program, and Step then keeps the current frame.
void MaterialAnim::SetProgram(const uint8_t* words, int16_t length) {
    m_Program = length > 0 ? words : nullptr;
    m_Length = length > 0 ? length : 0;
    m_Position = 0;
}

// Needs a program with at least one word, which Step checks before it reads. Past the end the
// reading goes on from word 0, even in the middle of an instruction.
int16_t MaterialAnim::Word() {
    if (m_Position >= m_Length || m_Position < 0) m_Position = 0;
    const int16_t w = ReadLES16(m_Program + 2 * m_Position);
    ++m_Position;
    return w;
}

// The low half comes first: words 0x0000 and 0x3F80 make 0x3F800000, which is 1.0. Separate
// statements fix the order of the two reads.
float MaterialAnim::FloatOperand() {
    const uint16_t lo = uint16_t(Word());
    const uint16_t hi = uint16_t(Word());
    const uint32_t bits = uint32_t(lo) | (uint32_t(hi) << 16);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// a + a random integer from 0 to b - a; a alone when b is not above a.
int32_t MaterialAnim::Random(int32_t a, int32_t b) {
    if (b <= a) return a;
    return a + RandNum::Rand(b - a + 1);
}

void MaterialAnim::Update(float dt) {
    const int32_t ms = int32_t(dt * 1000.0f);
    // 0 means no timer and 1 an expired one, so the countdown stops at 1 and leaves it to Step to
    // clear it. A loop time of 100 with 40 ms updates goes 60, 20, 1.
    if (m_LoopTime != 0) {
        m_LoopTime -= ms;
        if (m_LoopTime < 1) m_LoopTime = 1;
    }
    // Uses the same convention as the loop time: above 1 is still waiting, 1 is over, 0 is free
    // for the next wait.
    if (m_Wait != 0) {
        m_Wait -= ms;
        if (m_Wait < 1) {
            m_Overshoot = 1 - m_Wait;
            m_Wait = 1;
        }
    }
    PCMaterial* material = GetMaterial();
    if (m_SpeedU != 0.0f || m_SpeedV != 0.0f) {
        m_ScrollU += dt * m_SpeedU;
        m_ScrollV += dt * m_SpeedV;
        // One correction is enough while a single update moves the offset by at most 1: 1.2
        // becomes 0.2, -1.2 becomes -0.2.
        if (m_ScrollU > 1.0f) m_ScrollU -= 1.0f;
        if (m_ScrollU < -1.0f) m_ScrollU += 1.0f;
        if (m_ScrollV > 1.0f) m_ScrollV -= 1.0f;
        if (m_ScrollV < -1.0f) m_ScrollV += 1.0f;
        if (material) material->SetLayerTranslation(m_ScrollU, m_ScrollV, m_ScrollLayer);
    }
    // Kept apart from m_CurrentFrame because OP_TARFRAME shows the next frame before it becomes
    // the current one.
    m_ShownFrame = Step(ms);
    if (material) material->SetFrame(m_ShownFrame);
}

int32_t MaterialAnim::Step(int32_t) {
    int32_t cur = m_CurrentFrame;
    if (!m_Program || m_Length <= 0) return cur;
    // Timers do not advance inside Step, so a loop without a frame or wait would spin here
    // forever. The budget ends such a run and the next update continues from where it stopped.
    const int32_t budget = 2 * int32_t(m_Length) + 4;
    for (int32_t executed = 0; executed < budget; ++executed) {
        if (m_Position >= m_Length || m_Position < 0) m_Position = 0;
        // Position of the instruction word itself, to return to when the instruction must run
        // again.
        const int16_t pos0 = m_Position;
        const int16_t op = Word();
        bool waitCheck = false;
        switch (op) {
        case OP_TIME: {
            const int16_t n = Word();
            // Operands are read even when unused, to move past them. A wait in progress is not
            // restarted when the instruction is repeated, so OP_RTIME draws its random time once
            // per wait.
            if (m_Wait == 0) m_Wait = n;
            waitCheck = true;
            break;
        }
        case OP_RTIME: {
            const int16_t a = Word(), b = Word();
            if (m_Wait == 0) m_Wait = Random(a, b);
            waitCheck = true;
            break;
        }
        case OP_OFFSET: {
            const int16_t n = Word();
            // An offset delays the first pass only. Later passes find the flag set and no wait
            // pending, and go straight on.
            if (!m_OffsetDone) {
                if (m_Wait == 0) m_Wait = n;
                m_OffsetDone = 1;
            }
            waitCheck = true;
            break;
        }
        case OP_ROFFSET: {
            const int16_t a = Word(), b = Word();
            if (!m_OffsetDone) {
                if (m_Wait == 0) m_Wait = Random(a, b);
                m_OffsetDone = 1;
            }
            waitCheck = true;
            break;
        }
        case OP_LOOP: {
            const int16_t n = Word();
            // A negative start means no loop is open. OP_END_LOOP jumps back to this instruction,
            // which must then leave the running time alone.
            if (m_LoopStart < 0) {
                m_LoopStart = pos0;
                m_LoopTime = n;
            }
            continue;
        }
        case OP_RLOOP: {
            const int16_t a = Word(), b = Word();
            if (m_LoopStart < 0) {
                m_LoopStart = pos0;
                m_LoopTime = Random(a, b);
            }
            continue;
        }
        case OP_END_LOOP:
            // The time is tested only here, so the body always finishes its pass, and a loop time
            // of 1 or less runs it once.
            if (m_LoopTime > 1 && m_LoopStart >= 0) {
                m_Position = m_LoopStart;
            } else {
                m_LoopTime = 0;
                m_LoopStart = -1;
            }
            continue;
        case OP_FRAME:
            cur = Word();
            // Returning at once limits an update to one frame instruction; the next update goes on
            // behind it.
            m_CurrentFrame = int8_t(cur);
            return cur;
        case OP_RFRAME: {
            const int16_t a = Word(), b = Word();
            cur = Random(a, b);
            m_CurrentFrame = int8_t(cur);
            return cur;
        }
        case OP_TARFRAME: {
            const int16_t t = Word();
            if (t == cur) {
                Word();  // the wait
                continue;
            }
            // Moves one frame towards the target per wait. From frame 2 with target 5, frame 3 is
            // shown during the wait and then becomes current; the instruction repeats until the
            // target is reached.
            const int32_t next = t > cur ? cur + 1 : cur - 1;
            const int16_t n = Word();
            if (m_Wait == 0) m_Wait = n;
            m_Position = pos0;
            if (m_Wait > 1) return next;
            m_Wait = 0;
            m_CurrentFrame = int8_t(next);
            return next;
        }
        case OP_SET_SCROLL:
            // Update has applied the scroll before calling Step, so new offsets and speeds count
            // from the next update at the earliest.
            m_ScrollU = FloatOperand();
            m_ScrollV = FloatOperand();
            return cur;
        case OP_SCROLL:
            m_SpeedU = FloatOperand();
            m_SpeedV = FloatOperand();
            return cur;
        default:
            return cur;
        }
        if (waitCheck) {
            // While time is left, the position goes back to the instruction so the next update
            // tests it again. Otherwise the wait is cleared and the program continues within this
            // step.
            if (m_Wait > 1) {
                m_Position = pos0;
                return cur;
            }
            m_Wait = 0;
        }
    }
    return cur;
}

// Moves the reader through a material animation scope and discards the values; no program is built
// from them. The reads must match the operand count of each keyword, or a number would be taken
// for the next keyword.
void MaterialAnim::ReadScript(ScriptReader* reader) {
    reader->NextToken();
    if (!reader->ExpectToken("{")) {
        reader->Error("expected open scope, reading material animation");
        return;
    }
    for (;;) {
        const char* token = reader->NextToken();
        if (!token || !token[0]) {
            reader->Error("EOF found within MATANIM scope");
            return;
        }
        if (reader->TokenIs("}")) return;
        if (reader->TokenIs("FRAME") || reader->TokenIs("TIME") || reader->TokenIs("OFFSET") ||
            reader->TokenIs("LOOP")) {
            reader->ReadInt();
        } else if (reader->TokenIs("RTIME") || reader->TokenIs("RLOOP") || reader->TokenIs("ROFFSET") ||
                   reader->TokenIs("RFRAME") || reader->TokenIs("TARFRAME")) {
            reader->ReadInt();
            reader->ReadInt();
        } else if (reader->TokenIs("SCROLL")) {
            reader->ReadFloat();
            reader->ReadFloat();
        } else if (reader->TokenIs("PASS")) {
            reader->ReadInt();
            return;
        } else {
            return;
        }
    }
}

// Returns null when no memory is left. Program, material and owner are set before the object joins
// the set, so it is complete once registered. A null material is allowed, as Update tests for it.
MaterialAnim* CreateMaterialAnim(ArchivePC* archive, PCMaterial* material, const uint8_t* words, int16_t length) {
    MaterialAnim* anim = new (std::nothrow) MaterialAnim;
    if (!anim) return nullptr;
    anim->SetProgram(words, length);
    anim->SetMaterial(material);
    anim->SetOwner(static_cast<const void*>(archive));
    MaterialAnimSet::Instance().Add(anim);
    return anim;
}
