/*
 * Draws benchmark frames with raw OpenGL into an off-screen framebuffer, then stretches the result
 * into the window and swaps. init() makes the program, meshes, textures and framebuffer on the
 * current context. After that, frame() draws a synthetic load of small mesh items and blended
 * quads with many draw calls, while quadsFrame() draws a caller's quads in a single call. Both go
 * through begin() and show() and share one vertex array and one stream buffer, so each sets the
 * attribute pointers it needs. quadsFrame() also needs setQuadTexture() to have been called.
 */
#include "platform/d3d9/GLBenchFrame.h"

#include "platform/d3d9/GLDevice.h"
#include "platform/d3d9/GLStateCache.h"

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace {

// Locations 0, 1 and 2 must match the attribute pointers set in frame() and quadsFrame().
const char* kFrameVertex = R"(#version 330 core
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_Tex;
uniform mat4 u_Matrix;
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
    gl_Position = u_Matrix * vec4(in_Position, 1.0);
    v_Colour = in_Colour;
    v_Tex = in_Tex;
}
)";
const char* kFramePixel = R"(#version 330 core
uniform sampler2D s0;
in vec4 v_Colour;
in vec2 v_Tex;
out vec4 o_Colour;
void main() { o_Colour = texture(s0, v_Tex) * v_Colour; }
)";

// The layout the attribute pointers describe, 24 bytes per vertex. The colour is an 0xAARRGGBB
// word, which lies in little-endian memory as blue, green, red, alpha; hence GL_BGRA in the
// pointer calls.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

}  // namespace

// Releases earlier objects first, so it can be repeated for another size. It needs both a current
// window and a current context.
bool GLBenchFrame::init(int width, int height) {
    release();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window || !SDL_GL_GetCurrentContext()) return false;
    m_Width = width;
    m_Height = height;
    // The benchmark's own programs, without the device's preambles.
    auto compile = [](GLenum stage, const char* text) {
        GLuint s = glCreateShader(stage);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kFrameVertex);
    GLuint ps = compile(GL_FRAGMENT_SHADER, kFramePixel);
    m_Program = GLLinkProgram(vs, ps);
    glDeleteShader(vs);
    glDeleteShader(ps);
    if (!m_Program) return false;
    m_Matrix = glGetUniformLocation(m_Program, "u_Matrix");

    const Vertex quad[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {1, 1, 0, 0xFFFFFFFFu, 1, 0},
                            {-1, -1, 0, 0xFFFFFFFFu, 0, 1}, {1, -1, 0, 0xFFFFFFFFu, 1, 1}};
    // Two triangles sharing the edge between corners 1 and 2. frame() and quadsFrame() list their
    // corners in the same pattern.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    GLuint objects[3];
    glGenBuffers(3, objects);
    m_Mesh = objects[0];
    m_Indices = objects[1];
    m_Stream = objects[2];
    glBindBuffer(GL_ARRAY_BUFFER, m_Mesh);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_Stream);
    // Room for 32768 vertices, which is 5461 quads of six. frame() asks for the same size again
    // each time.
    glBufferData(GL_ARRAY_BUFFER, 32768 * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint vao;
    // Left empty here. The drawing methods switch between buffers and set the pointers themselves.
    glGenVertexArrays(1, &vao);
    m_Vao = vao;

    const uint32_t white = 0xFFFFFFFFu;
    GLuint texture;
    glGenTextures(1, &texture);
    m_Texture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    // A single white texel: sampling it gives 1 in every channel, so the vertex colour passes
    // through unchanged while the texture fetch still takes place.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLuint rb[2];
    glGenRenderbuffers(2, rb);
    m_Colour = rb[0];
    m_Depth = rb[1];
    glBindRenderbuffer(GL_RENDERBUFFER, m_Colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint fbo;
    glGenFramebuffers(1, &fbo);
    m_Fbo = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Colour);
    // One renderbuffer serves as both depth and stencil, matching its packed GL_DEPTH24_STENCIL8
    // storage.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLTouchState();
    return complete && !GLCheckError("GLBenchFrame::init", nullptr);
}

// Clears the frame's framebuffer and makes the benchmark's program current.
void GLBenchFrame::begin() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    glViewport(0, 0, m_Width, m_Height);
    // glClear obeys the scissor box and the write masks, so these have to be reset before it or
    // parts of the old frame would stay.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(m_Program);
    glActiveTexture(GL_TEXTURE0);
}

// Shown as the device shows its back buffer: scaled into the window, then swapped.
void GLBenchFrame::show(SDL_Window* window) {
    int ww = 0, wh = 0;
    // Asks for the size in pixels, which on high-density displays can differ from the window's
    // size.
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window);
    GLTouchState();
}

// Draws the mesh items first, with depth testing, then the blended quads over them in call order.
// quadSize, cut to a whole number, must be smaller than both sides of the frame, because the
// positions are taken modulo the difference.
void GLBenchFrame::frame(int items, float itemSize, int screenQuads, float quadSize) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!m_Program || !window) return;
    begin();
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    // Removes any sampler object from unit 0, which would override the texture's own filtering.
    glBindSampler(0, 0);
    glBindVertexArray(m_Vao);

    // The mesh items: one matrix and one indexed draw each, depth tested.
    glEnable(GL_DEPTH_TEST);
    // The same mesh is drawn twice at the same place below. Accepting equal depth lets the second
    // draw pass instead of being rejected.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, m_Mesh);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // This binding is recorded in the vertex array, so it has to come after glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
    // Each matrix is followed by two draws, so items are handled in pairs and an odd one is
    // dropped: 7 items give 3 matrices and 6 draws.
    for (int p = 0; p < items / 2; ++p) {
        float m[16] = {itemSize, 0, 0, 0, 0, itemSize, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1};
        // Elements 12 to 14 are the translation, as GL stores matrices by column. Items fill a
        // grid of 40 columns and 25 rows from -0.9 to 0.9: p = 41 is column 1, row 1, at about x =
        // -0.854, y = -0.825. After 1000 matrices the places repeat.
        m[12] = -0.9f + 1.8f * float(p % 40) / 39.0f;
        m[13] = -0.9f + 1.8f * float(p / 40 % 25) / 24.0f;
        // Depth steps through 100 values from 0.1 to 0.199, so neighbours in a row differ in
        // depth.
        m[14] = 0.1f + 0.001f * float(p % 100);
        glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, m);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }

    // The screen quads: their vertices streamed into one buffer, one draw each, blended.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Turns pixels with y pointing down into clip space: x = 0 goes to -1 and x = m_Width to 1,
    // while y = 0 goes to 1, the top. At a width of 800, x = 200 lands on -0.5.
    const float screen[16] = {2.0f / float(m_Width), 0, 0, 0, 0, -2.0f / float(m_Height), 0, 0,
                              0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, screen);
    glBindBuffer(GL_ARRAY_BUFFER, m_Stream);
    // Asking for fresh storage lets the driver hand out new memory rather than wait for draws
    // still reading the last frame's vertices.
    glBufferData(GL_ARRAY_BUFFER, 32768 * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    // The pointers still refer to m_Mesh, since binding another buffer does not change them, so
    // they are set again for m_Stream.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    std::vector<Vertex> quad(6);
    for (int i = 0; i < screenQuads; ++i) {
        // Steps of 37 and 53 pixels scatter the quads, and the modulo keeps them inside the frame.
        // With a width of 800 and a size of 100, i = 20 gives 740 % 700 = 40.
        float x = float((i * 37) % (m_Width - int(quadSize))), y = float((i * 53) % (m_Height - int(quadSize)));
        const Vertex a{x, y, 0, 0x80FFFFFFu, 0, 0}, b{x + quadSize, y, 0, 0x80FFFFFFu, 1, 0};
        const Vertex c{x, y + quadSize, 0, 0x80FFFFFFu, 0, 1}, d{x + quadSize, y + quadSize, 0, 0x80FFFFFFu, 1, 1};
        quad = {a, b, c, b, d, c};
        // Quad i owns vertices i * 6 to i * 6 + 5, so no upload overwrites vertices that an
        // earlier draw of this frame may still be reading.
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(i) * 6 * sizeof(Vertex)), 6 * sizeof(Vertex), quad.data());
        glDrawArrays(GL_TRIANGLES, i * 6, 6);
    }
    // The vertex array is unbound first; clearing the element buffer while it was current would
    // erase that binding from it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    show(window);
}

// Takes width x height packed 0xAARRGGBB words. The texture name is made on the first call and
// reused later, so a new picture may have another size.
bool GLBenchFrame::setQuadTexture(const uint32_t* argb, int width, int height) {
    if (!m_Program || !argb) return false;
    GLuint texture = m_QuadTexture;
    if (!texture) glGenTextures(1, &texture);
    m_QuadTexture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, argb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLTouchState();
    return !GLCheckError("GLBenchFrame::setQuadTexture", nullptr);
}

// Sends the quads as one buffer and one draw. Triangles are blended in the order given, so later
// quads lie over earlier ones.
void GLBenchFrame::quadsFrame(const GLBenchQuad* quads, int count) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!m_Program || !window || !m_QuadTexture) return;
    begin();
    glBindTexture(GL_TEXTURE_2D, m_QuadTexture);
    glBindSampler(0, 0);
    glBindVertexArray(m_Vao);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float screen[16] = {2.0f / float(m_Width), 0, 0, 0, 0, -2.0f / float(m_Height), 0, 0,
                              0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, screen);
    std::vector<Vertex> vertices;
    vertices.reserve(size_t(count) * 6);
    for (int i = 0; i < count; ++i) {
        const GLBenchQuad& q = quads[i];
        // Corners a, b, c, d are top left, top right, bottom left and bottom right, in pixels. One
        // colour is shared by the four.
        const Vertex a{q.x0, q.y0, 0, q.colour, q.u0, q.v0}, b{q.x1, q.y0, 0, q.colour, q.u1, q.v0};
        const Vertex c{q.x0, q.y1, 0, q.colour, q.u0, q.v1}, d{q.x1, q.y1, 0, q.colour, q.u1, q.v1};
        vertices.insert(vertices.end(), {a, b, c, b, d, c});
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_Stream);
    // Replaces the stream buffer's storage with exactly this list. frame() sets its own size again
    // before writing, so the two methods can alternate.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    show(window);
}

// Buffers and renderbuffers are deleted untested because GL ignores the name 0. Without a current
// context nothing is deleted and the names are kept.
void GLBenchFrame::release() {
    if (!SDL_GL_GetCurrentContext()) return;
    if (m_Program) glDeleteProgram(m_Program);
    GLuint buffers[3] = {m_Mesh, m_Indices, m_Stream};
    glDeleteBuffers(3, buffers);
    GLuint vao = m_Vao, texture = m_Texture, fbo = m_Fbo, quadTexture = m_QuadTexture;
    if (vao) glDeleteVertexArrays(1, &vao);
    if (texture) glDeleteTextures(1, &texture);
    if (quadTexture) glDeleteTextures(1, &quadTexture);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    GLuint rb[2] = {m_Colour, m_Depth};
    glDeleteRenderbuffers(2, rb);
    // A zero m_Program makes frame(), quadsFrame() and setQuadTexture() return early until init()
    // runs again.
    m_Program = m_Vao = m_Mesh = m_Indices = m_Stream = m_Fbo = m_Colour = m_Depth = m_Texture = m_QuadTexture = 0;
}

// Blocks until GL has carried out the commands issued so far, so a time taken after it includes
// the drawing itself.
void GLBenchFrame::finish() {
    if (SDL_GL_GetCurrentContext()) glFinish();
}
