/*
 * Runs a list of full-screen filter steps with raw OpenGL calls on the current context. init()
 * builds one program per tap count, a unit quad, an off-screen frame, a power-of-two texture that
 * receives a copy of the frame, and three small square textures. pass() walks the steps in order:
 * blits move the frame into a texture, and draws blend textures into the frame or a small texture,
 * so a step can read what earlier ones left. init() must succeed before pass() is used, and
 * release() needs a current context to delete anything.
 */
#include "platform/d3d9/GLBenchFilters.h"

#include "platform/d3d9/GLInternal.h"
#include "platform/d3d9/GLStateCache.h"

#include <SDL.h>


namespace {

// The quad's corners run from 0 to 1 and serve twice: stretched to -1 to 1 they cover the
// viewport, and unchanged they are the texture coordinates.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 in_Position;
out vec2 v_Tex;
void main() {
    gl_Position = vec4(in_Position * 2.0 - 1.0, 0.0, 1.0);
    v_Tex = in_Position;
}
)";

// Up to four samples, each at the quad's coordinate scaled to its texture and weighted.
const char* kPixel = R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform vec4 u_Weight[4];
uniform vec2 u_Scale[4];
in vec2 v_Tex;
out vec4 o_Colour;
void main() {
    vec4 r = texture(s0, v_Tex * u_Scale[0]) * u_Weight[0];
#if TAPS > 1
    r += texture(s1, v_Tex * u_Scale[1] + vec2(0.001)) * u_Weight[1];
#endif
#if TAPS > 2
    r += texture(s2, v_Tex * u_Scale[2] - vec2(0.001)) * u_Weight[2];
#endif
#if TAPS > 3
    r += texture(s3, v_Tex * u_Scale[3] + vec2(0.002)) * u_Weight[3];
#endif
    o_Colour = clamp(r, 0.0, 1.0);
}
)";

// Side of the three small textures, used for their storage, the shrinking blit and the viewport,
// which must agree.
constexpr int kSmall = 256;

// Smallest power of two not below n: 800 gives 1024, and anything up to 1 gives 1.
int PowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

// Starts with release(), so it can be called again for a new size without leaking the earlier
// objects.
bool GLBenchFilters::init(int width, int height) {
    release();
    if (!SDL_GL_GetCurrentContext()) return false;
    m_Width = width;
    m_Height = height;
    m_CopyWidth = PowerOfTwo(width);
    m_CopyHeight = PowerOfTwo(height);
    static const char* const kTaps[4] = {"#define TAPS 1\n", "#define TAPS 2\n", "#define TAPS 3\n",
                                         "#define TAPS 4\n"};
    static const char* const kSamplers[4] = {"s0", "s1", "s2", "s3"};
    for (int taps = 1; taps <= 4; ++taps) {
        // GLSL wants #version ahead of everything else, so the pixel shader is joined from three
        // strings: the version, the TAPS define and the shared body.
        const char* pixel[3] = {"#version 330 core\n", kTaps[taps - 1], kPixel};
        GLuint vs = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(vs, 1, &kVertex, nullptr);
        glCompileShader(vs);
        GLuint ps = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(ps, 3, pixel, nullptr);
        glCompileShader(ps);
        const GLuint program = GLLinkProgram(vs, ps);
        glDeleteShader(vs);
        glDeleteShader(ps);
        if (!program) return false;
        m_Programs[taps - 1] = program;
        glUseProgram(program);
        // Ties sampler s0 to texture unit 0 and so on. Samplers the TAPS setting leaves unused
        // have location -1, which glUniform1i ignores.
        for (int i = 0; i < 4; ++i) glUniform1i(glGetUniformLocation(program, kSamplers[i]), i);
        m_Weights[taps - 1] = glGetUniformLocation(program, "u_Weight");
        m_Scales[taps - 1] = glGetUniformLocation(program, "u_Scale");
    }
    glUseProgram(0);

    const float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    GLuint buffer, vao;
    glGenBuffers(1, &buffer);
    m_Quad = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glGenVertexArrays(1, &vao);
    m_Vao = vao;
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    // The vertex array remembers the buffer bound at this call, so pass() needs to bind the vertex
    // array alone.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    GLuint colour, fbos[5], textures[4];
    glGenRenderbuffers(1, &colour);
    m_FrameColour = colour;
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(5, fbos);
    // The fifth framebuffer is the frame; the first four belong to the textures with the same
    // index.
    m_Frame = fbos[4];
    glGenTextures(4, textures);
    bool complete = true;
    for (int i = 0; i < 4; ++i) {
        m_Textures[i] = textures[i];
        m_Fbos[i] = fbos[i];
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        // Index 0 is the power-of-two copy of the frame, the others are the small textures. The
        // null pointer reserves storage without filling it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, i ? kSmall : m_CopyWidth, i ? kSmall : m_CopyHeight, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The texture has one level, and this limit lets GL treat it as complete without a mip
        // chain.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbos[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Frame);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLTouchState();
    return complete && !GLCheckError("GLBenchFilters::init", nullptr);
}

void GLBenchFilters::pass(const GLBenchFilterStep* steps, int count) {
    if (!m_Programs[0]) return;
    // State left by other drawing could clip or blend the quads. The scissor test would cut the
    // blits as well.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(m_Vao);
    for (int n = 0; n < count; ++n) {
        const GLBenchFilterStep& s = steps[n];
        if (s.kind == GLBenchFilterStep::CopyFrame || s.kind == GLBenchFilterStep::ShrinkFrame) {
            const bool copy = s.kind == GLBenchFilterStep::CopyFrame;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Frame);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_Fbos[copy ? 0 : s.target]);
            // The copy fills just a corner of its texture, m_Width x m_Height of the power-of-two
            // size. The shrink squeezes the whole frame into kSmall x kSmall.
            glBlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, copy ? m_Width : kSmall, copy ? m_Height : kSmall,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            continue;
        }
        // Kept within 1 to 4, because it picks the program and bounds the texture units.
        const int taps = s.taps < 1 ? 1 : s.taps > 4 ? 4 : s.taps;
        // Target 0 means the frame, although m_Fbos[0] is the framebuffer of the screen copy.
        glBindFramebuffer(GL_FRAMEBUFFER, s.target ? m_Fbos[s.target] : m_Frame);
        glViewport(0, 0, s.target ? kSmall : m_Width, s.target ? kSmall : m_Height);
        glUseProgram(m_Programs[taps - 1]);
        float weights[16], scales[8];
        for (int i = 0; i < 4; ++i) {
            const int source = s.sources[i];
            // Equal weights that add up to 1, so brightness is kept: four taps count 0.25 each.
            for (int k = 0; k < 4; ++k) weights[i * 4 + k] = 1.0f / float(taps);
            // The screen copy is filled only in part, so coordinates shrink to that part: for a
            // width of 800 in 1024 the scale is 0.78125. Small textures are used whole.
            scales[i * 2] = source ? 1.0f : float(m_Width) / float(m_CopyWidth);
            scales[i * 2 + 1] = source ? 1.0f : float(m_Height) / float(m_CopyHeight);
            if (i < taps) {
                glActiveTexture(GLenum(GL_TEXTURE0 + i));
                glBindTexture(GL_TEXTURE_2D, m_Textures[source]);
                // A bound sampler object would override the texture's own filter and clamp
                // settings.
                glBindSampler(GLuint(i), 0);
            }
        }
        glUniform4fv(m_Weights[taps - 1], 4, weights);
        glUniform2fv(m_Scales[taps - 1], 4, scales);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // A later step may draw into a texture sampled here, so none stays bound.
        for (int i = 0; i < taps; ++i) {
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLTouchState();
}

// Without a current context it returns with the names kept, since GL can't delete them then. The
// destructor comes through here too.
void GLBenchFilters::release() {
    if (!SDL_GL_GetCurrentContext()) return;
    for (uint32_t& p : m_Programs) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    GLuint buffer = m_Quad, vao = m_Vao, colour = m_FrameColour;
    if (buffer) glDeleteBuffers(1, &buffer);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (colour) glDeleteRenderbuffers(1, &colour);
    GLuint fbos[5] = {m_Fbos[0], m_Fbos[1], m_Fbos[2], m_Fbos[3], m_Frame};
    GLuint textures[4] = {m_Textures[0], m_Textures[1], m_Textures[2], m_Textures[3]};
    // init() generates the framebuffers and textures together, with no return between, so m_Frame
    // stands for both sets.
    if (m_Frame) {
        glDeleteFramebuffers(5, fbos);
        glDeleteTextures(4, textures);
    }
    // Zeroed names make a second call harmless and make pass() return at once.
    m_Quad = m_Vao = m_FrameColour = m_Frame = 0;
    for (int i = 0; i < 4; ++i) m_Fbos[i] = m_Textures[i] = 0;
}
