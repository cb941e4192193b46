#pragma once
// The archive's point light (entry type 54): a node whose record carries, after the
// 176-byte node record, its colour and falloff:
//   +176 red, +180 green, +184 blue (f32, 0..1)   +188 a 32-bit value
//   +192 u32 falloff mode   +196 f32 range (the falloff start)   +200 u8 flags
// It fills the light block of T_INSTANCE.

#include "scene/T_NODE.h"

struct PointLightRecord : NodeRecord {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    uint32_t value = 0;
    uint32_t falloffMode = 0;
    float range = 0.0f;
    uint8_t lightFlags = 0;
};

class PointLightNode : public T_NODE {
public:
    static constexpr uint32_t RECORD_SIZE = 201;

    PointLightNode() = default;
    ~PointLightNode() override = default;

    T_INSTANCE* Clone() override;
    // The node part, and the six values from red to range (not the flags).
    void CopyInto(T_INSTANCE* target) override;

    bool GetLightFlagBit7() override;
    uint8_t GetLightFlags() override;
    // Each channel times 255, rounded, within 0..255.
    void GetLightColour(int32_t* r, int32_t* g, int32_t* b) override;
    // Each channel times 1/255.
    void SetLightColour(int32_t r, int32_t g, int32_t b) override;
    int32_t GetLightFalloffMode() override;
    float GetLightFalloffStart() override;
    void SetLightFalloffStart(float start) override;

    uint32_t GetRecordSize() const override { return RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new PointLightRecord; }
    void ReadRecord(const uint8_t* bytes, NodeRecord* record) const override;

private:
    PointLightRecord* Light() const { return static_cast<PointLightRecord*>(m_Record); }
};
