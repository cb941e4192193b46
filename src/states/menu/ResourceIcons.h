#pragma once
// The icon materials of the trade resources (40) and of the deal offers (5), loaded from
// the language's icon archive ("RESOURCEICONS" with the language suffix) in the
// "Graphics" bank and read by the trading screens. Loading, unloading and the reload
// after a language change are polled. Program-wide state, main thread only.

#include <cstdint>

class Archive;
class PCMaterial;
class ResourceDef;

namespace ResourceIcons {

constexpr int kIconCount = 40;
constexpr int kDealIconCount = 5;
constexpr int kNameLength = 128;

// The deal icons: "DEALODAY" (the deal of the day), "DEALA", "DEALB", "DEALC", "DEALD".
extern PCMaterial* DealIcons[kDealIconCount];

// Loaded, and neither unloading nor reloading.
bool IsReady();
// Resource icon n (null outside 0..39 or when missing).
PCMaterial* GetIcon(int32_t n);
// The icon of a resource record's index.
PCMaterial* GetIconFor(const ResourceDef* resource);

// Polled; true when done. With the archive the icons are its "RESICON%d" materials,
// without it every icon is the shared "BLANKMATERIAL". An archive that fails to load
// leaves no icons (logged).
bool Load(bool withArchive);
// Polled; true when done: releases the archive and clears the icons once it has gone
// (at once when another holder keeps it).
bool Unload();
// Polled by the top state's reload: -1 while it reloads for a changed language, 0 when
// done or when the language's archive is the one loaded.
int32_t Update();

void FillBlank();
// Every icon, the deal icons included, becomes null.
void Clear();

// The icon archive's name for the current language.
void BuildArchiveName(char* out, int size);
const char* LoadedName();
Archive* GetArchive();
// Releases the archive at once and goes back to the start state (exit).
void ReleaseAll();

} // namespace ResourceIcons
