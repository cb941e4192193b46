#pragma once
// Plain OpenGL full-screen passes for benchmarks: the copies and draws a screen filter
// makes (a copy of the frame into a power-of-two texture, a stretch of it into a
// 256 x 256 texture, and quads that sample one to four textures into the frame or into
// one of three 256 x 256 targets), made straight through GL on the live device's
// context. What the Direct3D stand-in and the filters add is measured against it.

#include <cstdint>

struct GLBenchFilterStep {
    enum Kind {
        CopyFrame,    // the frame 1:1 into the screen copy
        ShrinkFrame,  // the frame stretched over small texture `target`, no filtering
        Draw,         // a quad over `target` sampling `sources[0 .. taps-1]`
    } kind;
    int target;  // 0 the frame, 1 to 3 the small textures
    int taps;
    int sources[4];  // 0 the screen copy, 1 to 3 the small textures
};

class GLBenchFilters {
public:
    GLBenchFilters() = default;
    ~GLBenchFilters() { release(); }
    GLBenchFilters(const GLBenchFilters&) = delete;
    GLBenchFilters& operator=(const GLBenchFilters&) = delete;

    // False when there is no live context or the GL objects cannot be made.
    bool init(int width, int height);
    // The steps in order, on the frame as it stands (no clear, nothing shown).
    void pass(const GLBenchFilterStep* steps, int count);
    void release();

private:
    uint32_t m_Programs[4] = {};  // by tap count - 1
    int32_t m_Weights[4] = {-1, -1, -1, -1};
    int32_t m_Scales[4] = {-1, -1, -1, -1};
    uint32_t m_Vao = 0, m_Quad = 0;
    uint32_t m_Frame = 0, m_FrameColour = 0;
    uint32_t m_Textures[4] = {};  // the screen copy, then the small textures
    uint32_t m_Fbos[4] = {};      // drawing into each
    int m_Width = 0, m_Height = 0, m_CopyWidth = 0, m_CopyHeight = 0;
};
