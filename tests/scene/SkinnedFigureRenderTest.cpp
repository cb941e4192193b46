// The demo model's skinned figure from the assembled game tree, drawn by its own Draw
// on the GL-backed device in SDL's offscreen driver: the quad deformed by its bone
// palette under a flat projection (clip = x, y, z / 100), at two frames of its walk.

#include "DemoModelRender.h"
#include "scene/SkinnedObject.h"
#include "scene/keyframes/ArchiveAnimation.h"

namespace skinned_figure_render_test {

namespace {

class SkinnedFigureRenderTest : public DemoModelRender {
protected:
    // The figure at `frame` of the walk, drawn at z 3.
    TestImage DrawAt(SkinnedObjectInstance* figure, float frame) {
        figure->SetAnimTimeTree(frame);
        figure->AdvanceAnim(0.0f);
        return FlatFrame([&] { EXPECT_TRUE(figure->Draw()); });
    }
};

TEST_F(SkinnedFigureRenderTest, TheWalkBendsTheFiguresQuad) {
    auto* figure = static_cast<SkinnedObjectInstance*>(archive->GetInstance("FIGURE"));
    ASSERT_NE(figure, nullptr);
    ArchiveAnimation* walk = archive->FindAnimation("WALK");
    ASSERT_NE(walk, nullptr);
    walk->BindToSkin(figure);
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
    figure->SetMatrix(at);
    // Frame 0: the upright quad x -0.5..0.5, y 0..2: the middle half of the screen's
    // width above its centre (screen x 160..480, rows 0..240).
    const TestImage upright = DrawAt(figure, 0.0f);
    EXPECT_TRUE(Lit(upright.at(320, 120)));
    EXPECT_TRUE(Lit(upright.at(170, 10)));
    EXPECT_FALSE(Lit(upright.at(120, 120)));
    EXPECT_FALSE(Lit(upright.at(320, 300)));
    // Frame 10: the hips rise 0.1 and the spine turns 30 degrees about z at y 1, so
    // the upper edge swings sideways: a corner of the upright quad is left and the
    // quad reaches past one of its sides.
    const TestImage swayed = DrawAt(figure, 10.0f);
    EXPECT_TRUE(Lit(swayed.at(320, 120)));
    EXPECT_FALSE(Lit(swayed.at(320, 235))) << "the lower edge rose";
    const bool leftMoved = Lit(swayed.at(150, 20)) && !Lit(swayed.at(470, 20));
    const bool rightMoved = Lit(swayed.at(490, 20)) && !Lit(swayed.at(170, 20));
    EXPECT_TRUE(leftMoved || rightMoved);
}

} // namespace

} // namespace skinned_figure_render_test
