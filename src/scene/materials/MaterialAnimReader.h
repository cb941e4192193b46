#pragma once
// Makes the material animation of a material's stored program (`length` 16-bit words
// at `words`, in the archive's data) and adds it to the global set under the archive.

#include <cstdint>

class ArchivePC;
class MaterialAnim;
class PCMaterial;

MaterialAnim* CreateMaterialAnim(ArchivePC* archive, PCMaterial* material, const uint8_t* words, int16_t length);
