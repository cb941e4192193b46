#pragma once
// The program's archive memory banks, made once at start-up and released at exit:
// "Static Data" (root, 1908 slots of 4096 bytes, memory kind 1) and "Data" (1500 of
// its slots); "Static Graphics" (root, 1417 slots of 32 KB, kind 2) and "Graphics"
// (1000 of its slots); "Static Sound" (root, 1500 slots of 8 KB, kind 3). The
// slot-record pool that every bank's slots come from is made first.

// False (logged) when a bank cannot be made; the banks made so far stay.
bool CreateMemoryBanks();
// Releases the banks: each goes once it holds no archive.
void ReleaseMemoryBanks();
