#include "sound/DefaultSampleArchives.h"

SampleArchive* g_DefaultMoverSampleArchive = nullptr;
