#pragma once
// The registry, read only. The installer's values live in an INI file ("registry.ini"
// in the game tree): a section is a key path "[HKEY_LOCAL_MACHINE\Software\...]",
// each line "Name=value" a value; decimal or 0x numbers are DWORD values, anything
// else (optionally in double quotes) a string value.

#include "platform/win32/Win32Types.h"

typedef void* HKEY;
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))

constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

LONG RegOpenKeyExA(HKEY parent, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

// The file that holds the registry's values; an empty path means no registry values at all.
void SetRegistryFile(const char* path);
