// The kit's collision framework over ODE: geometries (boxes, spheres and aggregates of
// them), models that place one ODE shape per leaf geometry, and the axis-sort space.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Valid types index the framework's tables directly, so they are checked first. Type 0 is not
// valid: McdGeometryGetType returns it when there is no geometry.
bool ValidType(int32_t type) { return type > 0 && type < kMcdTypeCount; }

// Whether the matrix's upper 3 x 3 is exactly the identity.
bool IsPlainRotation(const float* m) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (m[row * 4 + column] != (row == column ? 1.0f : 0.0f)) return false;
        }
    }
    return true;
}

// ODE stops the program on a shape without volume: the thinnest shape stands in for a
// flat, negative or unusable length, and lengths are kept below a thousand kilometres.
float Length(float value) {
    // Written as a negated comparison so that NaN fails it too: 0, -2 and NaN all become 0.0001.
    if (!(value >= 1e-4f)) return 1e-4f;
    return value > 1e6f ? 1e6f : value;
}

// An unregistered type or an exceeded limit is only logged; the geometry is made in any case, and
// the result is null only without a framework. The framework's list holds the geometry until
// McdGeometryDestroy or McdTerm deletes it.
McdGeometry* NewGeometry(McdFramework* framework, int32_t type) {
    if (framework == nullptr) return nullptr;
    if (!framework->types[type]) {
        DebugPrint("WARNING: physics kit: geometry type %d is not registered\n", type);
    }
    if (framework->maxGeometries > 0 && framework->geometryCount >= framework->maxGeometries) {
        KitLogCapacity(&framework->geometriesLogged, "geometries", framework->maxGeometries);
    }
    McdGeometry* geometry = new McdGeometry;
    geometry->framework = framework;
    geometry->type = type;
    ++framework->geometryCount;
    framework->geometries.push_back(geometry);
    return geometry;
}

// Radius of the geometry's bounding sphere about its own origin.
float BoundingRadius(const McdGeometry* geometry) {
    switch (geometry->type) {
    case kMcdBox: {
        const float* d = geometry->dimensions;
        // Half the box's diagonal: a box of 2 x 2 x 1 has a diagonal of 3 and so a radius of 1.5.
        return 0.5f * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    case kMcdSphere: return geometry->radius;
    case kMcdAggregate: {
        float radius = 0.0f;
        for (const McdGeometry::Element& e : geometry->elements) {
            if (e.geometry == nullptr) continue;
            const float* t = e.placement + 12;
            // The distance of the element's origin plus the element's own radius: an element 3
            // away with a radius of 1.5 reaches 4.5, however it is turned.
            const float reach = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) + BoundingRadius(e.geometry);
            radius = std::max(radius, reach);
        }
        return radius;
    }
    // Triangle lists and meshes give no radius here.
    default: return 0.0f;
    }
}

// The leaves of a geometry with their placements in its frame.
void CollectLeaves(McdGeometry* geometry, const float* placement, std::vector<McdShape>* out, int32_t element) {
    // Nested aggregates are flattened. An element below zero marks the outermost level; from there
    // on its index is passed down, so all leaves of an aggregate in slot 2 report 2.
    if (geometry->type == kMcdAggregate) {
        for (size_t i = 0; i < geometry->elements.size(); ++i) {
            const McdGeometry::Element& e = geometry->elements[i];
            if (e.geometry == nullptr) continue;
            float combined[16];
            MatrixMultiplyFPU(e.placement, placement, combined);
            CollectLeaves(e.geometry, combined, out, element < 0 ? static_cast<int32_t>(i) : element);
        }
        return;
    }
    McdShape shape;
    shape.source = geometry;
    shape.element = element < 0 ? 0 : element;
    memcpy(shape.placement, placement, sizeof(shape.placement));
    out->push_back(shape);
}

// Shapes are made outside any space; McdSpaceInsertModelWithCulling adds them later. A type
// without an ODE shape, such as a triangle list, gives null, and BuildShapes skips it.
dGeomID CreateOdeShape(const McdGeometry* geometry) {
    switch (geometry->type) {
    case kMcdBox:
        return dCreateBox(nullptr, geometry->dimensions[0], geometry->dimensions[1], geometry->dimensions[2]);
    case kMcdSphere: return dCreateSphere(nullptr, geometry->radius);
    case kMcdTriangleMesh: return KitCreateMeshShape(geometry);
    default: return nullptr;
    }
}

void ForgetUser(McdGeometry* geometry, McdModel* model) {
    std::vector<McdModel*>& users = geometry->users;
    users.erase(std::remove(users.begin(), users.end(), model), users.end());
}

} // namespace

// ---- Framework ---------------------------------------------------------------------

McdFramework* McdInit(int32_t /*extraTypes*/, int32_t maxModels, int32_t maxGeometries, float /*scale*/) {
    // Paired with KitReleaseOde in McdTerm; each space takes and releases a hold of its own.
    KitAcquireOde();
    McdFramework* framework = new McdFramework;
    framework->maxModels = maxModels;
    framework->maxGeometries = maxGeometries;
    return framework;
}

// Geometries still left are logged and then deleted, whatever their reference counts. Models must
// be gone before this, since McdModelDestroy still writes to its geometry.
void McdTerm(McdFramework* framework) {
    if (framework == nullptr) return;
    if (framework->geometryCount > 0) {
        DebugPrint("Failed to destroy all geometries because reference counts could not be reduced to zero\n");
    }
    for (McdGeometry* geometry : framework->geometries) {
        KitDestroyMeshData(geometry);
        delete geometry;
    }
    delete framework;
    KitReleaseOde();
}

void McdGeometryRegisterType(McdFramework* framework, int32_t type) {
    if (framework && ValidType(type)) framework->types[type] = true;
}

// Stored in both orders, so that McdFrameworkTestsPair needs one look-up whichever type comes
// first.
void McdInteractionTableSetElement(McdFramework* framework, int32_t typeA, int32_t typeB) {
    if (framework == nullptr || !ValidType(typeA) || !ValidType(typeB)) return;
    framework->pairs[typeA][typeB] = true;
    framework->pairs[typeB][typeA] = true;
}

void McdLineSegRegisterInteraction(McdFramework* framework, int32_t type) {
    if (framework && ValidType(type)) framework->lineSegments[type] = true;
}

bool McdFrameworkTestsPair(const McdFramework* framework, int32_t typeA, int32_t typeB) {
    return framework && ValidType(typeA) && ValidType(typeB) && framework->pairs[typeA][typeB];
}

int32_t McdFrameworkGetGeometryCount(const McdFramework* framework) {
    return framework ? framework->geometryCount : 0;
}

// ---- Geometries --------------------------------------------------------------------

McdGeometry* McdBoxCreate(McdFramework* framework, float x, float y, float z) {
    McdGeometry* box = NewGeometry(framework, kMcdBox);
    if (box) McdBoxSetDimensions(box, x, y, z);
    return box;
}

// Models already made with the box hold ODE shapes of the old size, so those are resized too. A
// user may be the model of an aggregate with other leaves, hence the check of each shape's source.
void McdBoxSetDimensions(McdGeometry* box, float x, float y, float z) {
    if (box == nullptr || box->type != kMcdBox) return;
    box->dimensions[0] = Length(x);
    box->dimensions[1] = Length(y);
    box->dimensions[2] = Length(z);
    for (McdModel* model : box->users) {
        for (int32_t i = 0; i < model->shapeCount; ++i) {
            if (model->shapes[i].source == box) {
                dGeomBoxSetLengths(model->shapes[i].geom, box->dimensions[0], box->dimensions[1], box->dimensions[2]);
            }
        }
    }
}

void McdBoxGetDimensions(const McdGeometry* box, float dimensions[3]) {
    if (box) memcpy(dimensions, box->dimensions, sizeof(box->dimensions));
}

McdGeometry* McdSphereCreate(McdFramework* framework, float radius) {
    McdGeometry* sphere = NewGeometry(framework, kMcdSphere);
    if (sphere) sphere->radius = Length(radius);
    return sphere;
}

float McdSphereGetRadius(const McdGeometry* sphere) { return sphere ? sphere->radius : 0.0f; }

// The bounds are copied into six floats, the minimum corner first and then the maximum. A negative
// capacity becomes zero.
McdGeometry* McdTriangleListCreate(McdFramework* framework, const float min[3], const float max[3], int32_t capacity) {
    McdGeometry* list = NewGeometry(framework, kMcdTriangleList);
    if (list) {
        memcpy(list->bounds, min, 3 * sizeof(float));
        memcpy(list->bounds + 3, max, 3 * sizeof(float));
        list->capacity = std::max(capacity, 0);
    }
    return list;
}

void McdTriangleListGetBounds(const McdGeometry* list, float min[3], float max[3]) {
    if (list == nullptr || list->type != kMcdTriangleList) return;
    memcpy(min, list->bounds, 3 * sizeof(float));
    memcpy(max, list->bounds + 3, 3 * sizeof(float));
}

int32_t McdTriangleListGetCapacity(const McdGeometry* list) {
    return list && list->type == kMcdTriangleList ? list->capacity : 0;
}

// The slots are made at once and their number stays fixed; an empty slot has a null geometry.
McdGeometry* McdAggregateCreate(McdFramework* framework, int32_t maxElements) {
    McdGeometry* aggregate = NewGeometry(framework, kMcdAggregate);
    if (aggregate) {
        aggregate->maxElements = std::max(maxElements, 0);
        aggregate->elements.resize(static_cast<size_t>(aggregate->maxElements));
    }
    return aggregate;
}

// Takes the first empty slot and returns its index: if slot 1 of 3 has been cleared, the next
// element becomes 1. The reference taken on the element keeps it from being destroyed while in
// use. Models already built on the aggregate keep the shapes they have.
int32_t McdAggregateInsertElement(McdGeometry* aggregate, McdGeometry* element, const float placement[16]) {
    if (aggregate == nullptr || element == nullptr || aggregate->type != kMcdAggregate) return -1;
    for (size_t i = 0; i < aggregate->elements.size(); ++i) {
        McdGeometry::Element& e = aggregate->elements[i];
        if (e.geometry == nullptr) {
            e.geometry = element;
            memcpy(e.placement, placement, sizeof(e.placement));
            ++element->references;
            return static_cast<int32_t>(i);
        }
    }
    DebugPrint("WARNING: physics kit: an aggregate of %d elements is full\n", aggregate->maxElements);
    return -1;
}

// Counts only the filled slots, so when there are gaps a valid index can be as large as the count
// or larger.
int32_t McdAggregateGetElementCount(const McdGeometry* aggregate) {
    if (aggregate == nullptr || aggregate->type != kMcdAggregate) return 0;
    int32_t count = 0;
    for (const McdGeometry::Element& e : aggregate->elements) {
        if (e.geometry) ++count;
    }
    return count;
}

McdGeometry* McdAggregateGetElementGeometry(const McdGeometry* aggregate, int32_t index) {
    if (aggregate == nullptr || aggregate->type != kMcdAggregate || index < 0 ||
        index >= static_cast<int32_t>(aggregate->elements.size())) {
        return nullptr;
    }
    return aggregate->elements[static_cast<size_t>(index)].geometry;
}

// The slot is emptied and not closed up, so the other elements keep their indices.
void McdAggregateRemoveElement(McdGeometry* aggregate, int32_t index) {
    McdGeometry* element = McdAggregateGetElementGeometry(aggregate, index);
    if (element == nullptr) return;
    --element->references;
    aggregate->elements[static_cast<size_t>(index)].geometry = nullptr;
}

int32_t McdGeometryGetType(const McdGeometry* geometry) { return geometry ? geometry->type : 0; }

// References come from models and aggregates, so those must go first; a geometry still in use is
// kept, with a warning. An aggregate gives up its references to its elements but does not destroy
// them.
void McdGeometryDestroy(McdGeometry* geometry) {
    if (geometry == nullptr) return;
    if (geometry->references > 0) {
        DebugPrint("WARNING: physics kit: a geometry still in use (%d) was not destroyed\n", geometry->references);
        return;
    }
    for (McdGeometry::Element& e : geometry->elements) {
        if (e.geometry) --e.geometry->references;
    }
    McdFramework* framework = geometry->framework;
    --framework->geometryCount;
    std::vector<McdGeometry*>& list = framework->geometries;
    list.erase(std::remove(list.begin(), list.end(), geometry), list.end());
    KitDestroyMeshData(geometry);
    delete geometry;
}

// ---- Models ------------------------------------------------------------------------

bool McdModel::CanMove() const {
    if (frozen) return false;
    return body == nullptr || dBodyIsEnabled(body->id);
}

// The shapes belong to the model and not to the space, so they are destroyed here. The model also
// leaves the user lists of its geometries, or McdBoxSetDimensions would reach a freed model.
void McdModel::FreeShapes() {
    for (int32_t i = 0; i < shapeCount; ++i) {
        if (space) dSpaceRemove(space->id, shapes[i].geom);
        dGeomDestroy(shapes[i].geom);
        ForgetUser(shapes[i].source, this);
    }
    delete[] shapes;
    shapes = nullptr;
    shapeCount = 0;
}

// Makes one ODE shape for each leaf of the geometry. Earlier shapes must have been freed, as the
// array pointer is simply overwritten.
void McdModel::BuildShapes() {
    std::vector<McdShape> leaves;
    float identity[16];
    KitIdentity(identity);
    CollectLeaves(geometry, identity, &leaves, geometry->type == kMcdAggregate ? -1 : 0);
    // Sized for all leaves, though some may get no ODE shape; shapeCount covers only the entries
    // that were filled.
    shapes = new McdShape[leaves.size()];
    shapeCount = 0;
    for (McdShape& leaf : leaves) {
        leaf.geom = CreateOdeShape(leaf.source);
        if (leaf.geom == nullptr) continue;
        leaf.model = this;
        McdShape& shape = shapes[shapeCount++];
        shape = leaf;
        // ODE keeps the address of the array entry, from which NearCallback finds the shape and
        // its model, so the array must not move while the shapes live.
        dGeomSetData(shape.geom, &shape);
        // A geometry that serves several leaves still lists the model only once.
        if (std::find(shape.source->users.begin(), shape.source->users.end(), this) == shape.source->users.end()) {
            shape.source->users.push_back(this);
        }
    }
    AttachShapes();
}

// Each shape on the body with its place in the body's frame, or free in the world.
void McdModel::AttachShapes() {
    for (int32_t i = 0; i < shapeCount; ++i) {
        McdShape& shape = shapes[i];
        // Comes before the offsets, since ODE accepts an offset only on a shape that has a body.
        dGeomSetBody(shape.geom, body ? body->id : nullptr);
        if (body == nullptr) continue;
        float local[16];
        if (relative) {
            MatrixMultiplyFPU(shape.placement, relative, local);
        } else {
            memcpy(local, shape.placement, sizeof(local));
        }
        // The origin of an ODE body is its centre of mass, so that is subtracted: a shape at x = 2
        // on a body with its centre at 0.5 gets an offset of 1.5.
        const float offset[3] = {local[12] - body->com[0], local[13] - body->com[1], local[14] - body->com[2]};
        if (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f && IsPlainRotation(local)) {
            // A shape at the body's centre of mass, unturned, takes the body's frame as
            // its own: ODE then needs no per-step product of body and offset.
            dGeomClearOffset(shape.geom);
            continue;
        }
        dMatrix3 r;
        KitRowsToOde(local, r);
        dGeomSetOffsetRotation(shape.geom, r);
        dGeomSetOffsetPosition(shape.geom, offset[0], offset[1], offset[2]);
    }
    Place();
}

// Writes the model's world frame to the owner's matrix if one was given, else to the model's own.
// A body's frame wins over the parent's, and a missing matrix counts as the identity.
void McdModel::Place() {
    float* target = out ? out : ownOut;
    const float* from = body ? body->transform : parent;
    if (relative && from) {
        // Most shapes sit at their model's origin: the product is then the frame itself.
        if (KitIsIdentity(relative)) {
            memcpy(target, from, 16 * sizeof(float));
        } else {
            MatrixMultiplyFPU(relative, from, target);
        }
    } else if (relative) {
        memcpy(target, relative, 16 * sizeof(float));
    } else if (from) {
        memcpy(target, from, 16 * sizeof(float));
    } else {
        KitIdentity(target);
    }
    if (body) return; // ODE carries the shapes with the body
    for (int32_t i = 0; i < shapeCount; ++i) {
        float world[16];
        // The shape's placement within the model comes first in the product, then the model's
        // frame in the world.
        MatrixMultiplyFPU(shapes[i].placement, target, world);
        dMatrix3 r;
        KitRowsToOde(world, r);
        dGeomSetRotation(shapes[i].geom, r);
        dGeomSetPosition(shapes[i].geom, world[12], world[13], world[14]);
    }
}

McdModel* McdModelCreate(McdGeometry* geometry) {
    if (geometry == nullptr) return nullptr;
    McdModel* model = new McdModel;
    KitIdentity(model->ownOut);
    model->geometry = geometry;
    ++geometry->references;
    model->BuildShapes();
    return model;
}

// The order matters: out of the space, off the body, and only then are the shapes freed. The
// body's list must not keep a dead model, and McdModelSetBody still goes through the shapes.
void McdModelDestroy(McdModel* model) {
    if (model == nullptr) return;
    McdSpaceRemoveModel(model);
    if (model->body) {
        McdModelSetBody(model, nullptr);
    }
    model->FreeShapes();
    --model->geometry->references;
    delete model;
}

// Leaving the space clears the cull settings and the frozen mark, so they are saved first and put
// back afterwards. The body stays, and BuildShapes attaches the new shapes to it.
void McdModelSetGeometry(McdModel* model, McdGeometry* geometry) {
    if (model == nullptr || geometry == nullptr || geometry == model->geometry) return;
    McdSpace* space = model->space;
    const bool frozen = model->frozen;
    const uint32_t* table = model->cullTable;
    const int32_t index = model->cullIndex;
    McdSpaceRemoveModel(model);
    model->FreeShapes();
    --model->geometry->references;
    model->geometry = geometry;
    ++geometry->references;
    model->BuildShapes();
    if (space) {
        McdSpaceInsertModelWithCulling(space, model, table, index);
        // Insertion clears the frozen mark, so freezing has to follow it.
        if (frozen) McdSpaceFreezeModel(model);
    }
}

McdGeometry* McdModelGetGeometry(const McdModel* model) { return model ? model->geometry : nullptr; }

void McdModelSetSortKey(McdModel* model, int16_t key) {
    if (model) model->sortKey = key;
}

int16_t McdModelGetSortKey(const McdModel* model) { return model ? model->sortKey : 0; }

void McdModelSetUserData(McdModel* model, void* data) {
    if (model) model->userData = data;
}

void* McdModelGetUserData(const McdModel* model) { return model ? model->userData : nullptr; }

void McdModelSetMaterial(McdModel* model, MstMaterialID material) {
    if (model) model->material = material;
}

MstMaterialID McdModelGetMaterial(const McdModel* model) { return model ? model->material : 0; }

// A null body detaches the model. The old body must still exist at this point, since its list of
// models is edited.
void McdModelSetBody(McdModel* model, MdtBody* body) {
    if (model == nullptr || model->body == body) return;
    if (model->body) {
        std::vector<McdModel*>& list = model->body->models;
        list.erase(std::remove(list.begin(), list.end(), model), list.end());
        // The shapes stay where the body last put them.
        if (model->parent == model->body->transform) model->parent = nullptr;
    }
    model->body = body;
    if (body) body->models.push_back(model);
    model->AttachShapes();
}

MdtBody* McdModelGetBody(const McdModel* model) { return model ? model->body : nullptr; }

// The three pointers are kept and their matrices not copied, so the matrices must live as long as
// the model uses them. With a body, a changed relative matrix reaches the ODE offsets only through
// AttachShapes; McdModelUpdate does not renew them.
void McdModelSetRelativeTransformPtrs(McdModel* model, const float* relative, const float* parent, float* out) {
    if (model == nullptr) return;
    model->relative = relative;
    model->parent = parent;
    model->out = out;
    model->AttachShapes();
}

void McdModelUpdate(McdModel* model) {
    if (model) model->Place();
}

// The centre is the model's origin as Place last wrote it, not the middle of its shapes. A null
// model leaves the outputs untouched.
void McdModelGetBSphere(const McdModel* model, float centre[3], float* radius) {
    if (model == nullptr) return;
    const float* target = model->out ? model->out : model->ownOut;
    centre[0] = target[12];
    centre[1] = target[13];
    centre[2] = target[14];
    *radius = BoundingRadius(model->geometry);
}

void McdModelGetAABB(const McdModel* model, float min[3], float max[3]) {
    if (model == nullptr) return;
    for (int j = 0; j < 3; ++j) {
        min[j] = 0.0f;
        max[j] = 0.0f;
    }
    for (int32_t i = 0; i < model->shapeCount; ++i) {
        dReal box[6];
        dGeomGetAABB(model->shapes[i].geom, box);
        for (int j = 0; j < 3; ++j) {
            const float lo = static_cast<float>(box[j * 2]);
            const float hi = static_cast<float>(box[j * 2 + 1]);
            // The first shape sets the box, since starting from the zeros would stretch it to the
            // origin: shapes over 2 to 3 and 5 to 6 give 2 to 6. A model without shapes keeps the
            // zeros.
            min[j] = i == 0 ? lo : std::min(min[j], lo);
            max[j] = i == 0 ? hi : std::max(max[j], hi);
        }
    }
}

bool McdModelIsInSpace(const McdModel* model) { return model && model->space != nullptr; }

// ---- Space -------------------------------------------------------------------------

McdSpace* McdSpaceAxisSortCreate(McdFramework* framework, int32_t maxModels, int32_t maxPairs) {
    if (framework == nullptr) return nullptr;
    KitAcquireOde();
    McdSpace* space = new McdSpace;
    space->id = dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_XZY);
    // With cleanup off, destroying the space does not destroy the shapes in it, which the models
    // own.
    dSpaceSetCleanup(space->id, 0);
    space->framework = framework;
    space->maxModels = maxModels;
    space->maxPairs = maxPairs;
    space->models.reserve(maxModels > 0 ? static_cast<size_t>(maxModels) : 0u);
    return space;
}

void McdSpaceDestroy(McdSpace* space) {
    if (space == nullptr) return;
    // The models outlive the space: they are only taken out of it, and each removal shortens the
    // list until the loop ends.
    while (!space->models.empty()) {
        McdSpaceRemoveModel(space->models.back());
    }
    dSpaceDestroy(space->id);
    delete space;
    KitReleaseOde();
}

bool McdSpaceInsertModel(McdSpace* space, McdModel* model) {
    return McdSpaceInsertModelWithCulling(space, model, nullptr, 0);
}

// A model can be in one space at a time; a second insertion returns false and changes nothing. The
// cull table is kept as a pointer and must last while the model is in the space. The model limit
// is only logged.
bool McdSpaceInsertModelWithCulling(McdSpace* space, McdModel* model, const uint32_t* table, int32_t index) {
    if (space == nullptr || model == nullptr || model->space) return false;
    if (space->maxModels > 0 && static_cast<int32_t>(space->models.size()) >= space->maxModels) {
        KitLogCapacity(&space->modelsLogged, "models in the space", space->maxModels);
    }
    model->space = space;
    model->frozen = false;
    model->cullTable = table;
    model->cullIndex = index;
    for (int32_t i = 0; i < model->shapeCount; ++i) {
        dSpaceAdd(space->id, model->shapes[i].geom);
    }
    model->Place();
    space->models.push_back(model);
    return true;
}

// The frozen mark and the cull table go with the space, so both must be given again after the next
// insertion.
void McdSpaceRemoveModel(McdModel* model) {
    if (model == nullptr || model->space == nullptr) return;
    McdSpace* space = model->space;
    for (int32_t i = 0; i < model->shapeCount; ++i) {
        dSpaceRemove(space->id, model->shapes[i].geom);
    }
    std::vector<McdModel*>& list = space->models;
    list.erase(std::remove(list.begin(), list.end(), model), list.end());
    model->space = nullptr;
    model->frozen = false;
    model->cullTable = nullptr;
}

// The model is placed once more, because afterwards neither McdSpaceEndChanges nor
// MstBridgeUpdateContacts moves it. In contacts it then counts as immovable, even when it has a
// body.
void McdSpaceFreezeModel(McdModel* model) {
    if (model == nullptr || model->space == nullptr) return;
    model->Place();
    model->frozen = true;
}

void McdSpaceUnfreezeModel(McdModel* model) {
    if (model == nullptr) return;
    model->frozen = false;
    // A body may have moved while its model was frozen.
    if (model->body) model->Place();
}

bool McdSpaceModelIsFrozen(const McdModel* model) { return model && model->frozen; }

void McdSpaceEndChanges(McdSpace* space) {
    if (space == nullptr) return;
    for (McdModel* model : space->models) {
        // Bodiless models are left to MstBridgeUpdateContacts, and frozen ones keep their place.
        if (model->body && !model->frozen) model->Place();
    }
}

int32_t McdSpaceGetModelCount(const McdSpace* space) {
    return space ? static_cast<int32_t>(space->models.size()) : 0;
}

// The table holds the number of indices, the number of data words and then the bits of a lower
// triangle. Pair (3, 8) becomes i = 8, j = 3 and bit 36 + 3 = 39, which is bit 7 of data word 1,
// in table[3]. For KitMayCollide a set bit means that the pair does not collide.
bool McdCullTableHasPair(const uint32_t* table, int32_t i, int32_t j) {
    if (table == nullptr) return false;
    const int32_t n = static_cast<int32_t>(table[0]);
    if (i < j) std::swap(i, j);
    // After the swap j is the smaller index and i the larger, so these two checks cover both ends
    // of the range for both.
    if (j < 0 || i >= n) return false;
    const uint32_t bit = static_cast<uint32_t>(i * (i + 1) / 2 + j);
    const uint32_t word = bit / 32;
    if (word >= table[1]) return false;
    return (table[2 + word] >> (bit % 32)) & 1u;
}
