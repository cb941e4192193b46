#pragma once
// Meshes made in code from a few numbers. MeshGenerator is the interface the renderer's
// mesh factory (GrCreateMesh) hands out; TyreGenerator turns a tyre's half
// cross-section (at most ten profile points), its size in the usual notation (section
// width in millimetres, aspect ratio in percent, rim diameter in inches) and a tread and
// a sidewall material into a "GENTYRE" level-of-detail instance holding three swept
// meshes of 32, 16 and 8 segments around the wheel, switched at distances 7, 12 and 45.
//
// Set up in any order; BuildInstance builds once when every step was done; a clone
// copies the set-up and starts without an instance, so each instance is freed exactly
// once, by its own generator.
//
// Main thread only.

#include <cstdint>
#include <vector>

class GenTyreMesh;
class PCMaterial;
class T_INSTANCE;
class T_LODINSTANCE;

class MeshGenerator {
public:
    MeshGenerator() = default;
    virtual ~MeshGenerator() = default;
    MeshGenerator(const MeshGenerator&) = delete;
    MeshGenerator& operator=(const MeshGenerator&) = delete;

    virtual void SetColour(uint32_t /*argb*/) {}
    virtual void SetTreadMaterial(PCMaterial* /*material*/, float /*repeat*/) {}
    virtual void SetSidewallMaterial(PCMaterial* /*material*/, float /*inner*/, float /*outer*/) {}
    virtual void SetSize(float /*widthMm*/, float /*aspectPercent*/, float /*rimInches*/) {}
    virtual void ClearProfile() {}
    virtual bool AddProfilePoint(float /*x*/, float /*y*/, bool /*sidewall*/) { return false; }
    virtual bool FinishProfile() { return false; }
    virtual bool GetSize(float* /*width*/, float* /*rimDiameter*/) const { return false; }
    virtual T_INSTANCE* GetInstance() { return nullptr; }
    virtual T_INSTANCE* BuildInstance() { return nullptr; }
    virtual MeshGenerator* Clone() const { return nullptr; }
};

// One vertex of a generated tyre: 36 bytes.
struct TyreVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(TyreVertex) == 36, "a tyre vertex is 36 bytes");

class TyreGenerator : public MeshGenerator {
public:
    static constexpr int32_t MAX_POINTS = 10;
    static constexpr int32_t MAX_ENTRIES = 2 * MAX_POINTS;
    enum Flags : uint32_t {
        COLOUR_SET = 1, TREAD_SET = 2, SIDEWALL_SET = 4, SIZE_SET = 8, PROFILE_DONE = 16, ALL_SET = 31
    };

    // A point of the full mirrored cross-section.
    struct Entry {
        float x = 0.0f;
        float y = 0.0f;
        float u = 0.0f;
        float r = 0.0f;
        int32_t sidewall = 0;
        float length = 0.0f;
        float nx = 0.0f;
        float ny = 0.0f;
    };
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        int32_t sidewall = 0;
    };

    TyreGenerator() = default;
    ~TyreGenerator() override;

    void SetColour(uint32_t argb) override;
    void SetTreadMaterial(PCMaterial* material, float repeat) override;
    void SetSidewallMaterial(PCMaterial* material, float inner, float outer) override;
    void SetSize(float widthMm, float aspectPercent, float rimInches) override;
    void ClearProfile() override;
    bool AddProfilePoint(float x, float y, bool sidewall) override;
    bool FinishProfile() override;
    bool GetSize(float* width, float* rimDiameter) const override;
    T_INSTANCE* GetInstance() override;
    T_INSTANCE* BuildInstance() override;
    MeshGenerator* Clone() const override;

    // The vertices of the swept mesh of `segments` around the wheel, segment strip by
    // segment strip ((2n - 1) x (2 segments + 2) of them).
    void SweepVertices(int32_t segments, std::vector<TyreVertex>* out) const;
    // The index buffer's contents for `count` indices (a whole number of ring strips, so
    // an even count): the strips' vertices in the order that makes their front faces look
    // away from the axle.
    static void FillStripIndices(uint32_t count, uint16_t* out);

    uint32_t flags = 0;
    uint32_t colour = 0;
    float width = 0.0f;
    float sidewallHeight = 0.0f;
    float radius = 0.0f;
    PCMaterial* treadMaterial = nullptr;
    PCMaterial* sidewallMaterial = nullptr;
    float sidewallInner = 0.0f;
    float sidewallOuter = 0.0f;
    float treadRepeat = 1.0f;
    int32_t treadSegments = 0;
    int32_t sidewallSegments = 0;
    // -1 until the first ClearProfile.
    int32_t pointCount = -1;
    Entry entries[MAX_ENTRIES];
    Point points[MAX_POINTS];

private:
    void RebuildProfile();
    GenTyreMesh* BuildMesh(int32_t segments) const;
    void FreeInstance();

    T_LODINSTANCE* m_Instance = nullptr;
    GenTyreMesh* m_Meshes[3] = {nullptr, nullptr, nullptr};
};
