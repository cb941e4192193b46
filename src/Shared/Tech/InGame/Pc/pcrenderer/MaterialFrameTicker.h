#pragma once
// Steps the frame counters of materials with frame-by-frame texture animation: each
// registered object gets its new count once per tick and picks its frame from it.

#include <cstdint>

// What the ticker steps (a material with a texture animation).
class FrameTickTarget {
public:
    virtual ~FrameTickTarget() = default;
    virtual void SetFrame(int32_t frame) = 0;
};

class MaterialFrameTicker {
public:
    static constexpr int32_t kCapacity = 64;

    // The one ticker of the program.
    static MaterialFrameTicker& Instance();

    MaterialFrameTicker();
    // False (logged, nothing registered) when all records are in use.
    bool Add(FrameTickTarget* object);
    void Remove(FrameTickTarget* object);
    int32_t Find(const FrameTickTarget* object) const;
    void Update(float time, float period);

    int32_t Count() const { return m_Count; }
    FrameTickTarget* ActiveAt(int32_t i) const { return i >= 0 && i < m_Count ? m_Active[i]->object : nullptr; }
    int32_t CounterAt(int32_t i) const { return i >= 0 && i < m_Count ? m_Active[i]->counter : 0; }

private:
    struct Record {
        int32_t counter = 0;
        FrameTickTarget* object = nullptr;
    };
    Record m_Records[kCapacity];
    Record* m_Active[kCapacity] = {};
    Record* m_Free[kCapacity] = {};
    int32_t m_FreeTop = kCapacity - 1;
    int32_t m_Count = 0;
    float m_LastTime = 0.0f;
    float m_NextTick = 0.0f;
};
