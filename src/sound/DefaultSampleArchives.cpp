/*
 * Defines the two shared sample archive pointers, both null at start.
 */
#include "sound/DefaultSampleArchives.h"

SampleArchive* g_DefaultMoverSampleArchive = nullptr;
SampleArchive* g_MaterialsSampleArchive = nullptr;
