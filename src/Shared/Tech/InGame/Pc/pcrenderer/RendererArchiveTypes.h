#pragma once
// The archive entry types whose objects belong to the renderer: screen images (type 1,
// Sprite2D), fonts (type 12, Font), glow lists (type 25, GlowList) and particle systems
// (type 55), with their factories for the PC archive loader.

#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"

#include <cstdint>

constexpr uint8_t ARCHIVE_TYPE_IMAGE = 1;
constexpr uint8_t ARCHIVE_TYPE_FONT = 12;

// Registers the renderer's entry types with ArchivePC. Call after ArchivePC::Install,
// and again after ArchivePC::ResetTypes (which goes back to the built-in table).
void RegisterRendererArchiveTypes();
// Only the glow lists and particle systems (they need no device).
void RegisterEffectArchiveTypes();

// The object of a particle-system entry: its decoded record and the index of the
// system made from it (-1 when none was free), which emitters add particles to.
struct ArchiveParticleSystem {
    ParticleRecord record;
    int32_t system = -1;
};
