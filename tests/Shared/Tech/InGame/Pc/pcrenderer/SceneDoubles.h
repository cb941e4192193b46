#pragma once
// Test doubles of the scene objects the renderer draws: texture objects, material
// elements and materials, and meshes whose primitive groups own their buffers.

#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "scene/IndexBuffer.h"
#include "scene/PCMaterial.h"
#include "scene/Mesh.h"
#include "scene/VertexBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

// A texture object over a Direct3D texture the test made; records its frame selections.
class TestTexture : public TextureObject {
public:
    explicit TestTexture(IDirect3DBaseTexture9* texture) { m_Texture = texture; }
    ~TestTexture() override;
    IDirect3DBaseTexture9* GetTexture() override { return m_Texture; }
    void CheckRequirements() override {}
    void SelectFrame(uint32_t value) override { selections.push_back(value); }
    std::vector<uint32_t> selections;
};

class TestElement : public MaterialElement {
public:
    explicit TestElement(uint32_t kind, TextureObject* texture = nullptr) : MaterialElement(kind) {
        image.texture = texture;
    }
    MaterialElement* Clone() const override { return nullptr; }
    int32_t GetBlendMode() const override { return blendMode; }
    uint32_t GetAddressU() const override { return addressU; }
    uint32_t GetAddressV() const override { return addressV; }
    TextureObject* GetTexture() const override { return image.texture; }
    int32_t GetFrameOffset() const override { return frameOffset; }
    const float* GetTextureMatrix() const override { return textureMatrix; }
    void GetReflection(float* a, float* b, float* c) const override {
        *a = reflection[0];
        *b = reflection[1];
        *c = reflection[2];
    }
    uint32_t GetState() const override { return state; }

    int32_t blendMode = -1;
    uint32_t addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    ImageEntry image;
    int32_t frameOffset = 0;
    float textureMatrix[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    float reflection[3] = {0, 0, 0};
    uint32_t state = 0;
};

// A material with the given shaders and elements (owned).
class TestMaterial : public PCMaterial {
public:
    TestMaterial(uint32_t vertexShaderId, uint32_t pixelShaderId, std::vector<TestElement*> stages,
                 uint16_t materialFlags = PCMaterial::FLAG_ENABLED);
    ~TestMaterial() override;
    // Resolves the shader ids against the tables (once the renderer has opened).
    void Resolve();
    std::vector<std::unique_ptr<TestElement>> owned;
    std::vector<MaterialElement*> list;
};

// A mesh of groups, each with its own index and vertex buffers and one draw record.
class TestMesh : public Mesh {
public:
    TestMesh() = default;
    ~TestMesh() override;
    // Adds a group of a triangle list over the vertices (stride bytes each) and
    // indices; false when the buffers could not be made.
    bool AddGroup(PCMaterial* material, const void* vertices, uint32_t vertexCount, uint32_t stride,
                  const std::vector<uint16_t>& indices);
    // Adds a bone-palette record before the group's draw record.
    void AddBonePalette(uint32_t group, std::vector<uint32_t> bones);

    struct Group {
        IndexBuffer* indices = nullptr;
        VertexBuffer* vertices = nullptr;
        std::vector<std::unique_ptr<MeshDrawRecord>> records;
        std::vector<MeshDrawRecord*> pointers;
        std::vector<uint32_t> bones;
    };
    std::vector<std::unique_ptr<Group>> owned;
    std::vector<MeshPrimitiveGroup> list;

private:
    void Relink();
};
