// Vertex buffers on the GL-backed device in SDL's offscreen driver: locked ranges of
// whole vertices, archives with vertex-buffer entries (type 16) loaded, checked and
// given back, the manifest's vertex lines, and the demo archive's quad drawn with its
// own index and vertex buffers.

#include "TestWindow.h"
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/IndexBuffer.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/VertexBuffer.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vertex_buffer_test {

namespace {

// Vertex buffers are tested directly, through archives written to a temporary directory, and
// through a real draw. Make and Bytes prepare entries with known contents, Load turns them into an
// archive file and streams it in, and ReadBack fetches what reached the Direct3D buffer for
// comparison. The fixture opens the device for each test and closes it afterwards, when no
// default-pool resource may be left. Tests that check ownership take an extra reference on the
// Direct3D buffer and look at the count their own Release returns.
arcwriter::Entry Make(uint8_t type, const std::string& name, std::vector<uint8_t> record) {
    arcwriter::Entry e;
    e.type = type;
    e.name = name;
    e.record = std::move(record);
    return e;
}

// The pattern is 1, 8, 15 and so on modulo 256; byte 37 gives 260 - 256 = 4. As 7 is odd, values
// repeat only after 256 bytes, so a copy shifted by less than that shows up.
std::vector<uint8_t> Bytes(uint32_t count, uint32_t stride) {
    std::vector<uint8_t> v(size_t(count) * stride);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 7 + 1);
    return v;
}

// What the Direct3D buffer holds, through a lock of the whole buffer.
std::vector<uint8_t> ReadBack(const VertexBuffer* buffer) {
    std::vector<uint8_t> out;
    void* data = nullptr;
    // Offset 0 with size 0 locks the entire buffer. Any failure returns an empty vector, which no
    // comparison with real vertices accepts.
    if (!buffer || !buffer->GetBuffer() || FAILED(buffer->GetBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY))) {
        return out;
    }
    // The bytes are copied out before Unlock, after which the pointer may no longer be used.
    out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size_t(buffer->GetCount()) * buffer->GetStride());
    buffer->GetBuffer()->Unlock();
    return out;
}

class VertexBufferTest : public testing::Test {
protected:
    // Faults and archive types are reset first so that nothing carries over from an earlier test.
    // The window has to exist before GrOpen receives it.
    void SetUp() override {
        D3D9ClearCreationFaults();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        ASSERT_NE(TestWindow(), nullptr);
        GameRendererImpl::getInstance()->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        // Taken once the device is open, so later comparisons show only what a test itself added
        // to the default pool.
        defaultResources = D3D9LiveDefaultResources();
    }
    // Archives are unloaded while the device is still open, and the device closes last. Only then
    // must the count be 0 rather than the baseline from SetUp.
    void TearDown() override {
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
    // Writes base.arc but streams it by the name without the extension. The four updates are a
    // fixed number of rounds, not a wait for completion, so callers check the state themselves.
    ArchivePC* Load(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        for (int i = 0; i < 4; ++i) UpdateArchives();
        return static_cast<ArchivePC*>(a);
    }

    TempDir dir;
    int defaultResources = 0;
};

}  // namespace

TEST_F(VertexBufferTest, LocksWholeVerticesAndReleasesWhatItHolds) {
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    // 20 vertices of 36 bytes make 720 bytes. The layout describes only the position, so the
    // stride comes from the argument and not from the declaration.
    VertexBuffer buffer(20, 36, layout, D3DPOOL_MANAGED, false);
    ASSERT_NE(buffer.GetBuffer(), nullptr);
    EXPECT_NE(buffer.GetDeclaration(), nullptr);
    EXPECT_EQ(D3D9LiveDefaultResources(), defaultResources);  // the managed pool
    // Vertices 10-14 of 36 bytes are bytes 360-539.
    auto* range = static_cast<uint8_t*>(buffer.Lock(10, 5, 0));
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(buffer.IsLocked());
    std::memset(range, 0xAB, 5 * 36);
    buffer.Unlock();
    EXPECT_FALSE(buffer.IsLocked());
    std::vector<uint8_t> bytes = ReadBack(&buffer);
    ASSERT_EQ(bytes.size(), 720u);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The comparison works both ways: bytes 360 to 539 must hold the mark, and no byte outside
        // them may.
        ASSERT_EQ(bytes[i] == 0xAB, i >= 360 && i < 540) << i;
    }
    // 18 + 3 = 21 exceeds the 20 vertices.
    EXPECT_EQ(buffer.Lock(18, 3, 0), nullptr);  // past the last vertex
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a check of the plain sum would let this range
    // through.
    EXPECT_EQ(buffer.Lock(0xFFFFFFFFu, 2, 0), nullptr);
    // Released while locked: unlocked first, then both objects given back.
    IDirect3DVertexBuffer9* d3d = buffer.GetBuffer();
    // The extra reference keeps the Direct3D buffer alive past Release, so that the count can be
    // read from the test's own Release below. A result of 0 means the wrapper kept none.
    d3d->AddRef();
    ASSERT_NE(buffer.Lock(0, 1, 0), nullptr);
    buffer.Release();
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(buffer.GetDeclaration(), nullptr);
    EXPECT_FALSE(buffer.IsLocked());
    EXPECT_EQ(d3d->Release(), 0u);
    buffer.Release();  // nothing left: nothing happens

    // Zero vertices make no Direct3D buffer, and a lock then returns null.
    VertexBuffer none(0, 24, nullptr, D3DPOOL_MANAGED, false);
    EXPECT_EQ(none.GetBuffer(), nullptr);
    EXPECT_EQ(none.Lock(0, 1, 0), nullptr);
}

TEST_F(VertexBufferTest, ArchiveEntriesBecomeFilledVertexBuffers) {
    std::vector<uint8_t> padded = arcwriter::VertexRecord(24, Bytes(3, 24));
    padded.resize(padded.size() + 5, 0xEE);  // bytes after the vertices are allowed
    // The entry of type 38 sits between the vertex entries to show that GetNthOfType counts within
    // one type: Padded is number 1, although it is the third entry.
    ArchivePC* a = Load("vertices", {Make(16, "Quad", arcwriter::VertexRecord(24, Bytes(4, 24))),
                                     Make(38, "blob", {1, 2, 3}), Make(16, "Padded", padded),
                                     Make(16, "Wide", arcwriter::VertexRecord(72, Bytes(100, 72)))});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    ASSERT_EQ(a->GetCountOfType(16), 3);
    const uint32_t counts[3] = {4, 3, 100}, strides[3] = {24, 24, 72};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const VertexBuffer* buffer = static_cast<const VertexBuffer*>(a->GetNthOfType(n, 16));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetCount(), counts[n]);
        EXPECT_EQ(buffer->GetStride(), strides[n]);
        // For Padded this is 3 x 24 = 72 bytes, so the five trailing 0xEE bytes must not have
        // become part of the buffer.
        EXPECT_EQ(ReadBack(buffer), Bytes(counts[n], strides[n]));
    }
    // Managed: no hold on a reset, contents kept through it.
    EXPECT_EQ(D3D9LiveDefaultResources(), defaultResources);
    // Direct3D 9 refuses a reset while default-pool resources are outstanding, whereas managed
    // buffers may stay.
    EXPECT_TRUE(GameRendererImpl::getInstance()->reset());
    EXPECT_EQ(ReadBack(static_cast<const VertexBuffer*>(a->GetNthOfType(2, 16))), Bytes(100, 72));
    // As in the lock test, the held reference makes the final count visible: after the unload, the
    // test's must be the last one.
    IDirect3DVertexBuffer9* d3d = static_cast<VertexBuffer*>(a->GetNthOfType(0, 16))->GetBuffer();
    d3d->AddRef();
    UnloadAllArchives();
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(VertexBufferTest, MalformedRecordsFailTheArchive) {
    // Builds a record around the given number of vertex bytes, then overwrites its count, the
    // first four bytes in little-endian order. The count can thus disagree with the data:
    // 0x40000000 is stored as 0, 0, 0, 0x40.
    auto record = [](uint32_t count, uint32_t stride, size_t bytes) {
        std::vector<uint8_t> r = arcwriter::VertexRecord(stride, std::vector<uint8_t>(bytes, 0));
        for (int i = 0; i < 4; ++i) r[size_t(i)] = uint8_t(count >> (8 * i));
        return r;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    };
    // Five vertices of 24 bytes need 120 bytes but 96 are there. 0x40000000 x 16 is 2^34, whose
    // low 32 bits are 0, and 0xFFFFFFFF squared has low 32 bits of 1. Cut to 32 bits, both
    // products would seem to fit, so the size has to be worked out in a wider type.
    const std::vector<Case> cases = {
        {"count 0", record(0, 24, 24)},
        {"stride 0", record(4, 0, 24)},
        {"vertices past the record", record(5, 24, 96)},
        {"count x stride wraps 32 bits", record(0x40000000u, 16, 64)},
        {"count x stride past 32 bits", record(0xFFFFFFFFu, 0xFFFFFFFFu, 16)},
        {"header cut short", {1, 0, 0, 0, 24, 0}},
        {"empty record", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so a message from an earlier case cannot satisfy the
        // check.
        LogCapture log;
        // The good entry comes first, so the log must name index 1, and the failed archive must
        // also withhold a buffer whose record was valid.
        ArchivePC* a = Load("bad" + std::to_string(n++),
                            {Make(16, "good", arcwriter::VertexRecord(12, Bytes(2, 12))), Make(16, "bad", c.record)});
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("vertex buffer 1 (\"bad\")")) << log.text();
        EXPECT_EQ(a->GetNthOfType(0, 16), nullptr);  // a failed archive answers nothing
        UnloadAllArchives();
    }
    // Without a device the records are still checked; good ones leave their entries
    // empty and the archive loads, a bad one still fails it.
    GrClose();
    LogCapture log;
    ArchivePC* a = Load("nodevice", {Make(16, "Quad", arcwriter::VertexRecord(24, Bytes(4, 24)))});
    // A missing device is no fault of the archive: it loads, the entry's object stays null and the
    // log says why.
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(a->GetEntry(0)->object, nullptr);
    EXPECT_TRUE(log.contains("no Direct3D device")) << log.text();
    EXPECT_TRUE(log.contains("vertex buffer 0 (\"Quad\") of 4 vertices could not be made")) << log.text();
    std::vector<uint8_t> bad = arcwriter::VertexRecord(24, Bytes(4, 24));
    bad[0] = 5;  // five vertices named, four present
    a = Load("nodevicebad", {Make(16, "Bad", bad)});
    EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
    // Running without a device must not be recorded as a device error either.
    EXPECT_EQ(Direct3D::getInstance()->errorState(), DEVICE_ERROR_NONE);
    UnloadAllArchives();
    // Reopened so that TearDown finds the device open, as SetUp left it.
    GrOpen(0, TestWindow());
    ASSERT_TRUE(GrIsOpen());
}

TEST_F(VertexBufferTest, ManifestVertexLinesBecomeVertexBuffers) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    // The 8 is the stride. Each value takes four bytes, a decimal as a float and a 0x number as a
    // raw 32-bit word, so four values make 16 bytes or two vertices.
    ASSERT_TRUE(arcwriter::ParseManifest("vertex V 8  1.5 0x0000FFFF  -2 0xFF000000  # two vertices\n", dir.path(),
                                         &entries, &error))
        << error;
    ArchivePC* a = Load("manifest", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    const VertexBuffer* v = static_cast<const VertexBuffer*>(a->GetNthOfType(0, 16));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetCount(), 2u);
    std::vector<uint8_t> bytes = ReadBack(v);
    ASSERT_EQ(bytes.size(), 16u);
    float f;
    std::memcpy(&f, bytes.data(), 4);
    EXPECT_FLOAT_EQ(f, 1.5f);
    // 0x0000FFFF is stored low byte first: FF FF 00 00.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0}));
    std::memcpy(&f, bytes.data() + 8, 4);
    EXPECT_FLOAT_EQ(f, -2.0f);
    // Three values are 12 bytes, which is two whole vertices of stride 6, so that line fails on
    // the stride itself; with stride 8 they make one and a half vertices. 0x1FFFFFFFF needs 33
    // bits. The others have no stride, a word that is no number, a stride of 0, or no values.
    for (const char* bad : {"vertex V\n", "vertex V 6 1 2 3\n", "vertex V 8 1 2 3\n", "vertex V 8 1 x\n",
                            "vertex V 8 0x1FFFFFFFF 1\n", "vertex V 0 1\n", "vertex V 4\n"}) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(bad, dir.path(), &ignored, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
    }
}

// The demo archive's quad, drawn as a mesh would be: its vertex buffer as stream 0 in
// layout L24 through "Simple", its index buffer naming the two triangles.
TEST_F(VertexBufferTest, GameTreeDemoArchiveDrawsItsQuad) {
    const std::string data = GV_GAME_DATA_DIR;
    // The assembled data is optional, so its absence skips the test instead of failing it.
    if (!std::filesystem::exists(data + "/cdfiles.dat")) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    Archive* a = StreamArchive("demo", -1);
    // Waits until the archive settles instead of using the fixed four rounds of Load.
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    const VertexBuffer* vertices = static_cast<const VertexBuffer*>(a->GetNthOfType(0, 16));
    const IndexBuffer* indices = static_cast<const IndexBuffer*>(a->GetNthOfType(0, 15));
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(vertices->GetCount(), 4u);
    EXPECT_EQ(vertices->GetStride(), 24u);

    IDirect3DDevice9* device = Direct3D::getInstance()->device();
    const VertexShaderEntry& simple = VertexShaderTable[VS_SIMPLE];
    // c1-c4: the quad's -1..1 square scaled to the middle half of the screen.
    const float scale[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->SetVertexShaderConstantF(1, scale, 4);
    device->SetVertexShader(simple.shader->shader());
    device->SetVertexDeclaration(simple.declaration);
    device->SetPixelShader(PixelShaderTable[PS_SIMPLE].shader->shader());
    device->SetStreamSource(0, vertices->GetBuffer(), 0, vertices->GetStride());
    device->SetIndices(indices->GetBuffer());
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);  // the quad's triangles are clockwise
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    // Two triangles use six indices, which may name vertices 0 to 3.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // A draw that names vertices past the buffer's end is refused.
    LogCapture log;
    // Base vertex 2 with four vertices reaches the end of vertex 5, byte 6 x 24 = 144 of a 96-byte
    // buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_TRUE(log.contains("pass the end of its 96-byte buffer")) << log.text();
    // Everything is unbound so that the device no longer refers to the archive's buffers when
    // TearDown unloads them.
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
    // The white area is checked 4 pixels inside the quad's edges at 160, 120, 480 and 360, which
    // keeps edge pixels out of it.
    EXPECT_TRUE(RegionIs(image, 164, 124, 476, 356, 0xFFFFFFFFu, 2));
    // The side strips stop 10 pixels short of the quad and must keep the clear colour. Without the
    // scale in c1-c4 the quad would cover them.
    EXPECT_TRUE(RegionIs(image, 0, 0, 150, 480, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(image, 490, 0, 640, 480, 0xFF000000u, 0));
}

} // namespace vertex_buffer_test
