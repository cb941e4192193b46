// Index buffers on the GL-backed device in SDL's offscreen driver: appending within
// the capacity, archives with index-buffer entries (type 15) loaded, checked,
// surviving a device reset and given back on unload, and the failures: malformed
// records, no device, a device that refuses the buffer.

#include "TestWindow.h"
#include "ArchiveWriter.h"
#include "ArchiveSettle.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/win32/Window.h"
#include "scene/IndexBuffer.h"
#include "scene/SceneArchiveTypes.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace index_buffer_test {

namespace {


arcwriter::Entry Make(uint8_t type, const std::string& name, std::vector<uint8_t> record = {}) {
    arcwriter::Entry e;
    e.type = type;
    e.name = name;
    e.record = std::move(record);
    return e;
}

arcwriter::Entry Indices(const std::string& name, const std::vector<uint16_t>& indices) {
    return Make(15, name, arcwriter::IndexRecord(indices));
}

// What the Direct3D buffer holds, read through a lock of the whole buffer.
std::vector<uint16_t> ReadBack(const IndexBuffer* buffer) {
    std::vector<uint16_t> out;
    if (buffer == nullptr || buffer->GetBuffer() == nullptr) {
        return out;
    }
    void* data = nullptr;
    if (FAILED(buffer->GetBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY)) || data == nullptr) {
        return out;
    }
    out.resize(buffer->GetCapacity());
    memcpy(out.data(), data, out.size() * 2);
    buffer->GetBuffer()->Unlock();
    return out;
}

class IndexBufferTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        ASSERT_NE(TestWindow(), nullptr);
        GameRendererImpl::getInstance()->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        defaultResources = D3D9LiveDefaultResources();
    }
    void TearDown() override {
        // Archive buffers go before the device does, as at the game's exit.
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        D3D9ClearCreationFaults();
        Direct3D::getInstance()->setErrorState(DEVICE_ERROR_NONE);
        GrClose();
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }
    ArchivePC* Load(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        for (int i = 0; i < 4; ++i) {
            UpdateArchives();
        }
        return static_cast<ArchivePC*>(a);
    }
    // Unloads through the archive manager: the last reference goes, the frames pass.
    static void Release(ArchivePC* archive) {
        Archive* ref = archive;
        ReleaseArchive(&ref);
        for (int i = 0; i < 4; ++i) {
            UpdateArchives();
        }
    }

    TempDir dir;
    int defaultResources = 0;
};

} // namespace

TEST_F(IndexBufferTest, AppendLocksRunsWithinTheCapacity) {
    IndexBuffer* buffer = IndexBuffer::Create(6, D3DPOOL_MANAGED, false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetCapacity(), 6u);
    EXPECT_EQ(buffer->GetCount(), 0u);
    EXPECT_FALSE(buffer->IsLocked());

    uint16_t* first = buffer->Append(4);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(buffer->IsLocked());
    // Only one run is locked at a time: a second lock fails and nothing is counted.
    EXPECT_EQ(buffer->Append(1), nullptr);
    EXPECT_EQ(buffer->GetCount(), 4u);
    const uint16_t a[4] = {10, 11, 12, 13};
    memcpy(first, a, sizeof a);
    buffer->Unlock();
    EXPECT_FALSE(buffer->IsLocked());

    EXPECT_EQ(buffer->Append(3), nullptr); // 4 + 3 > 6
    EXPECT_EQ(buffer->Append(0), nullptr);
    EXPECT_EQ(buffer->Append(0xFFFFFFFFu), nullptr); // would wrap a 32-bit sum
    EXPECT_EQ(buffer->GetCount(), 4u);
    uint16_t* second = buffer->Append(2);
    ASSERT_NE(second, nullptr);
    second[0] = 0xFFFF;
    second[1] = 7;
    EXPECT_EQ(buffer->Append(1), nullptr); // full (and still locked)
    buffer->Unlock();
    EXPECT_EQ(buffer->GetCount(), 6u);
    EXPECT_EQ(buffer->Append(1), nullptr);
    EXPECT_EQ(ReadBack(buffer), (std::vector<uint16_t>{10, 11, 12, 13, 0xFFFF, 7}));

    // Release while locked unlocks first; the default pool is counted by the device.
    IndexBuffer* deflt = IndexBuffer::Create(48, D3DPOOL_DEFAULT, true);
    ASSERT_NE(deflt, nullptr);
    EXPECT_EQ(D3D9LiveDefaultResources(), defaultResources + 1);
    ASSERT_NE(deflt->Append(48), nullptr);
    deflt->Release();
    EXPECT_EQ(D3D9LiveDefaultResources(), defaultResources);
    buffer->Release();

    // A member record: Init and ReleaseBuffer, and Init again replaces the buffer.
    IndexBuffer member;
    EXPECT_FALSE(member.Init(0, D3DPOOL_MANAGED, false));
    EXPECT_EQ(member.GetBuffer(), nullptr);
    EXPECT_EQ(member.Append(1), nullptr);
    ASSERT_TRUE(member.Init(3, D3DPOOL_DEFAULT, false));
    ASSERT_TRUE(member.Init(5, D3DPOOL_MANAGED, false));
    EXPECT_EQ(D3D9LiveDefaultResources(), defaultResources);
    EXPECT_EQ(member.GetCapacity(), 5u);
    member.ReleaseBuffer();
    EXPECT_EQ(member.GetBuffer(), nullptr);
}

TEST_F(IndexBufferTest, ArchiveEntriesBecomeFilledIndexBuffers) {
    // Padding after the indices is allowed; the count decides the buffer's size.
    std::vector<uint8_t> padded = arcwriter::IndexRecord({4, 5});
    padded.resize(padded.size() + 10, 0xEE);
    const std::vector<uint16_t> big = [] {
        std::vector<uint16_t> v(3000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>(i * 37u);
        return v;
    }();
    ArchivePC* a = Load("indices", {
                                       Make(255, "START"),
                                       Indices("Quad", {0, 1, 2, 2, 1, 3}),
                                       Make(38, "blob", {1, 2, 3}),
                                       Indices("", {0xFFFF, 0x1234, 0x8001}),
                                       Make(15, "Padded", padded),
                                       Indices("Big", big),
                                   });
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    ASSERT_EQ(a->GetCountOfType(15), 4);
    const std::vector<std::vector<uint16_t>> expected = {{0, 1, 2, 2, 1, 3}, {0xFFFF, 0x1234, 0x8001}, {4, 5}, big};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        // Mesh records name index buffers by their ordinal among the type-15 entries.
        const IndexBuffer* buffer = static_cast<const IndexBuffer*>(a->GetNthOfType(n, 15));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetCapacity(), expected[n].size());
        EXPECT_EQ(buffer->GetCount(), expected[n].size());
        EXPECT_FALSE(buffer->IsLocked());
        EXPECT_EQ(ReadBack(buffer), expected[n]);
    }
    // Managed, not default pool: they do not hold up a device reset and keep their data.
    EXPECT_EQ(D3D9LiveDefaultResources(), defaultResources);
    EXPECT_TRUE(GameRendererImpl::getInstance()->reset());
    EXPECT_EQ(ReadBack(static_cast<const IndexBuffer*>(a->GetNthOfType(3, 15))), big);

    // Unloading gives each Direct3D buffer back: a reference taken here is the last.
    std::vector<IDirect3DIndexBuffer9*> held;
    for (int n = 0; n < 4; ++n) {
        IDirect3DIndexBuffer9* d3d = static_cast<IndexBuffer*>(a->GetNthOfType(n, 15))->GetBuffer();
        d3d->AddRef();
        held.push_back(d3d);
    }
    Release(a);
    ASSERT_EQ(GetFirstArchive(), nullptr);
    for (IDirect3DIndexBuffer9* d3d : held) {
        EXPECT_EQ(d3d->Release(), 0u);
    }
}

// The indices reach the device's own buffer: an indexed draw with the archive's
// buffers covers what its indices name, here a whole quad and then one triangle.
TEST_F(IndexBufferTest, ArchiveIndicesDrawTheTrianglesTheyName) {
    ArchivePC* a = Load("draw", {Indices("Quad", {0, 1, 2, 2, 1, 3}), Indices("Corner", {0, 1, 2})});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    IDirect3DDevice9* device = Direct3D::getInstance()->device();
    ASSERT_NE(device, nullptr);

    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    const uint32_t red = 0xFFFF0000u;
    const Vertex corners[4] = {{100, 100, 0.5f, 1, red}, {300, 100, 0.5f, 1, red}, {100, 300, 0.5f, 1, red},
                               {300, 300, 0.5f, 1, red}};
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof corners, D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &vertices, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    memcpy(data, corners, sizeof corners);
    vertices->Unlock();

    auto draw = [&](int ordinal, UINT triangles) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetFVF(kFVF);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetIndices(static_cast<IndexBuffer*>(a->GetNthOfType(ordinal, 15))->GetBuffer());
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, triangles), D3D_OK);
        device->SetIndices(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
        return image;
    };
    TestImage quad = draw(0, 2);
    EXPECT_TRUE(RegionIs(quad, 102, 102, 298, 298, red, 2));
    EXPECT_TRUE(RegionIs(quad, 310, 0, 640, 480, 0xFF000000u, 0));
    TestImage corner = draw(1, 1);
    EXPECT_TRUE(RegionIs(corner, 102, 102, 150, 150, red, 2));
    EXPECT_TRUE(RegionIs(corner, 250, 250, 298, 298, 0xFF000000u, 0));
    // The check can fail: the corner's missing half is not red.
    EXPECT_FALSE(RegionIs(corner, 250, 250, 298, 298, red, 2, false));
    vertices->Release();
}

TEST_F(IndexBufferTest, MalformedRecordsFailTheArchive) {
    std::vector<uint8_t> pastEnd = arcwriter::IndexRecord({1, 2, 3});
    pastEnd[0] = 4; // four indices named, three present
    std::vector<uint8_t> huge = arcwriter::IndexRecord({1, 2});
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    std::vector<uint8_t> halfIndex = arcwriter::IndexRecord({9});
    halfIndex.resize(5); // one index named, one byte of it present
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    };
    const std::vector<Case> cases = {
        {"count 0", arcwriter::IndexRecord({})},
        {"count past the record", pastEnd},
        {"count that wraps a 32-bit size", huge},
        {"index cut in half", halfIndex},
        {"record shorter than its count", {1, 0}},
        {"empty record", {}},
    };
    // Every buffer the loader makes is recorded (with a reference of the test's own),
    // so that the test can see it given back.
    static ArchiveEntryType real;
    static std::vector<IDirect3DIndexBuffer9*> made;
    real = *ArchivePC::GetType(15);
    ArchiveEntryType recording = real;
    recording.create = [](ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
        const bool ok = real.create(archive, index, entry);
        if (ok && entry->object) {
            IDirect3DIndexBuffer9* d3d = static_cast<IndexBuffer*>(entry->object)->GetBuffer();
            d3d->AddRef();
            made.push_back(d3d);
        }
        return ok;
    };
    ArchivePC::RegisterType(15, recording);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        made.clear();
        // A good buffer before the bad one is made, then given back when the archive fails.
        ArchivePC* a = Load("bad" + std::to_string(n++), {Indices("good", {1, 2, 3}), Make(15, "bad", c.record)});
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("ERROR: archive")) << log.text();
        EXPECT_TRUE(log.contains("index buffer 1 (\"bad\")")) << log.text();
        EXPECT_EQ(a->GetNthOfType(0, 15), nullptr); // a failed archive answers nothing
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->Release(), 0u);
        UnloadAllArchives();
    }
    ArchivePC::RegisterType(15, real);
}

TEST_F(IndexBufferTest, ABufferTheDeviceRefusesLeavesItsEntryEmpty) {
    LogCapture log;
    D3D9FailNextCreates(D3DERR_OUTOFVIDEOMEMORY, 1);
    ArchivePC* a = Load("refused", {Indices("Quad", {0, 1, 2}), Make(38, "blob", {7})});
    // The archive loads: the refused buffer's entry has no object, the next entry has.
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(a->GetEntry(0)->object, nullptr);
    ASSERT_NE(a->GetEntry(1)->object, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(a->GetEntry(1)->object), 7);
    EXPECT_TRUE(log.contains("could not be created")) << log.text();
    // The device wrapper records the cause for the game to report.
    EXPECT_EQ(Direct3D::getInstance()->errorState(), DEVICE_ERROR_OUT_OF_MEMORY);
}

TEST_F(IndexBufferTest, WithoutADeviceTheArchiveLoadsWithoutItsBuffers) {
    GrClose();
    ASSERT_EQ(Direct3D::getInstance()->device(), nullptr);
    LogCapture log;
    EXPECT_EQ(IndexBuffer::Create(3, D3DPOOL_MANAGED, false), nullptr);
    ArchivePC* a = Load("nodevice", {Make(38, "blob", {1}), Indices("Quad", {0, 1, 2})});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_NE(a->GetEntry(0)->object, nullptr);
    EXPECT_EQ(a->GetEntry(1)->object, nullptr);
    EXPECT_TRUE(log.contains("no Direct3D device")) << log.text();
    EXPECT_TRUE(log.contains("index buffer 1 (\"Quad\")")) << log.text();
    // No device: no device error is raised either.
    EXPECT_EQ(Direct3D::getInstance()->errorState(), DEVICE_ERROR_NONE);
    UnloadAllArchives();
    GrOpen(0, TestWindow());
    ASSERT_TRUE(GrIsOpen());
}

TEST_F(IndexBufferTest, TheTypeIsGoneAfterAResetOfTheTableUntilRegisteredAgain) {
    ArchivePC::ResetTypes();
    LogCapture log;
    ArchivePC* a = Load("plain", {Indices("Quad", {0, 1, 2})});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(a->GetNthOfType(0, 15), nullptr);
    EXPECT_TRUE(log.contains("no object for entry type 15"));
    UnloadAllArchives();
    RegisterSceneArchiveTypes();
    a = Load("again", {Indices("Quad", {0, 1, 2})});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(ReadBack(static_cast<IndexBuffer*>(a->GetNthOfType(0, 15))), (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(IndexBufferTest, ManifestIndexLinesBecomeIndexBuffers) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("index Tri 0 1 2   # a triangle\nindex Strip 65535 0 7 3\n", dir.path(),
                                         &entries, &error))
        << error;
    ArchivePC* a = Load("manifest", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(ReadBack(static_cast<IndexBuffer*>(a->GetNthOfType(0, 15))), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(ReadBack(static_cast<IndexBuffer*>(a->GetNthOfType(1, 15))), (std::vector<uint16_t>{65535, 0, 7, 3}));
    EXPECT_STREQ(a->GetEntry(1)->name, "Strip");

    for (const char* bad : {"index Q\n", "index\n", "index Q 1 x\n", "index Q 65536\n", "index Q -1\n", "index Q 1e3\n",
                            "index Q 99999999999999999999\n"}) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(bad, dir.path(), &ignored, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
    }
}

TEST_F(IndexBufferTest, GameTreeDemoArchiveHoldsAQuadsIndices) {
    const std::string data = GV_GAME_DATA_DIR;
    if (!std::filesystem::exists(data + "/cdfiles.dat")) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    Archive* a = StreamArchive("demo", -1);
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    const IndexBuffer* quad = static_cast<const IndexBuffer*>(a->GetNthOfType(0, 15));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(ReadBack(quad), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
}

} // namespace index_buffer_test
