// Node trees of archives from the archive writer: the breadth-first layout of node
// lines, linking (children in table order, type-20 entries passed over, flags, world
// matrices refreshed from the roots), light and sound records, handing out models and
// taking them back, emptying and detaching, unloading with copies out, and archives
// whose links do not make trees.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "SceneNodeLines.h"
#include "SceneTestNames.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/PointLightNode.h"
#include "scene/SceneArchiveNodes.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/SoundNode.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scene_archive_nodes_test {

namespace {

using arcwriter::Entry;

// Fields of the entry other than these three keep their defaults. With no record given the entry
// carries no bytes, which is enough for a label (type 255).
Entry Make(uint8_t type, const std::string& name, std::vector<uint8_t> record = {}) {
    Entry e;
    e.type = type;
    e.name = name;
    e.record = std::move(record);
    return e;
}

// Sixteen floats with the translation in elements 12 to 14, so this matrix puts a node at its
// parent's origin.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A type-28 entry with the given references (ordinals of scene entries).
Entry Node(const std::string& name, int32_t parent, int32_t childCount = 0, int32_t firstChild = -1,
           int32_t attached = -1, uint32_t flags = 0, uint8_t type = 28) {
    // NodeRecordBytes takes the references in another order than this function: attached, parent,
    // child count, first child. A reference of -1 means none.
    arcwriter::NodeDesc desc;
    desc.name = name;
    desc.flags = flags;
    return Make(type, name, arcwriter::NodeRecordBytes(desc, kIdentity, attached, parent, childCount, firstChild));
}


// Loads archives through the real streaming path: bytes are built in memory, written to a
// temporary directory, then streamed until settled. The tests get plain pointers and do not free
// them; whatever is still loaded goes in TearDown.
class SceneArchiveNodesTest : public testing::Test {
protected:
    // The registration comes after the reset, so that the scene types are in place when a test
    // loads its archive.
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
    }
    // Archives are unloaded first, while their types and creator are still set. The temporary
    // directory is a member and so outlives this call, which keeps the files in place until the
    // file managers are closed.
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    ArchivePC* Load(const std::string& base, const std::vector<Entry>& entries) {
        return LoadBytes(base, arcwriter::Build(entries));
    }
    // The file is written with the .arc extension but requested without it. The result may be a
    // failed archive, so callers check its state themselves. The cast relies on the Install call
    // in SetUp. Use a new base name for each archive loaded within one test.
    ArchivePC* LoadBytes(const std::string& base, const std::vector<uint8_t>& bytes) {
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        UpdateArchivesUntilSettled(a);
        return static_cast<ArchivePC*>(a);
    }
    // A parse error is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The load then goes on with the entries parsed so far.
    ArchivePC* LoadManifest(const std::string& base, const std::string& manifest) {
        std::vector<Entry> entries;
        std::string error;
        EXPECT_TRUE(arcwriter::ParseManifest(manifest, dir.path(), &entries, &error)) << error;
        return Load(base, entries);
    }
    // Gives null when no object has that name, so check the result before using it. Case does not
    // matter: "truck" finds TRUCK.
    static T_INSTANCE* Instance(ArchivePC* a, const char* name) {
        return static_cast<T_INSTANCE*>(a->GetInstance(name, false));
    }
    TempDir dir;
};

// The columns are name and parent, with "-" for a root. The lines are deliberately not in table
// order, and TRUCK attaches SHADOW before SHADOW is declared, so the writer has to sort the nodes
// and resolve the names to ordinals.
const char kTruck[] = R"(
label   TRUCKS
node    TRUCK    -       box=-1,0,-3,1,3,3 attach=SHADOW
node    CAB      TRUCK   pos=0,1,2
node    AXLE     TRUCK   pos=0,0.5,-2
node    WHEEL_L  AXLE    pos=-1,0,0
node    WHEEL_R  AXLE    pos=1,0,0 rot=0,90,0
light   LAMP     CAB     pos=0.5,0,1 colour=1,0.5,0.25 falloff=2 range=4 lightflags=128
sound   HORN     CAB     volume=70 pitch=1.25 radius=3,40 interval=0.5,2 soundflags=35
node    SHADOW   -       flags=128
label   NEXT
node    OTHER    -
)";

// The log capture has to exist before the load, so that its text can explain a failed state.
TEST_F(SceneArchiveNodesTest, NodeLinesLoadAsLinkedTrees) {
    LogCapture log;
    ArchivePC* a = LoadManifest("truck", kTruck);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    // Breadth first: the roots, then each node's children as one run.
    const Names layout = {"TRUCK", "SHADOW", "CAB", "AXLE", "LAMP", "HORN", "WHEEL_L", "WHEEL_R", "OTHER"};
    // Labels take no index here: TRUCK is 0 although TRUCKS precedes it, and OTHER follows WHEEL_R
    // directly at 8 despite NEXT between them.
    for (int32_t n = 0; n < static_cast<int32_t>(layout.size()); ++n) {
        EXPECT_STREQ(a->GetInstanceName(n), layout[n].c_str()) << n;
    }
    T_INSTANCE* truck = Instance(a, "truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(Children(truck), (Names{"CAB", "AXLE"}));
    EXPECT_EQ(Children(truck->FindChild("AXLE")), (Names{"WHEEL_L", "WHEEL_R"}));
    EXPECT_EQ(Children(truck->FindChild("CAB")), (Names{"LAMP", "HORN"}));
    // TRUCK itself, CAB, AXLE, LAMP, HORN and the two wheels. SHADOW is attached rather than a
    // child, so it is not counted.
    EXPECT_EQ(truck->CountSubtree(), 7);
    EXPECT_EQ(truck->GetAttached(), Instance(a, "SHADOW"));
    EXPECT_EQ(truck->GetParent(), nullptr);
    EXPECT_FALSE(truck->IsEnabled()); // a root loads disabled, its children enabled
    EXPECT_TRUE(truck->FindChild("WHEEL_R")->IsEnabled());
    EXPECT_EQ(truck->FindChild("WHEEL_R")->GetParent(), truck->FindChild("AXLE"));
    for (const std::string& name : layout) {
        EXPECT_TRUE(AsNode(Instance(a, name.c_str()))->GetDrawChildren()) << name;
    }
    EXPECT_TRUE(AsNode(Instance(a, "SHADOW"))->GetFlags() & NODE_NEVER_CULLED);
    Vec3 min, max;
    // The box= values are the three minimum coordinates followed by the three maximum ones.
    ASSERT_TRUE(truck->GetBounds(&min, &max));
    EXPECT_EQ(min, (Vec3{-1, 0, -3}));
    EXPECT_EQ(max, (Vec3{1, 3, 3}));

    // World matrices: (0, 0.5, -2) + (1, 0, 0) for the right wheel.
    Vec3 at;
    // The wheel's own 90 degree rotation turns its axes but leaves its origin where the parent
    // puts it.
    truck->FindChild("WHEEL_R")->GetWorldPosition(&at);
    EXPECT_NEAR(at.x, 1.0f, 1e-6f);
    EXPECT_NEAR(at.y, 0.5f, 1e-6f);
    EXPECT_NEAR(at.z, -2.0f, 1e-6f);

    // The light and the sound node read their records.
    T_INSTANCE* lamp = truck->FindChild("lamp");
    // The colour 1, 0.5, 0.25 comes back on a scale to 255, rounded to nearest: 127.5 gives 128
    // and 63.75 gives 64, where truncating would give 127 and 63.
    int32_t r, g, b;
    lamp->GetLightColour(&r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 64);
    EXPECT_EQ(lamp->GetLightFalloffMode(), 2);
    // This is the manifest's range=4, not its falloff=2, which is the mode.
    EXPECT_EQ(lamp->GetLightFalloffStart(), 4.0f);
    EXPECT_TRUE(lamp->GetLightFlagBit7());
    T_INSTANCE* horn = truck->FindChild("HORN");
    EXPECT_EQ(horn->GetSoundVolume(), 70);
    EXPECT_EQ(horn->GetSoundPitch(), 1.25f);
    EXPECT_EQ(horn->GetSoundInnerRadius(), 3);
    EXPECT_EQ(horn->GetSoundOuterRadius(), 40);
    EXPECT_EQ(horn->GetSoundMinInterval(), 0.5f);
    EXPECT_EQ(horn->GetSoundMaxInterval(), 2.0f);
    // The three answers come from the one value soundflags=35, which sets the first two and leaves
    // the node disabled.
    EXPECT_TRUE(horn->IsSoundContinuous());
    EXPECT_TRUE(horn->IsSoundDoppler());
    EXPECT_FALSE(horn->IsSoundEnabled());
    // One sound (53) and one light (54). Both are also linked as ordinary children of CAB.
    EXPECT_EQ(a->GetCountOfType(53), 1);
    EXPECT_EQ(a->GetCountOfType(54), 1);
}

// A name with spaces needs its quotes in the parent column as well as where it is declared, as the
// toe's line shows.
TEST_F(SceneArchiveNodesTest, QuotedNodeNamesKeepTheirSpaces) {
    LogCapture log;
    ArchivePC* a = LoadManifest("figure", R"(
label   FIGURE
node    FIGURE          -        box=-0.5,0,-0.3,0.5,1.8,0.3
node    Bip01           FIGURE   pos=0,1,0
node    "Bip01 L Foot"  Bip01    pos=-0.15,-1,0
node    "Bip01 L Toe 0" "Bip01 L Foot" pos=0,0,0.2
)");
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    T_INSTANCE* figure = Instance(a, "FIGURE");
    ASSERT_NE(figure, nullptr);
    T_INSTANCE* foot = figure->FindChild("Bip01 L Foot");
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->GetParent(), figure->FindChild("Bip01"));
    ASSERT_NE(foot->FindChild("Bip01 L Toe 0"), nullptr);
    Vec3 at;
    // The positions add up along the chain: (0, 1, 0) + (-0.15, -1, 0) + (0, 0, 0.2) = (-0.15, 0,
    // 0.2).
    foot->FindChild("Bip01 L Toe 0")->GetWorldPosition(&at);
    EXPECT_NEAR(at.x, -0.15f, 1e-6f);
    EXPECT_NEAR(at.y, 0.0f, 1e-6f);
    EXPECT_NEAR(at.z, 0.2f, 1e-6f);
    // A quote left open is an error, not a name.
    std::vector<Entry> entries;
    std::string error;
    EXPECT_FALSE(arcwriter::ParseManifest("label X\nnode \"Bip01 L Foot -\n", dir.path(), &entries, &error));
}

// Ordinals skip the type-20 entry: A is 1, B is 2, C is 3 and D is 4. That is why C gives 4 as its
// first child and D gives 3 as its parent.
TEST_F(SceneArchiveNodesTest, ChildRunsFollowTheTablePassingOverType20) {
    // ROOT (ordinal 0) lists three children from ordinal 1: A, [type 20], B, C. The stored
    // world matrices are zero: the roots' AdvanceAnim (0) builds them from the locals.
    // ROOT's flags say animated, so its children are driven by it; C's child is not.
    std::vector<Entry> entries = {
        Node("ROOT", -1, 3, 1, -1, NODE_ANIMATED), Node("A", 0), Make(20, "gap", {1, 2, 3, 4}), Node("B", 0),
        Node("C", 0, 1, 4), Node("D", 3)};
    // These are positions in the vector, not ordinals: A, B, C and D. Position 2 is the gap, whose
    // four-byte record is too short for the writes below.
    for (size_t i : {1, 3, 4, 5}) {
        for (int k = 0; k < 64; ++k) {
            // Bytes 8 to 71 hold the stored world matrix, 16 floats; the local matrix starts at
            // 72.
            entries[i].record[8 + k] = 0;
        }
        // Element 13 of the local matrix is the y translation. The floats are little-endian, so
        // 0x3F in the last byte and zeros in the others make 0x3F000000, which is 0.5.
        entries[i].record[72 + 4 * 13 + 3] = 0x3F; // local y = 0.5
        entries[i].record[72 + 4 * 13 + 2] = 0x00;
    }
    LogCapture log;
    ArchivePC* a = Load("runs", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    T_INSTANCE* root = Instance(a, "ROOT");
    EXPECT_EQ(Children(root), (Names{"A", "B", "C"}));
    EXPECT_EQ(root->GetChildCount(), 3);
    T_INSTANCE* d = root->FindChild("D");
    ASSERT_NE(d, nullptr);
    Vec3 at;
    d->GetWorldPosition(&at);
    EXPECT_EQ(at, (Vec3{0, 1.0f, 0})); // 0.5 from C, 0.5 from D
    EXPECT_TRUE(AsNode(root->FindChild("A"))->IsDrivenByParent());
    EXPECT_FALSE(AsNode(d)->IsDrivenByParent());
    EXPECT_FALSE(AsNode(root)->IsDrivenByParent());
}

// B's own references are valid, so the archive still loads; what is missing is an object to link
// to.
TEST_F(SceneArchiveNodesTest, EntriesOfTypesWithoutAClassStayEmptyAndUnlinked) {
    // B is a scene entry of type 51, which makes no object: ROOT links A only, and C,
    // whose parent is B, stays a root.
    std::vector<Entry> entries = {Node("ROOT", -1, 2, 1), Node("A", 0), Node("B", 0, 1, 3, -1, 0, 51),
                                  Node("C", 2)};
    LogCapture log;
    ArchivePC* a = Load("partial", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    EXPECT_EQ(Children(Instance(a, "ROOT")), (Names{"A"}));
    // The count is that of the children linked, not the 2 stored in ROOT's record.
    EXPECT_EQ(Instance(a, "ROOT")->GetChildCount(), 1);
    EXPECT_EQ(Instance(a, "B"), nullptr);
    EXPECT_EQ(Instance(a, "C")->GetParent(), nullptr);
    EXPECT_FALSE(Instance(a, "C")->IsEnabled());
    EXPECT_TRUE(log.contains("node \"C\" has a parent of type 51"));
}

// With sharing, the first request claims the master and later ones get copies while it is in use.
TEST_F(SceneArchiveNodesTest, ModelsAreHandedOutAsMasterThenCopies) {
    ArchivePC* a = LoadManifest("models", kTruck);
    ASSERT_TRUE(a->IsLoaded());
    T_INSTANCE* master = static_cast<T_INSTANCE*>(a->FindModelAfter("trucks", true));
    ASSERT_EQ(master, Instance(a, "TRUCK"));
    EXPECT_TRUE(AsNode(master)->IsInUse());
    T_INSTANCE* copy = static_cast<T_INSTANCE*>(a->FindModelAfter("TRUCKS", true));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, master);
    // A copy lists its children in the reverse of the master's order, CAB then AXLE, so do not
    // rely on child order across copies.
    EXPECT_EQ(Children(copy), (Names{"AXLE", "CAB"}));
    EXPECT_NE(copy->GetAttached(), master->GetAttached());
    T_INSTANCE* another = static_cast<T_INSTANCE*>(a->FindModelAfter("TRUCKS", true));
    // Without sharing the master itself is handed out again.
    EXPECT_EQ(a->FindModelAfter("TRUCKS", false), master);

    // Started only now, so that it holds just the messages of the failed search below.
    LogCapture log;
    EXPECT_EQ(a->FindModelAfter("NOLABEL", true), nullptr);
    EXPECT_TRUE(log.contains("***did not find any models after NOLABEL in archive"));
    EXPECT_TRUE(log.contains("(end of archive)!"));
    // OTHER is claimed here and not returned, so the unloading below also meets a master that is
    // still in use.
    EXPECT_EQ(a->FindModelAfter("NEXT", true), Instance(a, "OTHER"));

    // Returning: a copy is deleted, the master unclaimed, anything else refused.
    EXPECT_TRUE(a->ReturnModel(copy));
    EXPECT_FALSE(a->ReturnModel(copy));
    EXPECT_TRUE(a->ReturnModel(master));
    EXPECT_FALSE(AsNode(master)->IsInUse());
    // `another` and the copies' children are still out: unloading deletes them.
    ASSERT_NE(another, nullptr);
    // The unload is driven by UpdateArchives, and four rounds have to be enough. After them the
    // archive list is empty, so `a` must no longer be used.
    Archive* ref = a;
    ReleaseArchive(&ref);
    for (int i = 0; i < 4; ++i) {
        UpdateArchives();
    }
    EXPECT_EQ(GetFirstArchive(), nullptr);
}

// CAB starts as a linked, enabled child. Detaching it removes it from TRUCK and disables it, the
// state in which a root loads.
TEST_F(SceneArchiveNodesTest, SceneChildrenAreEmptiedAndInstancesDetached) {
    ArchivePC* a = LoadManifest("detach", kTruck);
    ASSERT_TRUE(a->IsLoaded());
    T_INSTANCE* truck = Instance(a, "TRUCK");
    T_INSTANCE* cab = Instance(a, "CAB");
    EXPECT_TRUE(a->DetachInstance(cab));
    EXPECT_EQ(Children(truck), (Names{"AXLE"}));
    EXPECT_EQ(cab->GetParent(), nullptr);
    EXPECT_FALSE(cab->IsEnabled());
    // Offered again, no parent holds it, but it is offered to itself at last: a node
    // given back to itself is unclaimed.
    EXPECT_TRUE(a->DetachInstance(cab));
    EXPECT_EQ(Children(truck), (Names{"AXLE"}));
    // TRUCK is claimed first so that the detach has a claim to undo.
    ASSERT_EQ(a->FindModelAfter("TRUCKS", true), truck);
    EXPECT_TRUE(a->DetachInstance(truck)); // a master: unclaimed
    EXPECT_FALSE(AsNode(truck)->IsInUse());

    // Despite the name, the nodes survive and can still be looked up; just the links between them
    // go. CAB had left TRUCK but still held LAMP and HORN, so HORN shows that detached branches
    // are emptied too.
    a->DeleteSceneChildren();
    for (const char* name : {"TRUCK", "AXLE", "CAB", "WHEEL_L", "HORN"}) {
        T_INSTANCE* n = Instance(a, name);
        ASSERT_NE(n, nullptr) << name; // nothing deleted
        EXPECT_EQ(n->GetChildCount(), 0) << name;
        EXPECT_EQ(n->GetParent(), nullptr) << name;
    }
    // WHEEL_L was enabled as a child of AXLE; losing its parent disables it.
    EXPECT_FALSE(Instance(a, "WHEEL_L")->IsEnabled());
}

// Each case breaks one rule of the links or the record size, and one bad node is enough to fail
// the whole archive.
TEST_F(SceneArchiveNodesTest, LinksThatDoNotMakeTreesFailTheArchive) {
    std::vector<Entry> shortRecord = {Node("ROOT", -1)};
    shortRecord[0].record.resize(175);
    std::vector<Entry> shortLight = {Node("LIGHT", -1, 0, -1, -1, 0, 54)};
    // A light needs more than a node's fields: 200 bytes are still too few for type 54.
    shortLight[0].record.resize(200);
    // References are ordinals in the order of the entries. For example, "child run past the end"
    // asks for three children from 1, so 1 to 3, while the last ordinal is 2. In "attached into
    // its own ancestry", A attaches 0, its own parent.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    } cases[] = {
        {"parent outside the scene entries", {Node("ROOT", -1), Node("A", 7)}},
        {"attached outside the scene entries", {Node("ROOT", -1, 0, -1, 5)}},
        {"first child outside the scene entries", {Node("ROOT", -1, 1, 3)}},
        {"negative child count", {Node("ROOT", -1, -1, 0)}},
        {"child run past the end", {Node("ROOT", -1, 3, 1), Node("A", 0), Node("B", 0)}},
        {"child run leaving the scene entries", {Node("ROOT", -1, 2, 1), Node("A", 0), Make(38, "raw", {1}),
                                                 Node("B", 0)}},
        {"child naming another parent", {Node("ROOT", -1, 1, 1), Node("A", 1)}},
        {"child naming no parent", {Node("ROOT", -1, 1, 1), Node("A", -1)}},
        {"two parents listing one child", {Node("ROOT", -1, 2, 1), Node("A", 0, 1, 2), Node("B", 0)}},
        {"parent not listing its child", {Node("ROOT", -1), Node("A", 0)}},
        {"two nodes parents of each other", {Node("A", 1, 1, 1), Node("B", 0, 1, 0)}},
        {"a node its own parent", {Node("SELF", 0, 1, 0)}},
        {"attached node with a parent", {Node("ROOT", -1, 1, 1, 1), Node("A", 0)}},
        {"attached twice", {Node("A", -1, 0, -1, 2), Node("B", -1, 0, -1, 2), Node("C", -1)}},
        {"attached into its own ancestry", {Node("ROOT", -1, 1, 1), Node("A", 0, 0, -1, 0)}},
        {"node record too short", shortRecord},
        {"light record too short", shortLight},
    };
    // Gives each archive its own file name, bad0, bad1 and so on, since the earlier ones are not
    // unloaded between cases.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ArchivePC* a = Load("bad" + std::to_string(n++), c.entries);
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("ERROR: archive")) << log.text();
        // Nothing of a failed archive can be looked up, even where ROOT's own record is well
        // formed.
        EXPECT_EQ(a->GetInstance("ROOT", false), nullptr);
    }
}

// The bytes are patched after Build, which is why this test goes through LoadBytes.
TEST_F(SceneArchiveNodesTest, ANameBlockOfASceneTypeIsNoModel) {
    std::vector<uint8_t> bytes = arcwriter::Build({Make(255, "LABEL")});
    // Past the first 128 bytes come table entries of 16 bytes each. This is byte 12, the type, of
    // the entry at index 1: offset 156.
    bytes[128 + 16 * 1 + 12] = 28; // the name block's entry claims to be a node
    ArchivePC* a = LoadBytes("names", bytes);
    ASSERT_TRUE(a->IsLoaded());
    // The search has to end with null rather than take the retyped entry for a node following
    // LABEL.
    EXPECT_EQ(a->FindModelAfter("LABEL", true, false), nullptr);
    EXPECT_EQ(a->GetInstanceByIndex(0), nullptr);
}

} // namespace

} // namespace scene_archive_nodes_test
