#pragma once
// The archive entry types whose objects belong to the renderer: screen images (type 1,
// Sprite2D) and fonts (type 12, Font), with their factories for the PC archive loader.

#include <cstdint>

constexpr uint8_t ARCHIVE_TYPE_IMAGE = 1;
constexpr uint8_t ARCHIVE_TYPE_FONT = 12;

// Registers the renderer's entry types with ArchivePC. Call after ArchivePC::Install,
// and again after ArchivePC::ResetTypes (which goes back to the built-in table).
void RegisterRendererArchiveTypes();
