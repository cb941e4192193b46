// The damage parts' motion: wobbling with the body's acceleration, the wobbler's swing,
// detaching onto a mover of the detached-part pool; and the unfreeze table that lets
// only the nearest movers with UNFREEZE-LIMIT stay unfrozen.

#include "world/damage/DetachedPartPool.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/damage/Damage2.h"
#include "world/damage/Damage2Bit.h"
#include "world/land/Land.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Only the first g_PoolCount entries are filled, and g_Carried uses the same index.
Mover** g_Pool = nullptr;
int32_t g_PoolCount = 0;
// A model's m_UnfreezeSlot is its mover's index in this table, so code that moves an entry must
// change the slot with it. Null marks an empty entry.
Mover** g_Unfreeze = nullptr;
int32_t g_UnfreezeCount = 0;
int32_t g_Limit = 0;
// Which part each pool mover carries.
Damage2Bit** g_Carried = nullptr;

void Mul(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
        }
    }
    // Copying last lets Wobble pass one array as both input and output.
    memcpy(out, r, sizeof(r));
}

// Angles are in radians. For a row vector a positive angle turns y toward -z on axis 0, x toward
// -z on axis 1 and x toward -y on axis 2.
Matrix4 Rotation(int axis, float angle) {
    Matrix4 r = Matrix4::Identity();
    const float c = std::cos(angle), s = std::sin(angle);
    if (axis == 0) {
        r.m[5] = c, r.m[6] = -s, r.m[9] = s, r.m[10] = c;
    } else if (axis == 1) {
        r.m[0] = c, r.m[2] = -s, r.m[8] = s, r.m[10] = c;
    } else {
        r.m[0] = c, r.m[1] = -s, r.m[4] = s, r.m[5] = c;
    }
    return r;
}

// Gives -1 for a mover outside the pool, which SetCarried ignores and GetCarried answers with
// null.
int32_t PoolIndex(const Mover* m) {
    for (int32_t i = 0; i < g_PoolCount; ++i) {
        if (g_Pool[i] == m) return i;
    }
    return -1;
}

// A squared distance, so smaller means nearer and it may only be compared with other squared
// distances, as Claim does.
float Nearness(Mover* m) { return Land::DistanceSqToFocus(m->GetPosition()); }

} // namespace

// ---- Wobbling --------------------------------------------------------------------------

void Damage2Bit::Wobble() {
    Mover* mover = GetMover();
    if (mover == nullptr || m_Instance == nullptr) return;
    float w[16];
    // Multiplies the acceleration by each of the first three rows of this product, which gives its
    // share along the part's own axes at rest.
    Mul(mover->GetMatrix().m, m_BaseMatrix.m, w);
    const Vec3 a = m_Owner ? m_Owner->m_Acceleration : Vec3{0, 0, 0};
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = w[i * 4] * a.x + w[i * 4 + 1] * a.y + w[i * 4 + 2] * a.z;
    float rate[3] = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[1])};
    // Axis 2 normally follows the second component. When the first is larger and above 10, it
    // takes over that axis and sets its direction against its own sign: shares of 12 and 3 give
    // rates 12, 3, 12 and direction -1.
    if (std::fabs(p[0]) > std::fabs(p[1]) && std::fabs(p[0]) > 10.0f) {
        rate[2] = std::fabs(p[0]);
        m_WobbleDir[2] = static_cast<int8_t>(p[0] > 0.0f ? -1 : 1);
    }
    const float dt = g_StepTime;
    for (int i = 0; i < 3; ++i) {
        // An axis whose limits are both 0 never turns.
        if (m_WobbleMin[i] == 0 && m_WobbleMax[i] == 0) continue;
        m_WobbleAngle[i] += static_cast<float>(m_WobbleDir[i]) * rate[i] * dt;
        const float hi = static_cast<float>(m_WobbleMax[i]) * 0.01f;
        const float lo = static_cast<float>(m_WobbleMin[i]) * 0.01f;
        // At a limit the angle is held and the direction reversed, which makes the part swing to
        // and fro. With a maximum of 10, that is 0.10, a step from 0.09 to 0.15 ends at 0.10 and
        // the next one goes back.
        if (m_WobbleAngle[i] > hi) {
            m_WobbleAngle[i] = hi;
            m_WobbleDir[i] = -1;
        } else if (m_WobbleAngle[i] < lo) {
            m_WobbleAngle[i] = lo;
            m_WobbleDir[i] = 1;
        }
    }
    float r[16];
    Mul(Rotation(0, m_WobbleAngle[0]).m, Rotation(1, m_WobbleAngle[1]).m, r);
    Mul(r, Rotation(2, m_WobbleAngle[2]).m, r);
    Vec3 q{0, 0, 0};
    if (m_WobblePoint) m_WobblePoint->GetPosition(&q);
    Matrix4 to = Matrix4::Identity(), back = Matrix4::Identity();
    // Shifting by -q, turning and shifting back by q turns the part about the wobble point, or
    // about the origin when there is none.
    to.m[12] = -q.x, to.m[13] = -q.y, to.m[14] = -q.z;
    back.m[12] = q.x, back.m[13] = q.y, back.m[14] = q.z;
    float m[16];
    // Starts from the rest matrix each time, not from the last pose, so errors do not build up.
    Mul(m_BaseMatrix.m, to.m, m);
    Mul(m, r, m);
    Mul(m, back.m, m);
    m_Instance->SetMatrix(m);
}

// Moves the wobbler through three phases: out to a target, back to the minimum, then a new small
// target. The steps are fixed per call and do not depend on the step time.
void Damage2Bit::WobblerStep() {
    Mover* mover = GetMover();
    if (mover == nullptr) return;
    const bool turning = std::fabs(mover->m_AngularVelocity.y) > 0.8f && mover->m_Speed > 20.0f;
    const float knock = mover->m_LastDamage * 0.1f;
    // Counts only a contact of this very game time with damage above 0.1: 0.5 gives a knock of
    // 0.05 and passes, 0.05 gives 0.005 and does not.
    const bool hit = mover->m_LastContactTime == static_cast<int32_t>(g_GameTimeMs) && (knock < 1.0f ? knock : 1.0f) > 0.01f;
    if (turning || hit) {
        m_WobblerTarget = m_WobblerMax;
        m_WobblerPhase = SWING_OUT;
    }
    const float span = m_WobblerMax - m_WobblerMin;
    switch (m_WobblerPhase) {
    case SWING_OUT:
        // Out by a tenth of the span, back by a third: between 0 and 30 that is 3 a call out and
        // about 10 a call back.
        m_WobblerAngle += span * 0.1f;
        if (m_WobblerAngle >= m_WobblerTarget) {
            m_WobblerAngle = m_WobblerTarget;
            m_WobblerPhase = FALL_BACK;
        }
        break;
    case FALL_BACK:
        m_WobblerAngle -= span * 0.333333f;
        if (m_WobblerAngle <= m_WobblerMin) {
            m_WobblerAngle = m_WobblerMin;
            m_WobblerPhase = RATTLE;
        }
        break;
    default: {
        float target = static_cast<float>(RandNum::Rand(static_cast<int32_t>(mover->m_Speed * 0.125f)));
        if (target > m_WobblerRattle) target = m_WobblerRattle;
        // The minimum is applied last, so it wins should the rattle angle lie below it. This call
        // only picks the target; the angle moves from the next one.
        if (target < m_WobblerMin) target = m_WobblerMin;
        m_WobblerTarget = target;
        m_WobblerPhase = SWING_OUT;
        break;
    }
    }
    if (m_WobblerInstance) {
        // Script angles for the wobbler are degrees; the factor turns them into radians.
        float angle = m_WobblerAngle * 0.01745f;
        if (!m_WobblerClockwise) angle = -angle;
        const Matrix4 r = Rotation(0, angle);
        m_WobblerInstance->SetRotation(r.m);
    }
}

// ---- Detaching -------------------------------------------------------------------------

bool Damage2Bit::Detach() {
    // Turns the part into a free body on a pool mover. Without a pool mover it returns false
    // before changing anything. The mover is reset and disabled first, set up while out of action,
    // and enabled near the end.
    Mover* m = DetachedPartPool::Take();
    if (m == nullptr) return false;
    Mover* owner = GetMover();
    m->Reset();
    m->Disable();
    if (owner && owner->m_GraphicsArchive) {
        if (m->m_GraphicsArchive) ReleaseArchive(&m->m_GraphicsArchive);
        // The mover holds its own reference to the owner's archive, which ReleaseDetached gives
        // back.
        m->m_GraphicsArchive = owner->m_GraphicsArchive;
        m->m_GraphicsArchive->AddReference();
    }
    Matrix4 w = Matrix4::Identity();
    if (m_Instance) {
        // The instance is lent, not copied: part and mover point to the same one until
        // ReleaseDetached clears the mover's pointer.
        m->m_Instance = m_Instance;
        m_Instance->SetDrawChildren(true);
        m_Instance->GetMatrix(w.m);
    }
    // Centre and size of the saved box: (-1, 0, 0) to (1, 2, 4) gives centre (0, 1, 2) and size
    // (2, 2, 4). The centre is also the centre of mass.
    const Vec3 c = (m_SavedMin + m_SavedMax) * 0.5f;
    const Vec3 e = m_SavedMax - m_SavedMin;
    if (CollisionGeometry* g = m->m_Geometry) {
        g->ResizeBox(0, e.x, e.y, e.z);
        Matrix4 placement = Matrix4::Identity();
        placement.m[12] = c.x, placement.m[13] = c.y, placement.m[14] = c.z;
        g->SetPlacement(placement.m);
        g->SetBounds(m_SavedMin, m_SavedMax);
        m->SetCollisionGeometry(g);
    }
    m->SetMass(static_cast<float>(m_Mass));
    // A part without INERTIA keeps the body's own.
    if (m_Inertia[0] > 0 && m_Inertia[1] > 0 && m_Inertia[2] > 0) m->SetInertia(m_Inertia[0], m_Inertia[1], m_Inertia[2]);
    m->SetCenterOfMass(c);
    m->SetPosition(Vec3{w.m[12], w.m[13], w.m[14]});
    m->SetRotation(w.m);
    if (owner) {
        // The part starts with the owner's velocities, so it flies on with the body it leaves.
        m->SetLinearVelocity(owner->m_LinearVelocity);
        m->SetAngularVelocity(owner->m_AngularVelocity);
    }
    // This entry lets Take and Destroy call the part back when they need the mover.
    DetachedPartPool::SetCarried(m, this);
    m->m_MaxPenetration = 0.01f;
    m->m_DamageGiven = static_cast<float>(m_DamageGivenScale) * 0.01f;
    if (m->m_DamageModel) {
        m->m_DamageModel->m_MaxUprootTime = static_cast<int16_t>(m_UprootTime);
        m->m_DamageModel->uprootCountdown = static_cast<int16_t>(m_UprootTime);
    }
    m->m_MoverCollisions = m_NoCollisions ? 0 : 1;
    m_DetachedMover = m;
    m->Enable();
    m->m_PhysicsMaterial = m_PhysicsMaterial;
    if (m_Instance) m_Instance->Disable();
    return true;
}

// Undoes Detach: the instance returns to its rest matrix and the mover becomes free for Take. It
// does nothing for a part that is not detached.
void Damage2Bit::ReleaseDetached() {
    Mover* m = m_DetachedMover;
    if (m == nullptr) return;
    DetachedPartPool::SetCarried(m, nullptr);
    if (m->m_Instance) {
        m->m_Instance->Enable();
        m->m_Instance->SetMatrix(m_BaseMatrix.m);
        m->m_Instance = nullptr;
    }
    if (m->m_GraphicsArchive) ReleaseArchive(&m->m_GraphicsArchive);
    m->Disable();
    m_DetachedMover = nullptr;
}

// ---- The pool and the unfreeze table ----------------------------------------------------

namespace DetachedPartPool {

bool Create(World* world, int32_t n) {
    Destroy();
    if (world == nullptr || n < 1) return false;
    // The parentheses zero the arrays, and null is what the other functions read as empty.
    g_Pool = new (std::nothrow) Mover*[n]();
    g_Carried = new (std::nothrow) Damage2Bit*[n]();
    g_Unfreeze = new (std::nothrow) Mover*[4 * n]();
    if (g_Pool == nullptr || g_Carried == nullptr || g_Unfreeze == nullptr) {
        DebugPrint("ERROR: DetachedPartPool::Create: no memory for %d pool movers\n", n);
        Destroy();
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        // A failure here ends the loop but keeps the movers already made, so g_PoolCount may be
        // below n while the table size and limit still come from n.
        Mover* m = new (std::nothrow) Mover;
        if (m == nullptr) break;
        m->SetName("DAMAGEBIT");
        if (!world->AddMover(m)) {
            // The world did not take this mover, so it is deleted here.
            delete m;
            break;
        }
        m->CreateBody();
        if (CollisionGeometry* g = new (std::nothrow) CollisionGeometry) {
            const Matrix4 identity = Matrix4::Identity();
            // A unit box as a placeholder; Detach resizes it to the part.
            g->SetGeometry(McdBoxCreate(world->GetFramework(), 1.0f, 1.0f, 1.0f), identity.m, 0);
            m->SetCollisionGeometry(g);
        }
        m->SetCollisionMaterial(1);
        m->m_DamageModel = new (std::nothrow) Damage2(m);
        if (m->m_DamageModel) m->m_DamageModel->m_UnfreezeLimit = 1;
        m->Disable();
        m->m_StartDisabled = 1;
        g_Pool[g_PoolCount++] = m;
    }
    g_UnfreezeCount = 4 * n;
    g_Limit = n;
    return true;
}

void Destroy() {
    for (int32_t i = 0; i < g_PoolCount; ++i) {
        // Parts are called back before their mover is deleted, since each still points to the
        // other.
        if (g_Carried && g_Carried[i]) g_Carried[i]->ReleaseDetached();
        delete g_Pool[i];
    }
    delete[] g_Pool;
    delete[] g_Carried;
    delete[] g_Unfreeze;
    g_Pool = nullptr;
    g_Carried = nullptr;
    g_Unfreeze = nullptr;
    g_PoolCount = 0;
    g_UnfreezeCount = 0;
    g_Limit = 0;
}

Mover* Take() {
    if (g_PoolCount == 0) return nullptr;
    int32_t chosen = -1;
    for (int32_t i = 0; i < g_PoolCount && chosen < 0; ++i) {
        if (!g_Pool[i]->IsEnabled()) chosen = i;
    }
    if (chosen < 0) {
        chosen = 0;
        for (int32_t i = 1; i < g_PoolCount; ++i) {
            // On equal times the lower index stays chosen.
            if (g_Pool[i]->m_EnableTime < g_Pool[chosen]->m_EnableTime) chosen = i;
        }
    }
    // Needed for a disabled mover too: ThinkUnfreeze can disable one that still carries a part.
    if (g_Carried[chosen]) g_Carried[chosen]->ReleaseDetached();
    return g_Pool[chosen];
}

void SetCarried(Mover* m, Damage2Bit* bit) {
    const int32_t i = PoolIndex(m);
    if (i >= 0) g_Carried[i] = bit;
}

Damage2Bit* GetCarried(Mover* m) {
    const int32_t i = PoolIndex(m);
    return i >= 0 ? g_Carried[i] : nullptr;
}

int32_t GetCount() { return g_PoolCount; }
int32_t GetLimit() { return g_Limit; }
int32_t GetTableSize() { return g_UnfreezeCount; }
Mover* GetTableEntry(int32_t i) { return i >= 0 && i < g_UnfreezeCount ? g_Unfreeze[i] : nullptr; }

bool Claim(Damage2* model, float nearness) {
    if (g_UnfreezeCount == 0 || model == nullptr || model->m_Mover == nullptr) return false;
    auto nearer = [&](int32_t i) {
        Mover* other = g_Unfreeze[i];
        // The comparison is strict, so movers at equal distance do not keep changing places.
        return other == nullptr || Nearness(other) > nearness;
    };
    if (model->m_UnfreezeSlot < 0) {
        // The last entry that is empty or holds a farther mover; a mover there moves
        // down one entry (the last one drops out of the table).
        int32_t at = -1;
        for (int32_t i = g_UnfreezeCount - 1; i >= 0 && at < 0; --i) {
            if (nearer(i)) at = i;
        }
        if (at < 0) return false;
        if (Mover* displaced = g_Unfreeze[at]) {
            if (at + 1 < g_UnfreezeCount && g_Unfreeze[at + 1] == nullptr) {
                g_Unfreeze[at + 1] = displaced;
                if (displaced->m_DamageModel) displaced->m_DamageModel->m_UnfreezeSlot = static_cast<int16_t>(at + 1);
            } else if (displaced->m_DamageModel) {
                // Slot -1 means outside the table; this mover has to claim again at its next
                // ThinkUnfreeze.
                displaced->m_DamageModel->m_UnfreezeSlot = -1;
            }
        }
        g_Unfreeze[at] = model->m_Mover;
        model->m_UnfreezeSlot = static_cast<int16_t>(at);
    }
    // Moves the mover forward past empty entries and farther movers. With squared distances 4, 9,
    // 25 and an empty entry, a newcomer at 16 enters at index 3, passes 25 and stops behind 9.
    while (model->m_UnfreezeSlot > 0 && nearer(model->m_UnfreezeSlot - 1)) {
        const int32_t i = model->m_UnfreezeSlot;
        Mover* other = g_Unfreeze[i - 1];
        g_Unfreeze[i - 1] = model->m_Mover;
        g_Unfreeze[i] = other;
        if (other && other->m_DamageModel) other->m_DamageModel->m_UnfreezeSlot = static_cast<int16_t>(i);
        model->m_UnfreezeSlot = static_cast<int16_t>(i - 1);
    }
    return true;
}

void Give(Damage2* model) {
    if (model == nullptr || model->m_UnfreezeSlot < 0 || model->m_UnfreezeSlot >= g_UnfreezeCount) return;
    // The entry is cleared only if it still holds this mover. The gap stays until a later Claim
    // fills or crosses it.
    if (g_Unfreeze[model->m_UnfreezeSlot] == model->m_Mover) g_Unfreeze[model->m_UnfreezeSlot] = nullptr;
    model->m_UnfreezeSlot = -1;
}

} // namespace DetachedPartPool

void Damage2::ThinkUnfreeze() {
    // Without a table (no pool was made) there is no limit to hold.
    if (!m_UnfreezeLimit || m_Mover == nullptr || m_Mover->m_AtRest || DetachedPartPool::GetTableSize() == 0) return;
    DetachedPartPool::Claim(this, Nearness(m_Mover));
    // With a limit of 3, slots 0 to 2 keep moving and a mover in a later slot, or in none, is
    // disabled.
    if (m_UnfreezeSlot < 0 || m_UnfreezeSlot >= DetachedPartPool::GetLimit()) m_Mover->Disable();
}

bool Damage2::Enable() { return Object::Enable(); }

// Giving the slot back lets another mover move up.
void Damage2::Disable() {
    Object::Disable();
    if (m_UnfreezeLimit && m_UnfreezeSlot >= 0) DetachedPartPool::Give(this);
}
