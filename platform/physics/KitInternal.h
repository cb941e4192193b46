#pragma once
// The kit's objects over ODE. Only the kit's own sources include this header.

#include "platform/physics/Kit.h"

#include "core/Maths.h"

#include <ode/ode.h>

#include <cstring>
#include <vector>

// ODE is set up by the first kit object and closed with the last.
void KitAcquireOde();
void KitReleaseOde();
// Logs once per object the first time a capacity is passed.
void KitLogCapacity(bool* logged, const char* what, int32_t capacity);

// Row-vector matrices and ODE's column-vector rotations are transposes of each other.
void KitRowsToOde(const float* matrix, dMatrix3 rotation);
void KitOdeToRows(const dReal* rotation, float* matrix);
void KitIdentity(float* matrix);
// True when the 4 x 4 matrix holds exactly the identity's bits (a -0.0 answers false).
inline bool KitIsIdentity(const float* matrix) {
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return std::memcmp(matrix, kIdentity, sizeof(kIdentity)) == 0;
}

struct MdtWorld {
    dWorldID id = nullptr;
    dJointGroupID contacts = nullptr;
    std::vector<MdtBody*> bodies;
    std::vector<MdtContactGroup*> groups; // the owners' groups (MdtContactGroupCreate)
    std::vector<MdtConeLimit*> limits;
    std::vector<MdtCarWheel*> carWheels;
    std::vector<MdtBSJoint*> ballJoints;
    int32_t maxBodies = 0;
    int32_t maxConstraints = 0;
    float lengthScale = 1.0f;
    float massScale = 1.0f;
    int32_t solver = 1;
    int32_t iterations = 0;
    int32_t pairContactCapacity = 16;
    float restitutionThreshold = 0.1f;
    // The world's constraint compliance and error reduction, and the length of the step
    // being taken (the soft contacts' terms are net of them).
    float epsilon = 1e-5f;
    float gamma = 0.2f;
    float stepLength = 1.0f / 60.0f;
    McdFramework* framework = nullptr;
    bool bodiesLogged = false;
};

struct MdtBody {
    dBodyID id = nullptr;
    MdtWorld* world = nullptr;
    void* userData = nullptr;
    int32_t bodyId = 0;
    float mass = 1.0f;
    bool inertiaOn = false;
    float inertia[3] = {1.0f, 1.0f, 1.0f};
    float com[3] = {0.0f, 0.0f, 0.0f};
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    // The body frame (origin at the reference point, not the centre of mass).
    float transform[16];
    std::vector<McdModel*> models;

    // The frame from ODE's centre-of-mass position and rotation.
    void ReadTransform();
    // ODE's position for the frame's origin and rotation.
    void WritePosition();
    void ApplyMass();
};

// Whether a body takes part in the step (null stands for the static world).
inline bool KitBodyActive(const MdtBody* body) { return body && dBodyIsEnabled(body->id); }
inline double KitDot3(const dReal* a, const dReal* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct McdFramework {
    bool types[kMcdTypeCount] = {};
    bool pairs[kMcdTypeCount][kMcdTypeCount] = {};
    bool lineSegments[kMcdTypeCount] = {};
    int32_t maxModels = 0;
    int32_t maxGeometries = 0;
    int32_t geometryCount = 0;
    std::vector<McdGeometry*> geometries;
    bool geometriesLogged = false;
};

struct McdGeometry {
    struct Element {
        McdGeometry* geometry = nullptr;
        float placement[16];
    };
    McdFramework* framework = nullptr;
    int32_t type = 0;
    float dimensions[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    int32_t maxElements = 0;
    std::vector<Element> elements; // an aggregate's; a null geometry marks a free index
    float bounds[6] = {0, 0, 0, 0, 0, 0}; // a triangle list's box: minimum, maximum
    int32_t capacity = 0;                 // a triangle list's triangles per model pair
    McdTriangleListGenerator generator = nullptr;
    // A fixed triangle mesh's copies of its arrays and its ODE data.
    std::vector<float> meshVertices;
    std::vector<dTriIndex> meshIndices;
    dTriMeshDataID meshData = nullptr;
    int32_t references = 0;         // models and aggregates that use the geometry
    std::vector<McdModel*> users;   // models whose shapes hold this geometry
};

// One ODE shape of a model: a plain geometry, or one leaf of an aggregate.
struct McdShape {
    McdModel* model = nullptr;
    McdGeometry* source = nullptr;
    int32_t element = 0;
    dGeomID geom = nullptr;
    float placement[16]; // in the model's frame, before the model's relative transform
};

struct McdModel {
    McdGeometry* geometry = nullptr;
    McdShape* shapes = nullptr;
    int32_t shapeCount = 0;
    int16_t sortKey = 0;
    void* userData = nullptr;
    MstMaterialID material = 0;
    const float* relative = nullptr;
    const float* parent = nullptr;
    float* out = nullptr;
    float ownOut[16];
    MdtBody* body = nullptr;
    McdSpace* space = nullptr;
    bool frozen = false;
    const uint32_t* cullTable = nullptr;
    int32_t cullIndex = 0;

    // Whether the model can move now: not frozen, and without a body or with an enabled one.
    bool CanMove() const;
    // The world transform and the ODE shapes' places.
    void Place();
    void BuildShapes();
    void FreeShapes();
    void AttachShapes();
};

struct McdSpace {
    dSpaceID id = nullptr;
    McdFramework* framework = nullptr;
    std::vector<McdModel*> models;
    int32_t maxModels = 0;
    int32_t maxPairs = 0;
    bool modelsLogged = false;
};

struct MdtContact {
    MdtContactParams params;
    dContactGeom geom;
    bool destroyed = false;
    void* userData = nullptr;
    // An owner's contact: the forces of its joint in the last step, and whether it had one.
    dJointFeedback feedback;
    bool fed = false;
};

struct MdtContactGroup {
    MdtBody* bodies[2] = {nullptr, nullptr};
    MdtContact* contacts = nullptr;
    int32_t size = 0;  // contacts in the array
    int32_t count = 0; // those not destroyed
    // An owner's group (MdtContactGroupCreate): its world, the array's storage (sized
    // once, so that contacts keep their addresses), its flag and id.
    MdtWorld* world = nullptr;
    std::vector<MdtContact> storage;
    bool enabled = false;
    int32_t id = 0;
};

struct MdtConeLimit {
    MdtWorld* world = nullptr;
    MdtBody* bodies[2] = {nullptr, nullptr};
    float axis[3] = {0.0f, 1.0f, 0.0f};      // the cone's axis in body2's frame (the world's without one)
    float bodyAxis[3] = {0.0f, 1.0f, 0.0f};  // body1's held axis in its own frame
    float halfAngle = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    bool enabled = false;
    int32_t id = 0;
    float lastTorque[3] = {0.0f, 0.0f, 0.0f};
    // Outside the cone the limit is a one-sided angular stop of ODE's, solved in the step
    // with every other force and joint; `jointOn` while it took part in the last step.
    dJointID joint = nullptr;
    dJointFeedback feedback{};
    bool jointOn = false;
};

struct MdtCarWheel {
    MdtWorld* world = nullptr;
    dJointID id = nullptr;
    MdtBody* bodies[2] = {nullptr, nullptr}; // chassis, wheel
    float stiffness = 0.0f;
    float damping = 0.0f;
    float limitSoftness = 0.00002f;
    float low = 0.0f;
    float high = 0.0f;
    float zero = 0.0f;
    bool enabled = false;
    int32_t jointId = 0;
    dJointFeedback feedback;
};

struct MdtBSJoint {
    MdtWorld* world = nullptr;
    dJointID id = nullptr;
    MdtBody* bodies[2] = {nullptr, nullptr};
    bool enabled = false;
    int32_t jointId = 0;
    dJointFeedback feedback;
};

// Adds one contact joint of the step between the bodies (the bridge's and the groups').
dJointID KitMakeContactJoint(MdtWorld* world, const MdtContact& contact, MdtBody* b1, MdtBody* b2);
// The owners' groups' contacts and the cone limits' torques, before the world's step.
void KitApplyConstraints(MdtWorld* world, float seconds);
// The car wheels' suspension terms for the step and their bump stops.
void KitApplyCarWheels(MdtWorld* world, float seconds);
void KitDestroyCarWheels(MdtWorld* world);
void KitDestroyBallJoints(MdtWorld* world);
// A body that goes leaves every group and limit that names it.
void KitForgetBody(MdtWorld* world, MdtBody* body);
// The groups and limits still in the world go with it.
void KitDestroyConstraints(MdtWorld* world);

struct MstBridge {
    struct PairSettings {
        MdtContactParams params;
        MstPerPairCallback callback = nullptr;
    };
    // The contacts gathered for one model pair in one update.
    struct Bucket {
        McdModel* first = nullptr;
        McdModel* second = nullptr;
        std::vector<MdtContact> contacts;
        std::vector<McdContact> results;
    };
    McdFramework* framework = nullptr;
    int32_t materialCount = 0;
    int32_t nextMaterial = 1;
    std::vector<PairSettings> pairs;
    // Scratch kept between updates so that a step allocates nothing once warm.
    std::vector<Bucket> buckets;
    std::vector<int32_t> order;
    std::vector<dContactGeom> scratch;
    // The mesh that a triangle list's generator gives one model pair, remade per pair.
    std::vector<McdUserTriangle> triangles;
    std::vector<float> triangleVertices;
    std::vector<dTriIndex> triangleIndices;
    std::vector<uint8_t> triangleFlags;
    dTriMeshDataID triangleData = nullptr;
    dGeomID triangleGeom = nullptr;
    int32_t used = 0;
    bool pairsLogged = false;
    McdSpace* space = nullptr;
    MdtWorld* world = nullptr;

    PairSettings* Find(MstMaterialID a, MstMaterialID b);
};

// The bridge's contact gathering, shared by its two passes (the space's pairs, and the
// triangle lists' generated meshes).
MdtContactParams KitDefaultParams();
// Whether `a` comes first in its pair: the lower material, then the lower sort key.
bool KitComesFirst(const McdModel* a, const McdModel* b);
// Whether the pair may be tested at all: one can move, the culling table allows it.
bool KitMayCollide(const McdModel* a, const McdModel* b);
// Adds the contacts of one shape pair to the bucket of the model pair (first, second),
// up to the world's per-pair capacity; element numbers as the touched elements.
void KitAddContacts(MstBridge* bridge, MdtWorld* world, McdModel* first, McdModel* second, const dContactGeom* geoms,
                    int32_t count, const int32_t* elements1, const int32_t* elements2);
// The contacts of every model that meets a triangle list with the triangles the list's
// generator gives for that pair.
void KitCollideTriangleLists(MstBridge* bridge, McdSpace* space, MdtWorld* world);
// The ODE shape of a fixed triangle mesh geometry.
dGeomID KitCreateMeshShape(const McdGeometry* mesh);
void KitDestroyMeshData(McdGeometry* mesh);
void KitReleaseBridgeMesh(MstBridge* bridge);

struct MePool {
    unsigned char* memory = nullptr;
    std::vector<void*> free;
    int32_t count = 0;
    int32_t blockSize = 0;
};
