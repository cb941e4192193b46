#pragma once
// The program-wide default sample archive of the world's movers: a new mover takes it
// (with a reference) when one is set. Null when none.

class SampleArchive;

extern SampleArchive* g_DefaultMoverSampleArchive;
// The world materials' samples (world/MaterialSounds.h holds it); null when none.
extern SampleArchive* g_MaterialsSampleArchive;
