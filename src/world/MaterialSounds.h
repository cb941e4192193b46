#pragma once
// The materials sample archive: the samples of the world's materials (skids, scrapes,
// contacts, collisions), which the level script's material commands bind and the
// movers' "SOUND-ARCHIVE MATERIALS" share. The in-game world set-up streams it
// ("materials") and the level exit lets it go; it is held in g_MaterialsSampleArchive
// (sound/DefaultSampleArchives.h).

class SampleArchive;
class T_ARCBANK;

namespace MaterialSounds {
// Streams the named sample archive through the bank and keeps it (one reference);
// another already held is let go first. False when it cannot be streamed (logged).
bool Load(T_ARCBANK* bank, const char* name);
// False while no archive is held; else whether it has loaded.
bool IsLoaded();
// Lets the archive go when one is held.
void Release();
// The archive once it has loaded; null before and while none is held.
SampleArchive* GetLoaded();
} // namespace MaterialSounds
