/*
 * Declares the types, constants and abstract interfaces through which a renderer creates a device,
 * fills resources, sets state and draws. Control starts at Direct3DCreate9: its object answers
 * questions about adapters and formats, and CreateDevice hands out the device. The device creates
 * textures, buffers, shaders, declarations and queries through out pointers, and its Set methods
 * bind them for the draw calls that follow. Texel, vertex and index data goes in through Lock and
 * Unlock pairs on the resources. Most calls report success or failure as an HRESULT, so results
 * have to be checked before an out pointer is used.
 */
#pragma once
// The Direct3D 9 interface the renderer is written against, declared here and backed
// by OpenGL 3.3 core (see GLDevice.cpp). Enumeration values follow the Direct3D 9
// numbering, because the renderer's state records are arrays indexed by them.
//
// Conventions kept at this boundary: row-vector matrices (p x M), clip depth 0..1,
// texture origin top-left, pixel centres on integer screen coordinates, ARGB colour
// words. The GL backend converts; nothing above this layer sees GL's conventions.

#include "platform/com/Com.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

// Packed as 0xAARRGGBB, so 0x80FF0000 is red at about half alpha. Stored little-endian, the bytes
// in memory run blue, green, red, alpha.
typedef uint32_t D3DCOLOR;
typedef float FLOAT;
typedef void* HMONITOR;
typedef int32_t INT;

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// Results.
constexpr HRESULT D3D_OK = 0;
// The failure codes have the top bit set, which is what marks an HRESULT as failed. The literals
// do not fit a signed 32-bit value, hence the explicit casts. The low 16 bits tell the codes
// apart: 0x0818 is 2072 here.
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
// In Direct3D 9 a lost device cannot be restored yet and the caller has to keep polling
// TestCooperativeLevel; the next code, not reset, means that Reset may now be called.
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// The fixed 32-bit type lets the enum hold both the small sequential values and the four-character
// codes at the end of the list.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // Channel names run from the highest bits to the lowest, so on a little-endian machine this
    // format lies in memory as B, G, R, A, which matters when texels are written through a locked
    // pointer.
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_R32F = 114,
    // The compressed formats are four ASCII characters packed low byte first: 0x44 'D', 0x58 'X',
    // 0x54 'T', 0x31 '1'. They store blocks of 4x4 texels, 8 bytes each for DXT1 and 16 for the
    // others, so sizes cannot be worked out from bits per texel and width alone.
    D3DFMT_DXT1 = 0x31545844u,
    D3DFMT_DXT2 = 0x32545844u,
    D3DFMT_DXT3 = 0x33545844u,
    D3DFMT_DXT4 = 0x34545844u,
    D3DFMT_DXT5 = 0x35545844u,
};

// In Direct3D 9 the pool decides what survives a Reset: resources in the default pool have to be
// released first and created again afterwards, while managed ones are restored from a system
// memory copy.
enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DRESOURCETYPE { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_CUBETEXTURE = 5, D3DRTYPE_VERTEXBUFFER = 6, D3DRTYPE_INDEXBUFFER = 7 };
// The value is the sample count itself, except that 0 stands for no multisampling.
enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_2_SAMPLES = 2, D3DMULTISAMPLE_4_SAMPLES = 4 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
// Draw calls take a count of primitives, not vertices. For n primitives a line list uses 2n
// vertices, a line strip n+1, a triangle list 3n, and a triangle strip or fan n+2; four triangles
// are thus 12 vertices as a list but 6 as a strip.
enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};
enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DQUERYTYPE { D3DQUERYTYPE_EVENT = 8, D3DQUERYTYPE_OCCLUSION = 9 };
// The order matches OpenGL's cube map targets, so a face value added to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X gives the target of that face. Renumbering would break such a
// mapping.
enum D3DCUBEMAP_FACES {
    D3DCUBEMAP_FACE_POSITIVE_X = 0, D3DCUBEMAP_FACE_NEGATIVE_X = 1, D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3, D3DCUBEMAP_FACE_POSITIVE_Z = 4, D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// Usage, lock, creation, clear and present flags.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
// Flag groups reuse the same bits: 0x10 is read-only for a lock but software processing for a
// usage. The parameter type is a plain DWORD in both cases, so the compiler does not catch a flag
// passed to the wrong call.
constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
// With this flag the caller promises not to touch data that draws already issued may still read;
// with discard it gives up the old contents entirely. Both exist so that a dynamic buffer can be
// refilled without waiting for the GPU.
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
// This is the top bit rather than a larger count, so intervals have to be compared for equality,
// not by size.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DSGR_NO_CALIBRATION = 0;
constexpr DWORD D3DSGR_CALIBRATE = 1;
// End is the lower bit and begin the higher. An occlusion query is bracketed by begin and end,
// while an event query is issued with end alone.
constexpr DWORD D3DISSUE_END = 0x1;
constexpr DWORD D3DISSUE_BEGIN = 0x2;
constexpr DWORD D3DGETDATA_FLUSH = 0x1;

// Capability bits.
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DDEVCAPS2_STREAMOFFSET = 0x1;
constexpr DWORD D3DCAPS2_DYNAMICTEXTURES = 0x20000000u;
// Each filter bit is 1 shifted by the D3DTEXF value minus one, plus 8 for minification, 16 for
// mipmaps or 24 for magnification. Linear is 2, which gives bits 9, 17 and 25: 0x200, 0x20000 and
// 0x2000000.
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x200;
constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;
// The bit is 1 shifted by the D3DTADDRESS value minus one: clamp is 3, giving 0x4, and border is
// 4, giving 0x8.
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;
constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x8;
// Bits follow D3DSTENCILOP in the same way, value minus one: replace is 3, giving 0x4, and
// decrement is 8, giving 0x80.
constexpr DWORD D3DSTENCILCAPS_KEEP = 0x1;
constexpr DWORD D3DSTENCILCAPS_ZERO = 0x2;
constexpr DWORD D3DSTENCILCAPS_REPLACE = 0x4;
constexpr DWORD D3DSTENCILCAPS_INCRSAT = 0x8;
constexpr DWORD D3DSTENCILCAPS_DECRSAT = 0x10;
constexpr DWORD D3DSTENCILCAPS_INVERT = 0x20;
constexpr DWORD D3DSTENCILCAPS_INCR = 0x40;
constexpr DWORD D3DSTENCILCAPS_DECR = 0x80;
// Version 3.0 becomes 0xFFFE0300. Within one shader kind a plain numeric comparison orders
// versions correctly, but every pixel version compares greater than every vertex version because
// of the upper half. Minor has to stay below 256 or it spills into major.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }
// Drops the upper half, so it serves both shader kinds: 0xFFFE0300 and 0xFFFF0300 both give 3.
constexpr DWORD D3DSHADER_VERSION_MAJOR(DWORD version) { return (version >> 8) & 0xFF; }
constexpr DWORD D3DSHADER_VERSION_MINOR(DWORD version) { return version & 0xFF; }

// Vertex formats.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// These four are values of a count field, not independent flags: combining TEX1 and TEX2 with '|'
// yields 0x300, which is TEX3. Use exactly one per format.
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
// The coordinate set count is the masked value shifted down. For XYZ, NORMAL and TEX2 the format
// is 0x212; masking leaves 0x200, and shifting by 8 gives 2.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;

// Render states.
enum D3DRENDERSTATETYPE : uint32_t {
    // The numbering has gaps and the highest value is 195, so an array indexed directly by state
    // needs at least 196 entries.
    D3DRS_ZENABLE = 7, D3DRS_FILLMODE = 8, D3DRS_SHADEMODE = 9, D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15, D3DRS_LASTPIXEL = 16, D3DRS_SRCBLEND = 19, D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22, D3DRS_ZFUNC = 23, D3DRS_ALPHAREF = 24, D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26, D3DRS_ALPHABLENDENABLE = 27, D3DRS_FOGENABLE = 28, D3DRS_SPECULARENABLE = 29,
    // Fog start, end and density, like the two depth bias states below, are floats whose bit
    // pattern travels in the DWORD. A value of 1.0f has to be passed as 0x3F800000; a numeric
    // conversion would pass 1, which reads back as a number close to zero.
    D3DRS_FOGCOLOR = 34, D3DRS_FOGTABLEMODE = 35, D3DRS_FOGSTART = 36, D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38, D3DRS_RANGEFOGENABLE = 48, D3DRS_STENCILENABLE = 52, D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54, D3DRS_STENCILPASS = 55, D3DRS_STENCILFUNC = 56, D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58, D3DRS_STENCILWRITEMASK = 59, D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128, D3DRS_WRAP1 = 129, D3DRS_WRAP2 = 130, D3DRS_WRAP3 = 131, D3DRS_WRAP4 = 132,
    D3DRS_WRAP5 = 133, D3DRS_WRAP6 = 134, D3DRS_WRAP7 = 135, D3DRS_CLIPPING = 136, D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139, D3DRS_FOGVERTEXMODE = 140, D3DRS_COLORVERTEX = 141, D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143, D3DRS_DIFFUSEMATERIALSOURCE = 145, D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147, D3DRS_EMISSIVEMATERIALSOURCE = 148, D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152, D3DRS_MULTISAMPLEANTIALIAS = 161, D3DRS_MULTISAMPLEMASK = 162,
    // The colour write value is a mask with red 1, green 2, blue 4 and alpha 8, the same bit order
    // that GLStateCache::colorMask unpacks; 7 writes colour but leaves alpha alone.
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167, D3DRS_COLORWRITEENABLE = 168, D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174, D3DRS_SLOPESCALEDEPTHBIAS = 175, D3DRS_DEPTHBIAS = 195,
};
enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_TEXCOORDINDEX = 11, D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_RESULTARG = 28,
};
enum D3DSAMPLERSTATETYPE : uint32_t {
    D3DSAMP_ADDRESSU = 1, D3DSAMP_ADDRESSV = 2, D3DSAMP_ADDRESSW = 3, D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5, D3DSAMP_MINFILTER = 6, D3DSAMP_MIPFILTER = 7, D3DSAMP_MIPMAPLODBIAS = 8,
    // This is the index of the most detailed level that may be sampled, so raising it makes the
    // texture coarser.
    D3DSAMP_MAXMIPLEVEL = 9, D3DSAMP_MAXANISOTROPY = 10,
};
enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_TEXTURE0 = 16, D3DTS_TEXTURE7 = 23,
};
// World matrices sit above the named transforms, with index 0 equal to D3DTS_WORLD and index 3 at
// 259. The result is a plain integer and needs a cast for SetTransform; the enum's fixed 32-bit
// type makes these unlisted values valid.
constexpr uint32_t D3DTS_WORLDMATRIX(uint32_t index) { return 256 + index; }
constexpr uint32_t D3DTS_WORLD = 256;

enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DFILLMODE { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
// Names the winding that is discarded, whereas OpenGL names the winding of the front face and then
// the side to cull.
enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// Same order as OpenGL's comparisons, which start at GL_NEVER (0x200), so the GL value is 0x200
// plus this value minus one: less-or-equal is 4 and gives 0x203, GL_LEQUAL.
enum D3DCMPFUNC {
    D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
enum D3DBLEND {
    D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11,
};
enum D3DBLENDOP { D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3, D3DBLENDOP_MIN = 4, D3DBLENDOP_MAX = 5 };
// The SAT forms clamp at the ends of the range and the plain ones wrap around. OpenGL's names run
// the other way: GL_INCR clamps and GL_INCR_WRAP wraps, so matching by name would swap them.
enum D3DSTENCILOP {
    D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_ZERO = 2, D3DSTENCILOP_REPLACE = 3, D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5, D3DSTENCILOP_INVERT = 6, D3DSTENCILOP_INCR = 7, D3DSTENCILOP_DECR = 8,
};
enum D3DFOGMODE { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DMATERIALCOLORSOURCE { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum D3DTEXTUREOP {
    D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5, D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7,
};
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_TFACTOR = 3;
// The projected value is a flag added to a count: 256 | 3 is 259, three coordinates with the last
// as divisor.
enum D3DTEXTURETRANSFORMFLAGS { D3DTTFF_DISABLE = 0, D3DTTFF_COUNT2 = 2, D3DTTFF_COUNT3 = 3, D3DTTFF_PROJECTED = 256 };
enum D3DTEXTUREADDRESS {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};
enum D3DTEXTUREFILTERTYPE { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3 };
enum D3DLIGHTTYPE { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Vertex declarations.
enum D3DDECLTYPE : uint8_t {
    D3DDECLTYPE_FLOAT1 = 0, D3DDECLTYPE_FLOAT2 = 1, D3DDECLTYPE_FLOAT3 = 2, D3DDECLTYPE_FLOAT4 = 3,
    // The colour type reorders the packed ARGB word so that a shader sees red first, scaled to
    // 0..1. UBYTE4 delivers raw values 0..255, as bone indices need, while UBYTE4N divides by 255.
    D3DDECLTYPE_D3DCOLOR = 4, D3DDECLTYPE_UBYTE4 = 5, D3DDECLTYPE_SHORT2 = 6, D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8, D3DDECLTYPE_UNUSED = 17,
};
enum D3DDECLMETHOD : uint8_t { D3DDECLMETHOD_DEFAULT = 0 };
enum D3DDECLUSAGE : uint8_t {
    D3DDECLUSAGE_POSITION = 0, D3DDECLUSAGE_BLENDWEIGHT = 1, D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3, D3DDECLUSAGE_PSIZE = 4, D3DDECLUSAGE_TEXCOORD = 5, D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7, D3DDECLUSAGE_POSITIONT = 9, D3DDECLUSAGE_COLOR = 10,
};
struct D3DVERTEXELEMENT9 {
    WORD Stream;
    WORD Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
};
// CreateVertexDeclaration receives no element count, so an element array has to finish with this
// entry; without it a reader would run past the array.
#define D3DDECL_END() {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}

// Structures.
struct D3DVECTOR { float x, y, z; };
struct D3DCOLORVALUE { float r, g, b, a; };
// Indexed as m[row][column]. With row vectors the translation is in m[3][0] to m[3][2].
struct D3DMATRIX { float m[4][4]; };
struct D3DRECT { LONG x1, y1, x2, y2; };
struct D3DVIEWPORT9 { DWORD X, Y, Width, Height; float MinZ, MaxZ; };
struct D3DMATERIAL9 { D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive; float Power; };
// In Direct3D 9 lighting, intensity at distance d is divided by Attenuation0 + Attenuation1 * d +
// Attenuation2 * d * d, and nothing is lit beyond Range. Theta and Phi are the full inner and
// outer spot cone angles in radians.
struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position, Direction;
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
struct D3DDISPLAYMODE { UINT Width, Height, RefreshRate; D3DFORMAT Format; };
struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    LARGE_INTEGER DriverVersion;
    DWORD VendorId, DeviceId, SubSysId, Revision;
    DWORD WHQLLevel;
};
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth, BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};
// Entries span the full 16 bits, so an unchanged ramp holds i * 257: entry 255 is 65535.
struct D3DGAMMARAMP { WORD red[256], green[256], blue[256]; };
// Pitch is the byte distance between rows and may exceed the row's own size, so step rows by
// Pitch, not by width. For the DXT formats a row is a row of 4x4 blocks.
struct D3DLOCKED_RECT { int32_t Pitch; void* pBits; };
struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width, Height;
};
// The capabilities the renderer reads.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps, Caps2, DevCaps, PrimitiveMiscCaps, RasterCaps, ZCmpCaps, SrcBlendCaps, DestBlendCaps;
    DWORD TextureCaps, TextureFilterCaps, CubeTextureFilterCaps, TextureAddressCaps;
    DWORD MaxTextureWidth, MaxTextureHeight, MaxAnisotropy;
    DWORD StencilCaps, FVFCaps, MaxTextureBlendStages, MaxSimultaneousTextures;
    DWORD MaxStreams, MaxStreamStride;
    DWORD VertexShaderVersion, MaxVertexShaderConst, PixelShaderVersion;
    DWORD DevCaps2, NumSimultaneousRTs;
};

// Interfaces. Every object is reference counted: Release at zero destroys it.

class IDirect3DDevice9;

class IDirect3DResource9 : public IUnknown {
public:
    virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

// A cube texture: six square faces (D3DCUBEMAP_FACES) of the same size and format.
class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // Cube faces have no lock of their own on this interface: fetch the surface of a face and
    // level, then use its LockRect. By COM convention the returned surface carries a reference
    // that the caller releases.
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

// The shader and declaration interfaces add no methods; they are handles to create, bind and
// release. Separate types stop a vertex shader from being bound as a pixel shader.
class IDirect3DVertexShader9 : public IUnknown {};
class IDirect3DPixelShader9 : public IUnknown {};
class IDirect3DVertexDeclaration9 : public IUnknown {};

class IDirect3DQuery9 : public IUnknown {
public:
    virtual HRESULT Issue(DWORD flags) = 0;
    // S_OK with the data when it is there, S_FALSE while it is not yet available.
    virtual HRESULT GetData(void* data, DWORD size, DWORD flags) = 0;
};

// The device. Every operation has a default that fails with D3DERR_INVALIDCALL, so
// that test doubles implement only what they observe.
class IDirect3DDevice9 : public IUnknown {
public:
    virtual HRESULT TestCooperativeLevel() { return D3DERR_INVALIDCALL; }
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT Present(const RECT*, const RECT*, HWND, const void*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT GetDeviceCaps(D3DCAPS9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT BeginScene() { return D3DERR_INVALIDCALL; }
    virtual HRESULT EndScene() { return D3DERR_INVALIDCALL; }
    virtual HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) { return D3DERR_INVALIDCALL; }
    // Ramp for swap chain `swapChain`; D3DSGR_CALIBRATE is accepted and has no further effect.
    virtual void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) {}

    // Arguments are width, height, level count, usage, format, pool, the result and a shared
    // handle. In Direct3D 9 a level count of 0 asks for the full chain down to 1x1, which is 9
    // levels for 256x256.
    virtual HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) { return D3DERR_INVALIDCALL; }
    // Shader programs are GLSL source text (NUL-terminated) in this implementation; see GLPrograms.cpp
    // for the names a program uses (constants c[] and pc[], attributes by declaration usage, the
    // registers gv_Diffuse, gv_Specular and gv_Tex0-gv_Tex3 between the stages).
    virtual HRESULT CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) { return D3DERR_INVALIDCALL; }

    virtual HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9**) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) { return D3DERR_INVALIDCALL; }
    virtual HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetScissorRect(const RECT*) { return D3DERR_INVALIDCALL; }

    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) { return D3DERR_INVALIDCALL; }
    // Takes the common base of flat and cube textures, so an implementation has to tell them
    // apart, for which GetType is available.
    virtual HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetFVF(DWORD) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetSoftwareVertexProcessing(BOOL) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) { return D3DERR_INVALIDCALL; }
    // The last argument counts registers of four floats, not floats: a 4x4 matrix is a count of 4
    // and reads 16 floats from the pointer.
    virtual HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetViewport(const D3DVIEWPORT9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetMaterial(const D3DMATERIAL9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetLight(DWORD, const D3DLIGHT9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT LightEnable(DWORD, BOOL) { return D3DERR_INVALIDCALL; }
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) { return D3DERR_INVALIDCALL; }

    // Draws that would read vertices past the end of stream 0 are refused (logged).
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) { return D3DERR_INVALIDCALL; }
    // Arguments are type, base vertex, lowest index, vertex count, first index and primitive
    // count. The base is added to each index read, so index 5 with base 100 fetches vertex 105; it
    // is signed and may be negative.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) { return D3DERR_INVALIDCALL; }
};

// The Direct3D 9 object: adapters, their modes and formats, and device creation.
// As for the device, every operation has a failing default for test doubles.
class IDirect3D9 : public IUnknown {
public:
    virtual UINT GetAdapterCount() { return 0; }
    virtual HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) { return D3DERR_INVALIDCALL; }
    virtual UINT GetAdapterModeCount(UINT, D3DFORMAT) { return 0; }
    // The third argument is a mode index from 0 up to, but not including, GetAdapterModeCount for
    // the same adapter and format.
    virtual HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) { return D3DERR_INVALIDCALL; }
    // The Check methods default to not available rather than invalid call, so a double that leaves
    // them alone looks like hardware lacking the feature.
    virtual HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) { return D3DERR_NOTAVAILABLE; }
    virtual HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) { return D3DERR_NOTAVAILABLE; }
    virtual HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) { return D3DERR_NOTAVAILABLE; }
    virtual HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) { return D3DERR_NOTAVAILABLE; }
    virtual HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) { return D3DERR_INVALIDCALL; }
    virtual HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) { return D3DERR_INVALIDCALL; }
};

// Creates the OpenGL-backed Direct3D 9 object (null on failure), or whatever the
// test override returns.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
using Direct3DCreateOverride = IDirect3D9* (*)(UINT sdkVersion);
// Takes a plain function pointer, so a lambda can be passed if it captures nothing. Set it before
// the code under test calls Direct3DCreate9.
void SetDirect3DCreateOverride(Direct3DCreateOverride create);

// Bits per pixel of a display or back-buffer format (0 for others).
UINT D3DFormatBits(D3DFORMAT format);
