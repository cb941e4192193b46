/*
 * Makes no animation: every call returns null and ignores its arguments.
 */
#include "scene/materials/MaterialAnimReader.h"

MaterialAnim* CreateMaterialAnim(ArchivePC*, PCMaterial*, const uint8_t*, int16_t) { return nullptr; }
