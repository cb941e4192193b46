/*
 * Default behaviour of a scene-tree node: drawing, searching, linking, animation time, light
 * fall-off and per-subtree material copies. Children form a singly linked list reached through
 * T_NODE, and whole-tree operations walk that list and recurse through virtual calls, so a derived
 * class can change what happens at its own level. Drawing and animation changes go down to enabled
 * children, while counting and name searches also visit disabled ones. Material overrides work the
 * other way, looked up from a node towards its ancestors. A node needs its record before it can
 * take children, and a parent before its enabled state can change.
 */
#include "scene/T_INSTANCE.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "scene/AnimationSet.h"
#include "scene/MaterialOverrides.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/KeyframeTracks.h"

#include <cmath>
#include <initializer_list>

uint8_t g_SceneAnimFrozen = 0;

namespace {
T_INSTANCE* FirstChild(T_INSTANCE* node) { return AsNode(node)->GetFirstChild(); }
T_INSTANCE* NextInstanceOf(T_INSTANCE* node) { return AsNode(node)->GetNext(); }
} // namespace

// Both ownership flags start false, so the destructor leaves the record alone until other code
// marks it as owned or decoded.
T_INSTANCE::T_INSTANCE()
    : m_AnimRecord(nullptr), m_AnimTime(0.0f), m_Record(nullptr), m_Name(nullptr), m_OwnsRecord(false),
      m_Next(nullptr), m_AnimRate(30.0f), m_ListLink(nullptr), m_DecodedRecord(false), m_OwnTracks(nullptr) {}

T_INSTANCE::~T_INSTANCE() {
    // The children do not go with the node. Its record does when it holds one of its
    // own still (ReleaseRecord, which copies get before they are deleted, frees it and
    // clears the pointer) or one decoded from an archive's bytes, which stands for those
    // bytes.
    if (m_DecodedRecord || m_OwnsRecord) {
        delete m_Record;
        m_Record = nullptr;
    }
    FreeKeyframeTracks(m_OwnTracks);
    delete m_MaterialOverrides;
}

void T_INSTANCE::AddMaterialOverride(const PCMaterial* original, PCMaterial* copy) {
    if (original == nullptr || copy == nullptr) return;
    if (m_MaterialOverrides == nullptr) m_MaterialOverrides = new MaterialOverrides;
    m_MaterialOverrides->Add(original, copy);
}

PCMaterial* T_INSTANCE::FindMaterialOverride(const PCMaterial* original) {
    int depth = 0;
    // At most 256 nodes are examined, this one included, so the climb ends even if the parent
    // links form a loop. The nearest holder wins: a copy on this node hides one for the same
    // original higher up.
    for (T_INSTANCE* node = this; node && depth < 256; node = node->GetParent(), ++depth) {
        if (node->m_MaterialOverrides) {
            if (PCMaterial* copy = node->m_MaterialOverrides->Find(original)) return copy;
        }
    }
    return nullptr;
}

bool T_INSTANCE::HasMaterialOverrides() {
    int depth = 0;
    for (T_INSTANCE* node = this; node && depth < 256; node = node->GetParent(), ++depth) {
        if (node->m_MaterialOverrides && !node->m_MaterialOverrides->IsEmpty()) return true;
    }
    return false;
}

void T_INSTANCE::TakeKeyframeTracks(KeyframeTracks* tracks) {
    // Handing over the block already held must not free it, since both fields are about to point
    // at it again. Null frees the old block and leaves the node without an animation record.
    if (m_OwnTracks != tracks) {
        FreeKeyframeTracks(m_OwnTracks);
    }
    m_OwnTracks = tracks;
    m_AnimRecord = tracks;
}

// ---- Drawing and passing on ------------------------------------------------------------

bool T_INSTANCE::Draw() {
    if (!AsNode(this)->GetDrawChildren()) {
        return false;
    }
    // What a child's Draw returns is ignored; the result speaks for this node's flag alone.
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            c->Draw();
        }
    }
    return true;
}

void T_INSTANCE::ApplyMaterialColour(const TrafficColour* colour, int32_t index) {
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            c->ApplyMaterialColour(colour, index);
        }
    }
}

void T_INSTANCE::SetTextureFrameOffset(int32_t offset) {
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            c->SetTextureFrameOffset(offset);
        }
    }
}

int32_t T_INSTANCE::GetLODInfo(uint8_t* a, uint8_t* b, uint8_t* c) {
    for (uint8_t* out : {a, b, c}) {
        if (out) {
            *out = 255;
        }
    }
    return 0;
}

// ---- Tree queries ------------------------------------------------------------------------

int32_t T_INSTANCE::CountSubtree() {
    int32_t n = 1;
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        n += c->CountSubtree();
    }
    return n;
}

// Skips whole child subtrees by their size instead of visiting each node. With n = 3 and a first
// child whose subtree has 2 nodes, n drops to 2 for this node, then to 0 past that child, and the
// second child is returned. An n past the end, or a negative one, gives null.
T_INSTANCE* T_INSTANCE::GetSubtreeNode(int32_t n) {
    if (n == 0) {
        return this;
    }
    --n;
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        const int32_t count = c->CountSubtree();
        if (n < count) {
            return c->GetSubtreeNode(n);
        }
        n -= count;
    }
    return nullptr;
}

T_INSTANCE* T_INSTANCE::GetChild(int32_t i) {
    int32_t k = 0;
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c), ++k) {
        if (k == i) {
            return c;
        }
    }
    return nullptr;
}

T_INSTANCE* T_INSTANCE::FindChild(const char* name) {
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        // A child's name is tested before its descendants', and its descendants before its next
        // sibling. AddChild links at the front, so of two siblings with the same name the later
        // added one is found.
        if (StrEqualNoCase(c->GetName(), name)) {
            return c;
        }
        if (T_INSTANCE* found = c->FindChild(name)) {
            return found;
        }
    }
    return nullptr;
}

T_INSTANCE* T_INSTANCE::NextInSubtree(T_INSTANCE* node) {
    if (node == nullptr) {
        return this;
    }
    if (GetChildCount() == 0) {
        return nullptr;
    }
    if (T_INSTANCE* first = FirstChild(node)) {
        return first;
    }
    // The siblings of this node lie outside the subtree, so neither this step nor the climb below
    // may follow its next link. For children A and B, where A has a child A1, the walk gives this
    // node, A, A1, B, null: from A1 the climb reaches A and takes its sibling B.
    if (node != this) {
        if (T_INSTANCE* next = NextInstanceOf(node)) {
            return next;
        }
    }
    for (T_INSTANCE* p = node->GetParent(); p != nullptr && p != this && node != this; p = p->GetParent()) {
        if (T_INSTANCE* next = NextInstanceOf(p)) {
            return next;
        }
    }
    return nullptr;
}

bool T_INSTANCE::IsEnabledUnder(T_INSTANCE* ancestor) {
    for (T_INSTANCE* n = this; n != nullptr; n = n->GetParent()) {
        // The ancestor is compared before its flag is read, so its own state does not matter, and
        // a node asked about itself answers true. A null ancestor is never met and gives false.
        if (n == ancestor) {
            return true;
        }
        if (!n->IsEnabled()) {
            return false;
        }
    }
    return false;
}

// ---- Tree editing ------------------------------------------------------------------------

void T_INSTANCE::Enable() {
    if (GetParent() == nullptr) {
        return;
    }
    AsNode(this)->SetEnabledFlag();
    if (IsAnimated()) {
        SetTakesPartInAnim(true);
    }
}

void T_INSTANCE::Disable() {
    if (GetParent() == nullptr) {
        return;
    }
    AsNode(this)->ClearEnabledFlag();
    if (IsAnimated()) {
        SetTakesPartInAnim(false);
    }
}

void T_INSTANCE::AddChild(T_INSTANCE* child) {
    if (child == nullptr || m_Record == nullptr) {
        DebugPrint("ERROR: AddChild without a child or without a record\n");
        return;
    }
    if (child->IsEnabled()) {
        DebugPrint("ERROR: Trying to do AddChild() twice with the same child.  Use child->RemoveMe() first.\n");
        return;
    }
    T_NODE* self = AsNode(this);
    T_NODE* node = AsNode(child);
    // The child must take over the old head before the head is replaced, or the existing children
    // would be lost. Adding A and then B leaves the order B, A.
    node->SetNext(self->GetFirstChild());
    self->SetFirstChild(child);
    self->SetChildCount(self->GetChildCount() + 1);
    node->SetParent(this);
    node->OnAttach();
    // Comes after SetParent because Enable does nothing on a node without a parent.
    child->Enable();
}

void T_INSTANCE::RemoveChild(T_INSTANCE* child) {
    if (child == nullptr) {
        DebugPrint("T_INSTANCE::RemoveChild WARNING removing NULL child\n");
        return;
    }
    T_NODE* self = AsNode(this);
    T_NODE* node = AsNode(child);
    child->Disable();
    node->OnDetach();
    if (self->GetFirstChild() == child) {
        // The child's next link is still intact here, which lets the list close over the gap.
        self->SetFirstChild(node->GetNext());
    } else {
        T_INSTANCE* c = self->GetFirstChild();
        while (c != nullptr && NextInstanceOf(c) != child) {
            c = NextInstanceOf(c);
        }
        if (c == nullptr) {
            return;
        }
        AsNode(c)->SetNext(node->GetNext());
    }
    self->SetChildCount(self->GetChildCount() - 1);
}

void T_INSTANCE::RemoveMe() {
    if (T_INSTANCE* parent = GetParent()) {
        parent->RemoveChild(this);
    }
}

// ---- Animation time ----------------------------------------------------------------------

int32_t T_INSTANCE::GetAnimLength() { return m_AnimRecord ? m_AnimRecord->length : 0; }

void T_INSTANCE::SetAnimLength(int32_t length) {
    if (m_AnimRecord == nullptr) {
        return;
    }
    // The stored length is 16 bits wide, so the value is clamped rather than wrapped: 40000
    // becomes 32767. It is written into the track block itself, so any node pointing at the same
    // block sees the new length.
    m_AnimRecord->length = static_cast<int16_t>(length < -32768 ? -32768 : length > 32767 ? 32767 : length);
}

// Looks at direct children without recursing, and leaves out this node's own length.
int32_t T_INSTANCE::GetMaxChildAnimLength() {
    int32_t longest = 0;
    if (!AsNode(this)->GetDrawChildren()) {
        return 0;
    }
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            const int32_t length = c->GetAnimLength();
            if (length > longest) {
                longest = length;
            }
        }
    }
    return longest;
}

void T_INSTANCE::SetAnimTime(float /*time*/) { m_AnimTime = 0.0f; }

void T_INSTANCE::SetAnimTimeTree(float time) {
    SetAnimTime(time);
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        // A child that fails this test keeps its time, and so does everything below it.
        if (c->IsEnabled() && AsNode(c)->TakesPartInAnim()) {
            c->SetAnimTimeTree(time);
        }
    }
}

float T_INSTANCE::GetMaxAnimTime() {
    float latest = GetAnimTime();
    if (AsNode(this)->GetDrawChildren()) {
        for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
            if (c->IsEnabled() && AsNode(c)->TakesPartInAnim()) {
                const float t = c->GetMaxAnimTime();
                if (t > latest) {
                    latest = t;
                }
            }
        }
    }
    return latest;
}

// Disabled children are passed over with their subtrees and keep their old setting; enabling them
// later does not bring it up to date.
void T_INSTANCE::SetAnimatedTree(bool animated) {
    AsNode(this)->SetAnimated(animated);
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            c->SetAnimatedTree(animated);
        }
    }
}

void T_INSTANCE::SetKeyframedTree(bool keyframed) {
    AsNode(this)->SetKeyframed(keyframed);
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            c->SetKeyframedTree(keyframed);
        }
    }
}

void T_INSTANCE::SetAnimRateTree(float rate) {
    SetAnimRate(rate);
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            c->SetAnimRateTree(rate);
        }
    }
}

void T_INSTANCE::AdvanceAnim(float dt) {
    // These conditions guard this node's own clock alone; the child loop below runs in any case,
    // so matrices are refreshed even when time stands still.
    if (HasAnim() && IsAnimated() && !AsNode(this)->IsDrivenByParent() && !g_SceneAnimFrozen && dt > 0.0f) {
        // An animation shorter than one frame (a length stored negative, or set to 0
        // at run time) does not advance: its time stays.
        const float length = static_cast<float>(GetAnimLength());
        if (length >= 1.0f) {
            // The rate comes from the virtual GetAnimRate, whose base body answers 0, not from
            // m_AnimRate. At 30 frames per second, time 39, dt 0.1 and length 40, the sum 42 wraps
            // to 2. A time exactly equal to the length wraps to 0.
            float time = m_AnimTime + GetAnimRate() * dt;
            if (length <= time) {
                time = std::fmod(time, length);
            }
            SetAnimTimeTree(time);
        }
    }
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsEnabled()) {
            // The child's matrix is refreshed before the call goes deeper, because its own
            // children are then updated from it.
            c->UpdateFromParent();
            c->AdvanceAnim(dt);
        }
    }
}

// One index is shared by the whole recursion and moves on only when a name matches, so entries
// must come in the order this walk meets the nodes. An entry that no later node matches holds back
// those after it. Once the index reaches the count, the range check ends the remaining calls at
// once.
void T_INSTANCE::BindAnimations(AnimationSet* set, int32_t* index) {
    if (set == nullptr || index == nullptr) {
        return;
    }
    const int32_t count = set->GetEntryCount();
    if (*index < 0 || *index >= count) {
        return;
    }
    void* object = set->GetEntryObject(*index);
    // An entry that carries an object is bound to bones only; another kind of node passes it on to
    // its bone children without using it up.
    if (object == nullptr || IsBone()) {
        if (StrEqualNoCase(set->GetEntryName(*index), GetName())) {
            if (object != nullptr) {
                SetAnimObject(object);
            } else {
                SetAnimRecord(set->GetEntryRecord(*index));
            }
            if (++*index == count) {
                return;
            }
        }
    }
    for (T_INSTANCE* c = FirstChild(this); c; c = NextInstanceOf(c)) {
        if (c->IsBone()) {
            c->BindAnimations(set, index);
        }
    }
}

// ---- Light block ---------------------------------------------------------------------------

void T_INSTANCE::GetLightColour(int32_t* r, int32_t* g, int32_t* b) {
    *r = 255;
    *g = 255;
    *b = 255;
}

void T_INSTANCE::GetLightColourAt(float distance, int32_t* r, int32_t* g, int32_t* b) {
    const int32_t mode = GetLightFalloffMode();
    GetLightColour(r, g, b);
    if (mode != 1 && mode != 2) {
        // Mode 0, and any mode this program does not know, is the plain colour.
        return;
    }
    const float d = distance - GetLightFalloffStart();
    // Up to the falloff start the full colour stands, which also keeps zero out of the division
    // below.
    if (!(d > 0.0f)) {
        return;
    }
    float factor = mode == 1 ? 1.0f / d : 1.0f / (d * d);
    // Less than one unit past the start the quotient exceeds 1 and would brighten the light.
    // Further out it dims: with start 10 and distance 14, d is 4, so 255 becomes 63 in mode 1 and
    // 15 in mode 2, fractions cut off.
    if (factor > 1.0f) {
        factor = 1.0f;
    }
    // The channels are 0..255 and the factor at most 1: the products fit an integer.
    *r = static_cast<int32_t>(static_cast<float>(*r) * factor);
    *g = static_cast<int32_t>(static_cast<float>(*g) * factor);
    *b = static_cast<int32_t>(static_cast<float>(*b) * factor);
}
