#pragma once
// Runs the archive upkeep, frame after frame, until an archive has finished loading
// (loaded or failed). There is no frame limit: the streaming worker may be slow on a
// busy machine, and a load that never ends is named by ctest's timeout.

class Archive;

void UpdateArchivesUntilSettled(Archive* archive);
