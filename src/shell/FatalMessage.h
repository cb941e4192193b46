#pragma once
// Start-up problems that the user must see: one pending message, shown in a message
// box when the program exits. Each message is held in five languages; the English
// text is the one shown.

enum FatalMessageId {
    FATAL_NO_DIRECTX9_CARD = 1,
    FATAL_NO_VIDEO_MEMORY = 2,
    FATAL_SOUND_HARDWARE = 3,
    FATAL_NO_VIRTUAL_MEMORY = 4,
    FATAL_TOO_FEW_COLOURS = 5,
    FATAL_UNSPECIFIED_DIRECT3D = 6,
    // A required game file is missing or damaged (its name is the argument).
    FATAL_GAME_FILE = 7,
};

// Formats the message (printf-style arguments) into the pending message, replacing
// any earlier one. An unknown id leaves the pending message unchanged.
void SetFatalMessage(int id, ...);
// The text of a message in a language (0 English, 1 French, 2 German, 3 Italian, 4 Spanish).
const char* GetFatalMessageText(int id, int language = 0);
// The pending message; empty when none is pending.
const char* GetPendingFatalMessage();
void ClearPendingFatalMessage();
