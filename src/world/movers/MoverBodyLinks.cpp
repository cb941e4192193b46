/*
 * Keeps one fixed table of links from rigid bodies to movers and reads a body's user object back
 * by type. Init sizes the table, Add hands out a link whose address goes into a body through
 * SetBodyUserObject, and the two getters test the object's first word before they cast. The table
 * owns the links while bodies hold bare pointers into it, so bodies must stop using them before
 * Free or another Init.
 */
#include "world/movers/MoverBodyLinks.h"

#include "core/DebugPrint.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/RigidBody.h"

#include <memory>

namespace {
std::unique_ptr<MoverBodyLink[]> g_Links;
int32_t g_LinkCount = 0;

BodyUserObject* UserObjectOf(const RigidBody* body) {
    return body ? static_cast<BodyUserObject*>(body->GetUserObject()) : nullptr;
}
} // namespace

namespace MoverBodyLinks {

// A count of zero or less leaves the table empty, so a later Add finds no link.
void Init(int32_t count) {
    Free();
    if (count <= 0) return;
    g_Links.reset(new MoverBodyLink[static_cast<size_t>(count)]);
    g_LinkCount = count;
}

void Free() {
    g_Links.reset();
    g_LinkCount = 0;
}

int32_t GetCount() { return g_LinkCount; }

// There is no check for a mover already listed: each call takes another link, so a mover with two
// bodies holds two.
MoverBodyLink* Add(Mover* mover) {
    for (int32_t i = 0; i < g_LinkCount; ++i) {
        if (g_Links[i].mover == nullptr) {
            g_Links[i].mover = mover;
            return &g_Links[i];
        }
    }
    DebugPrint("WARNING: MoverBodyLinks::Add: all %d mover body links are taken; the body is not linked to its "
               "mover\n",
               g_LinkCount);
    return nullptr;
}

void Remove(Mover* mover) {
    if (mover == nullptr) return;
    for (int32_t i = 0; i < g_LinkCount; ++i) {
        if (g_Links[i].mover == mover) g_Links[i].mover = nullptr;
    }
}

} // namespace MoverBodyLinks

MoverBodyLink* GetBodyMoverLink(const RigidBody* body) {
    BodyUserObject* object = UserObjectOf(body);
    return object && object->m_Word == BodyUserObject::MOVER_LINK ? static_cast<MoverBodyLink*>(object) : nullptr;
}

SmashableUserData* GetBodySmashable(const RigidBody* body) {
    BodyUserObject* object = UserObjectOf(body);
    return object && object->m_Word != BodyUserObject::MOVER_LINK ? static_cast<SmashableUserData*>(object) : nullptr;
}

void SetBodyUserObject(RigidBody* body, BodyUserObject* object) {
    if (body) body->SetUserObject(object);
}
