/*
 * Keeps the state of a scene node in a NodeRecord, either decoded from archive bytes by
 * ShareRecord or made empty by CreateRecord, and works on it through null-checked accessors. The
 * record links nodes into a tree of parent, first child and siblings, and chains a node's copies
 * for later release. NODE_ENABLED decides which matrix counts: an enabled node is placed by its
 * local matrix relative to its parent, any other by its world matrix. Changing a local matrix does
 * not refresh the world matrix of an enabled node, so UpdateFromParent or UpdateWorldMatrix must
 * follow.
 */
#include "scene/T_NODE.h"

#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"

#include <cstring>

namespace {

void Copy16(float* to, const float* from) { memcpy(to, from, 16 * sizeof(float)); }

} // namespace

void DecodeNodeRecord(const uint8_t* bytes, NodeRecord* r) {
    r->copies = nullptr;
    r->flags = ReadLE32(bytes + 4);
    // The two matrices lie back to back, world at 8 to 71 and local at 72 to 135. The box follows
    // with 12 bytes for each corner and ends at 160, where the references begin.
    for (int i = 0; i < 16; ++i) {
        r->world[i] = ReadLEFloat(bytes + 8 + 4 * i);
        r->local[i] = ReadLEFloat(bytes + 72 + 4 * i);
    }
    for (int i = 0; i < 3; ++i) {
        r->boxMin[i] = ReadLEFloat(bytes + 136 + 4 * i);
        r->boxMax[i] = ReadLEFloat(bytes + 148 + 4 * i);
    }
    // The links start out empty. The references stored at +160 to +172 are not pointers and are
    // read separately by ReadNodeRecordRefs.
    r->attached = nullptr;
    r->parent = nullptr;
    r->childCount = 0;
    r->firstChild = nullptr;
}

NodeRecordRefs ReadNodeRecordRefs(const uint8_t* bytes) {
    return NodeRecordRefs{ReadLES32(bytes + 160), ReadLES32(bytes + 164), ReadLES32(bytes + 168),
                          ReadLES32(bytes + 172)};
}

T_NODE::T_NODE() = default;

// Frees no record: an owned one has to go through ReleaseRecord before the node is deleted, as
// ReleaseCopy and DeleteCopies do.
T_NODE::~T_NODE() = default;

// ---- The record ------------------------------------------------------------------------

NodeRecord* T_NODE::NewRecord() const { return new NodeRecord; }

void T_NODE::ReadRecord(const uint8_t* bytes, NodeRecord* record) const { DecodeNodeRecord(bytes, record); }

bool T_NODE::ShareRecord(ChunkCursor* cursor) {
    // The size, NewRecord and ReadRecord are all virtual and must describe the same layout; a mesh
    // instance asks for 276 bytes here. On failure the cursor and the present record stay as they
    // were.
    if (cursor == nullptr || !cursor->Has(GetRecordSize())) {
        DebugPrint("ERROR: node record of %u bytes expected\n", GetRecordSize());
        return false;
    }
    NodeRecord* record = NewRecord();
    if (record == nullptr) {
        DebugPrint("ERROR: no memory for a node record\n");
        return false;
    }
    ReadRecord(cursor->Here(), record);
    // The stored enabled bit is overruled by the parent reference: a node without a parent (-1)
    // starts disabled and is placed by its world matrix, any other starts enabled.
    if (ReadNodeRecordRefs(cursor->Here()).parent == -1) {
        record->flags &= ~NODE_ENABLED;
    } else {
        record->flags |= NODE_ENABLED;
    }
    // Either flag means the old record was allocated by this node. It is dropped only now, when
    // the new one is complete.
    if (m_OwnsRecord || m_DecodedRecord) {
        delete m_Record;
    }
    m_Record = record;
    // Marked as decoded and not as owned, so ReleaseRecord leaves this record alone; the next
    // ShareRecord or CreateRecord deletes it.
    m_OwnsRecord = false;
    m_DecodedRecord = true;
    cursor->Skip(GetRecordSize());
    return true;
}

bool T_NODE::CreateRecord() {
    NodeRecord* record = NewRecord();
    if (record == nullptr) {
        return false;
    }
    if (m_OwnsRecord || m_DecodedRecord) {
        delete m_Record;
    }
    m_Record = record;
    m_OwnsRecord = true;
    m_DecodedRecord = false;
    // Reset is virtual and works on m_Record, so it has to run after the record is attached. The
    // node comes out with no flags set, neither enabled nor drawing.
    Reset();
    return true;
}

void T_NODE::ReleaseRecord() {
    // A decoded record stays attached and usable; only one made by CreateRecord is deleted.
    if (m_OwnsRecord) {
        delete m_Record;
        m_Record = nullptr;
        m_OwnsRecord = false;
    }
}

void T_NODE::Reset() {
    // Links are dropped, not followed: children, attached node and copies are not freed. The
    // matrices, box, name and animation rate keep their values.
    if (m_Record) {
        m_Record->copies = nullptr;
        m_Record->flags = 0;
        m_Record->attached = nullptr;
        m_Record->parent = nullptr;
        m_Record->childCount = 0;
        m_Record->firstChild = nullptr;
    }
    m_AnimRecord = nullptr;
    m_AnimTime = 0.0f;
    m_Next = nullptr;
}

// Without a record the flags read as 0, so the flag queries answer false, except TakesPartInAnim,
// whose bit is inverted and which answers true.
uint32_t T_NODE::GetFlags() const { return m_Record ? m_Record->flags : 0; }

void T_NODE::ModifyFlags(uint32_t clear, uint32_t set) {
    if (m_Record) {
        // Clearing comes before setting, so a bit given in both masks ends up set. The bool
        // setters rely on this: they clear their bit each time and set it again for true.
        m_Record->flags = (m_Record->flags & ~clear) | set;
    }
}

// ---- Accessors ------------------------------------------------------------------------------

T_INSTANCE* T_NODE::GetFirstChild() { return m_Record ? m_Record->firstChild : nullptr; }
T_INSTANCE* T_NODE::GetNext() { return m_Next; }
void T_NODE::SetNext(T_INSTANCE* next) { m_Next = next; }

void T_NODE::SetFirstChild(T_INSTANCE* child) {
    if (m_Record) {
        m_Record->firstChild = child;
    }
}

void T_NODE::SetParent(T_INSTANCE* parent) {
    if (m_Record) {
        m_Record->parent = parent;
    }
}

// A plain store: neither this count nor the parent link is kept in step by AppendChild or
// SetFirstChild, so the caller has to set them.
void T_NODE::SetChildCount(int32_t count) {
    if (m_Record) {
        m_Record->childCount = count;
    }
}

void T_NODE::SetAttached(T_INSTANCE* attached) {
    if (m_Record) {
        m_Record->attached = attached;
    }
}

int32_t T_NODE::GetChildCount() { return m_Record ? m_Record->childCount : 0; }
T_INSTANCE* T_NODE::GetParent() { return m_Record ? m_Record->parent : nullptr; }
T_INSTANCE* T_NODE::GetAttached() { return m_Record ? m_Record->attached : nullptr; }
const char* T_NODE::GetName() { return m_Name; }
float T_NODE::GetAnimRate() { return m_AnimRate; }
void T_NODE::SetAnimRate(float rate) { m_AnimRate = rate; }

void T_NODE::SetEnabledFlag() { ModifyFlags(0, NODE_ENABLED); }
void T_NODE::ClearEnabledFlag() { ModifyFlags(NODE_ENABLED, 0); }
bool T_NODE::IsEnabled() { return (GetFlags() & NODE_ENABLED) != 0; }
bool T_NODE::IsInUse() { return (GetFlags() & NODE_IN_USE) != 0; }
void T_NODE::SetInUse(bool inUse) { ModifyFlags(NODE_IN_USE, inUse ? NODE_IN_USE : 0); }
bool T_NODE::GetDrawChildren() { return (GetFlags() & NODE_DRAW_CHILDREN) != 0; }
void T_NODE::SetDrawChildren(bool draw) { ModifyFlags(NODE_DRAW_CHILDREN, draw ? NODE_DRAW_CHILDREN : 0); }
bool T_NODE::UsesParentMatrix() { return (GetFlags() & NODE_USES_PARENT_MATRIX) != 0; }
bool T_NODE::IsKeyframed() { return (GetFlags() & NODE_KEYFRAMED) != 0; }
void T_NODE::SetKeyframed(bool keyframed) { ModifyFlags(NODE_KEYFRAMED, keyframed ? NODE_KEYFRAMED : 0); }
bool T_NODE::IsAnimated() { return (GetFlags() & NODE_ANIMATED) != 0; }
bool T_NODE::IsDrivenByParent() { return (GetFlags() & NODE_DRIVEN_BY_PARENT) != 0; }
void T_NODE::SetDrivenByParent() { ModifyFlags(0, NODE_DRIVEN_BY_PARENT); }
bool T_NODE::TakesPartInAnim() { return (GetFlags() & NODE_NOT_TAKING_PART) == 0; }

void T_NODE::SetTakesPartInAnim(bool takesPart) {
    ModifyFlags(NODE_NOT_TAKING_PART, takesPart ? 0 : NODE_NOT_TAKING_PART);
}

void T_NODE::SetAnimated(bool animated) {
    // Without an animation of at least length 1 the call changes nothing, not even when switching
    // off.
    if (m_AnimRecord == nullptr || GetAnimLength() < 1) {
        return;
    }
    if (!animated) {
        ModifyFlags(NODE_ANIMATED | NODE_DRIVEN_BY_PARENT, 0);
        return;
    }
    ModifyFlags(0, NODE_ANIMATED);
    T_INSTANCE* parent = GetParent();
    // Looks at the parent's flag as it is at this moment, so animation must be switched on from
    // the top of the tree downwards for the children to be marked as driven.
    if (IsEnabled() && parent != nullptr && (AsNode(parent)->GetFlags() & NODE_ANIMATED)) {
        ModifyFlags(0, NODE_DRIVEN_BY_PARENT);
    }
}

bool T_NODE::GetBounds(Vec3* min, Vec3* max) {
    if (m_Record == nullptr) {
        return false;
    }
    // Either pointer may be null to skip that corner. Without a record both outputs are left as
    // they were.
    if (min) {
        *min = Vec3{m_Record->boxMin[0], m_Record->boxMin[1], m_Record->boxMin[2]};
    }
    if (max) {
        *max = Vec3{m_Record->boxMax[0], m_Record->boxMax[1], m_Record->boxMax[2]};
    }
    return true;
}

// Hands back the pointer it was given, not one into the record. Without a record the caller's
// values are unchanged.
float* T_NODE::GetWorld(float* matrix) {
    if (m_Record && matrix) {
        Copy16(matrix, m_Record->world);
    }
    return matrix;
}

// Writes the world matrix and nothing else; the local matrix is not adapted, and for an enabled
// node the next update from the parent overwrites it.
void T_NODE::SetWorld(const float* matrix) {
    if (m_Record && matrix) {
        Copy16(m_Record->world, matrix);
    }
}

float* T_NODE::GetLocal(float* matrix) {
    if (m_Record && matrix) {
        Copy16(matrix, m_Record->local);
    }
    return matrix;
}

void T_NODE::SetLocal(const float* matrix) {
    if (m_Record && matrix) {
        Copy16(m_Record->local, matrix);
    }
}

// ---- The matrix group -------------------------------------------------------------------

void T_NODE::SetMatrix(const float* matrix) {
    if (m_Record == nullptr || matrix == nullptr) {
        return;
    }
    Copy16(m_Record->local, matrix);
    // Without a parent in play the two matrices are the same. An enabled node's world matrix stays
    // as it was until it is next updated from the parent.
    if (!IsEnabled()) {
        Copy16(m_Record->world, matrix);
    }
}

void T_NODE::SetPosition(const Vec3& position) {
    if (m_Record == nullptr) {
        return;
    }
    float m[16];
    // Starts from the matrix in force so that rotation and scale survive; elements 12 to 14 are
    // the translation row.
    GetMatrix(m);
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    m[15] = 1.0f;
    SetMatrix(m);
}

void T_NODE::SetRotation(const float* matrix) {
    if (m_Record == nullptr || matrix == nullptr) {
        return;
    }
    float m[16];
    GetMatrix(m);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Only the upper 3 by 3 part is replaced, so position and fourth column stay. The
            // input is read with four floats to a row, not as nine packed values.
            m[row * 4 + column] = matrix[row * 4 + column];
        }
    }
    SetMatrix(m);
}

void T_NODE::SetWorldMatrix(const float* matrix) {
    if (m_Record == nullptr || matrix == nullptr) {
        return;
    }
    T_INSTANCE* parent = GetParent();
    NodeRecord* parentRecord = parent ? AsNode(parent)->GetRecord() : nullptr;
    if (IsEnabled() && parentRecord != nullptr) {
        float inverse[16];
        Copy16(inverse, parentRecord->world);
        Matrix4Invert(inverse);
        // World is local times the parent's world, so local is the wanted world times the parent's
        // inverse: with an unrotated parent at x = 10, a wanted x of 13 gives a local x of 3. The
        // parent's world matrix must be current, and this node's own is not written until the next
        // update.
        g_MatrixMultiply(matrix, inverse, m_Record->local);
        return;
    }
    Copy16(m_Record->local, matrix);
    Copy16(m_Record->world, matrix);
}

void T_NODE::GetMatrix(float* matrix) {
    if (m_Record == nullptr || matrix == nullptr) {
        return;
    }
    // Reads the matrix that places the node: relative to the parent when enabled, in the world
    // otherwise. SetPosition and SetRotation depend on this when they write it back.
    Copy16(matrix, IsEnabled() ? m_Record->local : m_Record->world);
}

void T_NODE::GetPosition(Vec3* position) {
    if (m_Record == nullptr || position == nullptr) {
        return;
    }
    const float* m = IsEnabled() ? m_Record->local : m_Record->world;
    *position = Vec3{m[12], m[13], m[14]};
}

void T_NODE::GetRotation(float* rows) {
    if (m_Record == nullptr || rows == nullptr) {
        return;
    }
    const float* m = IsEnabled() ? m_Record->local : m_Record->world;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Rows are four floats apart, so the buffer must reach at least index 10; elements 3
            // and 7 are not written.
            rows[row * 4 + column] = m[row * 4 + column];
        }
    }
}

void T_NODE::GetWorldMatrix(float* matrix) {
    if (m_Record && matrix) {
        Copy16(matrix, m_Record->world);
    }
}

void T_NODE::GetWorldPosition(Vec3* position) {
    if (m_Record && position) {
        *position = Vec3{m_Record->world[12], m_Record->world[13], m_Record->world[14]};
    }
}

void T_NODE::UpdateFromParent() {
    // Nodes that use the parent's matrix have no world matrix of their own to maintain; drawing
    // reads the parent's for them.
    if (m_Record == nullptr || UsesParentMatrix()) {
        return;
    }
    T_INSTANCE* parent = GetParent();
    NodeRecord* parentRecord = parent ? AsNode(parent)->GetRecord() : nullptr;
    if (parentRecord != nullptr) {
        // A single step that trusts the parent's world matrix, so a tree has to be updated from
        // the top down.
        g_MatrixMultiply(m_Record->local, parentRecord->world, m_Record->world);
    }
}

void T_NODE::UpdateWorldMatrix() {
    // The climb ends at a node that is not enabled or has no parent; its world matrix is taken as
    // it stands.
    if (m_Record == nullptr || !IsEnabled()) {
        return;
    }
    T_INSTANCE* parent = GetParent();
    NodeRecord* parentRecord = parent ? AsNode(parent)->GetRecord() : nullptr;
    if (parentRecord != nullptr) {
        // Ancestors come first, all the way up, because the product below needs the parent's
        // finished world matrix.
        parent->UpdateWorldMatrix();
        g_MatrixMultiply(m_Record->local, parentRecord->world, m_Record->world);
    }
}

void T_NODE::GetWorldMatrixHalfTurn(float* out) {
    if (m_Record == nullptr || out == nullptr) {
        return;
    }
    Copy16(out, m_Record->world);
    Matrix4Orthonormalize(out);
    // Negating the x and z rows turns the node half a circle about its own y axis; the identity
    // becomes a diagonal of -1, 1, -1, 1. Flipping two rows keeps the handedness, and the
    // translation in row 3 is untouched.
    for (int column = 0; column < 4; ++column) {
        out[column] = -out[column];
        out[8 + column] = -out[8 + column];
    }
}

// ---- Children, levels of detail, projection ------------------------------------------------

void T_NODE::AppendChild(T_INSTANCE* child) {
    if (m_Record == nullptr || child == nullptr) {
        return;
    }
    // Cuts the child off from any former siblings, which would otherwise come along into this
    // list. The child must not be in this list already, or those behind it would be lost.
    AsNode(child)->SetNext(nullptr);
    T_INSTANCE* last = m_Record->firstChild;
    if (last == nullptr) {
        m_Record->firstChild = child;
        return;
    }
    while (AsNode(last)->GetNext() != nullptr) {
        last = AsNode(last)->GetNext();
    }
    AsNode(last)->SetNext(child);
}

// Forgets the children without freeing them; their own parent and sibling links remain.
void T_NODE::ClearChildList() {
    if (m_Record) {
        m_Record->firstChild = nullptr;
        m_Record->childCount = 0;
    }
}

bool T_NODE::UpdateChildWorldMatrices() {
    if (!GetDrawChildren()) {
        return false;
    }
    for (T_INSTANCE* c = GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        if (c->IsEnabled()) {
            // Computes no matrix at this level: it passes the call down until it reaches classes,
            // such as T_MESHINSTANCE, that update their children.
            AsNode(c)->UpdateChildWorldMatrices();
        }
    }
    return true;
}

bool T_NODE::DrawToProjector(Projector* projector) {
    if (!GetDrawChildren()) {
        return false;
    }
    for (T_INSTANCE* c = GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        if (c->IsEnabled()) {
            AsNode(c)->DrawToProjector(projector);
        }
    }
    return true;
}

void T_NODE::SetMinLOD(int32_t level) {
    // A plain node has no level of its own, so it just hands the value on, to disabled children as
    // well.
    for (T_INSTANCE* c = GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        c->SetMinLOD(level);
    }
    if (T_INSTANCE* attached = GetAttached()) {
        attached->SetMinLOD(level);
    }
}

void T_NODE::SetLODDistances(float a, float b, float c) {
    for (T_INSTANCE* child = GetFirstChild(); child; child = AsNode(child)->GetNext()) {
        child->SetLODDistances(a, b, c);
    }
    if (T_INSTANCE* attached = GetAttached()) {
        attached->SetLODDistances(a, b, c);
    }
}

int32_t T_NODE::GetLODInfo(uint8_t* a, uint8_t* b, uint8_t* c) {
    uint8_t* outputs[3] = {a, b, c};
    for (uint8_t* out : outputs) {
        if (out) {
            *out = 255;
        }
    }
    int32_t largest = 0;
    for (T_INSTANCE* child = GetFirstChild(); child; child = AsNode(child)->GetNext()) {
        uint8_t values[3] = {255, 255, 255};
        const int32_t result = child->GetLODInfo(&values[0], &values[1], &values[2]);
        // Each distance is the smallest among the children and the result the largest: 20, 40, 60
        // with level 1 and 30, 35, 80 with level 2 give 20, 35, 60 and 2. Without children the
        // distances stay 255 and the result 0.
        for (int i = 0; i < 3; ++i) {
            if (outputs[i] && values[i] < *outputs[i]) {
                *outputs[i] = values[i];
            }
        }
        if (result > largest) {
            largest = result;
        }
    }
    return largest;
}

T_INSTANCE* T_NODE::SyncAttached() {
    T_INSTANCE* attached = GetAttached();
    if (attached == nullptr) {
        return nullptr;
    }
    T_NODE* node = AsNode(attached);
    // The attached node takes over the draw flag and both matrices before its animation is
    // advanced, so that step already sees the new placement. The record is known to exist here,
    // since GetAttached returns null without one.
    node->SetDrawChildren(GetDrawChildren());
    node->SetLocal(m_Record->local);
    node->SetWorld(m_Record->world);
    attached->AdvanceAnim(-1.0f);
    return attached;
}

bool T_NODE::HasKeyframedDescendant() {
    for (T_INSTANCE* c = GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        // Searches depth first and stops at the first hit. The node's own flag is not considered.
        if (AsNode(c)->IsKeyframed() || AsNode(c)->HasKeyframedDescendant()) {
            return true;
        }
    }
    return false;
}

// ---- Copies -----------------------------------------------------------------------------------

void T_NODE::CopyInto(T_INSTANCE* target) {
    T_NODE* copy = AsNode(target);
    // The target needs its record before the call; without one nothing is copied or chained.
    NodeRecord* to = copy ? copy->GetRecord() : nullptr;
    if (m_Record == nullptr || to == nullptr) {
        return;
    }
    to->flags = m_Record->flags;
    Copy16(to->world, m_Record->world);
    Copy16(to->local, m_Record->local);
    memcpy(to->boxMin, m_Record->boxMin, sizeof to->boxMin);
    memcpy(to->boxMax, m_Record->boxMax, sizeof to->boxMax);
    copy->m_Name = m_Name;
    // The copy goes in directly behind this node: with A already there, copying B gives master, B,
    // A. Copying a copy extends the same chain, so the master still reaches every member.
    to->copies = m_Record->copies;
    m_Record->copies = target;
    to->parent = nullptr;
    // The copy has no parent yet, so it must not count as enabled. Its flags were taken over whole
    // above, which makes this step necessary.
    to->flags &= ~NODE_ENABLED;
    copy->m_AnimRate = m_AnimRate;
    // The attached node and the children are cloned, not shared, so the copy gets a whole subtree
    // of its own.
    to->attached = m_Record->attached ? m_Record->attached->Clone() : nullptr;
    to->childCount = 0;
    to->firstChild = nullptr;
    for (T_INSTANCE* c = GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        T_INSTANCE* child = c->Clone();
        if (child == nullptr) {
            DebugPrint("ERROR: no memory to copy child \"%s\" of \"%s\"\n", c->GetName() ? c->GetName() : "",
                       m_Name ? m_Name : "");
            // A child that can't be cloned is left out and the others still follow, so a copy may
            // have fewer children than its source.
            continue;
        }
        target->AddChild(child);
    }
}

T_INSTANCE* T_NODE::Clone() { return CloneAs<T_NODE>(); }

void T_NODE::BuildBonePalette(float* palette, int32_t count, const float* m) {
    for (T_INSTANCE* c = GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        AsNode(c)->BuildBonePalette(palette, count, m);
    }
}

bool T_NODE::ReleaseCopy(T_INSTANCE* master, T_INSTANCE* node) {
    T_NODE* m = AsNode(master);
    if (m == nullptr || m->GetRecord() == nullptr || node == nullptr) {
        return false;
    }
    // The master is not deleted; it is merely marked as free for use again.
    if (node == master) {
        m->SetInUse(false);
        return true;
    }
    // Holds the record whose copies field points at c. Starting with the master's own record lets
    // the first copy be unlinked in the same way as later ones.
    NodeRecord* previous = m->GetRecord();
    for (T_INSTANCE* c = previous->copies; c != nullptr;) {
        NodeRecord* record = AsNode(c)->GetRecord();
        if (record == nullptr) {
            return false;
        }
        if (c == node) {
            // The link must be bridged before ReleaseRecord, which may delete the record that
            // holds it.
            previous->copies = record->copies;
            AsNode(c)->ReleaseRecord();
            delete c;
            return true;
        }
        previous = record;
        c = record->copies;
    }
    return false;
}

void T_NODE::FreeCopy(T_INSTANCE* master, T_INSTANCE* copy) {
    // The master is left entirely alone here, whereas ReleaseCopy would clear its in-use flag.
    if (copy == nullptr || copy == master) return;
    // A false result means the node was not found in the master's chain, so nothing has deleted it
    // yet.
    if (!ReleaseCopy(master, copy)) delete copy;
}

void T_NODE::DeleteCopies(T_INSTANCE* master) {
    T_NODE* m = AsNode(master);
    if (m == nullptr || m->GetRecord() == nullptr) {
        return;
    }
    T_INSTANCE* c = m->GetRecord()->copies;
    // Emptied before the walk, so the master does not point at deleted copies.
    m->GetRecord()->copies = nullptr;
    while (c != nullptr) {
        NodeRecord* record = AsNode(c)->GetRecord();
        // The next copy is read while the record still exists. A copy without a record ends the
        // walk, since the chain runs through the records.
        T_INSTANCE* next = record ? record->copies : nullptr;
        AsNode(c)->ReleaseRecord();
        delete c;
        c = next;
    }
}
