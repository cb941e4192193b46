#pragma once
// T_NODE: the concrete scene node. It keeps its flags, matrices, box and links in a
// node record (NodeRecord.h), adds the record accessors the tree operations use, the
// matrix group, the record's life cycle (share from an archive, reset, copy, clone,
// release) and the scheme by which an archive hands one tree out several times: the
// master, and copies chained from it (ReleaseCopy, DeleteCopies).
//
// Every matrix operation of a node without a record does nothing.

#include "scene/NodeRecord.h"
#include "scene/T_INSTANCE.h"

#include <cstdint>

class ChunkCursor;

class T_NODE : public T_INSTANCE {
public:
    T_NODE();
    ~T_NODE() override;

    // ---- Base operations whose bodies the node supplies ------------------------------
    void SetDrawChildren(bool draw) override;
    // Passed to every child (enabled or not), then to the attached node.
    void SetMinLOD(int32_t level) override;
    void SetLODDistances(float a, float b, float c) override;
    // Each non-null output 255, then the smallest of the children's; returns the
    // largest of their results (0 without children).
    int32_t GetLODInfo(uint8_t* a, uint8_t* b, uint8_t* c) override;

    // Sets the local matrix; a node that is not enabled takes it as its world matrix too.
    void SetMatrix(const float* matrix) override;
    void SetPosition(const Vec3& position) override;
    void SetRotation(const float* matrix) override;
    // Enabled under a parent: local = m x inverse(parent's world); otherwise both = m.
    void SetWorldMatrix(const float* matrix) override;
    // The local matrix when enabled, the world matrix otherwise.
    void GetMatrix(float* matrix) override;
    void GetPosition(Vec3* position) override;
    void GetRotation(float* rows) override;
    void GetWorldMatrix(float* matrix) override;
    void GetWorldPosition(Vec3* position) override;
    // world = local x parent's world, one level, unless the node uses its parent's matrix.
    void UpdateFromParent() override;
    // Rebuilds the world matrices from the root down to this enabled node.
    void UpdateWorldMatrix() override;

    int32_t GetChildCount() override;
    T_INSTANCE* GetParent() override;
    bool IsEnabled() override;
    // The attached node takes this node's draw-children flag and matrices, and its
    // subtree's world matrices are refreshed; returns it (null without one).
    T_INSTANCE* SyncAttached() override;
    T_INSTANCE* GetAttached() override;
    void SetTakesPartInAnim(bool takesPart) override;
    void SetAnimRate(float rate) override;
    bool IsAnimated() override;
    bool GetBounds(Vec3* min, Vec3* max) override;
    // Aims a projector from its position at the subtree's oriented box (field of view
    // the box's angular size, aspect 1.0), stores the intensity (clamped to 1) as its
    // strength and fills its list with the subtree (DrawToProjector). False, and the
    // projector untouched, for an intensity of 0 or less.
    bool ProjectOnto(Projector* projector, float intensity) override;
    // A copy with its own record (CopyInto), chained into this node's copies.
    T_INSTANCE* Clone() override;
    const char* GetName() override;
    float GetAnimRate() override;

    // ---- Operations the node adds ------------------------------------------------------
    // Links a child at the end of the child list; sets neither its parent nor the count
    // (the archive loader does both).
    virtual void AppendChild(T_INSTANCE* child);
    // Frees the record when the node owns it.
    virtual void ReleaseRecord();
    virtual void SetDrivenByParent();
    virtual bool IsKeyframed();
    virtual bool UpdateChildWorldMatrices();
    // Takes the record from an archive's bytes at the cursor (decoded, kept while the
    // node lives) and moves the cursor past it; the node is enabled unless the stored
    // parent is -1. False when the bytes are fewer than GetRecordSize or memory is short.
    virtual bool ShareRecord(ChunkCursor* cursor);
    virtual T_INSTANCE* GetFirstChild();
    virtual T_INSTANCE* GetNext();
    virtual void SetFirstChild(T_INSTANCE* child);
    virtual void SetNext(T_INSTANCE* next);
    virtual void SetParent(T_INSTANCE* parent);
    virtual void SetChildCount(int32_t count);
    virtual void SetEnabledFlag();
    virtual void ClearEnabledFlag();
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual bool IsDrivenByParent();
    virtual bool GetDrawChildren();
    virtual bool TakesPartInAnim();
    virtual bool UsesParentMatrix();
    // Copy the record's matrices out (returning the destination) or in.
    virtual float* GetWorld(float* matrix);
    virtual void SetWorld(const float* matrix);
    virtual float* GetLocal(float* matrix);
    virtual void SetLocal(const float* matrix);
    virtual bool IsInUse();
    virtual void SetInUse(bool inUse = true);
    virtual void SetKeyframed(bool keyframed);
    // Only with an animation of at least one frame: true sets bit 29 (and bit 30 when
    // enabled under an animated parent), false clears both.
    virtual void SetAnimated(bool animated);
    virtual bool DrawToProjector(Projector* projector);
    // Fills a skin's bone palette (`count` matrices of 16 floats) with the skin's bind
    // matrix `m`: bones write their entries; every node passes the call to all its
    // children, enabled or not.
    virtual void BuildBonePalette(float* palette, int32_t count, const float* m);
    // Clears the copies link, flags, links and child count, and the animation record,
    // time and next sibling; matrices and box stay.
    virtual void Reset();
    // Gives `target` (a node of the same class with a record) this node's flags,
    // matrices, box, name and rate, chains it into this node's copies, disabled and
    // without parent, with a clone of the attached node and clones of the children
    // (added in list order, so the copy's list runs the other way).
    virtual void CopyInto(T_INSTANCE* target);

    // ---- The record's class --------------------------------------------------------------
    // The bytes of the class's record in an archive.
    virtual uint32_t GetRecordSize() const { return NODE_RECORD_SIZE; }
    virtual NodeRecord* NewRecord() const;
    // Reads the class's record from `bytes` (at least GetRecordSize of them).
    virtual void ReadRecord(const uint8_t* bytes, NodeRecord* record) const;

    // ---- Masters and copies (non-virtual) ---------------------------------------------
    // Returns a handed-out node: the master itself clears its in-use bit; a copy in the
    // master's chain is unlinked, its record released and the copy deleted. False (and
    // nothing changes) for any other node.
    static bool ReleaseCopy(T_INSTANCE* master, T_INSTANCE* node);
    // Deletes every copy in the master's chain (after releasing its record).
    static void DeleteCopies(T_INSTANCE* master);
    // Frees a copy that master->Clone() made: taken out of the master's chain first, so
    // that the archive's unload does not free it again; a node in no chain is deleted.
    // Nothing for null or the master itself.
    static void FreeCopy(T_INSTANCE* master, T_INSTANCE* copy);
    bool HasKeyframedDescendant();
    // The world matrix with its 3 x 3 part orthonormalised and its first and third rows
    // negated (a half turn about the node's up axis); the translation stays.
    void GetWorldMatrixHalfTurn(float* out);

    // A record of the node's own for a node built in code; false without memory.
    bool CreateRecord();
    NodeRecord* GetRecord() const { return m_Record; }
    uint32_t GetFlags() const;
    void ModifyFlags(uint32_t clear, uint32_t set);
    void SetAttached(T_INSTANCE* attached);
    // Empties the child list without touching the children (unloading: parents do not
    // own their children).
    void ClearChildList();

protected:
    // Clone for a class: null without a record or memory; otherwise a new node of the
    // class with a record of its own, filled by CopyInto.
    template <class Node>
    T_INSTANCE* CloneAs();
};

inline T_NODE* AsNode(T_INSTANCE* instance) { return static_cast<T_NODE*>(instance); }

template <class Node>
T_INSTANCE* T_NODE::CloneAs() {
    if (m_Record == nullptr) {
        return nullptr;
    }
    Node* copy = new Node;
    if (copy == nullptr) {
        return nullptr;
    }
    if (!copy->CreateRecord()) {
        delete copy;
        return nullptr;
    }
    CopyInto(copy);
    return copy;
}
