// Textures, surfaces, buffers, shaders and queries of the OpenGL-backed device.

#include "platform/d3d9/GLDevice.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cstring>

namespace {
// Creation adds 1 and destruction takes 1 away, so a non-zero value means a counted default-pool
// resource or query still exists.
std::atomic<int> g_LiveDefault{0};
HRESULT g_FaultResult = D3D_OK;
int g_FaultCount = 0;
}  // namespace

// The caller passes +1 on creation and -1 on destruction. The two must pair up exactly, since
// nothing here clamps or resets the count.
void GLCountDefaultResource(int delta) { g_LiveDefault += delta; }

namespace {
// Both generations start at 1 and only go up. A holder of an earlier value compares it with the
// current one to learn that its record is stale.
uint64_t g_BufferGeneration = 1;
uint64_t g_StateGeneration = 1;
}
// Call this after changing GL bindings directly, as the texture code below does when it leaves the
// texture target bound to 0. Otherwise a record of the old binding would still look current.
void GLTouchState() { ++g_StateGeneration; }
uint64_t GLStateGeneration() { return g_StateGeneration; }
uint64_t GLBufferGeneration() { return g_BufferGeneration; }
// Raised when a buffer object is deleted or a buffer moves to another store, because anything
// remembered by buffer name may then refer to the wrong storage.
void GLBufferGone() { ++g_BufferGeneration; }
int D3D9LiveDefaultResources() { return g_LiveDefault.load(); }

// Arms the fault counter. With a count of 2, the next two calls of GLTakeCreateFault return true
// with this result and the third returns false. A later call replaces whatever was left.
void D3D9FailNextCreates(HRESULT result, int count) {
    g_FaultResult = result;
    g_FaultCount = count;
}

// Uses up one armed fault per successful call. The result is written only when this returns true,
// so the caller must not read it otherwise.
bool GLTakeCreateFault(HRESULT* result) {
    if (g_FaultCount <= 0) {
        return false;
    }
    --g_FaultCount;
    *result = g_FaultResult;
    return true;
}

void GLClearCreateFaults() { g_FaultCount = 0; }

// Drains GL's error flags, since GL can hold more than one and an old one would be blamed on a
// later call. outOfMemory may be null and is only ever set to true, so the caller has to
// initialise it.
bool GLCheckError(const char* where, bool* outOfMemory) {
    bool any = false;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        any = true;
        if (e == GL_OUT_OF_MEMORY && outOfMemory) {
            *outOfMemory = true;
        }
        DebugPrint("D3D9/GL: GL error 0x%04x in %s\n", e, where);
    }
    return any;
}

// These formats have no entry in GLFormatLookup, which returns false for them, so depth surfaces
// need a path of their own.
bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: case D3DFMT_D24X8: case D3DFMT_D24S8: case D3DFMT_D32:
    case D3DFMT_D15S1: case D3DFMT_D24X4S4:
        return true;
    default:
        return false;
    }
}

// Gives the GL storage format, the layout of the locked memory, the bytes per pixel, and the flags
// alphaOne, luminance and alphaOnly that the texture constructors turn into swizzles. For an
// unknown format it returns false and leaves info untouched.
bool GLFormatLookup(D3DFORMAT format, GLFormatInfo* info) {
    switch (format) {
    // D3D names the channels from the high bits down, so in little-endian memory this pixel is the
    // bytes B, G, R, A, which is GL_BGRA with unsigned bytes.
    case D3DFMT_A8R8G8B8: *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false}; return true;
    case D3DFMT_X8R8G8B8: *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true, false, false}; return true;
    case D3DFMT_R5G6B5: *info = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, true, false, false}; return true;
    // The _REV type puts the first component, blue, in the low bits and alpha in the top bit,
    // matching the D3D layout.
    case D3DFMT_X1R5G5B5: *info = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, true, false, false}; return true;
    case D3DFMT_A1R5G5B5: *info = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, false, false}; return true;
    case D3DFMT_A4R4G4B4: *info = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false, false}; return true;
    case D3DFMT_L8: *info = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, true, true, false}; return true;
    case D3DFMT_A8: *info = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, true}; return true;
    case D3DFMT_R32F: *info = {GL_R32F, GL_RED, GL_FLOAT, 4, true, false, false}; return true;
    default: return false;
    }
}

// ---- Surfaces ----

GLSurface::GLSurface(GLDevice* device, Kind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool, DWORD usage)
    : kind(kind), device(device), format(format), width(width), height(height), pool(pool), usage(usage) {}

GLSurface::~GLSurface() {
    // A surface can outlive its device, so the pointer is used only after isLive confirms it.
    if (GLDevice::isLive(device)) {
        device->forgetSurface(this);
    }
    if (renderbuffer) {
        glDeleteRenderbuffers(1, &renderbuffer);
    }
    // Gives back the reference that GetSurfaceLevel took. It may be the last one and destroy the
    // texture, so parent must not be used afterwards.
    if (parent) {
        parent->Release();
    }
    if (cubeParent) {
        cubeParent->Release();
    }
    // The pool is not tested here because a level surface carries its texture's pool, and the
    // texture already counts itself.
    if (countsAsDefault) {
        GLCountDefaultResource(-1);
    }
}

// Returns 0 for a surface that belongs to no texture, such as a renderbuffer or a memory surface.
GLuint GLSurface::textureName() const {
    if (parent) return parent->texture;
    if (cubeParent) return cubeParent->texture;
    return 0;
}

// GL numbers the six face targets consecutively in D3D's face order, so face 3 (negative Y) is
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, the negative Y target.
GLenum GLSurface::imageTarget() const { return cubeParent ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D; }

// The sample count is cast straight to the multisample type, which works because the D3D
// enumerators equal their counts: 4 samples is D3DMULTISAMPLE_4_SAMPLES.
HRESULT GLSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {format, D3DRTYPE_SURFACE, usage, pool, static_cast<D3DMULTISAMPLE_TYPE>(samples), 0, width, height};
    return D3D_OK;
}

HRESULT GLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || this->locked) {
        return D3DERR_INVALIDCALL;
    }
    // The texture owns the lock memory and the per-level lock state, so a level locked through its
    // surface is also locked for GLTexture::LockRect.
    if (kind == Kind::TextureLevel && parent) {
        HRESULT hr = parent->LockRect(level, locked, rect, flags);
        // Set only on success, so that a refused lock does not leave the surface refusing later
        // ones.
        this->locked = SUCCEEDED(hr);
        return hr;
    }
    if (kind != Kind::Memory) {
        return D3DERR_INVALIDCALL;  // render targets, cube faces and depth surfaces are not lockable
    }
    GLFormatInfo info{};
    GLFormatLookup(format, &info);
    UINT pitch = width * info.bytesPerPixel;
    size_t offset = 0;
    if (rect) {
        // Empty and inverted rectangles are refused along with those that reach outside the
        // surface.
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width) || rect->bottom > LONG(height) ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        // With 4-byte pixels and a width of 64 the pitch is 256, so a rectangle at left 3, top 2
        // starts at 2 * 256 + 3 * 4 = 524.
        offset = size_t(rect->top) * pitch + size_t(rect->left) * info.bytesPerPixel;
    }
    locked->Pitch = int32_t(pitch);
    locked->pBits = memory.data() + offset;
    this->locked = true;
    return D3D_OK;
}

HRESULT GLSurface::UnlockRect() {
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    // Cleared before the texture is asked to unlock, so the surface counts as unlocked whatever
    // the texture returns.
    locked = false;
    if (kind == Kind::TextureLevel && parent) {
        return parent->UnlockRect(level);
    }
    return D3D_OK;
}

// ---- Textures ----

GLTexture::GLTexture(GLDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool, const GLFormatInfo& info)
    : device(device), width(width), height(height), levels(levels), usage(usage), format(format), pool(pool),
      info(info) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Allocates every level without data; the contents are undefined until something is uploaded
    // or rendered.
    for (UINT l = 0; l < levels; ++l) {
        glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(info.internalFormat), GLsizei(levelWidth(l)),
                     GLsizei(levelHeight(l)), 0, info.format, info.type, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000, and under a mipmapping filter a shorter chain would
    // count as incomplete. levels must be at least 1 here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    // Formats without alpha must sample as opaque, whatever the stored fourth component holds.
    if (info.alphaOne) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // Luminance lives in the red channel alone; repeating it in green and blue makes a stored 0.5
    // sample as (0.5, 0.5, 0.5).
    if (info.luminance) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    // The single stored channel is moved to alpha and the colour reads as black.
    if (info.alphaOnly) {
        GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    GLTouchState();
    lockMemory.resize(levels);
    lockFlags.resize(levels);
    lockedLevel.resize(levels);
    lockRect.resize(levels);
    if (pool == D3DPOOL_DEFAULT) {
        GLCountDefaultResource(1);
    }
}

GLTexture::~GLTexture() {
    if (texture) {
        glDeleteTextures(1, &texture);
    }
    if (pool == D3DPOOL_DEFAULT) {
        GLCountDefaultResource(-1);
    }
}

HRESULT GLTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, levelWidth(level), levelHeight(level)};
    return D3D_OK;
}

// Each call makes a new surface object. It holds a reference on the texture, which therefore lives
// at least as long as any of its level surfaces.
HRESULT GLTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level >= levels || !surface) {
        return D3DERR_INVALIDCALL;
    }
    auto* s = new GLSurface(device, GLSurface::Kind::TextureLevel, format, levelWidth(level), levelHeight(level), pool,
                            usage);
    if (!s) {
        return E_OUTOFMEMORY;
    }
    s->parent = this;
    s->level = level;
    AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT GLTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // Each level has its own lock, so different levels may be locked together, but one level
    // cannot be locked twice.
    if (level >= levels || !locked || lockedLevel[level] || (usage & D3DUSAGE_RENDERTARGET)) {
        return D3DERR_INVALIDCALL;
    }
    UINT w = levelWidth(level), h = levelHeight(level);
    UINT pitch = w * info.bytesPerPixel;
    auto& mem = lockMemory[level];
    // A dynamic texture keeps its lock memory for the next lock (it is locked every
    // frame); what a discarding lock leaves in it is undefined, as in Direct3D.
    if (!(usage & D3DUSAGE_DYNAMIC) || mem.size() != size_t(pitch) * h) {
        mem.assign(size_t(pitch) * h, 0);
    }
    if (!(flags & D3DLOCK_DISCARD)) {
        // Keep what the level holds, so that partial writes and reads see the texture.
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows in lock memory are tightly packed. GL's default alignment of 4 would pad a row of
        // three 16-bit pixels from 6 to 8 bytes and overrun the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads the whole level even when a rectangle is given, and waits for GL to finish work
        // that writes to it. Swizzles affect sampling only, so the stored channels come back
        // unchanged.
        glGetTexImage(GL_TEXTURE_2D, GLint(level), info.format, info.type, mem.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        GLTouchState();
    }
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(w) || rect->bottom > LONG(h) ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        offset = size_t(rect->top) * pitch + size_t(rect->left) * info.bytesPerPixel;
    }
    // Copied by value because the caller's rectangle need not exist any more when UnlockRect uses
    // it.
    lockRect[level] = rect ? *rect : RECT{0, 0, LONG(w), LONG(h)};
    locked->Pitch = int32_t(pitch);
    locked->pBits = mem.data() + offset;
    lockFlags[level] = flags;
    lockedLevel[level] = true;
    return D3D_OK;
}

HRESULT GLTexture::UnlockRect(UINT level) {
    if (level >= levels || !lockedLevel[level]) {
        return D3DERR_INVALIDCALL;
    }
    lockedLevel[level] = false;
    if (!(lockFlags[level] & D3DLOCK_READONLY)) {
        // Only the locked rectangle can have changed.
        const RECT& r = lockRect[level];
        const size_t pitch = size_t(levelWidth(level)) * info.bytesPerPixel;
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Lets GL step over the pixels beside the rectangle: for a 16-wide strip of a 64-wide
        // level, the next row still begins 64 pixels further on.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(levelWidth(level)));
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, r.right - r.left, r.bottom - r.top, info.format,
                        info.type,
                        lockMemory[level].data() + size_t(r.top) * pitch + size_t(r.left) * info.bytesPerPixel);
        // Row length is context-wide state; left set, it would skew later uploads that expect
        // packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLTouchState();
    }
    if (!(usage & D3DUSAGE_DYNAMIC)) {
        // The swap releases the allocation, which clear() would keep. The pointer handed out by
        // LockRect is invalid from here on.
        std::vector<uint8_t>().swap(lockMemory[level]);
    }
    return D3D_OK;
}

// ---- Cube textures ----

GLCubeTexture::GLCubeTexture(GLDevice* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             const GLFormatInfo& info)
    : device(device), size(size), levels(levels), usage(usage), format(format), pool(pool), info(info) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (UINT l = 0; l < levels; ++l) {
        // All six faces need storage at every level, with equal square sizes, for the cube map to
        // be complete.
        for (GLenum f = 0; f < 6; ++f) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, GLint(l), GLint(info.internalFormat),
                         GLsizei(levelSize(l)), GLsizei(levelSize(l)), 0, info.format, info.type, nullptr);
        }
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    if (info.alphaOne) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    GLTouchState();
    if (pool == D3DPOOL_DEFAULT) {
        GLCountDefaultResource(1);
    }
}

GLCubeTexture::~GLCubeTexture() {
    if (texture) {
        glDeleteTextures(1, &texture);
    }
    if (pool == D3DPOOL_DEFAULT) {
        GLCountDefaultResource(-1);
    }
}

HRESULT GLCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, levelSize(level), levelSize(level)};
    return D3D_OK;
}

// The surface gets cubeParent rather than parent, which is why imageTarget picks a face target and
// GLSurface::LockRect refuses it.
HRESULT GLCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
    if (level >= levels || !surface || UINT(face) > 5) {
        return D3DERR_INVALIDCALL;
    }
    auto* s = new GLSurface(device, GLSurface::Kind::TextureLevel, format, levelSize(level), levelSize(level), pool,
                            usage);
    if (!s) {
        return E_OUTOFMEMORY;
    }
    s->cubeParent = this;
    s->level = level;
    s->face = UINT(face);
    AddRef();
    *surface = s;
    return D3D_OK;
}

// ---- Buffers ----

GLBuffer::GLBuffer(GLDevice* device, UINT length, DWORD usage, D3DPOOL pool, GLenum target)
    : device(device), length(length), usage(usage), pool(pool), target(target) {
    // A full copy of the contents in system memory. Locks hand out pointers into it and
    // largestIndex reads it, so neither has to read back from GL.
    shadow.assign(length, 0);
    glGenBuffers(1, &buffer);
    // GL_ARRAY_BUFFER is used for index buffers too, because the element array binding belongs to
    // the bound vertex array object and would be changed there.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), nullptr,
                 (usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    stores[0] = buffer;
    if (pool == D3DPOOL_DEFAULT) {
        GLCountDefaultResource(1);
    }
}

GLBuffer::~GLBuffer() {
    // GL may give a deleted name to a new buffer, so attribute setups remembered by name must be
    // dropped.
    GLBufferGone();
    // The ring includes the store that buffer names, so buffer needs no deletion of its own.
    for (GLuint& store : stores) {
        if (store) {
            glDeleteBuffers(1, &store);
        }
    }
    if (pool == D3DPOOL_DEFAULT) {
        GLCountDefaultResource(-1);
    }
}

HRESULT GLBuffer::lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data || locked) {
        return D3DERR_INVALIDCALL;
    }
    if (size == 0 && offset == 0) {
        size = length;  // the whole buffer
    }
    // Written as a subtraction because offset + size can wrap: with length 100, offset 90 and size
    // 0xFFFFFFF0 the sum would be 74 and pass.
    if (offset > length || size > length - offset) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DLOCK_DISCARD) && (usage & D3DUSAGE_DYNAMIC)) {
        // The next store of the ring (made on first use); the draws made so far keep the
        // one they read. The vertex attributes name the store, so they are set again.
        current = (current + 1) % kRingStores;
        if (!stores[current]) {
            glGenBuffers(1, &stores[current]);
            glBindBuffer(GL_ARRAY_BUFFER, stores[current]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), nullptr, GL_STREAM_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        buffer = stores[current];
        GLBufferGone();
    } else if (flags & D3DLOCK_DISCARD) {
        // Hand the driver a fresh store; the old one stays with draws still using it.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The name stays the same, so unlike the ring this does not raise the buffer generation.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    lockOffset = offset;
    lockSize = size;
    lockFlags = flags;
    locked = true;
    *data = shadow.data() + offset;
    return D3D_OK;
}

// Finds the highest index in a run by scanning the shadow copy and remembers the answer until the
// next unlock. An empty run gives 0.
uint32_t GLBuffer::largestIndex(UINT first, UINT count, bool wide) {
    auto key = std::make_pair(first, count);
    auto it = largestCache.find(key);
    if (it != largestCache.end()) return it->second;
    uint32_t largest = 0;
    const uint8_t* p = shadow.data();
    for (UINT i = 0; i < count; ++i) {
        size_t at = size_t(first + i) * (wide ? 4 : 2);
        // Assembles the index byte by byte, low byte first: the bytes 34 12 give 0x1234.
        uint32_t v = wide ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                                uint32_t(p[at + 3]) << 24
                          : uint32_t(p[at]) | uint32_t(p[at + 1]) << 8;
        largest = std::max(largest, v);
    }
    // Bounds the cache for a buffer drawn in many different runs; dropping all of it only costs
    // new scans.
    if (largestCache.size() > 4096) largestCache.clear();
    largestCache[key] = largest;
    return largest;
}

HRESULT GLBuffer::unlock() {
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    locked = false;
    // The contents may have changed while locked, so any remembered maximum is out of date.
    largestCache.clear();
    if (lockFlags & D3DLOCK_READONLY) {
        return D3D_OK;
    }
    // Only the locked range is sent: after a discard the rest is undefined, as in Direct3D.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Locking with size 0 at a non-zero offset is accepted but covers nothing, so there is nothing
    // to send.
    if (lockSize) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(lockOffset), GLsizeiptr(lockSize), shadow.data() + lockOffset);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return D3D_OK;
}

// ---- Shaders and queries ----

GLVertexShader::~GLVertexShader() {
    // GL keeps a deleted shader until the programs it is attached to let go of it, so programs
    // already linked from it go on working.
    if (s.shader) {
        glDeleteShader(s.shader);
    }
}
GLPixelShader::~GLPixelShader() {
    if (s.shader) {
        glDeleteShader(s.shader);
    }
}

GLQuery::GLQuery(GLDevice* device) : device(device) {
    glGenQueries(1, &query);
    GLCountDefaultResource(1);
}

GLQuery::~GLQuery() {
    // An active query is ended before its name is deleted, so the samples target is free for the
    // next one.
    if (active) {
        glEndQuery(GL_SAMPLES_PASSED);
    }
    if (query) {
        glDeleteQueries(1, &query);
    }
    GLCountDefaultResource(-1);
}

HRESULT GLQuery::Issue(DWORD flags) {
    if (flags & D3DISSUE_BEGIN) {
        // GL refuses to begin a query on a target that already has one running. Restarting
        // therefore ends the old run, whose count is lost.
        if (active) {
            glEndQuery(GL_SAMPLES_PASSED);
        }
        glBeginQuery(GL_SAMPLES_PASSED, query);
        active = true;
        // Until the matching end, GetData refuses with D3DERR_INVALIDCALL instead of returning the
        // previous count.
        issued = false;
    } else if (flags & D3DISSUE_END) {
        if (!active) {
            return D3DERR_INVALIDCALL;
        }
        glEndQuery(GL_SAMPLES_PASSED);
        active = false;
        issued = true;
    }
    return D3D_OK;
}

HRESULT GLQuery::GetData(void* data, DWORD size, DWORD flags) {
    if (!issued) {
        return D3DERR_INVALIDCALL;
    }
    // Without a flush the commands may stay queued, and a caller that polls in a loop could keep
    // seeing S_FALSE.
    if (flags & D3DGETDATA_FLUSH) {
        glFlush();
    }
    GLuint available = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        return S_FALSE;  // never waits: the count may arrive a frame late
    }
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    // With null data or too small a size the call only reports that the result is ready, and still
    // returns S_OK.
    if (data && size >= sizeof(DWORD)) {
        DWORD value = count;
        std::memcpy(data, &value, sizeof value);
    }
    return S_OK;
}
