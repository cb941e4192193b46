/*
 * Animates and draws a waving grid of quads. The constructor fixes the grid's size and fills a
 * sine table once; each update only moves the phase and rebuilds the points in world space from
 * that table and the object's matrix. Render then expands the points into quad vertices and draws
 * them. The buffers are sized in the constructor alone, so SetSize stretches the existing cells
 * without adding any, and a new size, matrix or amplitude shows after the next rebuild.
 */
#include "gameplay/missions/CheckpointBanner.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "states/StateServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float kFourPi = 4.0f * std::numbers::pi_v<float>;
constexpr int32_t kNoCulling = 0;
constexpr int32_t kCounterClockwise = 2;
} // namespace

CheckpointBanner::CheckpointBanner(float width, float height, PCMaterial* material)
    : m_Width(width), m_Height(height), m_Material(material) {
    // The floor of 1 before doubling guarantees two points each way, hence at least one cell. A 20
    // x 2 banner gets 40 x 4 points and 39 x 3 x 4 = 468 vertices.
    m_Columns = std::max(1, static_cast<int32_t>(width)) * 2;
    m_Rows = std::max(1, static_cast<int32_t>(height)) * 2;
    m_Periods = m_Columns;
    m_Points.assign(static_cast<size_t>(m_Columns * m_Rows), Vec3{0.0f, 0.0f, 0.0f});
    m_Vertices.assign(static_cast<size_t>((m_Columns - 1) * (m_Rows - 1) * 4), PCMaterial::WorldVertex{});
    m_Wave.assign(static_cast<size_t>(m_Rows * m_Periods), 0.0f);
    for (int32_t r = 0; r < m_Rows; ++r) {
        for (int32_t i = 0; i < m_Periods; ++i) {
            // The table spans 4 pi, so two whole waves fit along the banner. The row term sets
            // each row slightly ahead of the one below: with 4 rows, the top one leads the bottom
            // one by 0.2 x 3 / 4 = 0.15 radians.
            m_Wave[static_cast<size_t>(r * m_Periods + i)] =
                std::sin(kFourPi * static_cast<float>(i) / static_cast<float>(m_Periods) +
                         0.2f * static_cast<float>(r) / static_cast<float>(m_Rows));
        }
    }
    DebugPrint("Size: %d\n", static_cast<int>(m_Vertices.size()));
    RebuildPoints();
}

void CheckpointBanner::Reset() {
    // The grid, its buffers, the wave speed and the amplitude stay as they are; the points keep
    // their old shape until the next update, and Render draws nothing until a material is set
    // again.
    m_Width = m_Height = 1.0f;
    m_Phase = 0.0f;
    m_Material = nullptr;
}

int32_t CheckpointBanner::WaveIndex(int32_t column) const {
    // With 40 periods, phase 0 starts at round(19.5) = 20 and phase 1 at round(58.5) = 59. Column
    // 39 at phase 1 gives 98, which needs two subtractions to reach 18, hence a loop below and not
    // a single test.
    int32_t index = static_cast<int32_t>(std::lround((m_Phase + 0.5f) * static_cast<float>(m_Periods - 1))) + column;
    while (index >= m_Periods) index -= m_Periods;
    return index;
}

void CheckpointBanner::RebuildPoints() {
    const Vec3 origin = GetPosition();
    const Vec3 x{m_Matrix.m[0], m_Matrix.m[1], m_Matrix.m[2]};
    const Vec3 y{m_Matrix.m[4], m_Matrix.m[5], m_Matrix.m[6]};
    const Vec3 z{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]};
    for (int32_t c = 0; c < m_Columns; ++c) {
        const int32_t period = WaveIndex(c);
        // Half the width is taken off to centre the banner on its position: with 40 columns,
        // column 20 lies exactly there.
        const Vec3 along = x * (static_cast<float>(c) / static_cast<float>(m_Columns) * m_Width - 0.5f * m_Width);
        for (int32_t r = 0; r < m_Rows; ++r) {
            const float up = static_cast<float>(r) / static_cast<float>(m_Rows) * m_Height;
            m_Points[static_cast<size_t>(r * m_Columns + c)] =
                origin + along + y * up + z * (m_Wave[static_cast<size_t>(r * m_Periods + period)] * m_Amplitude);
        }
    }
}

void CheckpointBanner::UpdateBy(float seconds) {
    // At the default speed of 0.4 a cycle takes 2.5 seconds. The wrap subtracts 1 and keeps the
    // remainder, so the wave does not jump by a part of a step.
    m_Phase += seconds * m_WaveSpeed;
    while (m_Phase > 1.0f) m_Phase -= 1.0f;
    RebuildPoints();
}

void CheckpointBanner::Update() { UpdateBy(States::GetStepTime()); }

void CheckpointBanner::BuildVertices() {
    const float uScale = m_Columns > 1 ? 1.0f / static_cast<float>(m_Columns - 1) : 0.0f;
    const float vScale = m_Rows > 1 ? 1.0f / static_cast<float>(m_Rows - 1) : 0.0f;
    // The loops write four vertices for each cell, exactly the count the constructor allocated, so
    // the pointer advances without a bounds check. The corners go round the cell in order, as a
    // quad needs.
    PCMaterial::WorldVertex* out = m_Vertices.data();
    auto put = [&](int32_t c, int32_t r) {
        const Vec3& p = m_Points[static_cast<size_t>(r * m_Columns + c)];
        *out++ = PCMaterial::WorldVertex{p.x, p.y, p.z, kColour, static_cast<float>(c) * uScale,
                                         1.0f - static_cast<float>(r) * vScale};
    };
    for (int32_t r = 0; r + 1 < m_Rows; ++r) {
        for (int32_t c = 0; c + 1 < m_Columns; ++c) {
            put(c, r);
            put(c + 1, r);
            put(c + 1, r + 1);
            put(c, r + 1);
        }
    }
}

bool CheckpointBanner::Render() {
    if (m_Material == nullptr || m_Vertices.empty()) return false;
    BuildVertices();
    // The points already include the banner's matrix; setting that matrix here as well would apply
    // it twice.
    static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    GrSetWorldMatrix(kIdentity);
    // Both faces show: the banner is seen from either side of the gate.
    GrSetCullMode(kNoCulling);
    m_Material->DrawQuads3D(m_Vertices.data(), static_cast<int32_t>(m_Vertices.size()));
    // Culling goes back to a fixed mode, not to the one found on entry, so later draws do not
    // inherit the two-sided setting.
    GrSetCullMode(kCounterClockwise);
    return true;
}
