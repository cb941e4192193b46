#pragma once
// The records of the frame queues: matrix sets, mesh render items, primitive batches
// and the segments that divide the queues, with their capacities.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class DynamicVertexPool;
class PCMaterial;
class Mesh;
class TextureObject;
struct WorldMap;

// Capacities of the frame queues.
constexpr uint32_t kRenderItemCapacity = 2000;     // items shared by the three item lists
constexpr uint32_t kScreenBatchCapacity = 800;
constexpr uint32_t kSidePoolCapacity = 16;
constexpr uint32_t kWorldBatchCapacity = 3000;
constexpr uint32_t kBatchSegmentCapacity = 32;
constexpr uint32_t kViewSegmentCapacity = 16;
constexpr uint32_t kMatrixSetCapacity = 2000;      // sets 1 .. 1999 in a frame
constexpr uint32_t kDrawPriorityCount = 9;         // priorities 0 .. 8 are drawn

// The matrices and viewport that queued items refer to by number, with the two parts
// the shaders take as constants.
struct MatrixSet {
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    int32_t viewport[4];  // x, y, width, height
    float minZ, maxZ;
    D3DMATRIX worldViewProjT;  // transpose(world x view x projection): c1-c4
    D3DMATRIX worldCameraT;    // transpose(world), row 4 the camera in object space: c5-c8
};

// Pass classes of mesh items, fixed when they are queued.
enum MeshItemClass : int32_t {
    ITEM_CLASS_SKY = 0,
    ITEM_CLASS_WORLD = 11,
    ITEM_CLASS_ENV_MAP = 20,
    ITEM_CLASS_SHADER_OVERRIDE = 21,
};

// One queued mesh.
struct MeshRenderItem {
    uint32_t matrixSet;
    uint32_t instanceWord;
    float nearDepth;
    float farDepth;          // the second sort key
    const void* bounds;      // the mesh's bounding box (read by the submitter's code)
    float layer;             // 0 sky, 1 world
    uint8_t lit;
    float lightDirections[3][4];  // object space, towards the lights, w 1: c9-c11
    float lightColours[3][4];     // c12-c14
    float ambient[4];             // c15
    float itemFactor;
    uint8_t needsClipping;
    const D3DMATRIX* boneMatrices;  // null for rigid meshes
    uint32_t userData;
    uint8_t secondList;
    Mesh* mesh;
    uint32_t materialParameter;
    uint32_t renderMode;
    float renderModePoint[4];  // object space, w 1: c31
    uint32_t cullMode;
    int32_t itemClass;         // the first sort key
    uint8_t morphTargets[4];
    float morphWeights[4];     // c26
    const WorldMap* worldMap;  // lit items while a world map is set, else null
    D3DMATRIX worldMapMatrix;  // transposed: c27-c30
    PCMaterial* const* groupMaterials;  // per group, the submitter's; null: the mesh's own
};

// A texture stage of a batch.
struct BatchStage {
    uint32_t addressU;
    uint32_t addressV;
    uint32_t unused;
    TextureObject* texture;
};

// Immediate-mode primitives queued as one draw of the 32-byte vertex pool.
struct PrimitiveBatch {
    uint32_t batchClass;
    uint32_t matrixSet;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t primitiveCount;
    uint32_t primitiveType;  // D3DPRIMITIVETYPE
    BatchStage stages[4];
    PCMaterial* material;
    uint32_t unused;
    DynamicVertexPool* pool;
    uint32_t layer;          // the depth write of world and bare batches
    int32_t blendMode;       // -1 off, else a blend mode of setBlendMode
    float depth;             // summed while open, the average once closed
    uint8_t wrap;
    uint32_t renderMode;
    uint8_t occlusionMeasured;
    uint32_t elementState;
};

// Screen batch classes opened with class 22 become one of these by the blend mode.
constexpr uint32_t kScreenBatchClassAuto = 22;
constexpr uint32_t kScreenBatchClassOpaque = 17;
constexpr uint32_t kScreenBatchClassBlended = 19;

// A run of screen batches with one screen layer, group value and mask mode.
struct BatchSegment {
    uint32_t index;
    uint32_t screenLayer;
    uint32_t groupValue;
    uint32_t firstBatch;
    uint32_t batchCount;
    uint32_t maskMode;  // 0 normal, 1 write mask, 2 draw masked
};

// A view: the parts of the two mesh lists and of the world batches queued under one
// viewport, drawn by draw priority.
struct ViewSegment {
    uint32_t firstMain;
    uint32_t mainCount;
    uint32_t firstSecond;
    uint32_t secondCount;
    uint32_t firstWorldBatch;
    uint32_t worldBatchCount;
    uint8_t drawPriority;
};

// Sort orders (a strict "comes before" for std::stable_sort; entries equal under an
// order keep the order they were queued in).
bool CompareMeshItems(const MeshRenderItem* a, const MeshRenderItem* b);
bool CompareBatches(const PrimitiveBatch* a, const PrimitiveBatch* b);
bool CompareScreenBatches(const PrimitiveBatch* a, const PrimitiveBatch* b);
bool CompareSegments(const BatchSegment* a, const BatchSegment* b);
