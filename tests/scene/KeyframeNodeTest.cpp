// Key-framed archive nodes and cameras from manifest lines: evaluation at and past the
// length, local against world matrices, clones, the camera's field of view, and a block
// that does not fit its record.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Bytes.h"
#include "Headless.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/KeyframeNode.h"
#include "scene/SceneArchiveTypes.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyframe_node_test {

namespace {

class KeyframeNodeTest : public testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    ArchivePC* LoadEntries(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        UpdateArchivesUntilSettled(a);
        return static_cast<ArchivePC*>(a);
    }
    ArchivePC* Load(const std::string& base, const std::string& manifest) {
        std::vector<arcwriter::Entry> entries;
        std::string error;
        EXPECT_TRUE(arcwriter::ParseManifest(manifest, dir.path(), &entries, &error)) << error;
        return LoadEntries(base, entries);
    }
    TempDir dir;
};

const char kRig[] = R"(
camera  CAM   -    anim=20,10 kpos=0,0,0,0;20,10,0,0
keynode ARM   CAM  anim=20,10 kpos=0,0,1,0;10,0,3,0
)";

TEST_F(KeyframeNodeTest, TimesPastTheLengthHoldTheLastKey) {
    LogCapture log;
    ArchivePC* a = Load("rig", kRig);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* cam = static_cast<CameraNode*>(a->GetInstance("CAM"));
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->GetFieldOfView(), 90.0f);
    EXPECT_TRUE(cam->IsKeyframed());
    EXPECT_EQ(cam->GetAnimLength(), 20);
    // A root: the world matrix takes the pose.
    cam->SetAnimTime(25.0f);
    EXPECT_EQ(cam->GetAnimTime(), 20.0f);
    Vec3 at{};
    cam->GetWorldPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    // A child enabled under its parent: its local matrix.
    T_INSTANCE* arm = cam->FindChild("ARM");
    ASSERT_NE(arm, nullptr);
    arm->SetAnimTime(5.0f);
    float local[16];
    arm->GetMatrix(local);
    EXPECT_FLOAT_EQ(local[13], 2.0f);
    // The tree advances at 10 frames a second: half a second is frame 5 again.
    cam->SetAnimTimeTree(0.0f);
    cam->AdvanceAnim(0.5f);
    EXPECT_FLOAT_EQ(cam->GetAnimTime(), 5.0f);
    arm->GetWorldPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 2.5f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    // A clone shares the tracks and keeps its own time.
    T_INSTANCE* clone = cam->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetAnimRecord(), cam->GetAnimRecord());
    EXPECT_FLOAT_EQ(clone->GetFieldOfView(), 90.0f);
    clone->SetAnimTime(10.0f);
    EXPECT_EQ(cam->GetAnimTime(), 5.0f);
    ASSERT_TRUE(T_NODE::ReleaseCopy(cam, clone));
}

TEST_F(KeyframeNodeTest, CameraKeysInterpolateTheFieldOfView) {
    ArchivePC* a = Load("cam", kRig);
    auto* cam = static_cast<CameraNode*>(a->GetInstance("CAM"));
    ASSERT_NE(cam, nullptr);
    const int16_t times[2] = {0, 20};
    const float values[2] = {1.0f, 0.5f};
    cam->SetFieldOfViewKeys(2, times, values);
    cam->SetAnimTime(10.0f);
    EXPECT_FLOAT_EQ(cam->GetFieldOfViewRadians(), 0.75f);
}

TEST_F(KeyframeNodeTest, ABlockThatDoesNotFitLeavesTheEntryEmpty) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest(kRig, dir.path(), &entries, &error)) << error;
    // Cut the camera's record inside its key arrays.
    entries[0].record.resize(entries[0].record.size() - 6);
    LogCapture log;
    ArchivePC* a = LoadEntries("cut", entries);
    EXPECT_EQ(a->GetInstance("CAM", false), nullptr);
    EXPECT_TRUE(log.contains("ERROR: key-frame block")) << log.text();
}

} // namespace

} // namespace keyframe_node_test
