#pragma once
// A cube texture that the renderer draws into face by face and that reflective
// materials sample, with a depth surface per face; optionally two of each, so that
// one cube is drawn while the other is sampled.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class EnvironmentCubeTarget {
public:
    EnvironmentCubeTarget() = default;
    ~EnvironmentCubeTarget() { release(); }
    EnvironmentCubeTarget(const EnvironmentCubeTarget&) = delete;
    EnvironmentCubeTarget& operator=(const EnvironmentCubeTarget&) = delete;

    // False when the resources already exist; otherwise stores the values and creates them.
    bool init(uint32_t size, bool doubleBuffered);
    void createResources();
    // The surface of a face of the cube being drawn (the caller releases it). When
    // double-buffered, taking all six faces swaps the cubes.
    HRESULT getFaceSurface(uint32_t face, uint32_t level, IDirect3DSurface9** surface);
    IDirect3DSurface9* getDepthSurface(uint32_t face) const;
    // The cube to sample.
    IDirect3DCubeTexture9* getTexture() const;
    void release();

    uint32_t size() const { return m_Size; }
    bool doubleBuffered() const { return m_DoubleBuffered != 0; }
    uint8_t frontSelector() const { return m_FrontSelector; }
    uint32_t facesTaken() const { return m_FacesTaken; }
    bool created() const { return m_Created != 0; }

private:
    struct BufferSet {
        IDirect3DSurface9* depth[6] = {};
        IDirect3DCubeTexture9* cube = nullptr;
    };
    // The set drawn into: set 0 while the front selector is 1.
    const BufferSet& drawnSet() const { return m_Sets[m_FrontSelector ? 0 : 1]; }

    BufferSet m_Sets[2];
    uint32_t m_Size = 0;
    uint8_t m_DoubleBuffered = 0;
    uint8_t m_FrontSelector = 1;
    uint32_t m_FacesTaken = 0;
    uint8_t m_Created = 0;
};
