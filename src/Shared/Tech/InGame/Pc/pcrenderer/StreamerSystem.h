#pragma once
// Light trails: fading ribbons drawn in screen space behind moving lights. The glow
// drawer reports each qualifying light with its screen position, distance and size to
// a manager; the light's ribbon adds a point when the light moved on screen, and each
// update turns the ribbon into a strip of quads fading from the newest point to the
// oldest. One global system keeps at most two managers inside a fixed byte budget.
// The game as configured makes no manager, so nothing is drawn until one is made.

#include <cstddef>
#include <cstdint>
#include <vector>

class PCMaterial;
class StreamerManager;

struct StreamerPoint {
    StreamerPoint* older;
    StreamerPoint* newer;
    float x, y, depth;
    float offsetX, offsetY;  // half the ribbon's width, across the motion
    int32_t age;             // update frames left; -1 free
    int32_t givenDepth;
};

// A vertex of a ribbon, in screen space (640 x 480, depth 0-65535).
struct RibbonVertex {
    float x, y, depth;
    uint32_t colour;
    float u, v;
};

class StreamerRibbon {
public:
    // Adds a point at (x, y, depth) with half-width w moving along d (the newest point
    // minus the new position); null when none could be taken.
    StreamerPoint* AddPoint(const float position[3], float w, const float d[2]);
    void FreePoint(StreamerPoint* point);
    // Hands the ribbon's vertices to the manager's material as a triangle list.
    void Draw();

    uint32_t key1 = 0, key2 = 0;
    uint8_t active = 0;
    int32_t linger = 0;
    StreamerPoint* oldest = nullptr;
    StreamerPoint* newest = nullptr;
    StreamerManager* manager = nullptr;
    float minimumLengthSquared = 0.0f;
    int32_t colour[3] = {255, 255, 255};
    int32_t segmentLimit = 6;
    int32_t pointCount = 0;
    int32_t vertexCount = 0;
    float smoothedSpeed = 0.0f;
    StreamerPoint* points = nullptr;
    RibbonVertex* vertices = nullptr;

private:
    StreamerPoint* allocatePoint();
};

class StreamerManager {
public:
    StreamerManager(int32_t points, int32_t ribbons, int32_t linger, float widthScale, PCMaterial* material);
    StreamerManager(const StreamerManager&) = delete;
    StreamerManager& operator=(const StreamerManager&) = delete;

    // Each count replaces the manager's only when it is above 0 and smaller; the width
    // scale when it is 0 or more.
    void SetLimits(int32_t length, int32_t ribbons, int32_t linger, float widthScale);
    void Reset();
    void SetFade(float value);
    // A light's report: key1 and key2 identify it, screen is (x, y, depth) on the
    // virtual screen, red/green/blue its colour.
    void AddLight(uint32_t key1, const int32_t screen[3], float distance, float size, int32_t red, int32_t green,
                  int32_t blue, uint32_t key2);
    void Update();
    void Draw();

    PCMaterial* material;
    int32_t trailLength;
    int32_t ribbonCount;
    int32_t lingerFrames;
    float widthScale;
    float fade = 1.0f;
    uint8_t disabled = 0;
    // Set while the land draws the mirror view.
    uint8_t mirror = 0;
    int32_t capacity;
    int32_t pointsPerRibbon;

    StreamerRibbon& ribbon(int32_t n) { return m_Ribbons[size_t(n)]; }

private:
    void build(StreamerRibbon& r);
    std::vector<StreamerRibbon> m_Ribbons;
    std::vector<StreamerPoint> m_Points;
    std::vector<RibbonVertex> m_Vertices;
};

class StreamerSystem {
public:
    static constexpr int32_t kArenaSize = 59616;
    static constexpr int32_t kMaxManagers = 2;

    StreamerSystem() = default;
    ~StreamerSystem() { Reset(); }
    StreamerSystem(const StreamerSystem&) = delete;
    StreamerSystem& operator=(const StreamerSystem&) = delete;

    // The bytes a manager of P points per ribbon and R ribbons takes from the budget.
    static int64_t ManagerSize(int32_t points, int32_t ribbons);
    void CreateManager(int32_t points, int32_t ribbons, int32_t linger, float widthScale);
    void Reset();
    void SetMaterial(PCMaterial* material) { m_Material = material; }
    // Resets every manager's ribbons (the camera does it while a cut counts down).
    void ResetManagers();
    // The level script's "LIGHT-TRAILS" A B W: ribbons A, length B and width scale W
    // for every manager; counts of 0 or below and a negative width change nothing.
    void LightTrails(int32_t ribbons, int32_t length, float widthScale);
    // The frame's steps: the managers' ribbons built after the glows reported, then
    // drawn with the 2D layer.
    void UpdateManagers();
    void DrawManagers();

    // The mirror flag of the current set (the set at currentIndex, when there is one).
    void SetCurrentMirror(bool on);
    bool IsCurrentMirror() const;

    int32_t ManagerCount() const { return m_Count; }
    StreamerManager* Manager(int32_t n) { return n >= 0 && n < m_Count ? m_Managers[n] : nullptr; }
    int32_t FreeBytes() const { return m_FreeBytes; }
    int32_t currentIndex = 0;

private:
    StreamerManager* m_Managers[kMaxManagers] = {};
    int32_t m_Count = 0;
    int32_t m_FreeBytes = kArenaSize;
    PCMaterial* m_Material = nullptr;
};

extern StreamerSystem g_StreamerSystem;
