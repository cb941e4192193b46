#pragma once
// Paths as the game writes them ("\" separators, any case) turned into paths of this
// system: "\" becomes "/", a drive-less path is kept relative, and each component is
// matched against the folder's entries without regard to case when the exact name
// is not there. The first match in the folder's order is taken.

#include <string>

std::string ResolvePath(const char* gamePath);
// Only the separators turned into "/"; no look-up on disk.
std::string ToSystemSeparators(const char* gamePath);
