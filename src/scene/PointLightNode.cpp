/*
 * Decodes a light's colour, falloff and flags from the bytes behind the plain node record and
 * gives access to them. The accessors work on the node's m_Record and allow for its absence:
 * getters then return zero or the base class's colour, and setters do nothing. Colours are kept as
 * floats and cross the interface as integers.
 */
#include "scene/PointLightNode.h"

#include "scene/ChunkCursor.h"

#include <cmath>

namespace {
int32_t ToByte(float channel) {
    const float v = channel * 255.0f;
    if (!(v > 0.0f)) {
        return 0; // also a NaN
    }
    // The clamp comes first, so an infinity never reaches lround. A channel of 0.5 gives 127.5,
    // which rounds away from zero to 128.
    return v >= 255.0f ? 255 : static_cast<int32_t>(std::lround(v));
}
} // namespace

void PointLightNode::ReadRecord(const uint8_t* bytes, NodeRecord* record) const {
    // The cast below is unchecked: the record has to be one made by this class's NewRecord, and
    // the bytes must reach offset 200.
    T_NODE::ReadRecord(bytes, record);
    PointLightRecord* light = static_cast<PointLightRecord*>(record);
    light->red = ReadLEFloat(bytes + 176);
    light->green = ReadLEFloat(bytes + 180);
    light->blue = ReadLEFloat(bytes + 184);
    light->value = ReadLE32(bytes + 188);
    light->falloffMode = ReadLE32(bytes + 192);
    light->range = ReadLEFloat(bytes + 196);
    light->lightFlags = bytes[200];
}

T_INSTANCE* PointLightNode::Clone() { return CloneAs<PointLightNode>(); }

void PointLightNode::CopyInto(T_INSTANCE* target) {
    T_NODE::CopyInto(target);
    // The target must be a point light as well, since its record is cast without a check.
    PointLightRecord* to = static_cast<PointLightRecord*>(AsNode(target)->GetRecord());
    if (m_Record == nullptr || to == nullptr) {
        return;
    }
    const PointLightRecord* from = Light();
    to->red = from->red;
    to->green = from->green;
    to->blue = from->blue;
    to->value = from->value;
    to->falloffMode = from->falloffMode;
    to->range = from->range;
}

bool PointLightNode::GetLightFlagBit7() { return m_Record && (Light()->lightFlags & 0x80) != 0; }
uint8_t PointLightNode::GetLightFlags() { return m_Record ? Light()->lightFlags : 0; }

void PointLightNode::GetLightColour(int32_t* r, int32_t* g, int32_t* b) {
    if (m_Record == nullptr) {
        T_NODE::GetLightColour(r, g, b);
        return;
    }
    *r = ToByte(Light()->red);
    *g = ToByte(Light()->green);
    *b = ToByte(Light()->blue);
}

void PointLightNode::SetLightColour(int32_t r, int32_t g, int32_t b) {
    if (m_Record == nullptr) {
        return;
    }
    // Nothing is clamped on the way in: 510 is stored as about 2.0, and GetLightColour returns it
    // as 255.
    constexpr float kScale = 1.0f / 255.0f;
    Light()->red = static_cast<float>(r) * kScale;
    Light()->green = static_cast<float>(g) * kScale;
    Light()->blue = static_cast<float>(b) * kScale;
}

int32_t PointLightNode::GetLightFalloffMode() { return m_Record ? static_cast<int32_t>(Light()->falloffMode) : 0; }
float PointLightNode::GetLightFalloffStart() { return m_Record ? Light()->range : 0.0f; }

void PointLightNode::SetLightFalloffStart(float start) {
    if (m_Record) {
        Light()->range = start;
    }
}
