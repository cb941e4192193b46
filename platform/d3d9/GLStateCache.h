#pragma once
// What the draws last gave GL, so that a draw sends only what changed. Anything else
// that changes GL state (clears, presents, uploads, target blits, programs being
// linked) calls GLTouchState, after which the next draw sends everything again.

#include <epoxy/gl.h>

#include <cstdint>

void GLTouchState();
uint64_t GLStateGeneration();

class GLStateCache {
public:
    // True when GL state may have been changed behind the cache since the last call:
    // everything is then unknown and sent again.
    bool refresh() {
        uint64_t now = GLStateGeneration();
        if (now == m_Generation) return false;
        *this = GLStateCache();
        m_Generation = now;
        return true;
    }

    void enable(GLenum cap, bool on) {
        int i = capIndex(cap);
        int v = on ? 1 : 0;
        if (m_Caps[i] == v) return;
        m_Caps[i] = v;
        if (on) glEnable(cap);
        else glDisable(cap);
    }
    void depthFunc(GLenum f) { if (set(m_DepthFunc, f)) glDepthFunc(f); }
    void depthMask(bool on) { if (set(m_DepthMask, on ? 1u : 0u)) glDepthMask(on ? GL_TRUE : GL_FALSE); }
    void blendFunc(GLenum s, GLenum d) {
        if (set(m_BlendSrc, s) | set(m_BlendDst, d)) glBlendFunc(s, d);
    }
    void blendEquation(GLenum e) { if (set(m_BlendEquation, e)) glBlendEquation(e); }
    void frontFace(GLenum f) { if (set(m_FrontFace, f)) glFrontFace(f); }
    void cullFace(GLenum f) { if (set(m_CullFace, f)) glCullFace(f); }
    void colorMask(uint32_t mask) {
        if (set(m_ColorMask, mask)) glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }
    void stencilFunc(GLenum f, GLint ref, GLuint mask) {
        if (set(m_StencilFunc, f) | set(m_StencilRef, uint32_t(ref)) | set(m_StencilMask, mask)) {
            glStencilFunc(f, ref, mask);
        }
    }
    void stencilOp(GLenum fail, GLenum zfail, GLenum pass) {
        if (set(m_StencilFail, fail) | set(m_StencilZFail, zfail) | set(m_StencilPass, pass)) {
            glStencilOp(fail, zfail, pass);
        }
    }
    void stencilWriteMask(GLuint mask) { if (set(m_StencilWriteMask, mask)) glStencilMask(mask); }
    void polygonMode(GLenum mode) { if (set(m_PolygonMode, mode)) glPolygonMode(GL_FRONT_AND_BACK, mode); }
    void viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
        if (set(m_Viewport[0], uint32_t(x)) | set(m_Viewport[1], uint32_t(y)) | set(m_Viewport[2], uint32_t(w)) |
            set(m_Viewport[3], uint32_t(h))) {
            glViewport(x, y, w, h);
        }
    }
    void depthRange(float n, float f) {
        if (m_DepthRangeKnown && m_DepthRange[0] == n && m_DepthRange[1] == f) return;
        m_DepthRangeKnown = true;
        m_DepthRange[0] = n;
        m_DepthRange[1] = f;
        glDepthRangef(n, f);
    }
    void scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
        if (set(m_Scissor[0], uint32_t(x)) | set(m_Scissor[1], uint32_t(y)) | set(m_Scissor[2], uint32_t(w)) |
            set(m_Scissor[3], uint32_t(h))) {
            glScissor(x, y, w, h);
        }
    }
    void framebuffer(GLuint fbo) { if (set(m_Framebuffer, fbo)) glBindFramebuffer(GL_FRAMEBUFFER, fbo); }
    void program(GLuint p) { if (set(m_Program, p)) glUseProgram(p); }
    void vertexArray(GLuint vao) { if (set(m_VertexArray, vao)) glBindVertexArray(vao); }
    // The textures and sampler of a unit (units 0-3).
    void unit(GLuint u, GLuint flat, GLuint cube, GLuint sampler) {
        if (m_Flat[u] == flat && m_Cube[u] == cube && m_Sampler[u] == sampler) return;
        if (set(m_ActiveUnit, u)) glActiveTexture(GL_TEXTURE0 + u);
        if (set(m_Flat[u], flat)) glBindTexture(GL_TEXTURE_2D, flat);
        if (set(m_Cube[u], cube)) glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        if (set(m_Sampler[u], sampler)) glBindSampler(u, sampler);
    }
    // Leaves unit 0 active, as the device's other code expects.
    void activeUnitZero() { if (set(m_ActiveUnit, 0u)) glActiveTexture(GL_TEXTURE0); }

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    // 1 when the slot changed, else 0. An int rather than a bool so that several
    // slots can be combined with '|', which (unlike '||') updates every one of them.
    static int set(uint32_t& slot, uint32_t value) {
        if (slot == value) return 0;
        slot = value;
        return 1;
    }
    static int capIndex(GLenum cap) {
        switch (cap) {
        case GL_DEPTH_TEST: return 0;
        case GL_BLEND: return 1;
        case GL_CULL_FACE: return 2;
        case GL_STENCIL_TEST: return 3;
        case GL_DEPTH_CLAMP: return 4;
        default: return 5;  // GL_SCISSOR_TEST
        }
    }

    uint64_t m_Generation = 0;
    int m_Caps[6] = {-1, -1, -1, -1, -1, -1};
    uint32_t m_DepthFunc = kUnknown, m_DepthMask = kUnknown, m_BlendSrc = kUnknown, m_BlendDst = kUnknown;
    uint32_t m_BlendEquation = kUnknown, m_FrontFace = kUnknown, m_CullFace = kUnknown, m_ColorMask = kUnknown;
    uint32_t m_StencilFunc = kUnknown, m_StencilRef = kUnknown, m_StencilMask = kUnknown;
    uint32_t m_StencilFail = kUnknown, m_StencilZFail = kUnknown, m_StencilPass = kUnknown;
    uint32_t m_StencilWriteMask = kUnknown, m_PolygonMode = kUnknown;
    uint32_t m_Viewport[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    uint32_t m_Scissor[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    bool m_DepthRangeKnown = false;
    float m_DepthRange[2] = {0.0f, 0.0f};
    uint32_t m_Framebuffer = kUnknown, m_Program = kUnknown, m_VertexArray = kUnknown, m_ActiveUnit = kUnknown;
    uint32_t m_Flat[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    uint32_t m_Cube[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    uint32_t m_Sampler[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
};
