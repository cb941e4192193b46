// The kit's triangle geometries over ODE: the triangle list, whose generator hands the
// bridge the triangles near each model that meets it (they become an ODE mesh for that
// pair alone), the fixed triangle mesh, and the segment query of the space.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ODE's mesh colliders keep nothing from one call to the next.
void NoCoherence(dGeomID mesh) {
    // With temporal coherence on, ODE would keep cached results between calls. The pair mesh gets
    // new triangles for each model, so a cached result could name triangles that are gone.
    for (int geomClass : {dSphereClass, dBoxClass, dCapsuleClass, dCylinderClass}) {
        dGeomTriMeshEnableTC(mesh, geomClass, 0);
    }
}

// Two boxes are apart as soon as one axis separates them. The comparisons are strict, so boxes
// that only touch (a maximum of 2 against a minimum of 2) still meet.
bool BoxesMeet(const float* aMin, const float* aMax, const float* bMin, const float* bMax) {
    for (int j = 0; j < 3; ++j) {
        if (aMax[j] < bMin[j] || bMax[j] < aMin[j]) return false;
    }
    return true;
}

// Whether any of the model's shapes is tested against the type.
bool TestsAgainst(const McdFramework* framework, const McdModel* model, int32_t type) {
    // An aggregate has one shape per leaf, so a single leaf of a tested type is enough.
    // CollideWithPairMesh therefore has to check each shape again. A model without shapes answers
    // false.
    for (int32_t i = 0; i < model->shapeCount; ++i) {
        if (McdFrameworkTestsPair(framework, model->shapes[i].source->type, type)) return true;
    }
    return false;
}

// The generated triangles into the bridge's mesh arrays; the flags become ODE's use
// flags (an outer edge is used, an inner one is not; every corner is used).
void BuildPairMesh(MstBridge* bridge, int32_t count) {
    // Triangles share no vertices: each takes nine floats and three indices of its own. The arrays
    // get their size before ODE is given their addresses, since a later resize could move them.
    bridge->triangleVertices.resize(static_cast<size_t>(count) * 9);
    bridge->triangleIndices.resize(static_cast<size_t>(count) * 3);
    bridge->triangleFlags.resize(static_cast<size_t>(count));
    for (int32_t t = 0; t < count; ++t) {
        const McdUserTriangle& tri = bridge->triangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const float* v = tri.vertices[k];
            // Corner 1 of triangle 2 starts at float 2 * 9 + 1 * 3 = 21 and is vertex 2 * 3 + 1 =
            // 7.
            float* out = &bridge->triangleVertices[static_cast<size_t>(t) * 9 + static_cast<size_t>(k) * 3];
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2];
            bridge->triangleIndices[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)] = static_cast<dTriIndex>(t * 3 + k);
        }
        uint8_t use = dMESHDATAUSE_VERTEX1 | dMESHDATAUSE_VERTEX2 | dMESHDATAUSE_VERTEX3;
        if (tri.flags & kMcdTriangleOuterEdge1) use |= dMESHDATAUSE_EDGE1;
        if (tri.flags & kMcdTriangleOuterEdge2) use |= dMESHDATAUSE_EDGE2;
        if (tri.flags & kMcdTriangleOuterEdge3) use |= dMESHDATAUSE_EDGE3;
        bridge->triangleFlags[static_cast<size_t>(t)] = use;
    }
    // The data object is made once and refilled for each pair. ODE keeps pointers to the bridge's
    // arrays instead of copying them, so the arrays must stay unchanged until the pair's dCollide
    // calls are done.
    if (bridge->triangleData == nullptr) bridge->triangleData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(bridge->triangleData, bridge->triangleVertices.data(), 3 * sizeof(float), count * 3,
                                bridge->triangleIndices.data(), count * 3, 3 * sizeof(dTriIndex));
    dGeomTriMeshDataSet(bridge->triangleData, dTRIMESHDATA_USE_FLAGS, bridge->triangleFlags.data());
    // The shape belongs to no space, so it is met only through the direct dCollide calls. Later
    // pairs keep the shape and hand it the data again, so that ODE takes up the new contents.
    if (bridge->triangleGeom == nullptr) {
        bridge->triangleGeom = dCreateTriMesh(nullptr, bridge->triangleData, nullptr, nullptr, nullptr);
        NoCoherence(bridge->triangleGeom);
    } else {
        dGeomTriMeshSetData(bridge->triangleGeom, bridge->triangleData);
    }
}

// The contacts of the model's shapes with the pair's mesh.
void CollideWithPairMesh(MstBridge* bridge, McdSpace* space, MdtWorld* world, McdModel* list, McdModel* model,
                         int32_t count) {
    // This one answer settles the order of the shapes in dCollide, which side of a contact names
    // the triangle, and the order of the models given to KitAddContacts. All three must agree,
    // because ODE's contact normal depends on the order.
    const bool listFirst = KitComesFirst(list, model);
    const int32_t capacity = world->pairContactCapacity;
    // The scratch array only grows. It must hold at least `capacity` entries, because dCollide is
    // told that it may write that many.
    if (static_cast<int32_t>(bridge->scratch.size()) < capacity) bridge->scratch.resize(static_cast<size_t>(capacity));
    int32_t onList[256], onModel[256];
    for (int32_t i = 0; i < model->shapeCount; ++i) {
        const McdShape& shape = model->shapes[i];
        // Other leaves of the same aggregate may be of types that are not tested against triangle
        // lists.
        if (!McdFrameworkTestsPair(space->framework, shape.source->type, kMcdTriangleList)) continue;
        const int n = listFirst ? dCollide(bridge->triangleGeom, shape.geom, capacity, bridge->scratch.data(), sizeof(dContactGeom))
                                : dCollide(shape.geom, bridge->triangleGeom, capacity, bridge->scratch.data(), sizeof(dContactGeom));
        // The two element arrays hold 256 entries, so contacts of one shape beyond that number are
        // dropped.
        const int used = std::min(n, 256);
        for (int c = 0; c < used; ++c) {
            const dContactGeom& g = bridge->scratch[static_cast<size_t>(c)];
            // The side is the index of the touched triangle in the pair's mesh. An index outside
            // the mesh falls back to triangle 0, which keeps the lookup within the generated
            // triangles. The contact then carries the element number that the generator gave the
            // triangle.
            const int side = listFirst ? g.side1 : g.side2;
            const int32_t t = side >= 0 && side < count ? side : 0;
            onList[c] = bridge->triangles[static_cast<size_t>(t)].element;
            onModel[c] = shape.element;
        }
        if (used <= 0) continue;
        if (listFirst) {
            KitAddContacts(bridge, world, list, model, bridge->scratch.data(), used, onList, onModel);
        } else {
            KitAddContacts(bridge, world, model, list, bridge->scratch.data(), used, onModel, onList);
        }
    }
}

} // namespace

// Each triangle list is paired with the space's other models one at a time: cheap tests first,
// then the generator, then a mesh for that pair and its contacts. The bridge's arrays and its one
// mesh are reused, so a pair must be finished before the next begins.
void KitCollideTriangleLists(MstBridge* bridge, McdSpace* space, MdtWorld* world) {
    for (McdModel* list : space->models) {
        const McdGeometry* geometry = list->geometry;
        if (geometry->type != kMcdTriangleList || geometry->generator == nullptr || geometry->capacity < 1) continue;
        // The generator may write up to the list's capacity, so the buffer has to be that large
        // before the call. It keeps the size of the largest list met so far.
        if (static_cast<int32_t>(bridge->triangles.size()) < geometry->capacity) {
            bridge->triangles.resize(static_cast<size_t>(geometry->capacity));
        }
        for (McdModel* model : space->models) {
            // Lists are not tested against each other, so a model pair comes up once, with the
            // list in the outer loop.
            if (model == list || model->geometry->type == kMcdTriangleList || model->shapeCount == 0) continue;
            if (!KitMayCollide(list, model) || !TestsAgainst(space->framework, model, kMcdTriangleList)) continue;
            float boxMin[3], boxMax[3];
            McdModelGetAABB(model, boxMin, boxMax);
            // The list's bounds are compared as they stand with the model's world box, and the
            // pair mesh is given no transform of its own. Bounds and generated vertices are thus
            // both taken as world coordinates.
            if (!BoxesMeet(boxMin, boxMax, geometry->bounds, geometry->bounds + 3)) continue;
            McdModelPair pair = KitComesFirst(list, model) ? McdModelPair{list, model} : McdModelPair{model, list};
            float centre[3], radius = 0.0f;
            McdModelGetBSphere(model, centre, &radius);
            // The bounding sphere tells the generator where triangles are wanted. The count it
            // returns is limited to the capacity before use, and zero or less ends the pair
            // without contacts.
            int32_t count = geometry->generator(&pair, bridge->triangles.data(), centre, radius, geometry->capacity);
            count = std::min(count, geometry->capacity);
            if (count <= 0) continue;
            BuildPairMesh(bridge, count);
            CollideWithPairMesh(bridge, space, world, list, model, count);
        }
    }
}

void KitReleaseBridgeMesh(MstBridge* bridge) {
    // The shape goes before the data it refers to. With both pointers cleared, a second call does
    // nothing and BuildPairMesh can make them again.
    if (bridge->triangleGeom) dGeomDestroy(bridge->triangleGeom);
    if (bridge->triangleData) dGeomTriMeshDataDestroy(bridge->triangleData);
    bridge->triangleGeom = nullptr;
    bridge->triangleData = nullptr;
}

void McdTriangleListSetGenerator(McdGeometry* list, McdTriangleListGenerator generator) {
    // A null generator is accepted and turns the list off, as KitCollideTriangleLists passes over
    // lists without one.
    if (list && list->type == kMcdTriangleList) list->generator = generator;
}

// ---- Fixed triangle mesh ---------------------------------------------------------------

McdGeometry* McdTriangleMeshCreate(McdFramework* framework, const float* vertices, int32_t vertexCount,
                                   const int32_t* indices, int32_t triangleCount) {
    if (framework == nullptr || vertices == nullptr || indices == nullptr || vertexCount < 3 || triangleCount < 1) {
        return nullptr;
    }
    // The indices are checked before ODE is acquired or anything is allocated, so a refused mesh
    // leaves nothing to undo.
    for (int32_t i = 0; i < triangleCount * 3; ++i) {
        if (indices[i] < 0 || indices[i] >= vertexCount) {
            DebugPrint("WARNING: physics kit: a triangle mesh names vertex %d of %d; it is not made\n", indices[i],
                       vertexCount);
            return nullptr;
        }
    }
    // This hold on ODE is given back by KitDestroyMeshData.
    KitAcquireOde();
    McdGeometry* mesh = new McdGeometry;
    mesh->framework = framework;
    mesh->type = kMcdTriangleMesh;
    // The mesh needs its own copies because ODE keeps pointers to the arrays. The caller may drop
    // its arrays afterwards, but these vectors must not change size while the mesh data exists.
    mesh->meshVertices.assign(vertices, vertices + static_cast<size_t>(vertexCount) * 3);
    mesh->meshIndices.resize(static_cast<size_t>(triangleCount) * 3);
    for (size_t i = 0; i < mesh->meshIndices.size(); ++i) mesh->meshIndices[i] = static_cast<dTriIndex>(indices[i]);
    mesh->meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(mesh->meshData, mesh->meshVertices.data(), 3 * sizeof(float), vertexCount,
                                mesh->meshIndices.data(), triangleCount * 3, 3 * sizeof(dTriIndex));
    ++framework->geometryCount;
    framework->geometries.push_back(mesh);
    return mesh;
}

dGeomID KitCreateMeshShape(const McdGeometry* mesh) {
    // All shapes of the geometry share its one mesh data, so the data must outlive them. The shape
    // is made outside any space.
    dGeomID shape = dCreateTriMesh(nullptr, mesh->meshData, nullptr, nullptr, nullptr);
    NoCoherence(shape);
    return shape;
}

void KitDestroyMeshData(McdGeometry* mesh) {
    // The null test makes a repeated call harmless and lets the hold on ODE be released just once
    // per mesh.
    if (mesh->meshData == nullptr) return;
    dGeomTriMeshDataDestroy(mesh->meshData);
    mesh->meshData = nullptr;
    KitReleaseOde();
}

// ---- Segment query -------------------------------------------------------------------

namespace {

struct SegmentQuery {
    const McdFramework* framework;
    std::vector<McdLineSegIntersect>* hits;
};

// Called by ODE for each shape that may meet the ray. Several shapes can belong to one model, so
// the hits hold one entry per model, with the smallest distance reported for it.
void SegmentNear(void* data, dGeomID ray, dGeomID other) {
    SegmentQuery& query = *static_cast<SegmentQuery*>(data);
    const McdShape* shape = static_cast<const McdShape*>(dGeomGetData(other));
    if (shape == nullptr || !query.framework->lineSegments[shape->source->type]) return;
    dContactGeom c;
    if (dCollide(ray, other, 1, &c, sizeof(c)) < 1) return;
    // For a ray, ODE's contact depth is the distance from the ray's start to the hit.
    const float distance = static_cast<float>(c.depth);
    McdLineSegIntersect* hit = nullptr;
    for (McdLineSegIntersect& h : *query.hits) {
        if (h.model == shape->model) hit = &h;
    }
    // On equal distances the hit found first stays.
    if (hit && distance >= hit->distance) return;
    if (hit == nullptr) {
        // Adding an entry can move the others, so the pointer is taken only afterwards.
        query.hits->emplace_back();
        hit = &query.hits->back();
    }
    hit->model = shape->model;
    for (int j = 0; j < 3; ++j) {
        hit->position[j] = static_cast<float>(c.pos[j]);
        hit->normal[j] = static_cast<float>(c.normal[j]);
    }
    hit->distance = distance;
}

} // namespace

int32_t McdSpaceGetLineSegIntersections(McdSpace* space, const float start[3], const float end[3],
                                        McdLineSegIntersect* results, int32_t capacity) {
    if (space == nullptr || start == nullptr || end == nullptr || results == nullptr || capacity < 1) return 0;
    const dReal d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const dReal length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negation so that a NaN length is refused too. A zero length has no direction
    // and would divide by zero below.
    if (!(length > 0) || !std::isfinite(length)) return 0;
    // Models may have moved since they were last placed, so their shapes are brought up to date
    // before the query. Frozen models keep the place they have.
    for (McdModel* model : space->models) {
        if (!model->frozen) model->Place();
    }
    // The ray is exactly as long as the segment, so nothing beyond `end` is hit. Its direction is
    // scaled to unit length for the same reason.
    dGeomID ray = dCreateRay(nullptr, length);
    dGeomRaySet(ray, start[0], start[1], start[2], d[0] / length, d[1] / length, d[2] / length);
    std::vector<McdLineSegIntersect> hits;
    SegmentQuery query{space->framework, &hits};
    // ODE accepts a space where a geom is expected, and then tests the ray against the shapes in
    // it.
    dSpaceCollide2(ray, reinterpret_cast<dGeomID>(space->id), &query, &SegmentNear);
    dGeomDestroy(ray);
    // Sorting comes before the cut to `capacity`, so the nearest models are kept: distances 5, 1
    // and 3 with room for two give 1 and 3. Equal distances stay in the order they were found.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const McdLineSegIntersect& a, const McdLineSegIntersect& b) { return a.distance < b.distance; });
    const int32_t count = std::min(capacity, static_cast<int32_t>(hits.size()));
    for (int32_t i = 0; i < count; ++i) results[i] = hits[static_cast<size_t>(i)];
    return count;
}
