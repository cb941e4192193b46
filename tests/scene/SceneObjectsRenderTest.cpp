// The demo model's scene objects drawn by their own Draw on the GL-backed device in
// SDL's offscreen driver, with the frames read back: the LOD sign at a distance of
// each level, the cab mirrored, the cab's shadow thrown onto the ground by a projector
// aimed at it, and the sparks of the figure's emitter.

#include "DemoModelRender.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "scene/ParticleEmitter.h"
#include "scene/T_MESHINSTANCE.h"

#include <cstdlib>

namespace scene_objects_render_test {

namespace {

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
int Brightness(uint32_t c) { return Red(c) + Green(c) + Blue(c); }
bool Yellow(uint32_t c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) < 80; }

// A root's matrix with its translation row replaced, carried down its tree.
void MoveTo(T_INSTANCE* root, float x, float y, float z) {
    float m[16];
    root->GetMatrix(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    root->SetMatrix(m);
    root->SetWorldMatrix(m);
    root->AdvanceAnim(0.0f);
}

class SceneObjectsRender : public DemoModelRender {
protected:
    void TearDown() override {
        if (projector) {
            ProjectorPool::GetInstance()->EndFrame();
            GrFreeProjector(projector);
        }
        spResetParticleSystems();
        DemoModelRender::TearDown();
    }
    T_INSTANCE* Node(const char* name) { return static_cast<T_INSTANCE*>(archive->GetInstance(name)); }

    Projector* projector = nullptr;
};

// The sign (levels: the cab's grille quad, the same quad in yellow, a smaller yellow
// quad, nothing) with switch distances 10, 20 and 40, placed at a distance of each
// level. The flat projection keeps its size whatever the distance: the quad x -1..1,
// y -0.75..0.75 covers the full width and rows 60..420; the small one x -0.5..0.5,
// y -0.75..0.25 columns 160..480 and rows 180..420.
TEST_F(SceneObjectsRender, TheLodSignShowsTheLevelOfItsDistance) {
    T_INSTANCE* cells = Node("DEMOCELLS");
    ASSERT_NE(cells, nullptr);
    auto* sign = static_cast<T_LODINSTANCE*>(cells->FindChild("DEMOSIGN"));
    ASSERT_NE(sign, nullptr);
    sign->SetLODDistances(10, 20, 40);
    const struct {
        float distance;
        int32_t level;
    } cases[] = {{5, 0}, {15, 1}, {30, 2}, {60, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        MoveTo(cells, 0.0f, -1.25f, c.distance);
        const TestImage image = FlatFrame([&] { EXPECT_TRUE(sign->Draw()); });
        EXPECT_EQ(sign->GetCurrentLOD(), c.level);
        EXPECT_TRUE(RegionIs(image, 0, 0, 640, 50, 0xFF000000u, 0)) << "above the quads";
        EXPECT_TRUE(RegionIs(image, 0, 430, 640, 480, 0xFF000000u, 0)) << "below the quads";
        switch (c.level) {
        case 0: {
            // The grille's checker, dark and light, across a row of its squares (45 rows high).
            int dark = 0, light = 0;
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = image.at(x, 262);
                dark += Brightness(p) < 150 ? 1 : 0;
                light += Brightness(p) > 450 ? 1 : 0;
                EXPECT_FALSE(Yellow(p)) << x;
            }
            EXPECT_GT(dark, 200);
            EXPECT_GT(light, 200);
            break;
        }
        case 1:
            for (int x : {10, 320, 630}) EXPECT_TRUE(Yellow(image.at(x, 100))) << x;
            break;
        case 2:
            EXPECT_TRUE(Yellow(image.at(320, 300)));
            EXPECT_TRUE(Yellow(image.at(170, 400)));
            EXPECT_TRUE(RegionIs(image, 0, 60, 150, 420, 0xFF000000u, 0)) << "the small quad's left";
            EXPECT_TRUE(RegionIs(image, 490, 60, 640, 420, 0xFF000000u, 0)) << "its right";
            EXPECT_TRUE(RegionIs(image, 150, 60, 490, 170, 0xFF000000u, 0)) << "above it";
            break;
        default:
            EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, 0xFF000000u, 0)) << "no mesh at level 3";
            break;
        }
    }
}

// The cab placed mirrored across x shows the grille's picture flipped left to right:
// its node's flag swaps the cull order for its reversed faces; without the flag they
// are culled away. The renderer's cull order is the same after each draw.
TEST_F(SceneObjectsRender, TheMirroredCabShowsItsPictureFlipped) {
    T_INSTANCE* plain = Node("DEMOCABPLAIN");
    T_INSTANCE* mirror = Node("DEMOCABMIRROR");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(AsNode(mirror)->GetFlags() & NODE_MIRRORED, 0u);
    MoveTo(plain, 0.0f, -1.25f, 0.0f);
    MoveTo(mirror, 0.0f, -1.25f, 0.0f);
    const int32_t cull = renderer->cullMode();
    const TestImage a = FlatFrame([&] { EXPECT_TRUE(plain->Draw()); });
    const TestImage b = FlatFrame([&] { EXPECT_TRUE(mirror->Draw()); });
    EXPECT_EQ(renderer->cullMode(), cull);
    // The checker's squares are 80 pixels wide and 45 high: compare their centres. The
    // picture is not symmetric itself (eight squares a row: the two ends differ).
    EXPECT_GT(std::abs(Brightness(a.at(40, 262)) - Brightness(a.at(600, 262))), 300);
    for (int row = 82; row < 420; row += 45) {
        for (int x = 40; x < 640; x += 80) {
            EXPECT_NEAR(Brightness(b.at(x, row)), Brightness(a.at(639 - x, row)), 40) << x << "," << row;
        }
    }
    AsNode(mirror)->ModifyFlags(NODE_MIRRORED, 0);
    const TestImage culled = FlatFrame([&] { EXPECT_TRUE(mirror->Draw()); });
    EXPECT_TRUE(RegionIs(culled, 0, 0, 640, 480, 0xFF000000u, 0)) << "reversed faces without the flag";
    EXPECT_EQ(renderer->cullMode(), cull);
}

// A shadow projector at (4, 6, 0) aimed at the cab throws the roof's shadow onto the
// yellow ground. The camera at (0, 6, 0) looks straight down (x to the right, z up
// the screen) with a 90-degree view: ground point (X, 0, Z) shows at x = 320 + 53.3 X,
// y = 240 - 53.3 Z. The roof (x -1..1, z -1..1 at height 2.8) shades X -5.375..-1.625,
// Z -1.875..1.875 of the ground: pixels 33..233, rows 140..340. (The cab's front, at
// z 3, throws its own shadow beyond Z 3.3: rows above 64.) The cab itself is not
// drawn: where the roof would show (pixels 220..420) the ground stays lit.
TEST_F(SceneObjectsRender, AProjectorAimedAtTheCabThrowsItsShadowOntoTheGround) {
    T_INSTANCE* ground = Node("DEMOGROUND");
    T_INSTANCE* cab = Node("DEMOCABPLAIN");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(cab, nullptr);
    ground->AdvanceAnim(0.0f);
    cab->AdvanceAnim(0.0f);
    renderer->setProjectorLevel(2);
    for (float intensity : {0.0f, 1.0f}) {
        SCOPED_TRACE(intensity);
        renderer->beginFrame(7);
        GrSetFieldOfView(90.0f);
        GrSetNearClip(1.0f);
        GrSetFarClip(1000.0f);
        renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, true);
        D3DMATRIX down{};
        down.m[0][0] = 1.0f;
        down.m[1][2] = -1.0f;
        down.m[2][1] = 1.0f;
        down.m[3][2] = 6.0f;
        down.m[3][3] = 1.0f;
        renderer->setViewMatrix(down);
        GrSetAmbientColour(255, 255, 255);
        projector = GrAllocProjector();
        ASSERT_NE(projector, nullptr);
        projector->SetKind(Projector::KIND_SHADOW);
        projector->SetBlendMode(2);
        projector->colour[0] = projector->colour[1] = projector->colour[2] = 1.0f;
        projector->SetNearClip(1.0f);
        projector->SetFarClip(100.0f);
        projector->SetPosition(4.0f, 6.0f, 0.0f);
        EXPECT_EQ(cab->ProjectOnto(projector, intensity), intensity > 0.0f);
        EXPECT_TRUE(ground->Draw());
        const TestImage image = EndFrame();
        ProjectorPool::GetInstance()->EndFrame();
        GrFreeProjector(projector);
        projector = nullptr;
        EXPECT_TRUE(RegionIs(image, 240, 80, 640, 480, 0xFFFFFF00u, 60)) << "lit ground, the roof's own place too";
        if (intensity > 0.0f) {
            EXPECT_TRUE(RegionIs(image, 45, 150, 220, 330, 0xFF000000u, 16)) << "the roof's shadow";
            EXPECT_TRUE(Yellow(image.at(20, 240))) << "left of the shadow";
            EXPECT_TRUE(Yellow(image.at(120, 100))) << "above it";
            EXPECT_TRUE(Yellow(image.at(120, 380))) << "below it";
        } else {
            EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, 0xFFFFFF00u, 60)) << "no projector, no shadow";
        }
    }
}

// The figure's emitter (y 2.5 above it, at the screen's centre) adds three sparks at
// its position on its first step; a quarter second later they have flown up its y axis
// at 2 to 3 units a second, at most 0.3 aside: rows 48..142 (0.46..0.75 up, half a
// spark's height more), pixels 210..430, and the centre is dark again.
TEST_F(SceneObjectsRender, TheFiguresEmitterSendsSparksUpItsAxis) {
    T_INSTANCE* figure = Node("FIGURE");
    auto* sparks = static_cast<ParticleEmitter*>(Node("SPARKS"));
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(sparks, nullptr);
    const int32_t system = sparks->GetParticleHandle();
    ASSERT_GE(system, 0);
    MoveTo(figure, 0.0f, -2.5f, 3.0f);
    const TestImage none = FlatFrame([] { spRenderParticles(); });
    EXPECT_TRUE(RegionIs(none, 0, 0, 640, 480, 0xFF000000u, 0)) << "nothing emitted yet";

    // A tenth of a second: more than the three a step may add, at 0.04 s each.
    figure->AdvanceAnim(0.1f);
    EXPECT_EQ(renderer->particles().count(system), 3);
    const TestImage born = FlatFrame([] { spRenderParticles(); });
    // Halved colours, opaque without a material: (255, 200, 64) shows as (127, 100, 32);
    // a spark is 0.1 across: 32 x 24 pixels.
    const uint32_t centre = born.at(320, 240);
    EXPECT_NEAR(Red(centre), 127, 3);
    EXPECT_NEAR(Green(centre), 100, 3);
    EXPECT_NEAR(Blue(centre), 32, 3);
    EXPECT_TRUE(RegionIs(born, 0, 0, 640, 220, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(born, 0, 260, 640, 480, 0xFF000000u, 0));

    spUpdateParticles(0.25f);
    const TestImage flown = FlatFrame([] { spRenderParticles(); });
    int lit = 0;
    for (int y = 48; y < 143; ++y)
        for (int x = 210; x < 431; ++x) lit += Lit(flown.at(x, y)) ? 1 : 0;
    EXPECT_GT(lit, 32 * 24);
    EXPECT_TRUE(RegionIs(flown, 0, 143, 640, 480, 0xFF000000u, 0)) << "below the band, the emitter included";
    EXPECT_TRUE(RegionIs(flown, 0, 0, 640, 48, 0xFF000000u, 0)) << "above it";
    EXPECT_TRUE(RegionIs(flown, 0, 48, 210, 143, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(flown, 431, 48, 640, 143, 0xFF000000u, 0));
}

} // namespace

} // namespace scene_objects_render_test
