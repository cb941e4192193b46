/*
 * Combines the poses of child nodes into one answer per bone. A blend mixes two children by a
 * weight, a sum takes the halfway pose, a transition moves its weight over time, and a group lets
 * its last answering child win. Resolve first swaps children for what they resolve to, Update
 * steps them, and the pose queries then pull from them on demand. Child pointers are borrowed: no
 * destructor or Reset here deletes a child, and clones come without children, for
 * AnimGraph::CopyFrom to link.
 */
#include "scene/anim/AnimMixers.h"

#include "core/DebugPrint.h"

#include <cstddef>
#include <new>

namespace {

Vec3 Weighted(const Vec3& a, float wa, const Vec3& b, float wb) {
    // The weights are used as given; a pair that does not add up to 1 scales the result.
    return Vec3{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
}

Vec3 Scaled(const Vec3& a, float w) { return Vec3{w * a.x, w * a.y, w * a.z}; }

// Both children asked; `both` mixes two answers. Only one answering gives its answer.
template <class Value, class Ask, class Both>
bool MixTwo(AnimNode* first, AnimNode* second, Value& out, Ask ask, Both both) {
    Value a{}, b{};
    // Both are asked whatever their weights, and a lone answer is passed on unscaled. A blend at
    // weight 0 whose second child alone knows the bone therefore gives that child's pose in full.
    // When neither answers, out is left untouched.
    const bool hasA = first != nullptr && ask(first, a);
    const bool hasB = second != nullptr && ask(second, b);
    if (hasA && hasB) {
        out = both(a, b);
    } else if (hasA) {
        out = a;
    } else if (hasB) {
        out = b;
    } else {
        return false;
    }
    return true;
}

// The spherical interpolation of the mixers: the shorter arc, linear weights for nearly
// parallel rotations, normalised (length 0 gives the identity).
Quat MixRotation(const Quat& a, const Quat& b, float t) {
    // The exact ends return the input as it is, without the rounding of interpolation and
    // normalising.
    if (t == 0.0f) {
        return a;
    }
    if (t == 1.0f) {
        return b;
    }
    return QuatNormaliseOrIdentity(QuatSlerp(a, b, t));
}

// The halfway rotation: the normalised sum after the hemisphere flip.
Quat Halfway(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, yet their sum is 0. For w = 1 and w = -1 the flip gives a
    // sum of w = -2, which normalises to a valid rotation instead of falling back to the identity.
    const Quat from = QuatDot(a, b) < 0.0f ? -a : a;
    return QuatNormaliseOrIdentity(Quat{from.x + b.x, from.y + b.y, from.z + b.z, from.w + b.w});
}

auto AskTranslation(int32_t bone) {
    // The bone is captured by value because the lambda outlives this call.
    return [bone](AnimNode* n, Vec3& v) { return n->GetBoneTranslation(bone, v); };
}
auto AskRotation(int32_t bone) {
    return [bone](AnimNode* n, Quat& q) { return n->GetBoneRotation(bone, q); };
}
bool AskRoot(AnimNode* n, Vec3& v) { return n->GetRootMotion(v); }

AnimNode* Resolved(AnimNode* node) { return node ? node->Resolve() : nullptr; }

} // namespace

// ---- BlendAnimNode ----------------------------------------------------------------------------

void BlendAnimNode::Update(float dt) {
    if (m_First) {
        m_First->Update(dt);
    }
    if (m_Second) {
        m_Second->Update(dt);
    }
}

bool BlendAnimNode::GetBoneTranslation(int32_t bone, Vec3& out) {
    // The weight is the second child's share: at 0.25, x values of 4 and 8 give 0.75 * 4 + 0.25 *
    // 8 = 5.
    const float w = m_Weight;
    return MixTwo(m_First, m_Second, out, AskTranslation(bone),
                  [w](const Vec3& a, const Vec3& b) { return Weighted(a, 1.0f - w, b, w); });
}

bool BlendAnimNode::GetBoneRotation(int32_t bone, Quat& out) {
    const float w = m_Weight;
    return MixTwo(m_First, m_Second, out, AskRotation(bone),
                  [w](const Quat& a, const Quat& b) { return MixRotation(a, b, w); });
}

bool BlendAnimNode::GetRootMotion(Vec3& out) {
    const float w = m_Weight;
    return MixTwo(m_First, m_Second, out, AskRoot,
                  [w](const Vec3& a, const Vec3& b) { return Weighted(a, 1.0f - w, b, w); });
}

bool BlendAnimNode::IsPlaying() {
    return (m_First && m_First->IsPlaying()) || (m_Second && m_Second->IsPlaying());
}

AnimNode* BlendAnimNode::Resolve() {
    // A transition that has ended below this node is replaced by its target here. The blend itself
    // stays in place even with one child or none, and a child that resolves to null frees its
    // slot.
    m_First = Resolved(m_First);
    m_Second = Resolved(m_Second);
    return this;
}

void BlendAnimNode::Reset() {
    m_First = m_Second = nullptr;
    m_Weight = 0.0f;
}

// The first slot is filled while it is null; after that each call overwrites the second, so a
// third child replaces the second without a message.
void BlendAnimNode::AddChild(AnimNode* child) { (m_First == nullptr ? m_First : m_Second) = child; }

float BlendAnimNode::GetTime() {
    // One time can stand for both children just when their lengths are exactly equal; otherwise
    // the answer is -1.
    if (m_First && m_Second && m_First->GetLength() == m_Second->GetLength()) {
        return m_First->GetTime();
    }
    return -1.0f;
}

void BlendAnimNode::SetTime(float time) {
    if (m_First) {
        m_First->SetTime(time);
    }
    if (m_Second) {
        m_Second->SetTime(time);
    }
}

void BlendAnimNode::SetPlayMode(int32_t mode) {
    if (m_First) {
        m_First->SetPlayMode(mode);
    }
    if (m_Second) {
        m_Second->SetPlayMode(mode);
    }
}

AnimNode* BlendAnimNode::Clone() {
    BlendAnimNode* node = new (std::nothrow) BlendAnimNode;
    if (node) {
        // The weight is carried over but not the children, which belong to the source graph.
        node->m_Weight = m_Weight;
    }
    return node;
}

// ---- SumAnimNode ------------------------------------------------------------------------------

void SumAnimNode::Update(float dt) {
    if (m_First) {
        m_First->Update(dt);
    }
    if (m_Second) {
        m_Second->Update(dt);
    }
}

bool SumAnimNode::GetBoneTranslation(int32_t bone, Vec3& out) {
    // The pose is an even mix; the two weights of this node affect root motion alone.
    return MixTwo(m_First, m_Second, out, AskTranslation(bone),
                  [](const Vec3& a, const Vec3& b) { return Weighted(a, 0.5f, b, 0.5f); });
}

bool SumAnimNode::GetBoneRotation(int32_t bone, Quat& out) {
    return MixTwo(m_First, m_Second, out, AskRotation(bone), Halfway);
}

bool SumAnimNode::GetRootMotion(Vec3& out) {
    // MixTwo is not used because a lone answer must be scaled by its own weight too. With weights
    // 1 and 0.5, moves of 2 and 4 along x add up to 4; the second child alone would give 2.
    Vec3 a{}, b{};
    const bool hasA = m_First != nullptr && m_First->GetRootMotion(a);
    const bool hasB = m_Second != nullptr && m_Second->GetRootMotion(b);
    if (hasA && hasB) {
        out = Weighted(a, m_FirstWeight, b, m_SecondWeight);
    } else if (hasA) {
        out = Scaled(a, m_FirstWeight);
    } else if (hasB) {
        out = Scaled(b, m_SecondWeight);
    } else {
        return false;
    }
    return true;
}

AnimNode* SumAnimNode::Resolve() {
    m_First = Resolved(m_First);
    m_Second = Resolved(m_Second);
    return this;
}

void SumAnimNode::Reset() {
    m_First = m_Second = nullptr;
    m_FirstWeight = m_SecondWeight = 0.0f;
}

void SumAnimNode::AddChild(AnimNode* child) { (m_First == nullptr ? m_First : m_Second) = child; }

// These four answer for one child, the one Lead() picks, and give -1 when it is null.
float SumAnimNode::GetLength() { return Lead() ? Lead()->GetLength() : -1.0f; }
float SumAnimNode::GetTime() { return Lead() ? Lead()->GetTime() : -1.0f; }
float SumAnimNode::GetFrameRate() { return Lead() ? Lead()->GetFrameRate() : -1.0f; }
float SumAnimNode::GetSpeed() { return Lead() ? Lead()->GetSpeed() : -1.0f; }

void SumAnimNode::SetSpeed(float speed) {
    if (m_First) {
        m_First->SetSpeed(speed);
    }
    if (m_Second) {
        m_Second->SetSpeed(speed);
    }
}

void SumAnimNode::SetTime(float time) {
    if (m_First) {
        m_First->SetTime(time);
    }
    if (m_Second) {
        m_Second->SetTime(time);
    }
}

void SumAnimNode::SetPlayMode(int32_t mode) {
    if (m_First) {
        m_First->SetPlayMode(mode);
    }
    if (m_Second) {
        m_Second->SetPlayMode(mode);
    }
}

AnimNode* SumAnimNode::Clone() {
    SumAnimNode* node = new (std::nothrow) SumAnimNode;
    if (node) {
        node->m_FirstWeight = m_FirstWeight;
    }
    return node;
}

// ---- TransitionAnimNode -----------------------------------------------------------------------

void TransitionAnimNode::Update(float dt) {
    // Progress is taken from the time before this step is added, so the first update shows the
    // source in full. With a duration of 1 and steps of 0.5, progress runs 0, 0.5, 1. The third
    // update finds the time used up and zeroes the duration, which also stops the clock.
    if (m_Duration != 0.0f) {
        if (m_Duration <= m_Elapsed) {
            m_Elapsed = 0.0f;
            m_Duration = 0.0f;
            m_Progress = 1.0f;
        } else {
            m_Progress = m_Elapsed / m_Duration;
            m_Elapsed += dt;
        }
    }
    if (m_Source) {
        m_Source->Update(dt);
    }
    if (m_Target) {
        m_Target->Update(dt);
    }
}

bool TransitionAnimNode::GetBoneTranslation(int32_t bone, Vec3& out) {
    // Progress is the target's share: 0 is all source, 1 is all target.
    const float p = m_Progress;
    return MixTwo(m_Source, m_Target, out, AskTranslation(bone),
                  [p](const Vec3& a, const Vec3& b) { return Weighted(a, 1.0f - p, b, p); });
}

bool TransitionAnimNode::GetBoneRotation(int32_t bone, Quat& out) {
    const float p = m_Progress;
    return MixTwo(m_Source, m_Target, out, AskRotation(bone),
                  [p](const Quat& a, const Quat& b) { return MixRotation(a, b, p); });
}

bool TransitionAnimNode::GetRootMotion(Vec3& out) {
    // A lone answer is scaled by its share, so motion fades when the other side has none: at
    // progress 0.25, a source move of 2 along x counts as 1.5.
    Vec3 a{}, b{};
    const bool hasA = m_Source != nullptr && m_Source->GetRootMotion(a);
    const bool hasB = m_Target != nullptr && m_Target->GetRootMotion(b);
    if (hasA && hasB) {
        out = Weighted(a, 1.0f - m_Progress, b, m_Progress);
    } else if (hasA) {
        out = Scaled(a, 1.0f - m_Progress);
    } else if (hasB) {
        out = Scaled(b, m_Progress);
    } else {
        return false;
    }
    return true;
}

AnimNode* TransitionAnimNode::Resolve() {
    // Children are resolved first, so a chain of ended transitions collapses in one call.
    m_Source = Resolved(m_Source);
    m_Target = Resolved(m_Target);
    if (!IsPlaying()) {
        // Reset clears m_Target, so it is saved first. The caller has to store the returned node
        // in place of this one, which is now empty and may be handed out again.
        AnimNode* target = m_Target;
        Reset();
        return target;
    }
    return this;
}

void TransitionAnimNode::Reset() {
    m_Active = 0;
    // Both slots must be null for AddChild to fill source, then target, when the node is reused.
    m_Source = m_Target = nullptr;
    m_Ids[0] = m_Ids[1] = -1;
    m_Duration = m_Elapsed = m_Progress = 0.0f;
}

void TransitionAnimNode::AddChild(AnimNode* child) { (m_Source == nullptr ? m_Source : m_Target) = child; }

void TransitionAnimNode::SetWeight(float p) {
    if (m_Duration != 0.0f) {
        m_Progress = p;
        // The elapsed time follows the new progress, or the next Update would compute the old one
        // again. With a duration of 2, p = 0.5 sets it to 1. Without a running duration the call
        // is ignored.
        m_Elapsed = p * m_Duration;
    }
}

void TransitionAnimNode::StartTransition(float seconds) {
    // Children and ids are kept, so a reused node needs Reset and AddChild as well.
    m_Duration = seconds;
    m_Active = 1;
    m_Elapsed = 0.0f;
    m_Progress = 0.0f;
}

void TransitionAnimNode::ReplaceChild(AnimNode* old, AnimNode* replacement) {
    // One slot is changed per call; the source is taken if both hold the old node.
    if (m_Source == old) {
        m_Source = replacement;
    } else if (m_Target == old) {
        m_Target = replacement;
    }
}

void TransitionAnimNode::SetTransitionIds(int32_t from, int32_t to) {
    m_Ids[0] = from;
    m_Ids[1] = to;
}

void TransitionAnimNode::StopTransition() {
    // Children, duration and progress stay as they are, and the stop is passed down so that nested
    // transitions clear their flags too.
    m_Active = 0;
    if (m_Source) {
        m_Source->StopTransition();
    }
    if (m_Target) {
        m_Target->StopTransition();
    }
}

AnimNode* TransitionAnimNode::Clone() {
    TransitionAnimNode* node = new (std::nothrow) TransitionAnimNode;
    if (node) {
        node->m_Duration = m_Duration;
        node->m_Elapsed = m_Elapsed;
        node->m_Progress = m_Progress;
    }
    return node;
}

// ---- GroupAnimNode ----------------------------------------------------------------------------

GroupAnimNode::GroupAnimNode(int32_t count) {
    if (count > 0) {
        // The trailing () makes the slots null, which AddChild relies on to find free ones.
        // m_Count is set after the allocation succeeds, so the loops below do not index a null
        // array.
        m_Children = new (std::nothrow) AnimNode*[static_cast<size_t>(count)]();
        if (m_Children == nullptr) {
            DebugPrint("ERROR: no memory for a group of %d animation nodes\n", count);
            return;
        }
        m_Count = count;
    }
}

// Frees the slot array; the children belong to whoever owns them.
GroupAnimNode::~GroupAnimNode() { delete[] m_Children; }

void GroupAnimNode::Update(float dt) {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Children[i]) {
            m_Children[i]->Update(dt);
        }
    }
}

bool GroupAnimNode::GetBoneTranslation(int32_t bone, Vec3& out) {
    // Later slots take precedence and nothing is mixed: if slot 2 answers for a bone, slots 1 and
    // 0 are not asked. Translation and rotation are searched separately and may come from
    // different children.
    for (int32_t i = m_Count - 1; i >= 0; --i) {
        if (m_Children[i] && m_Children[i]->GetBoneTranslation(bone, out)) {
            return true;
        }
    }
    return false;
}

bool GroupAnimNode::GetBoneRotation(int32_t bone, Quat& out) {
    for (int32_t i = m_Count - 1; i >= 0; --i) {
        if (m_Children[i] && m_Children[i]->GetBoneRotation(bone, out)) {
            return true;
        }
    }
    return false;
}

bool GroupAnimNode::GetRootMotion(Vec3& out) {
    // Root motion also comes whole from the last slot that answers, not from a sum.
    for (int32_t i = m_Count - 1; i >= 0; --i) {
        if (m_Children[i] && m_Children[i]->GetRootMotion(out)) {
            return true;
        }
    }
    return false;
}

bool GroupAnimNode::IsPlaying() {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Children[i] && m_Children[i]->IsPlaying()) {
            return true;
        }
    }
    return false;
}

AnimNode* GroupAnimNode::Resolve() {
    for (int32_t i = 0; i < m_Count; ++i) {
        // A child that resolves to null leaves its slot free, and a later AddChild may take it
        // with that slot's precedence.
        m_Children[i] = Resolved(m_Children[i]);
    }
    return this;
}

void GroupAnimNode::Reset() {
    // The slots themselves go, so the group has room for no children afterwards and AddChild does
    // nothing.
    delete[] m_Children;
    m_Children = nullptr;
    m_Count = 0;
}

void GroupAnimNode::AddChild(AnimNode* child) {
    for (int32_t i = 0; i < m_Count; ++i) {
        // The lowest free slot is used, which after a removal may lie below existing children. A
        // full group drops the child silently.
        if (m_Children[i] == nullptr) {
            m_Children[i] = child;
            return;
        }
    }
}

void GroupAnimNode::RemoveChild(AnimNode* child) {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Children[i] == child) {
            // The slot is left empty rather than closed up, so the other children keep their
            // precedence.
            m_Children[i] = nullptr;
            return;
        }
    }
}

// Slot 0 speaks for the whole group; if it is empty the count is 0, even with other slots filled.
int32_t GroupAnimNode::GetTrackCount() { return (m_Count > 0 && m_Children[0]) ? m_Children[0]->GetTrackCount() : 0; }

void GroupAnimNode::SetTime(float time) {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Children[i]) {
            m_Children[i]->SetTime(time);
        }
    }
}

void GroupAnimNode::SetPlayMode(int32_t mode) {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Children[i]) {
            m_Children[i]->SetPlayMode(mode);
        }
    }
}

int32_t GroupAnimNode::GetPlayMode() {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Children[i]) {
            // The first occupied slot answers; the modes can differ if children were set one by
            // one.
            return m_Children[i]->GetPlayMode();
        }
    }
    return 0;
}

AnimNode* GroupAnimNode::Clone() {
    GroupAnimNode* node = new (std::nothrow) GroupAnimNode(m_Count);
    // The constructor leaves m_Count at 0 when it cannot allocate its slots. Such a group would
    // drop the children linked to it, so null is returned instead.
    if (node != nullptr && node->m_Count != m_Count) {
        delete node;
        return nullptr;
    }
    return node;
}
