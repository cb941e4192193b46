#pragma once
// The rigid-body kit the world's movers run on: a dynamics world of bodies, a collision
// framework of geometries and models in an axis-sort space, the bridge that turns each
// colliding model pair into contacts (one per-material-pair callback sees all of a pair's
// contacts before they act) and a fixed-block memory pool. Backed by ODE (double
// precision); nothing outside this folder includes ODE.
//
// Conventions at this boundary: 4 x 4 float matrices in the row-vector layout (rows 0-2
// the axes, row 3 the position; a point p becomes p x M), vectors as three floats.
// A body's transform is the frame of the object it moves (its reference point), which
// need not be its centre of mass: the centre of mass sits at a relative offset given in
// that frame.
//
// Pair order: a model pair is presented with the model of the lower material id first,
// and between equal materials the one of the lower sort key first. A contact's normal
// points from the second model towards the first (moving the first model along it
// separates the pair); the pair's normal is the normalised sum of its contacts' normals.
//
// A frozen model is a static entry of the space: the kit does not move it, two frozen
// models are never tested, and in contacts its body takes no part. A model whose body is
// disabled (and not frozen) is woken when an active body's contact reaches it. Pairs in
// which neither model can move (frozen, or with a disabled body) are not tested.
//
// Every call accepts null handles and does nothing (or answers zero or null) for them.

#include <cstdint>

struct MdtWorld;
struct MdtBody;
struct McdFramework;
struct McdGeometry;
struct McdModel;
struct McdSpace;
struct MstBridge;
struct MdtContactGroup;
struct MdtContact;
struct MdtConeLimit;
struct MdtCarWheel;
struct MdtBSJoint;
struct MePool;

using MstMaterialID = int32_t;

// Geometry type numbers.
enum : int32_t {
    kMcdSphere = 1,
    kMcdBox = 2,
    kMcdPlane = 3,
    kMcdTriangleList = 6,
    kMcdTriangleMesh = 7,
    kMcdAggregate = 8,
    kMcdTypeCount = 9,
};

// Contact settings, per material pair on the bridge and per contact in a group.
struct MdtContactParams {
    // 0 no friction; 1 one friction value in every tangent direction; 2 two values, one
    // per tangent direction.
    int32_t type;
    // Per direction: 0 a box limit on the friction force, 1 a limit proportional to the
    // normal force.
    int32_t frictionModel[2];
    float friction[2];
    float restitution;
    // Added compliance of the contact (0: the world's own).
    float softness;
    // kMdtContactOptionSoft: the contact is a spring and damper whose terms its owner
    // gives net of the world's (a vehicle's wheel on the ground): the solver corrects
    // the given penetration at the world's gamma, and its compliance is the softness
    // plus the world's epsilon x the step.
    uint32_t options;
};
enum : uint32_t { kMdtContactOptionSoft = 1 };

// One contact of an intersection result.
struct McdContact {
    float position[3];
    float normal[3];
    float penetration;
    // The touched element of each model: an aggregate's element index, 0 for a plain shape.
    int32_t element1;
    int32_t element2;
};

// What a per-pair callback sees of the model pair: the contacts in the order of the
// group's contacts, and the pair's normal.
struct McdIntersectResult {
    McdModel* models[2];
    int32_t contactCount;
    float normal[3];
    McdContact* contacts;
};

// One triangle that a triangle list's generator hands the kit: its three corners, the
// unit normal of its face (corner order: (v1 - v0) x (v2 - v0) points the same way), the
// element number that contacts on it report as the touched element of the list's model,
// the caller's own pointer for it, and its flags: 3, plus 4, 8 or 16 when its first
// (v0 to v1), second (v1 to v2) or third (v2 to v0) edge is an outer edge, along which
// the kit may push (an inner edge, shared with a neighbour in the same plane, gives no
// edge contact).
struct McdUserTriangle {
    const float* vertices[3];
    const float* normal;
    int32_t element;
    const void* user;
    uint32_t flags;
};
enum : uint32_t {
    kMcdTriangleBase = 3,
    kMcdTriangleOuterEdge1 = 4,
    kMcdTriangleOuterEdge2 = 8,
    kMcdTriangleOuterEdge3 = 16,
};

// The model pair a triangle list's generator is asked about, in pair order.
struct McdModelPair {
    McdModel* model1;
    McdModel* model2;
};

// Fills `triangles` (room for `capacity`) with the triangles that the pair's other model
// may touch; `position` and `radius` are that model's bounding sphere. Returns how many
// it wrote (more than the capacity counts as the capacity).
using McdTriangleListGenerator = int32_t (*)(McdModelPair* pair, McdUserTriangle* triangles, const float position[3],
                                             float radius, int32_t capacity);

// One hit of a segment query: the model, where the segment meets it, the surface normal
// there and the distance from the segment's start.
struct McdLineSegIntersect {
    McdModel* model;
    float position[3];
    float normal[3];
    float distance;
};

// Runs once per colliding model pair of its material pair, inside MstBridgeUpdateContacts.
// It may change each contact's settings and penetration, destroy contacts and take either
// body out of the group; false drops every contact of the pair for this step.
using MstPerPairCallback = bool (*)(McdIntersectResult* result, MdtContactGroup* group);

// ---- Dynamics world ----------------------------------------------------------------

// Capacities are what the world is sized for: going past one is logged once, not refused.
// The random order of the solver is seeded the same way at every creation.
MdtWorld* MdtWorldCreate(int32_t maxBodies, int32_t maxConstraints, float lengthScale, float massScale);
void MdtWorldDestroy(MdtWorld* world);
void MdtWorldSetGravity(MdtWorld* world, float x, float y, float z);
// A body at rest for long enough is disabled by the kit (its flag in MdtBodyIsEnabled).
void MdtWorldSetAutoDisable(MdtWorld* world, bool on);
void MdtWorldSetAutoDisableThresholds(MdtWorld* world, float linear, float angular, int32_t steps);
// The number of velocity samples averaged by the rest test.
void MdtWorldSetAutoDisableSamples(MdtWorld* world, int32_t samples);
// Constraint compliance (epsilon) and error reduction (gamma).
void MdtWorldSetEpsilon(MdtWorld* world, float epsilon);
void MdtWorldSetGamma(MdtWorld* world, float gamma);
float MdtWorldGetEpsilon(const MdtWorld* world);
float MdtWorldGetGamma(const MdtWorld* world);
// The most contacts one model pair keeps per step; raised to a multiple of 4, at least 4.
void MdtWorldSetPairContactCapacity(MdtWorld* world, int32_t count);
int32_t MdtWorldGetPairContactCapacity(const MdtWorld* world);
// Solver 1 is the exact (big-matrix) solver; the iteration count is kept for the
// iterative one, which the kit does not offer.
void MdtWorldSelectSolver(MdtWorld* world, int32_t solver);
void MdtWorldSetSolverIterations(MdtWorld* world, int32_t iterations);
// The fastest a contact pushes penetrating bodies apart.
void MdtWorldSetMaxCorrectingVelocity(MdtWorld* world, float speed);
// Below this approach speed a contact does not bounce.
void MdtWorldSetRestitutionThreshold(MdtWorld* world, float speed);
// Damping forces, the step by `seconds`, then the contacts of the step are dropped.
void MdtWorldStep(MdtWorld* world, float seconds);
int32_t MdtWorldGetBodyCount(const MdtWorld* world);

// ---- Bodies ------------------------------------------------------------------------

// A new body of mass 1 (a unit cube's inertia), disabled until MdtBodyEnable.
MdtBody* MdtBodyCreate(MdtWorld* world);
// Models attached to the body are detached (they then follow no transform).
void MdtBodyDestroy(MdtBody* body);
void MdtBodyEnable(MdtBody* body);
void MdtBodyDisable(MdtBody* body);
bool MdtBodyIsEnabled(const MdtBody* body);
// Clears the force and torque gathered for the next step.
void MdtBodyReset(MdtBody* body);
void MdtBodySetUserData(MdtBody* body, void* data);
void* MdtBodyGetUserData(const MdtBody* body);
void MdtBodySetId(MdtBody* body, int32_t id);
int32_t MdtBodyGetId(const MdtBody* body);
// A mass of 0 or less is refused (logged).
void MdtBodySetMass(MdtBody* body, float mass);
float MdtBodyGetMass(const MdtBody* body);
// With the tensor on, the diagonal given is the inertia; off, a unit cube's for the mass.
void MdtBodyUseInertiaTensor(MdtBody* body, bool on);
bool MdtBodyIsInertiaTensorUsed(const MdtBody* body);
// Values of 0 or less are refused (logged).
void MdtBodySetInertiaTensor(MdtBody* body, const float diagonal[3]);
void MdtBodyGetInertiaTensor(const MdtBody* body, float diagonal[3]);
// The centre of mass relative to the body's frame; the frame stays where it is.
void MdtBodySetCenterOfMassRelativePosition(MdtBody* body, const float offset[3]);
void MdtBodyGetCenterOfMassRelativePosition(const MdtBody* body, float offset[3]);
void MdtBodySetPosition(MdtBody* body, const float position[3]);
// The three axis rows of a row-vector matrix (12 floats, stride 4); the frame's origin stays.
void MdtBodySetOrientation(MdtBody* body, const float rows[12]);
// The body frame's transform (16 floats), kept current by the step and the setters.
const float* MdtBodyGetTransformPtr(const MdtBody* body);
void MdtBodySetLinearVelocity(MdtBody* body, const float velocity[3]);
void MdtBodyGetLinearVelocity(const MdtBody* body, float velocity[3]);
void MdtBodySetAngularVelocity(MdtBody* body, const float velocity[3]);
void MdtBodyGetAngularVelocity(const MdtBody* body, float velocity[3]);
// Damping forces -c v and torques -c w, applied before each step.
void MdtBodySetLinearVelocityDamping(MdtBody* body, float damping);
void MdtBodySetAngularVelocityDamping(MdtBody* body, float damping);
float MdtBodyGetLinearVelocityDamping(const MdtBody* body);
float MdtBodyGetAngularVelocityDamping(const MdtBody* body);
// Gathered for the next step (world vectors).
void MdtBodyAddForce(MdtBody* body, const float force[3]);
void MdtBodyAddTorque(MdtBody* body, const float torque[3]);
void MdtBodyAddForceAtPosition(MdtBody* body, const float force[3], const float position[3]);
// The torque gathered so far for the next step (world vector).
void MdtBodyGetTorque(const MdtBody* body, float torque[3]);
// The velocity of the body's material point at a world position.
void MdtBodyGetVelocityAtPoint(const MdtBody* body, const float position[3], float velocity[3]);

// ---- Collision framework and geometries ---------------------------------------------

McdFramework* McdInit(int32_t extraTypes, int32_t maxModels, int32_t maxGeometries, float scale);
// Logs "Failed to destroy all geometries because reference counts could not be reduced to
// zero" when geometries are left, and frees the framework itself in any case.
void McdTerm(McdFramework* framework);
void McdGeometryRegisterType(McdFramework* framework, int32_t type);
// The pair test of two geometry types (either order).
void McdInteractionTableSetElement(McdFramework* framework, int32_t typeA, int32_t typeB);
void McdLineSegRegisterInteraction(McdFramework* framework, int32_t type);
bool McdFrameworkTestsPair(const McdFramework* framework, int32_t typeA, int32_t typeB);
int32_t McdFrameworkGetGeometryCount(const McdFramework* framework);

// Boxes take full lengths.
McdGeometry* McdBoxCreate(McdFramework* framework, float x, float y, float z);
void McdBoxSetDimensions(McdGeometry* box, float x, float y, float z);
void McdBoxGetDimensions(const McdGeometry* box, float dimensions[3]);
McdGeometry* McdSphereCreate(McdFramework* framework, float radius);
float McdSphereGetRadius(const McdGeometry* sphere);
// A triangle list over the box from `min` to `max`, with room for `capacity` triangles
// a model pair: the land's geometry. It has no shape of its own in ODE, so until the
// land hands it triangles it meets nothing.
McdGeometry* McdTriangleListCreate(McdFramework* framework, const float min[3], const float max[3], int32_t capacity);
void McdTriangleListGetBounds(const McdGeometry* list, float min[3], float max[3]);
int32_t McdTriangleListGetCapacity(const McdGeometry* list);
// The list's generator. In each contact update, for every model that can move and whose
// box meets the list's bounds (and whose shapes the interaction table tests against the
// triangle list), the generator is asked for triangles; they become a mesh for that pair
// alone, met by the model's shapes. A contact on a triangle reports its element number.
void McdTriangleListSetGenerator(McdGeometry* list, McdTriangleListGenerator generator);
// A fixed mesh of `triangleCount` triangles (three indices each into `vertices`, three
// floats a vertex; the arrays are copied). Contacts on it report the triangle's number
// as the touched element.
McdGeometry* McdTriangleMeshCreate(McdFramework* framework, const float* vertices, int32_t vertexCount,
                                   const int32_t* indices, int32_t triangleCount);
McdGeometry* McdAggregateCreate(McdFramework* framework, int32_t maxElements);
// Adds the element at the first free index with its placement in the aggregate; the
// index, or -1 when the aggregate is full (logged).
int32_t McdAggregateInsertElement(McdGeometry* aggregate, McdGeometry* element, const float placement[16]);
int32_t McdAggregateGetElementCount(const McdGeometry* aggregate);
McdGeometry* McdAggregateGetElementGeometry(const McdGeometry* aggregate, int32_t index);
void McdAggregateRemoveElement(McdGeometry* aggregate, int32_t index);
int32_t McdGeometryGetType(const McdGeometry* geometry);
// Refused (logged) while a model or an aggregate still uses the geometry.
void McdGeometryDestroy(McdGeometry* geometry);

// ---- Models ------------------------------------------------------------------------

McdModel* McdModelCreate(McdGeometry* geometry);
// Taken out of its space first.
void McdModelDestroy(McdModel* model);
// Swaps the geometry; the model must be out of its space.
void McdModelSetGeometry(McdModel* model, McdGeometry* geometry);
McdGeometry* McdModelGetGeometry(const McdModel* model);
void McdModelSetSortKey(McdModel* model, int16_t key);
int16_t McdModelGetSortKey(const McdModel* model);
void McdModelSetUserData(McdModel* model, void* data);
void* McdModelGetUserData(const McdModel* model);
void McdModelSetMaterial(McdModel* model, MstMaterialID material);
MstMaterialID McdModelGetMaterial(const McdModel* model);
// Attaches the model to a body (it then moves with it) or, with null, detaches it.
void McdModelSetBody(McdModel* model, MdtBody* body);
MdtBody* McdModelGetBody(const McdModel* model);
// The model's world transform is relative x parent, written into `out` whenever the
// kit places the model. The three buffers belong to the caller and must outlive the
// model or the next call; a null parent counts as the identity.
void McdModelSetRelativeTransformPtrs(McdModel* model, const float* relative, const float* parent, float* out);
// Places the model from its transforms now (the step does it for models in a space).
void McdModelUpdate(McdModel* model);
// The geometry's bounding sphere about the model's origin.
void McdModelGetBSphere(const McdModel* model, float centre[3], float* radius);
// The world box of the model as last placed.
void McdModelGetAABB(const McdModel* model, float min[3], float max[3]);
bool McdModelIsInSpace(const McdModel* model);

// ---- Collision space ---------------------------------------------------------------

// An axis-sort (sweep-and-prune) space; capacities as for the world.
McdSpace* McdSpaceAxisSortCreate(McdFramework* framework, int32_t maxModels, int32_t maxPairs);
// Models still in the space are taken out.
void McdSpaceDestroy(McdSpace* space);
bool McdSpaceInsertModel(McdSpace* space, McdModel* model);
// With a culling table: models whose culling indices form a set pair of the table are
// never tested. The table is [n, word count, bits...]; pair (i, j), i >= j, owns bit
// i(i+1)/2 + j. The table belongs to the caller and must outlive the space.
bool McdSpaceInsertModelWithCulling(McdSpace* space, McdModel* model, const uint32_t* table, int32_t index);
void McdSpaceRemoveModel(McdModel* model);
void McdSpaceFreezeModel(McdModel* model);
void McdSpaceUnfreezeModel(McdModel* model);
bool McdSpaceModelIsFrozen(const McdModel* model);
// The end-of-step update: the boxes of moving models follow their bodies.
void McdSpaceEndChanges(McdSpace* space);
int32_t McdSpaceGetModelCount(const McdSpace* space);
// The models of the space that the segment from `start` to `end` meets (through the
// shapes of the types registered for segment tests), nearest first, one hit a model (its
// nearest); at most `capacity` into `results`. Returns how many.
int32_t McdSpaceGetLineSegIntersections(McdSpace* space, const float start[3], const float end[3],
                                        McdLineSegIntersect* results, int32_t capacity);
// Whether the culling table culls the pair of indices (false for indices outside it).
bool McdCullTableHasPair(const uint32_t* table, int32_t i, int32_t j);

// ---- Bridge and contacts -------------------------------------------------------------

// Material ids 0 .. materialCount-1; 0 is the default material, the others are handed
// out by MstBridgeGetNewMaterial.
MstBridge* MstBridgeCreate(McdFramework* framework, int32_t materialCount);
void MstBridgeDestroy(MstBridge* bridge);
// Links the world's contacts to the framework's models (the bridge steps both).
void MstSetWorldHandlers(MdtWorld* world, McdFramework* framework);
MstMaterialID MstBridgeGetDefaultMaterial();
// -1 when every material is taken (logged).
MstMaterialID MstBridgeGetNewMaterial(MstBridge* bridge);
// The settings of a material pair (either order); null for ids outside the bridge.
MdtContactParams* MstBridgeGetContactParams(MstBridge* bridge, MstMaterialID a, MstMaterialID b);
void MstBridgeSetPerPairCallback(MstBridge* bridge, MstMaterialID a, MstMaterialID b, MstPerPairCallback callback);
MstPerPairCallback MstBridgeGetPerPairCallback(const MstBridge* bridge, MstMaterialID a, MstMaterialID b);
// Collision detection in the space and the contacts of every colliding pair (the
// callbacks run here); the contacts act in the world's next step.
void MstBridgeUpdateContacts(MstBridge* bridge, McdSpace* space, MdtWorld* world);
// The number of model pairs that gave contacts in the last update.
int32_t MstBridgeGetPairCount(const MstBridge* bridge);

void MdtContactParamsSetType(MdtContactParams* params, int32_t type);
void MdtContactParamsSetFrictionModel(MdtContactParams* params, int32_t direction, int32_t model);
void MdtContactParamsSetFriction(MdtContactParams* params, float friction);
void MdtContactParamsSetPrimaryFriction(MdtContactParams* params, float friction);
void MdtContactParamsSetSecondaryFriction(MdtContactParams* params, float friction);
void MdtContactParamsSetRestitution(MdtContactParams* params, float restitution);
void MdtContactParamsSetSoftness(MdtContactParams* params, float softness);

int32_t MdtContactGroupGetCount(const MdtContactGroup* group);
MdtContact* MdtContactGroupGetFirstContact(MdtContactGroup* group);
MdtContact* MdtContactGroupGetNextContact(MdtContactGroup* group, MdtContact* contact);
// The contact takes no part in the step; the walk skips it from now on.
void MdtContactGroupDestroyContact(MdtContactGroup* group, MdtContact* contact);
// Body 0 or 1 of the group (null for a model without a body, or one taken out).
MdtBody* MdtContactGroupGetBody(const MdtContactGroup* group, int32_t which);
// The body takes no part in the group's contacts: they push only the other body.
void MdtContactGroupTakeOutBody(MdtContactGroup* group, int32_t which);
MdtContactParams* MdtContactGetParams(MdtContact* contact);
void MdtContactGetPosition(const MdtContact* contact, float position[3]);
void MdtContactGetNormal(const MdtContact* contact, float normal[3]);
float MdtContactGetPenetration(const MdtContact* contact);
void MdtContactSetPenetration(MdtContact* contact, float penetration);

// ---- Contact groups kept by their owner -----------------------------------------------
// A group that its owner makes and keeps from step to step (a vehicle's ground contacts):
// the owner places its contacts by hand, and while the group is enabled and has a body,
// each live contact with a penetration of 0 or more becomes a contact of every world
// step (a negative penetration marks a contact that takes no part). A group holds at
// most kMdtGroupContacts contacts; their addresses stay valid until the group goes.
// The bridge's per-pair groups above are a different use of the same type: only a
// group made here may be destroyed, enabled or given contacts.
constexpr int32_t kMdtGroupContacts = 32;
// A new group of the world, disabled, without bodies and contacts.
MdtContactGroup* MdtContactGroupCreate(MdtWorld* world);
void MdtContactGroupDestroy(MdtContactGroup* group);
// The bodies the contacts push (body2 null: the contacts hold body1 against the world).
void MdtContactGroupSetBodies(MdtContactGroup* group, MdtBody* body1, MdtBody* body2);
void MdtContactGroupEnable(MdtContactGroup* group);
void MdtContactGroupDisable(MdtContactGroup* group);
bool MdtContactGroupIsEnabled(const MdtContactGroup* group);
void MdtContactGroupSetId(MdtContactGroup* group, int32_t id);
int32_t MdtContactGroupGetId(const MdtContactGroup* group);
// A new contact (frictionless, no restitution or softness, at the origin with the normal
// (0, 1, 0) and no penetration), reusing a destroyed one's place; null when the group
// holds kMdtGroupContacts live contacts (logged) or was not made by MdtContactGroupCreate.
MdtContact* MdtContactGroupCreateContact(MdtContactGroup* group);
void MdtContactSetPosition(MdtContact* contact, const float position[3]);
// The normal points from the world (or body2) towards body1.
void MdtContactSetNormal(MdtContact* contact, const float normal[3]);
void MdtContactSetUserData(MdtContact* contact, void* data);
void* MdtContactGetUserData(const MdtContact* contact);
// The force the contact put on body1 in the last world step (zero when it took no part).
void MdtContactGetForce(const MdtContact* contact, float force[3]);

// ---- Cone-limit constraint -------------------------------------------------------------
// Keeps one axis of a body within a cone about an axis fixed in the world (or in a second
// body): while the body's axis stands an angle theta beyond the half angle alpha, the
// body is turned back about n, the unit axis that carries the body's axis towards the
// cone's, by the torque (k (theta - alpha) - c w.n) n, where w is the body's angular
// velocity relative to the second body. The law is evaluated with the step's end
// velocity (an implicit spring and damper), so stiff settings stay stable at the step
// length; inside the cone it adds nothing. The second body, when there is one, takes the
// opposite torque.
MdtConeLimit* MdtConeLimitCreate(MdtWorld* world);
void MdtConeLimitDestroy(MdtConeLimit* limit);
// body2 null: the cone's axis is fixed in the world.
void MdtConeLimitSetBodies(MdtConeLimit* limit, MdtBody* body1, MdtBody* body2);
// The cone's axis in world space as the bodies stand now; the axis of body1 that lies
// along it now is the one held in the cone. Set the bodies first.
void MdtConeLimitSetAxis(MdtConeLimit* limit, const float axis[3]);
void MdtConeLimitGetAxis(const MdtConeLimit* limit, float axis[3]);
void MdtConeLimitSetConeHalfAngle(MdtConeLimit* limit, float radians);
float MdtConeLimitGetConeHalfAngle(const MdtConeLimit* limit);
void MdtConeLimitSetStiffness(MdtConeLimit* limit, float stiffness);
float MdtConeLimitGetStiffness(const MdtConeLimit* limit);
void MdtConeLimitSetDamping(MdtConeLimit* limit, float damping);
float MdtConeLimitGetDamping(const MdtConeLimit* limit);
// A new limit is disabled.
void MdtConeLimitEnable(MdtConeLimit* limit);
void MdtConeLimitDisable(MdtConeLimit* limit);
bool MdtConeLimitIsEnabled(const MdtConeLimit* limit);
void MdtConeLimitSetId(MdtConeLimit* limit, int32_t id);
int32_t MdtConeLimitGetId(const MdtConeLimit* limit);
// The torque on body1 in the last step (zero when the limit did not act).
void MdtConeLimitGetLastTorque(const MdtConeLimit* limit, float torque[3]);

// ---- Car-wheel joint ----------------------------------------------------------------------
// A wheel body on a chassis body: the wheel may move along the steering axis (its
// suspension, a spring of stiffness k and damping c towards the zero point), turn about
// the steering axis (unless locked) and spin about the hinge axis, both axes fixed in the
// chassis as set. The suspension's travel is held between its low and high stops by a
// one-sided constraint of the given softness that acts only past a stop. Travel and rate
// are measured as the chassis's anchor relative to the wheel's along the steering axis:
// negative while the suspension is compressed, and negative while it compresses.
MdtCarWheel* MdtCarWheelCreate(MdtWorld* world);
void MdtCarWheelDestroy(MdtCarWheel* joint);
void MdtCarWheelSetBodies(MdtCarWheel* joint, MdtBody* chassis, MdtBody* wheel);
// The anchor in world space, for both bodies as they stand now.
void MdtCarWheelSetPosition(MdtCarWheel* joint, const float position[3]);
void MdtCarWheelSetSteeringAndHingeAxes(MdtCarWheel* joint, const float steering[3], const float hinge[3]);
void MdtCarWheelSetSuspension(MdtCarWheel* joint, float stiffness, float damping, float limitSoftness, float low,
                              float high, float zero);
void MdtCarWheelSetSteeringLock(MdtCarWheel* joint, bool locked);
void MdtCarWheelSetHingeMotor(MdtCarWheel* joint, float speed, float forceLimit);
void MdtCarWheelSetSteeringMotor(MdtCarWheel* joint, float speed, float forceLimit);
// A new joint is disabled.
void MdtCarWheelEnable(MdtCarWheel* joint);
void MdtCarWheelDisable(MdtCarWheel* joint);
bool MdtCarWheelIsEnabled(const MdtCarWheel* joint);
void MdtCarWheelSetId(MdtCarWheel* joint, int32_t id);
int32_t MdtCarWheelGetId(const MdtCarWheel* joint);
float MdtCarWheelGetSuspensionPosition(const MdtCarWheel* joint);
float MdtCarWheelGetSuspensionRate(const MdtCarWheel* joint);
// The force the joint put on the chassis body in the last world step.
void MdtCarWheelGetForce(const MdtCarWheel* joint, float force[3]);

// ---- Ball-and-socket joint --------------------------------------------------------------
// Holds one point of body1 on one point of body2 (three constrained rows); both bodies
// turn freely about it. A truck's coupling to its trailer. While it is enabled the models
// of its two bodies never collide with each other.
// A new joint is disabled and has no bodies.
MdtBSJoint* MdtBSJointCreate(MdtWorld* world);
void MdtBSJointDestroy(MdtBSJoint* joint);
// body2 null: body1's point is held at a point of the world.
void MdtBSJointSetBodies(MdtBSJoint* joint, MdtBody* body1, MdtBody* body2);
// The joint's point in world space, for both bodies as they stand now (set the bodies
// first).
void MdtBSJointSetPosition(MdtBSJoint* joint, const float position[3]);
// Where the joint's point of body1 (which 0) or body2 (which 1) is now in world space.
void MdtBSJointGetPosition(const MdtBSJoint* joint, int32_t which, float position[3]);
void MdtBSJointEnable(MdtBSJoint* joint);
void MdtBSJointDisable(MdtBSJoint* joint);
bool MdtBSJointIsEnabled(const MdtBSJoint* joint);
void MdtBSJointSetId(MdtBSJoint* joint, int32_t id);
int32_t MdtBSJointGetId(const MdtBSJoint* joint);
// The force the joint put on body1 in the last world step (zero while disabled).
void MdtBSJointGetForce(const MdtBSJoint* joint, float force[3]);
// The ball joints of the world that are alive (tests and the leak check).
int32_t MdtWorldGetBSJointCount(const MdtWorld* world);

// ---- Fixed-block memory pool --------------------------------------------------------

MePool* MePoolCreate(int32_t count, int32_t blockSize, int32_t alignment);
void MePoolDestroy(MePool* pool);
// A free block, or null when every block is taken.
void* MePoolGet(MePool* pool);
void MePoolPut(MePool* pool, void* block);
int32_t MePoolGetBlockSize(const MePool* pool);
int32_t MePoolGetFreeCount(const MePool* pool);
