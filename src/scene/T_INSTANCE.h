#pragma once
// T_INSTANCE: the base of every scene node (vehicles, buildings, characters, props,
// lights, cameras, emitters are trees of them). It declares what game code calls on a
// node (drawing, level of detail, matrices, tree editing, enabling, animation time,
// bounds, and the parameter blocks of the light and sound nodes) with the default
// bodies. Every concrete node derives from T_NODE (T_NODE.h), which adds the record
// accessors that the tree operations here use; T_INSTANCE itself cannot be made.
//
// Ownership: a parent does not own its children (removing or destroying a node never
// destroys its children); the archive that made a tree owns it. A node owns its record
// only when it allocated it (clones, code-built nodes).
//
// Main thread only.

#include "core/Maths.h"

#include <cstdint>

struct KeyframeTracks;
struct NodeRecord;
class AnimationSet;
class MaterialOverrides;
class PCMaterial;
class NotifyOwner;
class Projector;
class Sound3d;
class SoundNode;
struct TrafficColour;

// Set by the top state while play is frozen: AdvanceAnim then advances no animation
// time (matrices are still refreshed).
extern uint8_t g_SceneAnimFrozen;

class T_INSTANCE {
public:
    virtual ~T_INSTANCE();
    T_INSTANCE(const T_INSTANCE&) = delete;
    T_INSTANCE& operator=(const T_INSTANCE&) = delete;

    // ---- Drawing, level of detail, materials -------------------------------------------
    // Draws the enabled children (in child-list order) when the draw-children flag is
    // set; returns whether it was set. Mesh instances add their mesh.
    virtual bool Draw();
    // The node's own drawing without its children's (a mesh instance's mesh, when the
    // draw-children flag lets the node draw); false when it drew nothing. The base has
    // nothing of its own to draw.
    virtual bool DrawOwn() { return false; }
    virtual void SetDrawChildren(bool /*draw*/) {}
    virtual void SetLOD(int32_t /*level*/) {}
    virtual void SetMinLOD(int32_t /*level*/) {}
    virtual void ForceLOD(int32_t /*level*/) {}
    virtual void SetMeshVariant(int32_t /*variant*/) {}
    // Passed to every enabled child (meshes hand it to their materials first).
    virtual void ApplyMaterialColour(const TrafficColour* colour, int32_t index);
    virtual void SetTextureFrameOffset(int32_t offset);
    virtual void SetAlpha(float /*alpha*/) {}
    virtual void SetLODDistances(float /*a*/, float /*b*/, float /*c*/) {}
    // Sets each non-null output to 255; returns 0.
    virtual int32_t GetLODInfo(uint8_t* a, uint8_t* b, uint8_t* c);

    // ---- The matrix group (bodies in T_NODE) ---------------------------------------
    // Matrices are 16 floats, row-vector layout, translation in row 3.
    virtual void SetPosition(const Vec3& /*position*/) {}
    virtual void SetRotation(const float* /*matrix*/) {}
    virtual void SetMatrix(const float* /*matrix*/) {}
    virtual void UpdateFromParent() {}
    virtual void SetWorldMatrix(const float* /*matrix*/) {}
    virtual void GetPosition(Vec3* /*position*/) {}
    // The 3 x 3 part into the first three floats of three rows of four.
    virtual void GetRotation(float* /*rows*/) {}
    virtual void GetMatrix(float* /*matrix*/) {}
    virtual void GetWorldMatrix(float* /*matrix*/) {}
    virtual void GetWorldPosition(Vec3* /*position*/) {}
    virtual void UpdateWorldMatrix() {}

    // ---- Tree queries and editing ------------------------------------------------------
    virtual int32_t GetChildCount() { return 0; }
    // Nodes in the subtree, this one included.
    virtual int32_t CountSubtree();
    // The n-th node of the subtree in pre-order (0: this node), or null.
    virtual T_INSTANCE* GetSubtreeNode(int32_t n);
    // The i-th child in child-list order, or null.
    virtual T_INSTANCE* GetChild(int32_t i);
    virtual T_INSTANCE* GetParent() { return nullptr; }
    // Both do nothing for a node without parent (a root keeps its record's state).
    virtual void Disable();
    virtual void Enable();
    virtual bool IsEnabled() { return false; }
    virtual T_INSTANCE* SyncAttached() { return nullptr; }
    virtual T_INSTANCE* GetAttached() { return nullptr; }
    // The first node below this one (depth first, enabled or not) whose name equals
    // `name` ignoring case; never this node.
    virtual T_INSTANCE* FindChild(const char* name);
    // Links a child that is not enabled at the front of the child list and enables it;
    // an enabled child is refused with a log.
    virtual void AddChild(T_INSTANCE* child);
    // Disables and unlinks a child (it is not deleted; its parent and next links stay).
    virtual void RemoveChild(T_INSTANCE* child);
    virtual void RemoveMe();
    // Degrees; the archive camera node answers.
    virtual float GetFieldOfView() { return 0.0f; }

    // ---- Animation time -------------------------------------------------------------
    // The own animation's length in frames (0 without an animation record).
    virtual int32_t GetAnimLength();
    virtual int32_t GetMaxChildAnimLength();
    // Sets the time to 0 whatever the argument; key-framed classes evaluate their tracks.
    virtual void SetAnimTime(float time);
    // SetAnimTime here, then on every enabled child that takes part in animation.
    virtual void SetAnimTimeTree(float time);
    virtual float GetAnimTime() { return m_AnimTime; }
    virtual float GetMaxAnimTime();
    virtual float GetTime() { return m_AnimTime; }
    virtual void SetAnimatedTree(bool animated);
    virtual void SetTakesPartInAnim(bool /*takesPart*/) {}
    virtual void SetAnimLength(int32_t length);
    virtual void SetAnimRate(float rate) { m_AnimRate = rate; }
    virtual void SetAnimRateTree(float rate);
    virtual bool IsAnimated() { return false; }
    // Advances the subtree's animation by a step of `dt` seconds (the time loops at the
    // length) and refreshes the enabled children's world matrices; dt <= 0 refreshes only.
    virtual void AdvanceAnim(float dt);
    virtual void SetKeyframedTree(bool keyframed);
    // The looping flag and the second animation setting that a land block's script
    // gives a named instance, and the instance's three parameters (set, then applied);
    // what they change belongs to the instance's class: the base ignores them.
    virtual void SetLooping(bool /*looping*/) {}
    virtual void SetSecondAnimSetting(int32_t /*value*/) {}
    virtual void SetParameter(int32_t /*index*/, float /*value*/) {}
    virtual void ApplyParameters() {}
    virtual void AddDrawListener(NotifyOwner* /*listener*/) {}
    // The node's own box in its local frame.
    virtual bool GetBounds(Vec3* /*min*/, Vec3* /*max*/) { return false; }
    // Subtree boxes (SubtreeBounds.cpp). Local: in this node's frame, this node's box
    // and its enabled descendants' (through their local matrices up to this node);
    // true when any descendant has a box (a disabled one counts as found), else this
    // node's own GetBounds. World: the world-axis box of the same boxes under their
    // world matrices; false (the empty box) without one.
    virtual bool GetSubtreeLocalBounds(Vec3* min, Vec3* max);
    virtual bool GetSubtreeWorldBounds(Vec3* min, Vec3* max);
    // Two opposite world corners of a box oriented as the subtree's first node with a
    // box, enclosing every enabled box of the subtree; false (zeros) without one. A
    // degenerate orientation falls back to the world box.
    virtual bool GetSubtreeOrientedBounds(Vec3* min, Vec3* max);
    virtual T_INSTANCE* Clone() { return nullptr; }
    virtual const char* GetName() { return nullptr; }
    virtual bool IsBone() { return false; }
    // Whether the node is a skinned instance (its bones under GetBoneRoot).
    virtual bool IsSkinned() { return false; }
    virtual bool SetLightWeight(int32_t /*index*/, float /*weight*/) { return false; }
    virtual int32_t GetLightCount() { return 0; }
    virtual T_INSTANCE* GetBoneRoot() { return nullptr; }
    // Binds the entries of an animation set, from *index on, to the nodes whose names
    // they carry (this node and its bone children), advancing *index.
    virtual void BindAnimations(AnimationSet* set, int32_t* index);
    virtual void SetAnimRecord(KeyframeTracks* record) { m_AnimRecord = record; }
    virtual void SetAnimObject(void* /*object*/) {}

    // ---- Light block (the archive light node implements it) --------------------------
    virtual bool GetLightFlagBit7() { return false; }
    virtual uint8_t GetLightFlags() { return 0; }
    // 0..255 each; the base answers white.
    virtual void GetLightColour(int32_t* r, int32_t* g, int32_t* b);
    virtual void SetLightColour(int32_t /*r*/, int32_t /*g*/, int32_t /*b*/) {}
    // The colour seen at a distance: falloff mode 1 divides by the distance past the
    // falloff start, mode 2 by its square (never brightening); other modes as mode 0.
    virtual void GetLightColourAt(float distance, int32_t* r, int32_t* g, int32_t* b);
    virtual int32_t GetLightFalloffMode() { return 0; }
    virtual float GetLightFalloffStart() { return 0.0f; }
    virtual void SetLightFalloffStart(float /*start*/) {}

    // ---- Sound-node block (the archive sound node implements it) ----------------------
    virtual void SetSoundVolume(uint16_t /*percent*/) {}
    virtual uint16_t GetSoundVolume() { return 0; }
    virtual void SetSoundPitch(float /*pitch*/) {}
    virtual float GetSoundPitch() { return 0.0f; }
    virtual void SetSoundInnerRadius(uint16_t /*radius*/) {}
    virtual uint16_t GetSoundInnerRadius() { return 0; }
    virtual void SetSoundOuterRadius(uint16_t /*radius*/) {}
    virtual uint16_t GetSoundOuterRadius() { return 0; }
    virtual void SetSoundMinInterval(float /*seconds*/) {}
    virtual float GetSoundMinInterval() { return 0.0f; }
    virtual void SetSoundMaxInterval(float /*seconds*/) {}
    virtual float GetSoundMaxInterval() { return 0.0f; }
    virtual void SetSoundFlags(uint8_t /*flags*/) {}
    virtual uint8_t GetSoundFlags() { return 0; }
    virtual void SetSoundContinuous(bool /*on*/) {}
    virtual bool IsSoundContinuous() { return false; }
    virtual void SetSoundDoppler(bool /*on*/) {}
    virtual bool IsSoundDoppler() { return false; }
    virtual void SetSoundEnabled(bool /*on*/) {}
    virtual bool IsSoundEnabled() { return true; }
    virtual void SetSoundByte0(uint8_t /*value*/) {}
    virtual uint8_t GetSoundByte0() { return 0; }
    virtual void SetSoundByte2(uint8_t /*value*/) {}
    virtual uint8_t GetSoundByte2() { return 0; }
    virtual void SetSoundTimer(float /*seconds*/) {}
    virtual float GetSoundTimer() { return 0.0f; }
    virtual void SetSoundPrev(SoundNode* /*node*/) {}
    virtual SoundNode* GetSoundPrev() { return nullptr; }
    virtual void SetSoundNext(SoundNode* /*node*/) {}
    virtual SoundNode* GetSoundNext() { return nullptr; }
    virtual Sound3d* GetSound3d() { return nullptr; }

    virtual bool ProjectOnto(Projector* /*projector*/, float /*intensity*/) { return false; }
    virtual float GetAnimRate() { return 0.0f; }
    virtual bool HasAnim() { return m_AnimRecord != nullptr; }
    virtual int32_t GetOwnAnimLength() { return GetAnimLength(); }

    // ---- Walks (non-virtual) ----------------------------------------------------------
    // The node after `node` in a pre-order walk of this node's subtree (null `node`
    // starts at this node); null at the end.
    T_INSTANCE* NextInSubtree(T_INSTANCE* node);
    // Whether this node and every node up to (not including) `ancestor` are enabled and
    // the ancestor is reached.
    bool IsEnabledUnder(T_INSTANCE* ancestor);

    // ---- Material overrides (non-virtual) ---------------------------------------------
    // `copy` (a clone of `original`, owned by this node from now on) stands for
    // `original` in the meshes of this node's subtree: they draw with the copy, and what
    // is done to the copy shows on this subtree alone. A copy held before for the same
    // original is deleted. Clones of the node do not take the overrides.
    void AddMaterialOverride(const PCMaterial* original, PCMaterial* copy);
    // The copy standing for `original` here or at the nearest ancestor holding one;
    // null when none does.
    PCMaterial* FindMaterialOverride(const PCMaterial* original);
    // Whether this node or an ancestor holds any override.
    bool HasMaterialOverrides();

    // ---- Fields ------------------------------------------------------------------------
    const KeyframeTracks* GetAnimRecord() const { return m_AnimRecord; }
    void SetName(const char* name) { m_Name = name; }
    // The time field itself (SetAnimTime is the evaluating operation).
    void SetTimeField(float time) { m_AnimTime = time; }
    // A key-frame block decoded for this node: it becomes the animation record and is
    // freed with the node (null clears the record).
    void TakeKeyframeTracks(KeyframeTracks* tracks);
    bool OwnsRecord() const { return m_OwnsRecord; }

protected:
    KeyframeTracks* m_AnimRecord;  // the key-frame track block, null without animation
    float m_AnimTime;              // frames
    NodeRecord* m_Record;          // null until a record is given
    const char* m_Name;            // not owned
    bool m_OwnsRecord;             // allocated by this node (clones, code-built nodes)
    T_INSTANCE* m_Next;            // next sibling
    float m_AnimRate;              // frames per second
    void* m_ListLink;              // chains selected children in archive classes

    // A record decoded from an archive's bytes; it goes with the node.
    bool m_DecodedRecord;

private:
    friend class T_NODE;
    T_INSTANCE();
    KeyframeTracks* m_OwnTracks; // decoded by LoadKeyframeTracks, freed with the node
    MaterialOverrides* m_MaterialOverrides = nullptr; // made by the first override
};
