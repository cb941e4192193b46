#pragma once
// One material animation: read from an archive material's animation block, it advances
// by each fixed step and writes its current frame and scroll values into the material
// that it animates. The concrete animations belong to the materials; the one
// MaterialAnimSet (core/MaterialAnimSet.h) lists them, steps them and drops those of an
// archive that is unloaded.

#include <cstdint>

class PCMaterial;
class ScriptReader;

class MaterialAnim {
public:
    MaterialAnim() = default;
    MaterialAnim(const MaterialAnim&) = delete;
    MaterialAnim& operator=(const MaterialAnim&) = delete;
    // Deleted by the set when its archive is unloaded.
    virtual ~MaterialAnim() = default;

    // Advances by one step (seconds; the animation's timers count whole milliseconds,
    // the step times 1000) and writes the current values into the material. It may draw
    // random numbers from the current level of the seed stack (RandNum).
    //
    // The stored program (16-bit words; a float operand takes two): 0 end the step;
    // 1 TIME n wait n ms; 2 LOOP n; 3 RTIME a b; 4 OFFSET n (once); 5 RLOOP a b;
    // 6 end of loop; 7 FRAME n (ends the step); 8 RFRAME a b; 9 ROFFSET a b;
    // 10 TARFRAME t n (one frame towards t every n ms); 14 set the scroll (u v);
    // 15 SCROLL speed (u v); others end the step. Reading past the end wraps to word 0.
    virtual void Update(float stepTime);

    // The program words (in the archive's data, little-endian) and their count.
    void SetProgram(const uint8_t* words, int16_t length);
    // Runs the program for one update of `ms` milliseconds; the frame to show. A step
    // ends after 2 x length + 4 instructions at most, so a program that never waits
    // (or an empty loop) cannot hold the game.
    int32_t Step(int32_t ms);
    // Parses a "MATANIM" scope of a level script and keeps nothing.
    static void ReadScript(ScriptReader* reader);

    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    // The frame the last update handed to the material.
    int32_t GetShownFrame() const { return m_ShownFrame; }
    int32_t GetWait() const { return m_Wait; }
    float GetScrollU() const { return m_ScrollU; }
    float GetScrollV() const { return m_ScrollV; }

    // The next animation of the set; null at the end of the list (or outside the set).
    MaterialAnim* GetNext() const { return m_Next; }
    void SetNext(MaterialAnim* next) { m_Next = next; }

    PCMaterial* GetMaterial() const { return m_Material; }
    void SetMaterial(PCMaterial* material) { m_Material = material; }

    // The archive that read the animation (its address), by which an unload removes it.
    uintptr_t GetOwner() const { return m_Owner; }
    void SetOwner(uintptr_t owner) { m_Owner = owner; }
    void SetOwner(const void* archive) { m_Owner = reinterpret_cast<uintptr_t>(archive); }

private:
    friend class MaterialAnimSet;
    int16_t Word();
    float FloatOperand();
    int32_t Random(int32_t a, int32_t b);

    uint8_t m_OffsetDone = 0;
    int8_t m_CurrentFrame = 0;
    int32_t m_ShownFrame = 0;
    int32_t m_Wait = 0;
    int32_t m_Overshoot = 0;
    int32_t m_LoopTime = 0;
    int16_t m_LoopStart = -1;
    int16_t m_Length = 0;
    int16_t m_Position = 0;
    const uint8_t* m_Program = nullptr;
    int16_t m_ScrollLayer = 0;
    float m_ScrollU = 0.0f, m_ScrollV = 0.0f;
    float m_SpeedU = 0.0f, m_SpeedV = 0.0f;
    MaterialAnim* m_Next = nullptr;
    const void* m_ListedIn = nullptr;  // the set whose list holds it
    PCMaterial* m_Material = nullptr;
    uintptr_t m_Owner = 0;
};
