#pragma once
// The program's archive memory banks, made once while the front end loads and kept in
// the globals of core/DataBanks.h. Root banks take memory of their own; sub-banks are a
// run of their parent's slots:
//
//   bank               made as                                  slots x slot size
//   "Static Graphics"  root, memory kind 2                      1417 x 32768
//   "Graphics"         sub-bank of Static Graphics, 1000 slots  1000 x 32768
//   "Static Sound"     root sound bank (kind 3)                 1500 x 8192
//   "Sound"            sound sub-bank of Static Sound, 840      840 x 8192
//   "Static Data"      root, memory kind 1                      2932 x 4096
//   "Data"             sub-bank of Static Data, 2524            2524 x 4096
//   "Land Physics"     sub-bank of Static Data, 983040 bytes    4 x 245760
//   "Land Graphics"    sub-bank of Static Graphics, 10485760    4 x 2621440
//   "Land Sound"       sound sub-bank of Static Sound, 2949120  4 x 737280
//   "Land Anims"       sub-bank of Static Data, 557056 bytes    4 x 139264
//   "Fiddler"          sub-bank of Static Data, 131072 bytes    1 x 131072
//
// A size in bytes is turned into parent slots by the parent's slot size. The shared
// slot-record pool (50000 records) is made before the first bank.

#include <cstdint>

class T_ARCBANK;

struct MemoryBankRow {
    const char* name;
    T_ARCBANK** global;
    T_ARCBANK** parent; // null for a root bank
    uint32_t kind;      // 1 data, 2 graphics, 3 sound
    int32_t parentSlots;
    int32_t slots;
    uint32_t slotSize;
};
// The table above, parents before their sub-banks.
const MemoryBankRow* GetMemoryBankTable(int* count);

// Makes every bank of the table (the slot pool first). False (logged) when one cannot
// be made; the banks made so far stay, and ReleaseMemoryBanks takes them back.
bool CreateMemoryBanks();
// Polled: releases each bank once it is empty, sub-banks before their parents (a
// parent's run comes back when the bank upkeep deletes the sub-bank). True only when
// no bank pointer was left to release.
bool ReleaseMemoryBanks();
// At exit, after every bank was deleted with the archives: forgets the bank pointers.
void ForgetMemoryBanks();
