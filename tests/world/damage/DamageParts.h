#pragma once
// Stand-ins for the damage model's tests: scene nodes that record the level forced on
// them and answer a box, and a material with a frame count that records its frame.

#include "scene/NodeRecord.h"
#include "scene/PCMaterial.h"
#include "scene/T_NODE.h"

#include <memory>
#include <vector>

class BoxNode : public T_NODE {
public:
    void ForceLOD(int32_t level) override { forced = level; }
    bool GetBounds(Vec3* min, Vec3* max) override {
        *min = lo;
        *max = hi;
        return true;
    }
    int32_t forced = -1;
    Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
};

class FrameMaterial : public PCMaterial {
public:
    explicit FrameMaterial(int32_t count) : frames(count) {}
    void SetFrame(int32_t i) override { frame = i; }
    int32_t GetFrame() const override { return frame; }
    int32_t GetFrameCount() const override { return frames; }
    PCMaterial* Clone() override { return new FrameMaterial(frames); }
    int32_t frames;
    int32_t frame = -1;
};

// Nodes that live for one test.
struct Nodes {
    std::vector<std::unique_ptr<BoxNode>> all;
    BoxNode* Make(const char* name, BoxNode* parent = nullptr) {
        auto node = std::make_unique<BoxNode>();
        node->CreateRecord();
        node->SetName(name);
        node->ModifyFlags(0, NODE_DRAW_CHILDREN);
        if (parent) parent->AddChild(node.get());
        all.push_back(std::move(node));
        return all.back().get();
    }
};
