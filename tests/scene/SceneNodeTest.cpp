// Scene nodes built in code: child order and editing, finding and walking, enabling,
// the matrix group, animation time, light colours, cloning, and the master and its
// copies.
#include "Headless.h"
#include "SceneTestNames.h"
#include "scene/AnimationSet.h"
#include "scene/PointLightNode.h"
#include "scene/SoundNode.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/KeyframeTracks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scene_node_test {

namespace {

std::vector<std::string> g_Drawn;

// A node that records its draws, the times set on it and the levels passed to it, and
// keeps the time it is given (as the key-framed classes do).
class SpyNode : public T_NODE {
public:
    bool Draw() override {
        g_Drawn.push_back(GetName() ? GetName() : "?");
        return T_NODE::Draw();
    }
    void SetAnimTime(float time) override {
        m_AnimTime = time;
        times.push_back(time);
    }
    void SetMinLOD(int32_t level) override {
        minLod = level;
        T_NODE::SetMinLOD(level);
    }
    T_INSTANCE* Clone() override { return CloneAs<SpyNode>(); }
    std::vector<float> times;
    int32_t minLod = -100;
};

// Nodes that live for one test; their copies go with them.
struct Forest {
    std::vector<std::unique_ptr<T_NODE>> nodes;
    ~Forest() {
        for (auto& n : nodes) {
            T_NODE::DeleteCopies(n.get());
        }
    }
    template <class Node = SpyNode>
    Node* Make(const char* name, uint32_t flags = NODE_DRAW_CHILDREN) {
        auto node = std::make_unique<Node>();
        EXPECT_TRUE(node->CreateRecord());
        node->SetName(name);
        node->ModifyFlags(0, flags);
        Node* raw = node.get();
        nodes.push_back(std::move(node));
        return raw;
    }
};


Matrix4 Translation(float x, float y, float z) {
    Matrix4 m = Matrix4::Identity();
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    g_MatrixMultiply(a.m, b.m, out.m);
    return out;
}

void ExpectMatrixNear(const float* actual, const Matrix4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected.m[i], tolerance) << "element " << i;
    }
}

TEST(SceneNode, ChildrenArePushedAtTheFrontAndDrawnInListOrder) {
    Forest f;
    T_NODE* root = f.Make("ROOT");
    for (const char* name : {"X", "Y", "Z"}) {
        root->AddChild(f.Make(name));
    }
    EXPECT_EQ(Children(root), (Names{"Z", "Y", "X"}));
    EXPECT_EQ(root->GetChildCount(), 3);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "Z");
    EXPECT_STREQ(root->GetChild(2)->GetName(), "X");
    EXPECT_EQ(root->GetChild(3), nullptr);
    EXPECT_EQ(root->GetChild(0)->GetParent(), root);
    EXPECT_TRUE(root->GetChild(0)->IsEnabled());
    g_Drawn.clear();
    EXPECT_TRUE(root->Draw());
    EXPECT_EQ(g_Drawn, (Names{"ROOT", "Z", "Y", "X"}));
    // A disabled child is not drawn; without the draw-children flag nothing below is.
    root->GetChild(1)->Disable();
    g_Drawn.clear();
    root->Draw();
    EXPECT_EQ(g_Drawn, (Names{"ROOT", "Z", "X"}));
    root->SetDrawChildren(false);
    g_Drawn.clear();
    EXPECT_FALSE(root->Draw());
    EXPECT_EQ(g_Drawn, (Names{"ROOT"}));
}

TEST(SceneNode, AnEnabledChildIsRefusedUntilItIsRemoved) {
    Forest f;
    T_NODE* a = f.Make("A");
    T_NODE* b = f.Make("B");
    T_NODE* child = f.Make("C");
    a->AddChild(child);
    LogCapture log;
    b->AddChild(child);
    EXPECT_TRUE(log.contains("ERROR: Trying to do AddChild() twice with the same child.  Use child->RemoveMe() first."));
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(b->GetChildCount(), 0);
    EXPECT_EQ(child->GetParent(), a);
    child->RemoveMe();
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_FALSE(child->IsEnabled());
    b->AddChild(child);
    EXPECT_EQ(Children(b), (Names{"C"}));
    EXPECT_EQ(child->GetParent(), b);

    // Removing: null logs; a child that is not in the list is disabled, nothing else.
    log.clear();
    b->RemoveChild(nullptr);
    EXPECT_TRUE(log.contains("T_INSTANCE::RemoveChild WARNING removing NULL child"));
    T_NODE* other = f.Make("O");
    a->AddChild(other);
    b->RemoveChild(other);
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(b->GetChildCount(), 1);
    // Removing the middle of three keeps the others in order.
    T_NODE* p = f.Make("P");
    for (const char* name : {"1", "2", "3"}) {
        p->AddChild(f.Make(name));
    }
    p->RemoveChild(p->GetChild(1));
    EXPECT_EQ(Children(p), (Names{"3", "1"}));
    EXPECT_EQ(p->GetChildCount(), 2);
}

TEST(SceneNode, RootsKeepTheirEnabledStateFromTheRecord) {
    Forest f;
    T_NODE* on = f.Make("ON", NODE_ENABLED);
    T_NODE* off = f.Make("OFF", 0);
    on->Disable();
    off->Enable();
    EXPECT_TRUE(on->IsEnabled());
    EXPECT_FALSE(off->IsEnabled());
}

TEST(SceneNode, FindingAndWalkingTheSubtree) {
    Forest f;
    // ROOT: P (Q (wheel)), R (WHEEL); children pushed in front, so add R first.
    T_NODE* root = f.Make("ROOT");
    T_NODE* p = f.Make("P");
    T_NODE* q = f.Make("Q");
    T_NODE* r = f.Make("R");
    T_NODE* deep = f.Make("wheel");
    T_NODE* shallow = f.Make("WHEEL");
    root->AddChild(r);
    root->AddChild(p);
    p->AddChild(q);
    q->AddChild(deep);
    r->AddChild(shallow);
    EXPECT_EQ(root->FindChild("WHEEL"), deep); // depth first: P's subtree comes first
    EXPECT_EQ(root->FindChild("r"), r);
    EXPECT_EQ(root->FindChild("ROOT"), nullptr);
    EXPECT_EQ(root->FindChild("none"), nullptr);
    EXPECT_EQ(r->FindChild("wheel"), shallow);

    EXPECT_EQ(root->CountSubtree(), 6);
    const T_INSTANCE* preorder[] = {root, p, q, deep, r, shallow};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(root->GetSubtreeNode(n), preorder[n]) << n;
    }
    EXPECT_EQ(root->GetSubtreeNode(6), nullptr);
    EXPECT_EQ(p->GetSubtreeNode(1), q);
    EXPECT_EQ(p->GetSubtreeNode(3), nullptr);

    // The same pre-order walk, one node at a time, staying inside the subtree.
    std::vector<T_INSTANCE*> walked;
    for (T_INSTANCE* n = root->NextInSubtree(nullptr); n; n = root->NextInSubtree(n)) {
        walked.push_back(n);
    }
    EXPECT_EQ(walked, (std::vector<T_INSTANCE*>{root, p, q, deep, r, shallow}));
    walked.clear();
    for (T_INSTANCE* n = p->NextInSubtree(nullptr); n; n = p->NextInSubtree(n)) {
        walked.push_back(n);
    }
    EXPECT_EQ(walked, (std::vector<T_INSTANCE*>{p, q, deep}));
    EXPECT_EQ(deep->NextInSubtree(deep), nullptr); // a leaf's walk ends at once

    EXPECT_TRUE(deep->IsEnabledUnder(root));
    q->Disable();
    EXPECT_FALSE(deep->IsEnabledUnder(root));
    EXPECT_TRUE(deep->IsEnabledUnder(q));
    EXPECT_FALSE(deep->IsEnabledUnder(r)); // never reached
}

TEST(SceneNode, MatricesOfRootsAndChildren) {
    Forest f;
    T_NODE* root = f.Make("ROOT");
    const Matrix4 w = Translation(1, 2, 3);
    root->SetMatrix(w.m);
    float m[16];
    root->GetMatrix(m);
    ExpectMatrixNear(m, w);
    AsNode(root)->GetLocal(m);
    ExpectMatrixNear(m, w);
    // A root has no parent: nothing to update from.
    root->UpdateWorldMatrix();
    root->UpdateFromParent();
    root->GetWorldMatrix(m);
    ExpectMatrixNear(m, w);

    T_NODE* child = f.Make("CHILD");
    root->AddChild(child);
    Matrix4 l = Translation(0, 0, 5);
    l.at(0, 0) = 2.0f; // a scale, so that the order of the product shows
    child->SetMatrix(l.m);
    child->GetWorldMatrix(m);
    ExpectMatrixNear(m, Matrix4::Identity()); // enabled: only the local matrix changed
    child->UpdateFromParent();
    child->GetWorldMatrix(m);
    ExpectMatrixNear(m, Product(l, w));
    Vec3 at;
    child->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{1, 2, 8}));

    // SetPosition changes only the last row of the local matrix.
    child->SetPosition(Vec3{7, 8, 9});
    child->GetMatrix(m);
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[12], 7.0f);
    child->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{1, 2, 8}));
    child->UpdateWorldMatrix();
    child->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{8, 10, 12}));

    // SetWorldMatrix on an enabled child, then an update, gives that world matrix back.
    Matrix4 target = Translation(-4, 0.5f, 2);
    target.at(1, 1) = 3.0f;
    child->SetWorldMatrix(target.m);
    child->UpdateFromParent();
    child->GetWorldMatrix(m);
    ExpectMatrixNear(m, target);

    // A node using its parent's matrix keeps its world matrix.
    child->ModifyFlags(0, NODE_USES_PARENT_MATRIX);
    root->SetMatrix(Translation(100, 0, 0).m);
    child->UpdateFromParent();
    child->GetWorldMatrix(m);
    ExpectMatrixNear(m, target);

    // Rotation: the 3 x 3 part in three rows of four; the fourth float stays.
    Matrix4 turn = Matrix4::Identity();
    turn.at(0, 0) = 0;
    turn.at(0, 1) = 1;
    turn.at(1, 0) = -1;
    turn.at(1, 1) = 0;
    turn.at(3, 0) = 55; // not taken
    root->SetRotation(turn.m);
    float rows[12];
    for (float& v : rows) {
        v = -9.0f;
    }
    root->GetRotation(rows);
    EXPECT_EQ(rows[1], 1.0f);
    EXPECT_EQ(rows[4], -1.0f);
    EXPECT_EQ(rows[3], -9.0f);
    Vec3 position;
    root->GetPosition(&position);
    EXPECT_EQ(position, (Vec3{100, 0, 0}));
}

TEST(SceneNode, NodesWithoutARecordDoNothing) {
    SpyNode bare;
    float m[16] = {};
    const Matrix4 id = Matrix4::Identity();
    bare.SetMatrix(id.m);
    bare.SetWorldMatrix(id.m);
    bare.SetPosition(Vec3{1, 2, 3});
    bare.GetMatrix(m);
    bare.UpdateWorldMatrix();
    bare.UpdateFromParent();
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(bare.SyncAttached(), nullptr);
    EXPECT_EQ(bare.Clone(), nullptr);
    EXPECT_FALSE(bare.IsEnabled());
    EXPECT_EQ(bare.GetChildCount(), 0);
    EXPECT_FALSE(bare.GetBounds(nullptr, nullptr));
    EXPECT_FALSE(T_NODE::ReleaseCopy(&bare, &bare));
}

TEST(SceneNode, AdvanceAnimLoopsAtTheLengthAndRefreshesTheChildren) {
    Forest f;
    KeyframeTracks tracks{};
    tracks.length = 10;
    SpyNode* root = f.Make("ROOT", NODE_DRAW_CHILDREN | NODE_ANIMATED);
    root->SetAnimRecord(&tracks);
    SpyNode* child = f.Make("CHILD");
    SpyNode* apart = f.Make("APART");
    root->AddChild(child);
    root->AddChild(apart);
    apart->SetTakesPartInAnim(false);
    root->SetTimeField(9.5f);
    child->SetMatrix(Translation(0, 1, 0).m);
    root->SetMatrix(Translation(5, 0, 0).m);

    root->AdvanceAnim(1.0f / 60.0f); // 9.5 + 0.5 = 10 wraps to 0
    EXPECT_EQ(root->GetAnimTime(), 0.0f);
    EXPECT_EQ(child->times, (std::vector<float>{0.0f}));
    EXPECT_TRUE(apart->times.empty()); // not taking part
    Vec3 at;
    child->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{5, 1, 0}));

    root->AdvanceAnim(0.1f);
    EXPECT_FLOAT_EQ(root->GetAnimTime(), 3.0f);
    // dt of 0 or below: no time passes, the matrices follow.
    root->SetMatrix(Translation(6, 0, 0).m);
    for (float dt : {0.0f, -1.0f}) {
        root->AdvanceAnim(dt);
        EXPECT_FLOAT_EQ(root->GetAnimTime(), 3.0f);
    }
    child->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{6, 1, 0}));
    // While the scene is frozen the time stands; so for a node its parent drives.
    g_SceneAnimFrozen = 1;
    root->AdvanceAnim(0.1f);
    g_SceneAnimFrozen = 0;
    EXPECT_FLOAT_EQ(root->GetAnimTime(), 3.0f);
    root->SetDrivenByParent();
    root->AdvanceAnim(0.1f);
    EXPECT_FLOAT_EQ(root->GetAnimTime(), 3.0f);
    root->ModifyFlags(NODE_DRIVEN_BY_PARENT, 0);

    // A long step wraps more than once.
    root->AdvanceAnim(1.0f); // 3 + 30 = 33 -> 3
    EXPECT_NEAR(root->GetAnimTime(), 3.0f, 1e-4f);

    // An animation shorter than one frame never loops: the time stays.
    for (int16_t length : {0, -5}) {
        tracks.length = length;
        root->AdvanceAnim(0.5f);
        EXPECT_NEAR(root->GetAnimTime(), 3.0f, 1e-4f);
    }
    root->SetAnimLength(0);
    EXPECT_EQ(root->GetAnimLength(), 0);

    // The base SetAnimTime sets 0 whatever it is given.
    T_NODE* plain = f.Make<T_NODE>("PLAIN");
    plain->SetTimeField(4.0f);
    plain->SetAnimTime(5.0f);
    EXPECT_EQ(plain->GetAnimTime(), 0.0f);
}

TEST(SceneNode, AnimatedFlagsAndMaxima) {
    Forest f;
    KeyframeTracks parentTracks{}, childTracks{}, none{};
    parentTracks.length = 20;
    childTracks.length = 35;
    none.length = 0;
    SpyNode* parent = f.Make("PARENT");
    SpyNode* child = f.Make("CHILD");
    SpyNode* empty = f.Make("EMPTY");
    parent->AddChild(child);
    parent->AddChild(empty);
    parent->SetAnimRecord(&parentTracks);
    child->SetAnimRecord(&childTracks);
    empty->SetAnimRecord(&none);

    empty->SetAnimated(true); // length 0: nothing
    EXPECT_FALSE(empty->IsAnimated());
    parent->SetAnimated(true);
    EXPECT_EQ(parent->GetFlags() & (NODE_ANIMATED | NODE_DRIVEN_BY_PARENT), NODE_ANIMATED);
    child->SetAnimated(true);
    EXPECT_EQ(child->GetFlags() & (NODE_ANIMATED | NODE_DRIVEN_BY_PARENT), NODE_ANIMATED | NODE_DRIVEN_BY_PARENT);
    child->SetAnimated(false);
    EXPECT_EQ(child->GetFlags() & (NODE_ANIMATED | NODE_DRIVEN_BY_PARENT), 0u);
    parent->SetAnimatedTree(true);
    EXPECT_TRUE(child->IsDrivenByParent());
    // Disabling an animated node takes it out of the animation, enabling puts it back.
    child->Disable();
    EXPECT_FALSE(child->TakesPartInAnim());
    child->Enable();
    EXPECT_TRUE(child->TakesPartInAnim());

    EXPECT_EQ(parent->GetMaxChildAnimLength(), 35);
    child->SetTimeField(12.0f);
    parent->SetTimeField(4.0f);
    EXPECT_EQ(parent->GetMaxAnimTime(), 12.0f);
    child->SetTakesPartInAnim(false);
    EXPECT_EQ(parent->GetMaxAnimTime(), 4.0f);
    parent->SetDrawChildren(false);
    EXPECT_EQ(parent->GetMaxChildAnimLength(), 0);

    parent->SetAnimRateTree(12.5f);
    EXPECT_EQ(child->GetAnimRate(), 12.5f);
    parent->SetKeyframedTree(true);
    EXPECT_TRUE(child->IsKeyframed());
    EXPECT_TRUE(parent->HasKeyframedDescendant());
    EXPECT_FALSE(child->HasKeyframedDescendant());
}

TEST(SceneNode, LightColourAtADistance) {
    Forest f;
    PointLightNode* light = f.Make<PointLightNode>("LIGHT");
    PointLightRecord* r = static_cast<PointLightRecord*>(light->GetRecord());
    light->SetLightColour(255, 255, 255);
    light->SetLightFalloffStart(10.0f);
    struct Case {
        uint32_t mode;
        float distance;
        int32_t expected;
    } cases[] = {
        {1, 12.0f, 127},  // d = 2: 255 / 2, truncated
        {1, 10.5f, 255},  // factor 2 clamped to 1
        {1, 9.0f, 255},   // d <= 0: the colour as read
        {2, 12.0f, 63},   // 1 / 4
        {0, 50.0f, 255},
        {7, 50.0f, 255},  // an unknown mode: as mode 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        r->falloffMode = c.mode;
        int32_t red = -1, green = -1, blue = -1;
        light->GetLightColourAt(c.distance, &red, &green, &blue);
        EXPECT_EQ(red, c.expected);
        EXPECT_EQ(blue, c.expected);
    }
    // Floats 0..1 become rounded integers, kept within 0..255.
    r->red = 0.5f;
    r->green = 7.0f;
    r->blue = -1.0f;
    int32_t red, green, blue;
    light->GetLightColour(&red, &green, &blue);
    EXPECT_EQ(red, 128);
    EXPECT_EQ(green, 255);
    EXPECT_EQ(blue, 0);
    r->lightFlags = 0x81;
    EXPECT_TRUE(light->GetLightFlagBit7());
    EXPECT_EQ(light->GetLightFlags(), 0x81);
    // A plain node answers white at every distance.
    T_NODE* plain = f.Make<T_NODE>("PLAIN");
    plain->GetLightColourAt(100.0f, &red, &green, &blue);
    EXPECT_EQ(red, 255);
}

TEST(SceneNode, CloneCopiesTheTreeWithItsChildrenInReverse) {
    Forest f;
    KeyframeTracks tracks{};
    tracks.length = 8;
    SpyNode* root = f.Make("ROOT", NODE_DRAW_CHILDREN | NODE_MIRRORED);
    root->SetAnimRecord(&tracks);
    root->SetAnimRate(15.0f);
    root->SetMatrix(Translation(1, 1, 1).m);
    T_NODE* holder = f.Make("HOLDER");
    holder->AddChild(root); // the master is enabled under a parent
    ASSERT_TRUE(root->IsEnabled());
    SpyNode* shadow = f.Make("SHADOW");
    root->SetAttached(shadow);
    // ROOT's children in list order P, Q, R.
    for (const char* name : {"R", "Q", "P"}) {
        root->AddChild(f.Make(name));
    }
    ASSERT_EQ(Children(root), (Names{"P", "Q", "R"}));

    T_INSTANCE* copy = root->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Children(copy), (Names{"R", "Q", "P"}));
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_TRUE(AsNode(copy)->OwnsRecord());
    EXPECT_STREQ(copy->GetName(), "ROOT");
    EXPECT_EQ(copy->GetAnimRate(), 15.0f);
    EXPECT_EQ(copy->GetAnimRecord(), nullptr);
    EXPECT_TRUE(AsNode(copy)->GetFlags() & NODE_MIRRORED);
    for (int i = 0; i < 3; ++i) {
        T_INSTANCE* c = copy->GetChild(i);
        EXPECT_TRUE(c->IsEnabled());
        EXPECT_EQ(c->GetParent(), copy);
        EXPECT_NE(c, root->FindChild(c->GetName()));
    }
    ASSERT_NE(copy->GetAttached(), nullptr);
    EXPECT_NE(copy->GetAttached(), shadow);
    EXPECT_STREQ(copy->GetAttached()->GetName(), "SHADOW");
    float m[16];
    copy->GetWorldMatrix(m);
    EXPECT_EQ(m[12], 1.0f);
    // Each copy is chained into its source's copies: the root, each child, the shadow.
    EXPECT_EQ(root->GetRecord()->copies, copy);
    EXPECT_EQ(shadow->GetRecord()->copies, copy->GetAttached());
    EXPECT_EQ(AsNode(root->FindChild("Q"))->GetRecord()->copies, copy->FindChild("Q"));
}

TEST(SceneNode, MastersHandOutCopiesAndTakeThemBack) {
    Forest f;
    T_NODE* master = f.Make("MASTER");
    master->AddChild(f.Make("CHILD"));
    master->SetInUse(true);
    T_INSTANCE* first = master->Clone();
    T_INSTANCE* second = master->Clone();
    T_INSTANCE* ofCopy = second->Clone(); // a copy of a copy joins the master's chain
    ASSERT_TRUE(first && second && ofCopy);
    EXPECT_EQ(master->GetRecord()->copies, second);
    EXPECT_EQ(AsNode(second)->GetRecord()->copies, ofCopy);
    EXPECT_EQ(AsNode(ofCopy)->GetRecord()->copies, first);

    SpyNode stranger;
    ASSERT_TRUE(stranger.CreateRecord());
    EXPECT_FALSE(T_NODE::ReleaseCopy(master, &stranger));
    EXPECT_TRUE(T_NODE::ReleaseCopy(master, ofCopy));
    EXPECT_EQ(AsNode(second)->GetRecord()->copies, first);
    EXPECT_FALSE(T_NODE::ReleaseCopy(master, ofCopy)); // gone
    EXPECT_TRUE(T_NODE::ReleaseCopy(master, master));
    EXPECT_FALSE(master->IsInUse());
    // The rest go with DeleteCopies (the forest's end); ASan reports any left behind.
    T_NODE::DeleteCopies(master);
    EXPECT_EQ(master->GetRecord()->copies, nullptr);
}

TEST(SceneNode, AFreedCopyLeavesTheChainSoTheArchivesUnloadDoesNotFreeItAgain) {
    Forest f;
    T_NODE* master = f.Make("MASTER");
    T_INSTANCE* kept = master->Clone();
    T_INSTANCE* freed = master->Clone();
    ASSERT_TRUE(kept && freed);
    T_NODE::FreeCopy(master, freed);
    EXPECT_EQ(master->GetRecord()->copies, kept);
    EXPECT_EQ(AsNode(kept)->GetRecord()->copies, nullptr);
    // A node in no chain is simply deleted; the master itself and null are left alone.
    T_NODE::FreeCopy(master, new SpyNode);
    T_NODE::FreeCopy(master, master);
    T_NODE::FreeCopy(master, nullptr);
    EXPECT_EQ(master->GetRecord()->copies, kept);
    // The forest's end deletes the chain: ASan reports a copy freed twice.
}

TEST(SceneNode, AttachedNodesFollowAndLevelsPassDown) {
    Forest f;
    T_NODE* node = f.Make("NODE", NODE_DRAW_CHILDREN | NODE_ENABLED);
    SpyNode* attached = f.Make("ATTACHED", 0);
    SpyNode* below = f.Make("BELOW");
    attached->AddChild(below);
    below->SetMatrix(Translation(0, 2, 0).m);
    node->SetAttached(attached);
    node->SetMatrix(Translation(3, 0, 0).m);
    node->SetWorld(Translation(4, 0, 0).m);
    EXPECT_EQ(node->SyncAttached(), attached);
    EXPECT_TRUE(attached->GetDrawChildren());
    float m[16];
    attached->GetLocal(m);
    EXPECT_EQ(m[12], 3.0f);
    attached->GetWorldMatrix(m);
    EXPECT_EQ(m[12], 4.0f);
    Vec3 at;
    below->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{4, 2, 0}));

    // Levels of detail reach every child, enabled or not, and the attached node.
    SpyNode* child = f.Make("CHILD");
    node->AddChild(child);
    child->Disable();
    node->SetMinLOD(2);
    EXPECT_EQ(child->minLod, 2);
    EXPECT_EQ(attached->minLod, 2);
    EXPECT_EQ(below->minLod, 2);
    uint8_t a = 0, b = 0;
    EXPECT_EQ(node->GetLODInfo(&a, nullptr, &b), 0);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(b, 255);
}

// An animation set of fixed entries.
class TestSet : public AnimationSet {
public:
    struct Entry {
        const char* name;
        KeyframeTracks* record;
    };
    std::vector<Entry> entries;
    int32_t GetEntryCount() override { return static_cast<int32_t>(entries.size()); }
    const char* GetEntryName(int32_t i) override { return entries[i].name; }
    KeyframeTracks* GetEntryRecord(int32_t i) override { return entries[i].record; }
    void* GetEntryObject(int32_t) override { return nullptr; }
};

TEST(SceneNode, BindAnimationsConsumesEntriesInOrder) {
    Forest f;
    KeyframeTracks a{}, b{};
    TestSet set;
    set.entries = {{"node", &a}, {"OTHER", &b}};
    T_NODE* node = f.Make("NODE");
    int32_t index = 0;
    node->BindAnimations(&set, &index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(node->GetAnimRecord(), &a);
    // An entry naming no visited node stops the binding.
    node->BindAnimations(&set, &index);
    EXPECT_EQ(index, 1);
    index = 2;
    node->BindAnimations(&set, &index); // at the end: nothing
    EXPECT_EQ(node->GetAnimRecord(), &a);
}

TEST(SceneNode, SoundNodesCopyTheirRecordButNotTheirListPlace) {
    Forest f;
    SoundNode* sound = f.Make<SoundNode>("ENGINE");
    sound->SetSoundVolume(80);
    sound->SetSoundPitch(1.5f);
    sound->SetSoundInnerRadius(5);
    sound->SetSoundOuterRadius(60);
    sound->SetSoundMinInterval(1.0f);
    sound->SetSoundMaxInterval(2.0f);
    sound->SetSoundFlags(0x0C);
    sound->SetSoundContinuous(true);
    sound->SetSoundEnabled(false);
    sound->SetSoundTimer(0.25f);
    SoundNode* neighbour = f.Make<SoundNode>("NEIGHBOUR");
    sound->SetSoundNext(neighbour);
    EXPECT_EQ(sound->GetSoundFlags(), 0x2D);
    EXPECT_FALSE(sound->IsSoundEnabled());
    T_INSTANCE* copy = sound->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSoundVolume(), 80);
    EXPECT_EQ(copy->GetSoundPitch(), 1.5f);
    EXPECT_EQ(copy->GetSoundOuterRadius(), 60);
    EXPECT_EQ(copy->GetSoundMaxInterval(), 2.0f);
    EXPECT_EQ(copy->GetSoundFlags(), 0x2D);
    EXPECT_EQ(copy->GetSoundTimer(), 0.25f);
    EXPECT_EQ(copy->GetSoundNext(), nullptr);
    EXPECT_NE(copy->GetSound3d(), sound->GetSound3d());
    // A plain node answers the block's neutral values.
    T_NODE* plain = f.Make<T_NODE>("PLAIN");
    EXPECT_TRUE(plain->IsSoundEnabled());
    EXPECT_EQ(plain->GetSound3d(), nullptr);
}

} // namespace

} // namespace scene_node_test
