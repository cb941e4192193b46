// libFuzzer target for the effect records: the input read as a particle-system record
// (archive entry type 55) and as a glow list (type 25). What a decoder accepts is made
// into its objects (a particle system with a particle drawn through the ring, a glow
// list) and taken down again, so that counts or values the decoders let through show.

#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleRecord particle{};
    if (DecodeParticleRecord(data, size, &particle, nullptr)) {
        if (!std::isfinite(particle.life) || !std::isfinite(particle.startWidth)) abort();
        const int32_t n = spCreateParticleSystem(nullptr, particle.vector, particle.colourRates,
                                                 particle.rotationSpeed, particle.widthGrowth, particle.heightGrowth,
                                                 particle.life, particle.flags, particle.startWidth,
                                                 particle.startHeight, particle.PackedColour(), particle.word);
        const float p[3] = {0, 0, 10}, v[3] = {1, 2, 3}, a[3] = {0, -1, 0};
        spAddParticle(n, p, v, a, 0.5f);
        spAddStreakParticle(n, p, v, a, 0.25f, 1.0f);
        spUpdateParticles(0.25f);
        spRenderParticles();
        GameRendererImpl::getInstance()->resetQueues(true);
        spKillParticleSystem(n);
        spResetParticles();
    }
    GlowListRecord glows{};
    if (DecodeGlowList(data, size, &glows, nullptr)) {
        size_t lights = 0;
        for (const GlowGroupRecord& g : glows.groups) lights += g.lights.size();
        // Every group takes 12 bytes and every light 36 of the input.
        if (12 + glows.groups.size() * 12 + lights * 36 > size) abort();
        GlowList* list = GlowList::FromRecord(glows);
        if (list && list->groupCount != glows.groups.size() && list->groups) abort();
        delete list;
    }
    return 0;
}
