#pragma once
// Shared fixtures of the animation graph tests: an archive of small hand-made
// animations (float tracks of one key each), a figure tree of named nodes that records
// its weight channels, and scripts read from text.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Bytes.h"
#include "Headless.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "core/ScriptReader.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/keyframes/Quaternion.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace animtest {

// A node that keeps its weight channels.
class FaceNode : public T_NODE {
public:
    bool SetLightWeight(int32_t index, float weight) override {
        if (index < 0 || index >= 16) {
            return false;
        }
        weights[index] = weight;
        return true;
    }
    float weights[16] = {};
};

// Nodes that live for one test.
struct Figure {
    std::vector<std::unique_ptr<T_NODE>> nodes;
    T_NODE* Make(const char* name, T_NODE* parent = nullptr) {
        auto node = std::make_unique<FaceNode>();
        EXPECT_TRUE(node->CreateRecord());
        node->SetName(name);
        T_NODE* raw = node.get();
        nodes.push_back(std::move(node));
        if (parent != nullptr) {
            parent->AddChild(raw);
        }
        return raw;
    }
    // FIGURE > hips > neck > head > (eyeL, eyeR): bones 0 to 5 in that order.
    T_NODE* MakeStandard() {
        T_NODE* root = Make("FIGURE");
        T_NODE* hips = Make("hips", root);
        T_NODE* neck = Make("neck", hips);
        T_NODE* head = Make("head", neck);
        Make("eyeR", head);
        Make("eyeL", head); // pushed in front: eyeL comes first
        return root;
    }
};

// A float track of one key: a position and a rotation held over the animation.
inline std::vector<uint8_t> ConstantTrack(int16_t length, Vec3 p, Quat r) {
    Bytes b;
    b.s16(length).s16(1).s16(1).s16(0);
    b.zeros(40).u8(0).u8(0).u8(0).u8(0);
    b.s16(0).f32s({p.x, p.y, p.z});
    b.s16(0).f32s({r.x, r.y, r.z, r.w});
    return b.b;
}

// A float track from key a at frame 0 to key b at the last frame.
inline std::vector<uint8_t> LinearTrack(int16_t length, Vec3 pa, Vec3 pb, Quat ra, Quat rb) {
    Bytes b;
    b.s16(length).s16(2).s16(2).s16(0);
    b.zeros(40).u8(0).u8(0).u8(0).u8(0);
    b.s16(0).s16(length).f32s({pa.x, pa.y, pa.z, pb.x, pb.y, pb.z});
    b.s16(0).s16(length).f32s({ra.x, ra.y, ra.z, ra.w, rb.x, rb.y, rb.z, rb.w});
    return b.b;
}

inline arcwriter::Entry Entry(uint8_t type, const std::string& name, std::vector<uint8_t> record) {
    arcwriter::Entry e;
    e.type = type;
    e.name = name;
    e.record = std::move(record);
    return e;
}

inline std::vector<uint8_t> AnimationRecord(uint32_t length, float rate, uint32_t tracks) {
    Bytes b;
    b.u32(length).f32(rate).u32(tracks).zeros(4 * tracks);
    return b.b;
}

// Archives in a temporary folder and a node pool for the test.
class AnimArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        AnimNodePool::Init(160);
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        AnimNodePool::FreeAll();
    }
    Archive* Load(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        return StreamWrittenArchive(dir, base, arcwriter::Build(entries));
    }
    // "Idle": hips at (0, 1, 0), neck at (0, 0.5, 0), identity rotations, 30 frames at
    // 30 per second. "Nod": neck from 0 to a quarter turn about x over 30 frames.
    Archive* LoadFigureAnims() {
        const Quat id = Quat::Identity();
        const Quat quarter{0.70710678f, 0.0f, 0.0f, 0.70710678f};
        return Load("figanims", {Entry(41, "Idle", AnimationRecord(30, 30.0f, 2)),
                                 Entry(48, "hips", ConstantTrack(30, {0, 1, 0}, id)),
                                 Entry(48, "neck", ConstantTrack(30, {0, 0.5f, 0}, id)),
                                 Entry(41, "Nod", AnimationRecord(30, 30.0f, 1)),
                                 Entry(48, "NECK", LinearTrack(30, {0, 0.5f, 0}, {0, 0.5f, 0}, id, quarter))});
    }
    TempDir dir;
};

// A reader over a text that lives as long as the reader.
class TextScript {
public:
    explicit TextScript(std::string text) : m_Text(std::move(text)) {
        reader.OpenBuffer(m_Text.data(), static_cast<int>(m_Text.size()), "test.txt");
    }
    ~TextScript() { reader.CloseAll(); }
    ScriptReader reader;

private:
    std::string m_Text;
};

} // namespace animtest
