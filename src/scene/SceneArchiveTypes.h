#pragma once
// The archive entry types whose objects belong to the scene: their factories for
// the PC archive loader.

#include <cstdint>

// Entry type of an index buffer: record = u32 count n, then n 16-bit indices.
constexpr uint8_t ARCHIVE_TYPE_INDEX_BUFFER = 15;
// Entry type of a vertex buffer: record = u32 count, u32 stride, u32 unused, then
// count x stride bytes of vertices.
constexpr uint8_t ARCHIVE_TYPE_VERTEX_BUFFER = 16;

// Registers the scene's entry types with ArchivePC (the node types, their linking pass
// and scene operations: SceneArchiveNodes.h; the animations and their tracks:
// keyframes/ArchiveAnimation.h). Call after ArchivePC::Install,
// and again after ArchivePC::ResetTypes (which goes back to the built-in table).
void RegisterSceneArchiveTypes();
