#pragma once
// Mesh glows: groups of point lights drawn as quads whose size and brightness follow
// the angle and distance at which the camera sees them (billboards facing the camera,
// or beams along the light's direction). Lights of trail-feeding materials also report
// their screen points to the light-trail managers.

#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"

#include <cstdint>

class PCMaterial;

// The glow values of a glow material.
struct GlowParams {
    float facingIntensity, sideIntensity;
    float facingWidth, facingHeight, sideWidth, sideHeight;
    float facingAngle, sideAngle;  // radians
    float maximumDistance;
    float distanceScale;
    uint32_t unused;
    uint8_t doubleSided;

    // Width and height at a facing cosine, before the light's own scales.
    static void sizeAt(const GlowParams& params, float c, float* width, float* height);
};

struct GlowLight {
    float position[3];
    float direction[3];
    float width;
    float height;
    uint32_t colour;  // ARGB
};

struct GlowGroup {
    PCMaterial* material;
    uint32_t materialWord;  // from the record, until the archive binds the material
    uint32_t secondWord;
    uint32_t lightCount;
    GlowLight* lights;
};

class GlowList {
public:
    // Glow types of a material's glow byte (bits 0-2).
    static bool IsBeam(uint32_t type) { return type == 2 || type == 3; }

    // A list from a decoded record (materials unbound).
    static GlowList* FromRecord(const GlowListRecord& record);
    ~GlowList() { release(); }
    GlowList(const GlowList&) = delete;
    GlowList& operator=(const GlowList&) = delete;

    // Frees the groups and their lights.
    void release();
    // Queues the lights as world batches of the given class; `key` is the submission's
    // sort key shifted left by 16 (its top bits pick the light-trail manager).
    void draw(uint32_t batchClass, uint32_t key);

    int32_t id = -1;
    uint32_t secondWord = 0;
    uint32_t groupCount = 0;
    GlowGroup* groups = nullptr;

private:
    GlowList() = default;
};
