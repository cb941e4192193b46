#pragma once
// Archives written from manifest lines by the archive writer into a test's folder and
// streamed in through the archive manager (tests that include this link gv_arcwriter).

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"

#include "core/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The manifest's entries (files named in it are read from the folder).
inline std::vector<arcwriter::Entry> ParseManifestEntries(const TempDir& dir, const std::string& manifest) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    EXPECT_TRUE(arcwriter::ParseManifest(manifest, dir.path(), &entries, &error)) << error;
    return entries;
}

// Writes the entries as "<base>.arc" in the folder and streams it until it has loaded or
// failed.
inline Archive* StreamEntries(const TempDir& dir, const std::string& base, const std::vector<arcwriter::Entry>& entries) {
    return StreamWrittenArchive(dir, base, arcwriter::Build(entries));
}
