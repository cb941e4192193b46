// The kit's bridge over ODE: per-material-pair contact settings and callbacks, the
// gathering of every contact of a model pair, and the contact joints of the step.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Handed through dSpaceCollide's untyped pointer to NearCallback; it lives on the stack of
// MstBridgeUpdateContacts for one pass.
struct CollideContext {
    MstBridge* bridge;
    McdSpace* space;
    MdtWorld* world;
};

// Finds the pair's bucket by a linear search of the buckets in use, or claims the next one. Order
// matters: (A, B) and (B, A) would be two buckets, so callers order the models first. The
// reference holds only until another call grows the vector.
MstBridge::Bucket& FindBucket(MstBridge* bridge, McdModel* first, McdModel* second) {
    for (int32_t i = 0; i < bridge->used; ++i) {
        MstBridge::Bucket& b = bridge->buckets[static_cast<size_t>(i)];
        if (b.first == first && b.second == second) return b;
    }
    // Buckets past the used count are left from earlier updates and are taken again, so their
    // vectors keep their memory; the array grows only when all are in use.
    if (bridge->used == static_cast<int32_t>(bridge->buckets.size())) {
        bridge->buckets.emplace_back();
    }
    MstBridge::Bucket& b = bridge->buckets[static_cast<size_t>(bridge->used++)];
    b.first = first;
    b.second = second;
    b.contacts.clear();
    b.results.clear();
    return b;
}

// The touched element of a shape's contact: the triangle of a fixed mesh, else the
// shape's own element.
int32_t ShapeElement(const McdShape* shape, int side) {
    return shape->source->type == kMcdTriangleMesh ? (side < 0 ? 0 : side) : shape->element;
}

// ODE calls this for pairs of shapes whose bounds may overlap. A pair passes the cheap filters, is
// put in its fixed order and is then collided exactly. The contacts join those of the model pair,
// so two aggregates touching at several shapes share one bucket.
void NearCallback(void* data, dGeomID g1, dGeomID g2) {
    CollideContext& context = *static_cast<CollideContext*>(data);
    McdShape* s1 = static_cast<McdShape*>(dGeomGetData(g1));
    McdShape* s2 = static_cast<McdShape*>(dGeomGetData(g2));
    // Parts of one aggregate model do not collide with each other.
    if (s1 == nullptr || s2 == nullptr || s1->model == s2->model) return;
    McdModel* m1 = s1->model;
    McdModel* m2 = s2->model;
    if (!KitMayCollide(m1, m2)) return;
    if (!McdFrameworkTestsPair(context.space->framework, s1->source->type, s2->source->type)) return;
    // Swapped before dCollide, so that the normals, side1 and side2 already refer to the models in
    // bucket order.
    if (!KitComesFirst(m1, m2)) {
        std::swap(s1, s2);
        std::swap(m1, m2);
    }
    MstBridge* bridge = context.bridge;
    const int32_t capacity = context.world->pairContactCapacity;
    if (static_cast<int32_t>(bridge->scratch.size()) < capacity) bridge->scratch.resize(static_cast<size_t>(capacity));
    const int n = dCollide(s1->geom, s2->geom, capacity, bridge->scratch.data(), sizeof(dContactGeom));
    if (n <= 0) return;
    int32_t e1[256], e2[256];
    // The element arrays hold 256 entries, so further contacts of this shape pair are dropped even
    // when the capacity is larger.
    const int count = std::min(n, 256);
    for (int i = 0; i < count; ++i) {
        e1[i] = ShapeElement(s1, bridge->scratch[static_cast<size_t>(i)].side1);
        e2[i] = ShapeElement(s2, bridge->scratch[static_cast<size_t>(i)].side2);
    }
    KitAddContacts(bridge, context.world, m1, m2, bridge->scratch.data(), count, e1, e2);
}

// The body a model brings into its contacts: none when frozen or bodiless.
MdtBody* ContactBody(const McdModel* model) { return model->frozen ? nullptr : model->body; }

} // namespace

// Turns one gathered contact into an ODE contact joint in the world's contact group. The first
// body must be that of the contact's first model, since the normal points into it. A null body
// stands for the static world.
dJointID KitMakeContactJoint(MdtWorld* world, const MdtContact& contact, MdtBody* b1, MdtBody* b2) {
    dContact c;
    memset(&c, 0, sizeof(c));
    const MdtContactParams& p = contact.params;
    int mode = 0;
    if (p.frictionModel[0] == 1) mode |= dContactApprox1_1;
    if (p.frictionModel[1] == 1) mode |= dContactApprox1_2;
    // Type 2 has a friction for each direction, type 1 one for both, and other types slide without
    // friction.
    if (p.type == 2) {
        mode |= dContactMu2;
        c.surface.mu = p.friction[0];
        c.surface.mu2 = p.friction[1];
    } else if (p.type == 1) {
        c.surface.mu = p.friction[0];
    } else {
        c.surface.mu = 0;
    }
    if (p.restitution > 0.0f) {
        mode |= dContactBounce;
        c.surface.bounce = p.restitution;
        c.surface.bounce_vel = world->restitutionThreshold;
    }
    // The soft option takes precedence over plain softness and adds the world's own share. With
    // softness 0.001, epsilon 0.01 and a step of 0.02 the CFM is 0.001 + 0.0002 = 0.0012.
    if (p.options & kMdtContactOptionSoft) {
        mode |= dContactSoftERP | dContactSoftCFM;
        c.surface.soft_erp = world->gamma;
        c.surface.soft_cfm = p.softness + world->epsilon * world->stepLength;
    } else if (p.softness > 0.0f) {
        mode |= dContactSoftCFM;
        c.surface.soft_cfm = p.softness;
    }
    c.surface.mode = mode;
    c.geom = contact.geom;
    dJointID joint = dJointCreateContact(world->id, world->contacts, &c);
    dJointAttach(joint, b1 ? b1->id : nullptr, b2 ? b2->id : nullptr);
    return joint;
}

MdtContactParams KitDefaultParams() {
    MdtContactParams p{};
    p.type = 0;
    p.frictionModel[0] = p.frictionModel[1] = 0;
    p.friction[0] = p.friction[1] = 0.0f;
    p.restitution = 0.0f;
    p.softness = 0.0f;
    p.options = 0;
    return p;
}

// Lower material first, then lower sort key. NearCallback brings its pairs into this order, so
// that a callback finds the same material on the same side each time.
bool KitComesFirst(const McdModel* a, const McdModel* b) {
    if (a->material != b->material) return a->material < b->material;
    return a->sortKey < b->sortKey;
}

bool KitMayCollide(const McdModel* a, const McdModel* b) {
    // Neither model can move when each is frozen or has a disabled body, so the pair needs no
    // contacts.
    if (!a->CanMove() && !b->CanMove()) return false;
    // Two bodies tied by an enabled ball joint (a truck and its trailer) do not collide.
    if (a->body && b->body && a->body->world) {
        for (const MdtBSJoint* joint : a->body->world->ballJoints) {
            if (!joint->enabled) continue;
            if ((joint->bodies[0] == a->body && joint->bodies[1] == b->body) ||
                (joint->bodies[0] == b->body && joint->bodies[1] == a->body)) {
                return false;
            }
        }
    }
    // Cull indices are compared only within one table, so models of different tables, or of none,
    // are not culled here.
    return !(a->cullTable && a->cullTable == b->cullTable && McdCullTableHasPair(a->cullTable, a->cullIndex, b->cullIndex));
}

// Appends contacts to the model pair's bucket. The capacity counts the whole pair, not one call:
// with a capacity of 8 and 6 contacts already there, a call with 5 adds its first 2. The bucket's
// contacts and results grow together, so one index means the same contact in both.
void KitAddContacts(MstBridge* bridge, MdtWorld* world, McdModel* first, McdModel* second, const dContactGeom* geoms,
                    int32_t count, const int32_t* elements1, const int32_t* elements2) {
    const int32_t capacity = world->pairContactCapacity;
    MstBridge::Bucket& bucket = FindBucket(bridge, first, second);
    MstBridge::PairSettings* settings = bridge->Find(first->material, second->material);
    for (int32_t i = 0; i < count && static_cast<int32_t>(bucket.contacts.size()) < capacity; ++i) {
        MdtContact contact;
        // Each contact gets its own copy, so a callback can alter one contact without touching the
        // pair's settings. Materials outside the table get the frictionless defaults.
        contact.params = settings ? settings->params : KitDefaultParams();
        contact.geom = geoms[i];
        contact.destroyed = false;
        bucket.contacts.push_back(contact);
        McdContact result;
        for (int j = 0; j < 3; ++j) {
            result.position[j] = static_cast<float>(contact.geom.pos[j]);
            result.normal[j] = static_cast<float>(contact.geom.normal[j]);
        }
        result.penetration = static_cast<float>(contact.geom.depth);
        result.element1 = elements1[i];
        result.element2 = elements2[i];
        bucket.results.push_back(result);
    }
}

// The settings of (a, b) and (b, a) are one entry, kept under the larger material: with 4
// materials both (1, 3) and (3, 1) give 3 * 4 + 1 = 13. Ids out of range give null.
MstBridge::PairSettings* MstBridge::Find(MstMaterialID a, MstMaterialID b) {
    if (a < 0 || b < 0 || a >= materialCount || b >= materialCount) return nullptr;
    if (a < b) std::swap(a, b);
    return &pairs[static_cast<size_t>(a * materialCount + b)];
}

MstBridge* MstBridgeCreate(McdFramework* framework, int32_t materialCount) {
    if (framework == nullptr || materialCount < 1) return nullptr;
    MstBridge* bridge = new MstBridge;
    bridge->framework = framework;
    bridge->materialCount = materialCount;
    bridge->pairs.resize(static_cast<size_t>(materialCount * materialCount));
    for (MstBridge::PairSettings& s : bridge->pairs) {
        s.params = KitDefaultParams();
    }
    return bridge;
}

void MstBridgeDestroy(MstBridge* bridge) {
    if (bridge == nullptr) return;
    // Runs while the bridge still exists, since it is handed the bridge itself.
    KitReleaseBridgeMesh(bridge);
    delete bridge;
}

void MstSetWorldHandlers(MdtWorld* world, McdFramework* framework) {
    if (world) world->framework = framework;
}

MstMaterialID MstBridgeGetDefaultMaterial() { return 0; }

// Ids are handed out upwards and not taken back. When none is left the result is -1, for which
// Find has no settings, so contacts of such a material use the defaults.
MstMaterialID MstBridgeGetNewMaterial(MstBridge* bridge) {
    if (bridge == nullptr) return -1;
    if (bridge->nextMaterial >= bridge->materialCount) {
        DebugPrint("WARNING: physics kit: all %d materials of the bridge are taken\n", bridge->materialCount);
        return -1;
    }
    return bridge->nextMaterial++;
}

// The pointer goes into the bridge's table, which is sized once at creation, so it holds as long
// as the bridge does. A change counts for contacts gathered afterwards; those already gathered
// have their copies.
MdtContactParams* MstBridgeGetContactParams(MstBridge* bridge, MstMaterialID a, MstMaterialID b) {
    if (bridge == nullptr) return nullptr;
    MstBridge::PairSettings* s = bridge->Find(a, b);
    return s ? &s->params : nullptr;
}

void MstBridgeSetPerPairCallback(MstBridge* bridge, MstMaterialID a, MstMaterialID b, MstPerPairCallback callback) {
    if (bridge == nullptr) return;
    if (MstBridge::PairSettings* s = bridge->Find(a, b)) s->callback = callback;
}

MstPerPairCallback MstBridgeGetPerPairCallback(const MstBridge* bridge, MstMaterialID a, MstMaterialID b) {
    if (bridge == nullptr) return nullptr;
    MstBridge::PairSettings* s = const_cast<MstBridge*>(bridge)->Find(a, b);
    return s ? s->callback : nullptr;
}

// The stages depend on their order: bodiless models are placed, the space and the triangle lists
// fill the buckets, and only when a pair's contacts are all together does its callback run and are
// its joints made. The world must be stepped after this for the joints to act.
void MstBridgeUpdateContacts(MstBridge* bridge, McdSpace* space, MdtWorld* world) {
    if (bridge == nullptr || space == nullptr || world == nullptr) return;
    // A body's models follow it as it steps or is moved (McdSpaceEndChanges, the body's
    // setters); only the models that follow a frame of their owner's are placed here.
    for (McdModel* model : space->models) {
        if (!model->frozen && model->body == nullptr) model->Place();
    }
    bridge->used = 0;
    CollideContext context{bridge, space, world};
    dSpaceCollide(space->id, &context, &NearCallback);
    KitCollideTriangleLists(bridge, space, world);
    // Going over the limit is only logged; no pair is dropped.
    if (space->maxPairs > 0 && bridge->used > space->maxPairs) {
        KitLogCapacity(&bridge->pairsLogged, "colliding pairs", space->maxPairs);
    }

    // Pairs in the order of their sort keys, so that the callbacks run in the same order
    // whatever order the space found them in.
    bridge->order.resize(static_cast<size_t>(bridge->used));
    for (int32_t i = 0; i < bridge->used; ++i) bridge->order[static_cast<size_t>(i)] = i;
    std::sort(bridge->order.begin(), bridge->order.end(), [bridge](int32_t a, int32_t b) {
        const MstBridge::Bucket& x = bridge->buckets[static_cast<size_t>(a)];
        const MstBridge::Bucket& y = bridge->buckets[static_cast<size_t>(b)];
        if (x.first->sortKey != y.first->sortKey) return x.first->sortKey < y.first->sortKey;
        if (x.second->sortKey != y.second->sortKey) return x.second->sortKey < y.second->sortKey;
        // Equal keys fall back on the bucket index, which keeps the comparison a strict order.
        return a < b;
    });

    for (int32_t index : bridge->order) {
        MstBridge::Bucket& bucket = bridge->buckets[static_cast<size_t>(index)];
        McdIntersectResult result;
        result.models[0] = bucket.first;
        result.models[1] = bucket.second;
        result.contactCount = static_cast<int32_t>(bucket.results.size());
        result.contacts = bucket.results.data();
        double sum[3] = {0.0, 0.0, 0.0};
        for (const McdContact& c : bucket.results) {
            for (int j = 0; j < 3; ++j) sum[j] += c.normal[j];
        }
        // The pair's normal is the normalised sum: (1, 0, 0) and (0, 1, 0) give about (0.71, 0.71,
        // 0). Normals that cancel out give a zero vector instead of a division by zero.
        const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int j = 0; j < 3; ++j) {
            result.normal[j] = length > 0.0 ? static_cast<float>(sum[j] / length) : 0.0f;
        }
        MdtContactGroup group;
        group.bodies[0] = ContactBody(bucket.first);
        group.bodies[1] = ContactBody(bucket.second);
        group.contacts = bucket.contacts.data();
        group.size = static_cast<int32_t>(bucket.contacts.size());
        group.count = group.size;
        MstPerPairCallback callback = MstBridgeGetPerPairCallback(bridge, bucket.first->material, bucket.second->material);
        // A callback that returns false rejects the pair: it gets no joints, though it still
        // counts in MstBridgeGetPairCount.
        if (callback && !callback(&result, &group)) continue;
        // Checked after the callback, which may have taken bodies out; a contact joint with no
        // body at all would have nothing to act on.
        if (group.bodies[0] == nullptr && group.bodies[1] == nullptr) continue;
        for (int32_t i = 0; i < group.size; ++i) {
            if (!group.contacts[i].destroyed) KitMakeContactJoint(world, group.contacts[i], group.bodies[0], group.bodies[1]);
        }
    }
}

int32_t MstBridgeGetPairCount(const MstBridge* bridge) { return bridge ? bridge->used : 0; }

// ---- Contact settings ----------------------------------------------------------------

void MdtContactParamsSetType(MdtContactParams* params, int32_t type) {
    if (params) params->type = type;
}

void MdtContactParamsSetFrictionModel(MdtContactParams* params, int32_t direction, int32_t model) {
    if (params && direction >= 0 && direction < 2) params->frictionModel[direction] = model;
}

void MdtContactParamsSetFriction(MdtContactParams* params, float friction) {
    if (params) params->friction[0] = params->friction[1] = friction;
}

void MdtContactParamsSetPrimaryFriction(MdtContactParams* params, float friction) {
    if (params) params->friction[0] = friction;
}

void MdtContactParamsSetSecondaryFriction(MdtContactParams* params, float friction) {
    if (params) params->friction[1] = friction;
}

void MdtContactParamsSetRestitution(MdtContactParams* params, float restitution) {
    if (params) params->restitution = restitution;
}

void MdtContactParamsSetSoftness(MdtContactParams* params, float softness) {
    if (params) params->softness = softness;
}

// ---- Contact groups --------------------------------------------------------------------

int32_t MdtContactGroupGetCount(const MdtContactGroup* group) { return group ? group->count : 0; }

MdtContact* MdtContactGroupGetFirstContact(MdtContactGroup* group) {
    if (group == nullptr) return nullptr;
    for (int32_t i = 0; i < group->size; ++i) {
        if (!group->contacts[i].destroyed) return &group->contacts[i];
    }
    return nullptr;
}

// Destroying only marks a contact, so a loop may destroy the current one and go on from it. The
// contact must belong to this group, as its index comes from the pointer difference.
MdtContact* MdtContactGroupGetNextContact(MdtContactGroup* group, MdtContact* contact) {
    if (group == nullptr || contact == nullptr) return nullptr;
    for (int32_t i = static_cast<int32_t>(contact - group->contacts) + 1; i < group->size; ++i) {
        if (!group->contacts[i].destroyed) return &group->contacts[i];
    }
    return nullptr;
}

void MdtContactGroupDestroyContact(MdtContactGroup* group, MdtContact* contact) {
    // The check for an already destroyed contact keeps the count from being lowered twice; the
    // size stays the length of the array.
    if (group == nullptr || contact == nullptr || contact->destroyed) return;
    contact->destroyed = true;
    --group->count;
}

MdtBody* MdtContactGroupGetBody(const MdtContactGroup* group, int32_t which) {
    return group && which >= 0 && which < 2 ? group->bodies[which] : nullptr;
}

// The contacts stay, but the other body then meets an immovable world on this side. With both
// bodies out no joints are made.
void MdtContactGroupTakeOutBody(MdtContactGroup* group, int32_t which) {
    if (group && which >= 0 && which < 2) group->bodies[which] = nullptr;
}

MdtContactParams* MdtContactGetParams(MdtContact* contact) { return contact ? &contact->params : nullptr; }

void MdtContactGetPosition(const MdtContact* contact, float position[3]) {
    if (contact == nullptr) return;
    for (int j = 0; j < 3; ++j) position[j] = static_cast<float>(contact->geom.pos[j]);
}

void MdtContactGetNormal(const MdtContact* contact, float normal[3]) {
    if (contact == nullptr) return;
    for (int j = 0; j < 3; ++j) normal[j] = static_cast<float>(contact->geom.normal[j]);
}

float MdtContactGetPenetration(const MdtContact* contact) {
    return contact ? static_cast<float>(contact->geom.depth) : 0.0f;
}

// Changes the depth that the contact joint will use; the McdContact copy in the intersect result
// keeps the old one.
void MdtContactSetPenetration(MdtContact* contact, float penetration) {
    if (contact) contact->geom.depth = penetration;
}
