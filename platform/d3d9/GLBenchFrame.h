#pragma once
// A plain OpenGL frame for benchmarks: the draws a renderer frame makes (indexed quads
// with a matrix each, then screen quads streamed through one buffer), made straight
// through GL on the live device's context, drawn into a framebuffer of the given size
// and shown in the device's window. What the Direct3D stand-in adds is measured
// against it.

#include <cstdint>

// A textured screen quad in pixels of the frame, with its texture coordinates and colour.
struct GLBenchQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    uint32_t colour;
};

class GLBenchFrame {
public:
    GLBenchFrame() = default;
    ~GLBenchFrame() { release(); }
    GLBenchFrame(const GLBenchFrame&) = delete;
    GLBenchFrame& operator=(const GLBenchFrame&) = delete;

    // False when there is no live device (and so no context) or GL objects cannot be made.
    bool init(int width, int height);
    // One frame: clears, draws `items` quads of `itemSize` clip units (two at each of
    // items / 2 positions spread over the screen, each position with its own matrix),
    // `screenQuads` screen quads of `quadSize` pixels, and shows the picture.
    void frame(int items, float itemSize, int screenQuads, float quadSize);
    // The texture the quads of quadsFrame sample: `width` x `height` ARGB words.
    bool setQuadTexture(const uint32_t* argb, int width, int height);
    // One frame: clears, streams the quads into one buffer, draws them at once alpha
    // blended with the quad texture, and shows the picture.
    void quadsFrame(const GLBenchQuad* quads, int count);
    void release();
    // Waits until GL has drawn everything asked of it.
    static void finish();

private:
    void begin();
    void show(struct SDL_Window* window);

    uint32_t m_Program = 0, m_Vao = 0, m_Mesh = 0, m_Indices = 0, m_Stream = 0;
    uint32_t m_Fbo = 0, m_Colour = 0, m_Depth = 0, m_Texture = 0, m_QuadTexture = 0;
    int32_t m_Matrix = -1;
    int m_Width = 0, m_Height = 0;
};
