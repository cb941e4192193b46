#pragma once
// The waving banner stretched over a checkpoint gate: a grid of columns x rows points in
// the banner's plane (its matrix places the centre line's middle at the bottom edge; x
// runs along the banner, y up, z across), each column pushed out along z by a sine wave
// that runs along the banner as its phase advances. Drawn as one quad per grid cell,
// white at alpha 100, seen from both sides.
//
// A W x H banner has max(1, int W) x 2 columns and max(1, int H) x 2 rows (20 x 2: 40
// by 4). The wave table holds sin(4 pi i / periods + 0.2 r / rows) for row r and period
// i; the period count is the column count.

#include "core/Object.h"
#include "scene/PCMaterial.h"

#include <cstdint>
#include <vector>

class CheckpointBanner : public PositionedObject {
public:
    GV_OBJECT_CLASS(CheckpointBanner, PositionedObject)

    static constexpr uint32_t kColour = 0x64FFFFFFu;
    static constexpr float kWaveSpeed = 0.4f;
    static constexpr float kAmplitude = 0.5f;

    CheckpointBanner(float width, float height, PCMaterial* material);

    // The grid's quads through the material (nothing without one), culling off.
    bool Render() override;
    // Size 1.0 x 1.0, phase 0, no material.
    void Reset() override;
    // Advances the wave by the step time and rebuilds the points.
    void Update() override;

    void UpdateBy(float seconds);
    // The quads' vertices from the points: four a cell, u along the banner and v down.
    void BuildVertices();

    void SetMaterial(PCMaterial* material) { m_Material = material; }
    void SetWaveSpeed(float speed) { m_WaveSpeed = speed; }
    void SetAmplitude(float amplitude) { m_Amplitude = amplitude; }
    void SetSize(float width, float height) {
        m_Width = width;
        m_Height = height;
    }

    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    float GetPhase() const { return m_Phase; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    PCMaterial* GetMaterial() const { return m_Material; }
    const Vec3& Point(int32_t column, int32_t row) const {
        return m_Points[static_cast<size_t>(row * m_Columns + column)];
    }
    float Wave(int32_t row, int32_t period) const {
        return m_Wave[static_cast<size_t>(row * m_Periods + period)];
    }
    const std::vector<PCMaterial::WorldVertex>& Vertices() const { return m_Vertices; }
    // The wave table's column used for grid column c at the current phase.
    int32_t WaveIndex(int32_t column) const;

private:
    void RebuildPoints();

    float m_Width = 1.0f;
    float m_Height = 1.0f;
    int32_t m_Columns = 2;
    int32_t m_Rows = 2;
    std::vector<Vec3> m_Points;
    std::vector<PCMaterial::WorldVertex> m_Vertices;
    PCMaterial* m_Material = nullptr;
    float m_Phase = 0.0f;
    float m_WaveSpeed = kWaveSpeed;
    float m_Amplitude = kAmplitude;
    int32_t m_Periods = 2;
    std::vector<float> m_Wave;
};
