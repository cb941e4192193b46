#pragma once
// One material animation: read from an archive material's animation block, it advances
// by each fixed step and writes its current frame and scroll values into the material
// that it animates. The concrete animations belong to the materials; the one
// MaterialAnimSet (core/MaterialAnimSet.h) lists them, steps them and drops those of an
// archive that is unloaded.

#include <cstdint>

class PCMaterial;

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
    virtual void Update(float stepTime) = 0;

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
    MaterialAnim* m_Next = nullptr;
    PCMaterial* m_Material = nullptr;
    uintptr_t m_Owner = 0;
};
