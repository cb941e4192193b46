// The demo model's pictures, materials and mesh from the assembled game tree, on the
// GL-backed device in SDL's offscreen driver: every element kind binds its images, the
// mesh's groups find their materials and buffers, the animations step, and materials
// draw their pictures (the DXT grille's checker, the lamp's blink frames).

#include "TestWindow.h"
#include "ArchiveSettle.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "core/MaterialAnimSet.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/PCMaterial.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/materials/ArchiveArena.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace material_archive_test {

namespace {

// Each test gets a fresh fixture with the demo archive already loaded on an open device, and the
// bodies only look up materials and meshes and draw them. TearDown runs even when SetUp skips or
// fails part way, so it has to cope with a null archive and a device that was not opened.
class MaterialArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string data = GV_GAME_DATA_DIR;
        // The skip returns from SetUp at once, so neither the device nor the file list is touched
        // and the test body does not run.
        if (!std::filesystem::exists(data + "/cdfiles.dat")) GTEST_SKIP() << "the game tree has not been assembled";
        D3D9ClearCreationFaults();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRendererArchiveTypes();
        ASSERT_NE(TestWindow(), nullptr);
        // The device is opened before the archive streams, since the tests expect vertex and index
        // buffers to exist as soon as loading has settled.
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
        archive = static_cast<ArchivePC*>(StreamArchive("demomodel", -1));
        // Streaming finishes over repeated updates, so the state is checked only after they have
        // settled.
        UpdateArchivesUntilSettled(archive);
        ASSERT_EQ(archive->GetState(), ARCHIVE_LOADED);
    }
    void TearDown() override {
        // Archives go first, because the arena count can reach zero only after the unload, and the
        // device closes last, after everything that was loaded on it.
        UnloadAllArchives();
        EXPECT_EQ(ArchiveArena::Count(), 0u) << "the arena of the archive's meshes and materials goes with it";
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        GrClose();
    }
    // The cast is unchecked and a missing name can come back null; Draw dereferences its material,
    // so give it only names the archive holds.
    PCMaterial* Get(const char* name) { return static_cast<PCMaterial*>(archive->GetMaterial(name)); }
    // Renders one whole frame holding just this material, as a 64 x 64 picture with its corner at
    // x, y, and reads the screen back. The checks are EXPECTs because a fatal ASSERT cannot be
    // used in a function that returns a value.
    TestImage Draw(PCMaterial* material, int32_t x, int32_t y) {
        renderer->beginFrame(7);
        material->Draw2D(x, y, 100, 64, 64, 0xFFFFFFFFu, false);
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    ArchivePC* archive = nullptr;
};

// Sums red, green and blue to 0..765 and ignores alpha, so opaque black 0xFF000000 gives 0.
int Brightness(uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

TEST_F(MaterialArchiveTest, TheDemoModelsMaterialsAndMeshBind) {
    const char* names[] = {"DEMOMAT_GRILLE", "DEMOMAT_LAMP",      "DEMOMAT_TINT",   "DEMOMAT_PAINT", "DEMOMAT_SIGN",
                           "DEMOMAT_STRIPE", "DEMOMAT_PAINTBOOK", "DEMOMAT_CHROME", "DEMOMAT_BEACON"};
    for (const char* name : names) {
        PCMaterial* m = Get(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_TRUE(m->record->flags & PCMaterial::FLAG_ENABLED) << name;
    }
    EXPECT_EQ(Get("DEMOMAT_LAMP")->FirstLayer()->GetFrameCount(), 2u);
    EXPECT_NE(Get("DEMOMAT_LAMP")->GetMaterialAnim(), nullptr);
    EXPECT_EQ(Get("DEMOMAT_PAINT")->FirstLayer()->GetFrameCount(), 2u) << "the paint's two palettes";
    // A lower bound, so further materials with stepped transforms do not break the test.
    EXPECT_GE(MaterialFrameTicker::Instance().Count(), 2) << "the stripe and the beacon step their transforms";
    EXPECT_TRUE(Get("DEMOMAT_BEACON")->IsSprite());
    EXPECT_FLOAT_EQ(Get("DEMOMAT_BEACON")->record->glowParams->maximumDistance, 200.0f);

    const Mesh* mesh = static_cast<const Mesh*>(archive->GetNthOfType(0, 9));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->groupCount, 2u);
    // Pointers are compared: a group must refer to the archive's own material object, not to an
    // equal one.
    EXPECT_EQ(mesh->groups[0].material, Get("DEMOMAT_PAINT"));
    EXPECT_EQ(mesh->groups[1].material, Get("DEMOMAT_GRILLE"));
    EXPECT_NE(mesh->groups[1].indexBuffer, nullptr);
    EXPECT_NE(mesh->groups[1].vertexBuffer, nullptr);
    // Two triangles make one quad.
    EXPECT_EQ(mesh->groups[0].drawRecords[0]->primitiveCount, 2u);
}

TEST_F(MaterialArchiveTest, MaterialsDrawTheirPicturesAndTheLampBlinks) {
    // The DXT grille: 4 x 4 checker squares, 32 x 32 texels stretched to 64 x 64 pixels.
    TestImage grille = Draw(Get("DEMOMAT_GRILLE"), 100, 100);
    // Each texel covers 2 pixels, so a checker square is 8 pixels wide: offset 4 is the middle of
    // the first square and offset 12 the middle of its neighbour.
    const int dark = Brightness(grille.at(100 + 4, 100 + 4));
    const int light = Brightness(grille.at(100 + 12, 100 + 4));
    EXPECT_GT(light, dark + 200) << std::hex << grille.at(104, 104) << " " << grille.at(112, 104);

    PCMaterial* lamp = Get("DEMOMAT_LAMP");
    // With the six updates below this makes seven steps of 100 ms, 0.7 s in all; a program that
    // waits 500 ms holds its frame for six such steps and changes on the seventh.
    MaterialAnimSet::Instance().Update(0.1f);
    EXPECT_EQ(lamp->GetFrame(), 0);
    // The sample lies 30 pixels inside the 64-pixel picture, near its middle.
    const int off = Brightness(Draw(lamp, 300, 200).at(330, 230));
    for (int i = 0; i < 6; ++i) MaterialAnimSet::Instance().Update(0.1f);
    EXPECT_EQ(lamp->GetFrame(), 1);
    const int on = Brightness(Draw(lamp, 300, 200).at(330, 230));
    EXPECT_GT(on, off + 200);
}

// The demo mesh queued with submitMesh under a flat projection (clip = x, y, z / 100):
// its front quad (x -1..1, y 0.5..2 at z 3) covers the top quarter of the screen with
// the DXT grille's checker; the roof quad lies edge-on and shows nothing.
TEST_F(MaterialArchiveTest, TheDemoMeshDrawsItsGroupsWithTheirMaterials) {
    Mesh* mesh = static_cast<Mesh*>(archive->GetNthOfType(0, 9));
    ASSERT_NE(mesh, nullptr);
    D3DMATRIX identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
    D3DMATRIX flat = identity;
    // Scaling z by 0.01 puts the quad's z of 3 at depth 0.03, inside the 0..1 range, and w stays
    // 1, so x and y reach the screen without perspective.
    flat.m[2][2] = 0.01f;
    renderer->beginFrame(7);
    renderer->setViewMatrix(identity);
    renderer->setWorldMatrix(identity);
    renderer->setProjectionMatrix(flat);
    const float depths[2] = {3, 3};
    renderer->submitMesh(mesh, nullptr, nullptr, depths, 0, 0, nullptr, 0, mesh, 0);
    ASSERT_GE(renderer->renderFrame(true), 0);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    // Both start at the opposite extreme, so the first sample replaces them.
    int lowest = 3 * 255, highest = 0;
    // Clip y from 0.5 to 1 is rows 0 to 120 of 480, and row 60 runs through the middle of that
    // band. Steps of 7 pixels take 91 samples, enough to meet both colours of the checker.
    for (int x = 2; x < 638; x += 7) {
        const int b = Brightness(image.at(x, 60));
        lowest = std::min(lowest, b);
        highest = std::max(highest, b);
    }
    EXPECT_GT(highest, lowest + 200) << "the checker's light and dark squares";
    // A gap in the quad would show the black background, whose brightness is 0.
    EXPECT_GT(lowest, 0) << "the quad covers the whole row";
    // The region starts at row 250, well clear of the quad's lower edge at row 120.
    EXPECT_TRUE(RegionIs(image, 0, 250, 640, 480, 0xFF000000u, 0)) << "nothing below the quad";
}

}  // namespace

} // namespace material_archive_test
