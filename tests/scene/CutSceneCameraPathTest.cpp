// The cut-scene camera path: eye and target from the animation's two tracks (swapped
// when the first names the target), the look-around offsets turning the view and
// easing back at 0.4 rad/s, a scene without its camera instances, and the control's
// channels and limits.
#include "AnimFixtures.h"
#include "input/Controller.h"
#include "scene/anim/CutSceneCameraPath.h"
#include "shell/GameClock.h"

#include <cmath>

namespace cut_scene_camera_path_test {

namespace {

using namespace animtest;

// Stands in for the game's camera and records what the path sets, so a test can compare the eye
// and target directly and count how often the path drove the camera.
class FakeCamera : public CutSceneCamera {
public:
    void GetMatrix(float* out) override {
        // Each element holds its own index, so one element is enough to recognise a stored copy:
        // [5] must read 5.
        for (int i = 0; i < 16; ++i) {
            out[i] = static_cast<float>(i);
        }
    }
    void SetPosition(const Vec3& p) override { position = p; }
    void SetTarget(const Vec3& p) override { target = p; }
    void UpdateFollow() override { ++follows; }
    Vec3 position{0, 0, 0}, target{0, 0, 0};
    int follows = 0;
};

// A controller whose channels the test sets by hand; a channel outside 0 to 63 reads as 0.
class Pad : public Controller {
public:
    void Update() override {}
    bool IsAnalog(int) override { return true; }
    bool IsReleased(int) override { return false; }
    bool IsPressed(int) override { return false; }
    float GetValue(int channel) override { return (channel >= 0 && channel < 64) ? values[channel] : 0.0f; }
    void ClearInput() override {}
    float values[64] = {};
};

// The control takes its controller from a plain function, which can carry no state, so the pad in
// use is passed through this global. Null means that no controller is present.
Pad* g_Pad = nullptr;
Controller* PadSource() { return g_Pad; }

class CutSceneTest : public AnimArchiveTest {
protected:
    void SetUp() override {
        AnimArchiveTest::SetUp();
        const Quat id = Quat::Identity();
        // Each 41 entry is followed by its two 48 tracks. The tracks are constant, so the expected
        // points hold at whatever time the path samples them. Shot puts its target 10 units from
        // the eye along +z, which the offset cases rely on.
        anims = Load("cams", {Entry(41, "Shot", AnimationRecord(10, 30.0f, 2)),
                              Entry(48, "camera01.Target", ConstantTrack(10, {1, 2, 13}, id)),
                              Entry(48, "camera01", ConstantTrack(10, {1, 2, 3}, id)),
                              Entry(41, "Plain", AnimationRecord(10, 30.0f, 2)),
                              Entry(48, "eye", ConstantTrack(10, {0, 5, 0}, id)),
                              Entry(48, "aim", ConstantTrack(10, {0, 5, -4}, id))});
        scene = fig.Make("CAMS");
        fig.Make("camera01.target", scene);
        fig.Make("camera01", scene);
    }
    // Runs the set-up in order: the archive and the camera go in before the script is read, and
    // the node can be looked up only after that. The script gives its single node the id 0, which
    // FindNode then asks for.
    void ReadPath(CutSceneCameraPath& path, const char* anim) {
        path.SetMainArchive(anims);
        path.Bind(&camera, scene);
        const std::string script = std::string("{ NUMANIMNODES 1 SINGLEANIMNODE 0 ") + anim + " 0 }";
        TextScript s(script);
        path.Read(s.reader, scene);
        path.SetAnimation(path.FindNode(0));
    }
    Archive* anims = nullptr;
    Figure fig;
    T_NODE* scene = nullptr;
    FakeCamera camera;
};

TEST_F(CutSceneTest, EyeAndTargetFollowTheirTracks) {
    // The first track names the target: the eye takes track 1, the target track 0.
    CutSceneCameraPath path;
    ReadPath(path, "Shot");
    EXPECT_EQ(path.GetStoredCameraMatrix()[5], 5.0f);
    EXPECT_EQ(path.GetBoneCount(), 0);
    EXPECT_EQ(camera.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(camera.target, (Vec3{1, 2, 13}));
    // Choosing the animation has already placed the camera once, without any call to Update.
    EXPECT_EQ(camera.follows, 1);

    // Tracks named otherwise go by position: bone 0 the eye.
    CutSceneCameraPath plain;
    // A camera of its own, so the points left by the first path cannot satisfy these checks.
    FakeCamera other;
    plain.SetMainArchive(anims);
    plain.Bind(&other, scene);
    TextScript s("{ NUMANIMNODES 1 STATICANIMNODE 0 Plain 0 }");
    plain.Read(s.reader, scene);
    plain.SetAnimation(plain.FindNode(0));
    EXPECT_EQ(other.position, (Vec3{0, 5, 0}));
    EXPECT_EQ(other.target, (Vec3{0, 5, -4}));
}

TEST_F(CutSceneTest, OffsetsTurnTheViewAndEaseBack) {
    CutSceneCameraPath path;
    ReadPath(path, "Shot");
    const Vec3 eye{1, 2, 3};
    // The view runs 10 units along +z from the eye, so a yaw of 0.2 moves the target to about
    // (2.987, 2, 12.801) and a pitch of 0.1 to about (1, 2.998, 12.950).
    struct Case {
        float yaw, pitch;
        Vec3 look;
    } cases[] = {
        {0.2f, 0.0f, {1 + 10 * std::sin(0.2f), 2, 3 + 10 * std::cos(0.2f)}},
        {0.0f, 0.1f, {1, 2 + 10 * std::sin(0.1f), 3 + 10 * std::cos(0.1f)}},
        {0.0009f, -0.0009f, {1, 2, 13}}, // both within 0.001: exactly at the target
    };
    for (const Case& c : cases) {
        // With the override on, Update uses the offsets as given and does not ease them back
        // first.
        path.SetOverride(true);
        path.SetOffsets(c.yaw, c.pitch);
        path.Update(0.1f);
        EXPECT_EQ(camera.position, eye);
        EXPECT_NEAR(camera.target.x, c.look.x, 1e-4f);
        EXPECT_NEAR(camera.target.y, c.look.y, 1e-4f);
        EXPECT_NEAR(camera.target.z, c.look.z, 1e-4f);
    }
    // Released: 0.3 returns to 0 in 0.75 s; 0.0005 stays; -0.0005 returns.
    path.SetOverride(false);
    path.SetOffsets(0.3f, -0.0005f);
    // One step eases by 0.4 * 0.25 = 0.1, so yaw goes 0.3, 0.2, 0.1, 0 over the three updates. The
    // pitch is smaller than a step and must stop at exactly 0 without overshooting.
    path.Update(0.25f);
    EXPECT_NEAR(path.GetYawOffset(), 0.2f, 1e-6f);
    EXPECT_EQ(path.GetPitchOffset(), 0.0f);
    path.Update(0.25f);
    path.Update(0.25f);
    EXPECT_NEAR(path.GetYawOffset(), 0.0f, 1e-6f);
    path.SetOffsets(0.0005f, 0.0f);
    path.Update(0.25f);
    EXPECT_EQ(path.GetYawOffset(), 0.0005f);
}

TEST_F(CutSceneTest, MissingCameraInstancesLeaveTheCamera) {
    Figure bare;
    T_NODE* empty = bare.Make("NOCAMS");
    // Only the eye's instance exists here; the target's is left out on purpose.
    bare.Make("camera01", empty);
    CutSceneCameraPath path;
    path.SetMainArchive(anims);
    path.Bind(&camera, empty);
    TextScript s("{ NUMANIMNODES 1 SINGLEANIMNODE 0 Shot 0 }");
    path.Read(s.reader, empty);
    // Capturing starts after the read, so the log holds only what choosing the animation and
    // updating print.
    LogCapture log;
    path.SetAnimation(path.FindNode(0));
    path.Update(0.1f);
    EXPECT_EQ(camera.follows, 0);
    // Equal first and last positions mean at most one mention. They are also equal when there is
    // none, so the next check is needed to prove that the message was logged.
    EXPECT_EQ(log.text().find("camera01.target"), log.text().rfind("camera01.target")); // once
    EXPECT_TRUE(log.contains("camera01.target"));
}

TEST_F(CutSceneTest, ControlTurnsWithinItsLimits) {
    Pad pad;
    g_Pad = &pad;
    CutSceneAnimControl::SetControllerSource(PadSource);
    CutSceneCameraPath path;
    ReadPath(path, "Shot");
    CutSceneAnimControl control;
    control.path = &path;
    // The control scales a channel by the step time, so the turns expected below depend on this
    // value.
    GameClock::SetStepTime(1.0f / 60);

    // Not enabled: the path eases back.
    control.UpdateStep();
    EXPECT_FALSE(path.GetOverride());

    // Channel 42 held fully for one step: 8.3 rad, clamped to 0.3.
    control.enabled = true;
    pad.values[42] = 1.0f;
    control.UpdateStep();
    EXPECT_FLOAT_EQ(control.yawOffset, 0.3f);
    EXPECT_TRUE(path.GetOverride());
    EXPECT_FLOAT_EQ(path.GetYawOffset(), 0.3f);
    // Channel 46 turns pitch negative, 41 yaw back.
    pad.values[42] = 0.0f;
    pad.values[41] = 0.0006f;
    pad.values[46] = 0.0006f;
    // A step turns 0.0006 * 500 / 60 = 0.005 rad. Yaw comes back from the clamped 0.3 and not from
    // 8.3, so the limit applies to the stored offset itself.
    control.UpdateStep();
    EXPECT_NEAR(control.yawOffset, 0.3f - 0.005f, 1e-6f);
    EXPECT_NEAR(control.pitchOffset, -0.005f, 1e-6f);

    // Snap: straight from the controls, or 0.
    pad.values[41] = 0.0f;
    pad.values[42] = 0.5f;
    pad.values[45] = 1.0f;
    pad.values[46] = 0.0f;
    // Snapping replaces the offsets instead of adding to them: yaw is 0.5 * 0.3 = 0.15 whatever it
    // was before, and channel 45 held fully gives the whole 0.3 of positive pitch.
    control.Snap(true);
    EXPECT_FLOAT_EQ(control.yawOffset, 0.15f);
    EXPECT_FLOAT_EQ(control.pitchOffset, 0.3f);
    // The channels are still held, yet the offset goes to 0.
    control.Snap(false);
    EXPECT_EQ(control.yawOffset, 0.0f);

    // Without a controller the control lets go.
    g_Pad = nullptr;
    control.UpdateStep();
    EXPECT_FALSE(path.GetOverride());
    // The controller source and the clock are static and outlive this test, so both are put back
    // for the tests that follow.
    CutSceneAnimControl::SetControllerSource(nullptr);
    GameClock::ResetAll();
}

} // namespace

} // namespace cut_scene_camera_path_test
