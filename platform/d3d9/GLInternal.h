#pragma once
// Internals of the OpenGL-backed Direct3D 9 stand-in (only this folder includes it).

#include "platform/d3d9/d3d9.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct SDL_Window;
class GLDevice;

// Reference counting shared by every object of the stand-in.
template <class Interface>
class GLRefCounted : public Interface {
public:
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        ULONG left = --m_Refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ULONG m_Refs = 1;
};

// How a Direct3D format is stored in GL.
struct GLFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    UINT bytesPerPixel;
    bool alphaOne;    // the format has no alpha: it reads as 1
    bool luminance;   // single channel shown as grey
    bool alphaOnly;   // single channel shown as alpha
};
bool GLFormatLookup(D3DFORMAT format, GLFormatInfo* info);
bool IsDepthFormat(D3DFORMAT format);

// A surface: a level of a texture, a renderbuffer (back buffer, depth surface) or
// plain memory (off-screen plain surfaces in the scratch and system pools).
class GLSurface : public GLRefCounted<IDirect3DSurface9> {
public:
    enum class Kind { TextureLevel, Renderbuffer, Memory };
    GLSurface(GLDevice* device, Kind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool, DWORD usage);
    ~GLSurface() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind kind;
    GLDevice* device;
    D3DFORMAT format;
    UINT width, height;
    D3DPOOL pool;
    DWORD usage;
    GLuint renderbuffer = 0;
    GLuint samples = 0;
    class GLTexture* parent = nullptr;          // texture levels hold a reference to their texture,
    class GLCubeTexture* cubeParent = nullptr;  // cube faces to their cube texture
    UINT level = 0;
    UINT face = 0;
    // The GL texture and image target of a texture level or cube face (0 for others).
    GLuint textureName() const;
    GLenum imageTarget() const;
    std::vector<uint8_t> memory;        // memory surfaces
    bool locked = false;
    bool countsAsDefault = false;
};

class GLTexture : public GLRefCounted<IDirect3DTexture9> {
public:
    GLTexture(GLDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
              const GLFormatInfo& info);
    ~GLTexture() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return levels; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    UINT levelWidth(UINT level) const { return width >> level ? width >> level : 1; }
    UINT levelHeight(UINT level) const { return height >> level ? height >> level : 1; }

    GLDevice* device;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    GLFormatInfo info;
    GLuint texture = 0;
    std::vector<std::vector<uint8_t>> lockMemory;
    std::vector<DWORD> lockFlags;
    std::vector<bool> lockedLevel;
    std::vector<RECT> lockRect; // what the lock covers: what its unlock sends
};

// A cube texture; its faces are render targets when made with D3DUSAGE_RENDERTARGET.
// Faces are stored top row first, as 2D textures are, which is also the orientation
// GL's cube look-up expects: a face seen along its axis shows its top row up.
class GLCubeTexture : public GLRefCounted<IDirect3DCubeTexture9> {
public:
    GLCubeTexture(GLDevice* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                  const GLFormatInfo& info);
    ~GLCubeTexture() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return levels; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;

    UINT levelSize(UINT level) const { return size >> level ? size >> level : 1; }

    GLDevice* device;
    UINT size, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    GLFormatInfo info;
    GLuint texture = 0;
};

class GLBuffer {
public:
    GLBuffer(GLDevice* device, UINT length, DWORD usage, D3DPOOL pool, GLenum target);
    ~GLBuffer();
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();

    GLDevice* device;
    UINT length;
    DWORD usage;
    D3DPOOL pool;
    GLenum target;
    // The store draws read: for a dynamic buffer, one of a small ring of stores of the
    // whole length. A discarding lock moves on to the next store instead of asking the
    // driver for a fresh one (which a software driver allocates and clears each time);
    // draws already made keep reading the store they were given, as in Direct3D.
    GLuint buffer = 0;
    static constexpr int kRingStores = 3;
    GLuint stores[kRingStores] = {};
    int current = 0;
    std::vector<uint8_t> shadow;
    // Index buffers: the largest index of a range of 16-bit indices (from the copy kept
    // here), remembered until the buffer is written again.
    uint32_t largestIndex(UINT first, UINT count, bool wide);
    std::map<std::pair<UINT, UINT>, uint32_t> largestCache;
    bool locked = false;
    UINT lockOffset = 0, lockSize = 0;
    DWORD lockFlags = 0;
};

class GLVertexBuffer : public GLRefCounted<IDirect3DVertexBuffer9> {
public:
    GLVertexBuffer(GLDevice* device, UINT length, DWORD usage, D3DPOOL pool) : buffer(device, length, usage, pool, GL_ARRAY_BUFFER) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return buffer.lock(offset, size, data, flags); }
    HRESULT Unlock() override { return buffer.unlock(); }
    GLBuffer buffer;
};

class GLIndexBuffer : public GLRefCounted<IDirect3DIndexBuffer9> {
public:
    GLIndexBuffer(GLDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : buffer(device, length, usage, pool, GL_ELEMENT_ARRAY_BUFFER), format(format) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return buffer.lock(offset, size, data, flags); }
    HRESULT Unlock() override { return buffer.unlock(); }
    GLBuffer buffer;
    D3DFORMAT format;
};

class GLShader {
public:
    GLuint shader = 0;
    uint64_t id = 0;
    int constants = 0;  // vertex programs: the constant registers they read
};
class GLVertexShader : public GLRefCounted<IDirect3DVertexShader9> {
public:
    ~GLVertexShader() override;
    GLShader s;
};
class GLPixelShader : public GLRefCounted<IDirect3DPixelShader9> {
public:
    ~GLPixelShader() override;
    GLShader s;
};
class GLVertexDeclaration : public GLRefCounted<IDirect3DVertexDeclaration9> {
public:
    std::vector<D3DVERTEXELEMENT9> elements;
};

class GLQuery : public GLRefCounted<IDirect3DQuery9> {
public:
    GLQuery(GLDevice* device);
    ~GLQuery() override;
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;
    GLDevice* device;
    GLuint query = 0;
    bool active = false, issued = false;
};

// The GLSL around the programs (GLPrograms.cpp). Each returns a compiled shader object
// or 0 after logging GL's info log.
// `constants` receives how many constant registers the program reads.
GLuint GLCompileVertexProgram(const char* body, int* constants = nullptr);
GLuint GLCompilePixelProgram(const char* body);
// The fixed-function stand-ins: the vertex stage (transforms or pre-transformed
// positions, diffuse, specular, coordinate sets by D3DTSS_TEXCOORDINDEX) and the
// pixel stage (two texture stages with the operations the game uses).
GLuint GLCompileFixedVertex();
GLuint GLCompileFixedPixel();
// Links a vertex and a pixel shader object; samplers s0-s7 are bound to units 0-7.
GLuint GLLinkProgram(GLuint vertexShader, GLuint pixelShader);
// A new id for a shader object (programs are cached by the pair of ids).
uint64_t GLNextShaderId();
// The program that shows the presented image through the gamma lookup.
GLuint GLBuildPresentProgram();

// Direct3D values in GL terms (GLConvert.cpp).
GLenum GLCompareFunc(DWORD f);
GLenum GLBlendFactor(DWORD b);
GLenum GLBlendOp(DWORD op);
GLenum GLStencilOp(DWORD op);
GLenum GLAddressMode(DWORD a);
GLenum GLDepthInternalFormat(D3DFORMAT f);
bool GLHasStencil(D3DFORMAT f);
void GLIdentity(D3DMATRIX* m);
void GLMultiply(D3DMATRIX* out, const D3DMATRIX& a, const D3DMATRIX& b);
// The parts of a flexible vertex format: attribute location, size, type, offset.
struct GLFvfPart {
    int location;
    GLint size;
    GLenum type;
    bool normalised;
    UINT offset;
};
UINT GLFvfLayout(DWORD fvf, GLFvfPart* parts, int* count);
int GLUsageLocation(BYTE usage, BYTE index);
bool GLDeclType(BYTE type, GLint* size, GLenum* glType, bool* normalised);
// The GL mode of a primitive type and the number of vertices `count` primitives use.
GLenum GLPrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLsizei* vertices);

// Bookkeeping the device and its resources share.
void GLCountDefaultResource(int delta);
// Grows whenever a vertex buffer goes, so that attribute set-ups naming it are redone.
uint64_t GLBufferGeneration();
void GLBufferGone();
bool GLTakeCreateFault(HRESULT* result);
void GLClearCreateFaults();
// True (and logs) when GL reported an error since the last check; out of memory is told apart.
bool GLCheckError(const char* where, bool* outOfMemory);
