/*
 * Simulates boxes under gravity with direct ODE calls. Bodies and geoms are created in one world
 * and one space, and their ids are kept so that later calls can address a body by index and the
 * destructor can free the geoms. Step passes the pairs the space finds to Near, which turns them
 * into contact joints that last for one step. Near reads the surfaces at that moment, so a call of
 * SetSurfaces takes effect at the next Step.
 */
#include "platform/physics/PlainOdeScene.h"

#include "platform/physics/KitInternal.h"

#include <algorithm>

PlainOdeScene::PlainOdeScene(float epsilon, float gamma, int32_t pairContacts) : m_PairContacts(pairContacts) {
    KitAcquireOde();
    m_World = dWorldCreate();
    dWorldSetGravity(m_World, 0, -9.8, 0);
    dWorldSetCFM(m_World, epsilon);
    dWorldSetERP(m_World, gamma);
    dWorldSetAutoDisableFlag(m_World, 1);
    dWorldSetAutoDisableLinearThreshold(m_World, 0.01);
    dWorldSetAutoDisableAngularThreshold(m_World, 0.01);
    dWorldSetAutoDisableSteps(m_World, 10);
    // ODE asks for both an idle step count and an idle time; zero time leaves the count of steps
    // to decide alone.
    dWorldSetAutoDisableTime(m_World, 0);
    dWorldSetContactMaxCorrectingVel(m_World, 10.0);
    m_Space = dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_XZY);
    m_Contacts = dJointGroupCreate(0);
    dRandSetSeed(0);
}

PlainOdeScene::~PlainOdeScene() {
    dJointGroupDestroy(m_Contacts);
    // A geom leaves the space as it is destroyed, so the space is empty when its turn comes and
    // frees none of them twice. The bodies need no loop: dWorldDestroy frees them.
    for (dGeomID g : m_Geoms) dGeomDestroy(g);
    dSpaceDestroy(m_Space);
    dWorldDestroy(m_World);
    KitReleaseOde();
}

void PlainOdeScene::AddStaticBox(const float size[3], const float position[3]) {
    dGeomID g = dCreateBox(m_Space, size[0], size[1], size[2]);
    dGeomSetPosition(g, position[0], position[1], position[2]);
    m_Geoms.push_back(g);
}

void PlainOdeScene::AddBox(const float size[3], const float position[3], float mass) {
    dBodyID b = dBodyCreate(m_World);
    dMass m;
    // The inertia ignores the size: a mass of 3 gives 0.5 about each axis, even for a long box.
    dMassSetParameters(&m, mass, 0, 0, 0, mass / 6.0f, mass / 6.0f, mass / 6.0f, 0, 0, 0);
    dBodySetMass(b, &m);
    dBodySetPosition(b, position[0], position[1], position[2]);
    dGeomID g = dCreateBox(m_Space, size[0], size[1], size[2]);
    // From here the geom takes its position from the body, which is why none is set on it.
    dGeomSetBody(g, b);
    m_Geoms.push_back(g);
    m_Bodies.push_back(b);
}

void PlainOdeScene::SetSurfaces(const Surface& ground, const Surface& bodies) {
    m_Ground = ground;
    m_BodySurface = bodies;
}

void PlainOdeScene::Near(void* data, dGeomID a, dGeomID b) {
    PlainOdeScene* scene = static_cast<PlainOdeScene*>(data);
    dBodyID ba = dGeomGetBody(a);
    dBodyID bb = dGeomGetBody(b);
    // A pair needs contacts only if at least one side is an enabled body. A sleeping body touched
    // by an enabled one still gets its joints, through which ODE wakes it.
    if ((!ba || !dBodyIsEnabled(ba)) && (!bb || !dBodyIsEnabled(bb))) return;
    dContactGeom geoms[128];
    // The buffer bounds the count: 200 contacts per pair are cut to 128, while 8 stay 8.
    const int n = dCollide(a, b, std::min(scene->m_PairContacts, 128), geoms, sizeof(dContactGeom));
    const Surface& s = ba && bb ? scene->m_BodySurface : scene->m_Ground;
    for (int i = 0; i < n; ++i) {
        dContact c{};
        c.surface.mode = dContactApprox1 | dContactMu2 | dContactBounce | (s.softness > 0 ? dContactSoftCFM : 0);
        c.surface.mu = c.surface.mu2 = s.friction;
        c.surface.bounce = s.restitution;
        c.surface.bounce_vel = 0.1;
        c.surface.soft_cfm = s.softness;
        c.geom = geoms[i];
        // ODE corrects a share of the reported depth, so a lower depth means a softer push: with
        // maxDepth 0.1, a depth of 0.3 is passed on as 0.1.
        if (s.maxDepth > 0 && c.geom.depth > s.maxDepth) c.geom.depth = s.maxDepth;
        dJointAttach(dJointCreateContact(scene->m_World, scene->m_Contacts, &c), ba, bb);
    }
}

void PlainOdeScene::Step(float seconds) {
    dSpaceCollide(m_Space, this, &PlainOdeScene::Near);
    // The joints must exist while the world steps and be gone before the next collision pass, or
    // old contacts would act again beside the new ones.
    dWorldStep(m_World, seconds);
    dJointGroupEmpty(m_Contacts);
}

void PlainOdeScene::SetVelocity(int32_t n, const float linear[3], const float angular[3]) {
    dBodyID b = m_Bodies[static_cast<size_t>(n)];
    dBodySetLinearVel(b, linear[0], linear[1], linear[2]);
    dBodySetAngularVel(b, angular[0], angular[1], angular[2]);
}

void PlainOdeScene::GetPosition(int32_t n, float position[3]) const {
    const dReal* p = dBodyGetPosition(m_Bodies[static_cast<size_t>(n)]);
    for (int i = 0; i < 3; ++i) position[i] = static_cast<float>(p[i]);
}

int32_t PlainOdeScene::GetEnabledBodyCount() const {
    int32_t count = 0;
    for (dBodyID b : m_Bodies) count += dBodyIsEnabled(b) ? 1 : 0;
    return count;
}
