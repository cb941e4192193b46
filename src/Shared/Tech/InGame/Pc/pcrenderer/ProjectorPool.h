#pragma once
// The renderer's fixed pool of 32 texture projectors and its steps in the frame:
// PrepareFrame (matrices, and the shadow projectors' pictures of their casters),
// CollectAndRender (receivers among the frame's mesh items, then the projector passes)
// and EndFrame (the per-frame state cleared).

#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"

#include <cstdint>

struct MeshRenderItem;

class ProjectorPool {
public:
    static constexpr int kProjectorCount = 32;

    static ProjectorPool* GetInstance();
    // Deletes the one object at exit, when it was made (the next GetInstance makes a new one).
    static void DestroyInstance();

    ProjectorPool() = default;
    virtual ~ProjectorPool() = default;
    ProjectorPool(const ProjectorPool&) = delete;
    ProjectorPool& operator=(const ProjectorPool&) = delete;

    Projector* Alloc();
    void Free(Projector* projector);

    void PrepareFrame();
    void CollectAndRender(MeshRenderItem** items, uint32_t count);
    void EndFrame();

    Projector& projector(int n) { return m_Projectors[n >= 0 && n < kProjectorCount ? n : 0]; }
    bool matricesComputed() const { return m_MatricesComputed != 0; }

private:
    void computeActive();

    Projector m_Projectors[kProjectorCount];
    uint8_t m_MatricesComputed = 0;
};

// Takes the first free projector (null when all 32 are taken).
Projector* GrAllocProjector();
// Gives a projector back; nothing else of it is reset.
void GrFreeProjector(Projector* projector);
