#pragma once
// Runs the archive upkeep, frame after frame, until an archive has finished loading
// (loaded or failed). There is no frame limit: the streaming worker may be slow on a
// busy machine, and a load that never ends is named by ctest's timeout.

#include <cstdint>
#include <string>
#include <vector>

class Archive;
class TempDir;

void UpdateArchivesUntilSettled(Archive* archive);
// Writes the bytes as "<base>.arc" in the folder and streams that archive until it has
// settled.
Archive* StreamWrittenArchive(const TempDir& dir, const std::string& base, const std::vector<uint8_t>& bytes);

// The end of a test that loaded archives: unloads every archive, puts the loader's
// entry types back to the built-in table, forgets the archive class and closes the
// data-file index and the archive file manager.
void CloseArchiveLoader();
