#pragma once
// Folders of the user and the program.

#include "platform/win32/Win32Types.h"

// The user's documents folder: $XDG_DOCUMENTS_DIR, else $HOME/Documents, else $HOME.
// Returns false when none is known. Written without a trailing separator.
BOOL GetDocumentsFolder(char* path, int capacity);
// Test hook: a documents folder to report instead (null restores the real one, "" reports none).
void SetDocumentsFolderOverride(const char* path);

// The folder of the running program (from /proc/self/exe), without a trailing separator.
BOOL GetProgramFolder(char* path, int capacity);

BOOL CreateDirectoryA(const char* path, void* attributes);
