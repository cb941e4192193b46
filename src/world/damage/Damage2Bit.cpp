// A damage part: its health and what the health drives, hits with their falloff, the
// health sums, the per-step update, reset, copies and the instance search. The part's
// scope is read in Damage2BitScript.cpp, its motion in Damage2Motion.cpp.

#include "world/damage/Damage2Bit.h"

#include "core/StringUtils.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "world/damage/Damage2.h"
#include "world/movers/Mover.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {
// Tracks the health of one part in a tree of parts and drives its looks, lamps and motion from it.
// A hit enters through TakeDamage, is weakened by Falloff and ends in SetHealth, which brings
// material frames, swap level, morph weight and m_State in line with the new value. Update acts on
// m_State each step, wobbling or detaching the part, and Reset goes back through SetHealth with
// full health. Parents own their children and pass hits, updates and health sums on to the enabled
// ones.
constexpr int kNameBuffer = 64;

// Text is cut to 63 characters, so whatever a name holds beyond that can't match. The cast is
// needed because toupper is undefined for negative char values.
void Upper(char* out, const char* text) {
    int i = 0;
    for (; text && text[i] && i < kNameBuffer - 1; ++i) out[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
    out[i] = '\0';
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

// Reset runs on the member defaults, so its SetHealth call meets no materials, instance or
// children yet.
Damage2Bit::Damage2Bit(Damage2* owner) : m_Owner(owner) { Reset(); }

Damage2Bit::~Damage2Bit() {
    ReleaseDetached();
    for (int32_t i = 0; i < m_ChildCount; ++i) delete m_Children[i];
    delete[] m_Children;
    m_Children = nullptr;
    m_ChildCount = 0;
    m_Sound.Release();
    for (PCMaterial*& m : m_OwnedMaterials) {
        delete m;
        m = nullptr;
    }
}

Mover* Damage2Bit::GetMover() const { return m_Owner ? m_Owner->m_Mover : nullptr; }

namespace {
// The node, then each child's subtree in order.
T_INSTANCE* Search(T_INSTANCE* node, const char* wanted) {
    char own[kNameBuffer];
    Upper(own, node->GetName());
    // A partial match is enough and the first in tree order wins: DOOR finds FRONT_DOOR, and a
    // parent is taken before its children.
    if (strstr(own, wanted)) return node;
    const int32_t n = node->GetChildCount();
    for (int32_t i = 0; i < n; ++i) {
        T_INSTANCE* child = node->GetChild(i);
        if (T_INSTANCE* found = child ? Search(child, wanted) : nullptr) return found;
    }
    return nullptr;
}
} // namespace

T_INSTANCE* Damage2Bit::FindInstance(T_INSTANCE* root, const char* name) {
    if (root == nullptr || name == nullptr) return nullptr;
    char wanted[kNameBuffer];
    Upper(wanted, name);
    return Search(root, wanted);
}

// Each axis gives the distance past the display box as a share of the margin on that side, and the
// largest share counts. With a display face at 1, a collision face at 3 and the point at 2, the
// axis gives 1 / 2 = 0.5. Inside the display box the distances are negative, so the result stays
// 0.
float Damage2Bit::Falloff(const Vec3& p) const {
    const float point[3] = {p.x, p.y, p.z};
    const float bmin[3] = {m_BoundsMin.x, m_BoundsMin.y, m_BoundsMin.z};
    const float bmax[3] = {m_BoundsMax.x, m_BoundsMax.y, m_BoundsMax.z};
    const float cmin[3] = {m_CollisionMin.x, m_CollisionMin.y, m_CollisionMin.z};
    const float cmax[3] = {m_CollisionMax.x, m_CollisionMax.y, m_CollisionMax.z};
    float t = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float below = bmin[i] - point[i];
        const float above = point[i] - bmax[i];
        const float distance = below > above ? below : above;
        const float margin = below > above ? bmin[i] - cmin[i] : cmax[i] - bmax[i];
        float ti;
        if (margin > 0.0f) {
            ti = distance / margin;
        } else {
            // No margin on this axis: full damage inside the display box, none outside.
            ti = distance > 0.0f ? 1.0f : 0.0f;
        }
        if (ti > t) t = ti;
    }
    return t;
}

void Damage2Bit::ApplySwap() {
    if (m_SwapNode == nullptr) return;
    const int32_t last = m_SwapCount > 0 ? m_SwapCount - 1 : 0;
    // The cast drops the fraction, so with 4 levels a health of 50 gives 1.5 and shows level 1,
    // and the last level is kept for a health of 0.
    int32_t level = static_cast<int32_t>((100.0f - m_Health) * static_cast<float>(m_SwapCount - 1) * 0.01f);
    level = level < 0 ? 0 : (level > last ? last : level);
    if (m_Health <= 0.0f) level = last;
    m_SwapLevel = level;
    m_SwapNode->ForceLOD(level);
}

// With absolute set, the value is taken as it is and children get the parent's result. Otherwise
// the change from the old health counts: the window or scratch scale is applied to it, and
// children are moved by the unscaled change.
void Damage2Bit::SetHealth(float h, bool recurse, bool absolute) {
    const float old = m_Health;
    const float delta = h - old;
    m_Health = h <= 0.0f ? 0.0f : (h > 100.0f ? 100.0f : h);
    // The swap follows the clamped value before any window or scratch scaling.
    ApplySwap();
    if (m_WindowMaterial) {
        if (!absolute) m_Health = old + delta * m_WindowScale;
        // From 70 to 99.9 no frame is set, so a window that cracked at 60 and is brought to 80
        // keeps its cracked frame.
        if (m_Health > 99.9f) {
            m_WindowMaterial->SetFrame(0);
            m_Health = 100.0f;
        } else if (m_Health > 0.0f && m_Health < 70.0f) {
            m_WindowMaterial->SetFrame(1);
        } else if (m_Health <= 0.0f) {
            m_WindowMaterial->SetFrame(2);
            m_Health = 0.0f;
        }
    }
    if (m_ScratchMaterial) {
        // This starts from the old health again, so on a part with both materials the scratch
        // scale replaces the window scale instead of multiplying with it.
        if (!absolute) m_Health = Clamp(old + delta * m_ScratchScale, -1.0f, 100.0f);
        if (m_Health <= 0.0f) m_Health = 0.0f;
        const int32_t n = m_ScratchMaterial->GetFrameCount();
        const int32_t last = n > 0 ? n - 1 : 0;
        int32_t frame = static_cast<int32_t>(static_cast<float>(n - 1) * (100.0f - m_Health) * 0.01f);
        frame = frame < 0 ? 0 : (frame > last ? last : frame);
        if (m_Health <= 0.0f) frame = last;
        m_ScratchMaterial->SetFrame(frame);
    }
    if (!m_BoundsFromScene) {
        if (Mover* mover = GetMover()) {
            // The flag is written on each change, so a health back at 80 or more also mends the
            // lamp.
            if (m_LeftHeadlight) mover->SetHeadlightBroken(true, m_Health < 80.0f);
            if (m_RightHeadlight) mover->SetHeadlightBroken(false, m_Health < 80.0f);
        }
    }
    for (int32_t i = 0; i < m_LightFrameCount; ++i) m_LightFrames[i]->SetFrame(m_Health > 80.0f ? 0 : 1);
    // Rising health does not stop a wobbler that has started; Reset does.
    if (m_IsWobbler && !m_WobblerActive && m_WobblerInstance && m_Health <= 0.0f) m_WobblerActive = 1;
    if (m_Instance) {
        // A scale of 100 at health 40 gives 0.01 * 60 = 0.6; a scale of 200 would give 1.2 and is
        // held at 1.
        const float m = static_cast<float>(m_MorphScale) * 0.0001f * (100.0f - m_Health);
        m_MorphWeight = m > 1.0f ? 1.0f : m;
        // The instance's morph targets A, B and C take the weight (a mesh instance hands
        // its weights to the renderer when it draws).
        for (int32_t k = 0; k < 3; ++k) {
            if (m_MorphAxes & (1u << k)) m_Instance->SetLightWeight(k, m_MorphWeight);
        }
    }
    if (m_State == DETACHED) {
        // Any health above 0 brings a detached part back whole, at 100. Reset calls SetHealth in
        // turn, but sets m_State to ATTACHED first, so this branch is not entered again.
        if (m_Health > 0.0f) Reset();
    } else if (m_Health <= 0.0f && m_Detachable) {
        Detach();
        m_State = DETACHED;
    } else {
        // The default m_WobbleMaxHealth of -1 keeps a part from wobbling, since its health does
        // not fall below 0.
        m_State = m_Health <= static_cast<float>(m_WobbleMaxHealth) ? WOBBLING : ATTACHED;
    }
    if (!recurse) return;
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        Damage2Bit* child = m_Children[i];
        if (absolute) {
            child->SetHealth(m_Health, true, true);
        } else {
            // A parent going from 80 to 50 takes a child from 60 to 30.
            child->SetHealth(child->m_Health + delta, true, false);
        }
    }
}

void Damage2Bit::TakeDamage(float amount, const Vec3& p) {
    if (!(amount > 0.0f)) return;
    // A point on a face still counts as a hit. A miss returns before the children are tried, so a
    // child can be hit only where its box overlaps the parent's.
    if (p.x < m_CollisionMin.x || p.y < m_CollisionMin.y || p.z < m_CollisionMin.z || p.x > m_CollisionMax.x ||
        p.y > m_CollisionMax.y || p.z > m_CollisionMax.z) {
        return;
    }
    const float t = Falloff(p);
    // An amount of 40 at falloff 0.5 with a taken scale of 50 costs 0.5 * 40 * 50 * 0.01 = 10
    // health.
    const float loss = (1.0f - (t > 1.0f ? 1.0f : t)) * amount * static_cast<float>(m_DamageTakenScale) * 0.01f;
    // No recursion here: the children take the hit themselves at the end, and passing the change
    // down as well would charge them twice.
    SetHealth(m_Health - loss, false, false);
    Mover* mover = GetMover();
    if (m_WindowMaterial && amount > 0.1f && m_Owner && m_Owner->m_BreakSound.AcquireSlot() &&
        m_WindowMaterial->GetFrame() != 1 && mover) {
        Sound3d& s = m_Owner->m_BreakSound;
        s.SetPosition(mover->GetPosition());
        s.SetVelocity(mover->m_LinearVelocity);
        s.SetOrientation(mover->ToWorld(Vec3{0.0f, 0.0f, 1.0f}));
        s.SetVolume(16383);
        s.Play();
    }
    if (mover && amount > 0.1f && mover->IsVehicle()) {
        const bool left = m_LeftHeadlight && !mover->IsHeadlightBroken(true);
        const bool right = m_RightHeadlight && !mover->IsHeadlightBroken(false);
        if ((left || right) && m_Sound.AcquireSlot()) {
            m_Sound.SetVolume(16383);
            m_Sound.SetPosition(mover->GetPosition());
            m_Sound.Play();
        }
    }
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        // Children get the full amount, not this part's loss, and apply their own falloff and
        // scale.
        if (m_Children[i]->IsEnabled()) m_Children[i]->TakeDamage(amount, p);
    }
}

// Without countAll a part counts itself only if no enabled child added to the count. A parent at
// 100 with children at 40 and 60 adds 100 for 2 parts, or 200 for 3 with countAll. The caller must
// set the count beforehand, since it is only added to.
float Damage2Bit::SumHealth(int32_t* count, bool countAll) const {
    float sum = 0.0f;
    int32_t before = *count;
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        if (m_Children[i]->IsEnabled()) sum += m_Children[i]->SumHealth(count, countAll);
    }
    if (countAll || *count == before) {
        sum += m_Health > 100.0f ? 100.0f : m_Health;
        ++*count;
    }
    return sum;
}

void Damage2Bit::Update() {
    if (m_State == ATTACHED) {
        // SetHealth normally makes these changes itself; this also catches a health written
        // directly, as CopyFrom does. Detaching is tested first because a health of 0 can meet
        // both conditions.
        if (m_Detachable && m_Health <= 0.0f) {
            Detach();
            m_State = DETACHED;
        } else if (m_Health <= static_cast<float>(m_WobbleMaxHealth)) {
            m_State = WOBBLING;
        }
    } else if (m_State == WOBBLING) {
        Wobble();
    }
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        if (m_Children[i]->IsEnabled()) m_Children[i]->Update();
    }
    if (m_IsWobbler && m_WobblerActive) WobblerStep();
}

void Damage2Bit::Think() {
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        if (m_Children[i]->IsEnabled()) m_Children[i]->Think();
    }
}

void Damage2Bit::Reset() {
    // The state must change before SetHealth, which would otherwise find a detached part with
    // health above 0 and call Reset again without end.
    m_State = ATTACHED;
    // The swap node stays linked, so the swap keeps following the health after a reset.
    SetHealth(100.0f, true, true);
    for (int i = 0; i < 3; ++i) {
        m_WobbleAngle[i] = 0.0f;
        m_WobbleDir[i] = 1;
    }
    ReleaseDetached();
    m_WobblerAngle = 0.0f;
    m_WobblerTarget = 0.0f;
    m_WobblerPhase = RATTLE;
    m_WobblerActive = 0;
}

// Only the matrices are put back, for disabled children too; health and state stay as they are.
void Damage2Bit::ResetInstance() {
    if (m_Instance) m_Instance->SetMatrix(m_BaseMatrix.m);
    for (int32_t i = 0; i < m_ChildCount; ++i) m_Children[i]->ResetInstance();
}

void Damage2Bit::CopyFrom(const Damage2Bit& src) {
    if (src.IsEnabled()) {
        Enable();
    } else {
        Disable();
    }
    m_BaseMatrix = src.m_BaseMatrix;
    m_SavedMin = src.m_SavedMin;
    m_SavedMax = src.m_SavedMax;
    m_BoundsMin = src.m_BoundsMin;
    m_BoundsMax = src.m_BoundsMax;
    m_CollisionMin = src.m_CollisionMin;
    m_CollisionMax = src.m_CollisionMax;
    m_State = src.m_State;
    m_LeftHeadlight = src.m_LeftHeadlight;
    m_RightHeadlight = src.m_RightHeadlight;
    if (src.m_Instance) {
        // The search works on a copy of the name: the source instance keeps its own.
        char name[kNameBuffer];
        StrCopyCut(name, sizeof(name), src.m_Instance->GetName() ? src.m_Instance->GetName() : "");
        // The part of the name before the first underscore is dropped, so CAR1_DOOR is searched as
        // DOOR and can match a model with another prefix.
        const char* underscore = strchr(name, '_');
        const char* wanted = underscore ? underscore + 1 : name;
        Mover* mover = GetMover();
        // The owner must already have its new mover, or the search has no root and the instance
        // stays null.
        m_Instance = FindInstance(mover ? mover->m_Instance : nullptr, wanted);
    }
    m_UprootTime = src.m_UprootTime;
    m_NoCollisions = src.m_NoCollisions;
    // The health is written directly, so material frames, swap level and morph weight are not
    // refreshed until the next SetHealth.
    m_Health = src.m_Health;
    m_Detachable = src.m_Detachable;
    m_Mass = src.m_Mass;
    for (int i = 0; i < 3; ++i) m_Inertia[i] = src.m_Inertia[i];
    m_DamageTakenScale = src.m_DamageTakenScale;
    m_DamageGivenScale = src.m_DamageGivenScale;
    m_MorphScale = src.m_MorphScale;
    m_MorphAxes = src.m_MorphAxes;
    m_PhysicsMaterial = src.m_PhysicsMaterial;
    m_InWorldSpace = src.m_InWorldSpace;
    m_Sound = src.m_Sound;
    // The detached mover stays with the source part; sharing the pointer would let both parts
    // release it.
    m_DetachedMover = nullptr;
}
