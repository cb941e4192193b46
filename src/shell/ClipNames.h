#pragma once
// Video clips stored under numbered names: the clip name of the game maps to the
// file name in the video folder; an unknown clip is "<name>.mpg".

// Returns a static buffer of 64 bytes holding the file name.
const char* GetClipFileName(const char* clipName);

struct ClipNameRow {
    const char* clip;
    const char* file;
};
// The table (57 rows, sorted by clip name).
const ClipNameRow* GetClipNameTable(int* count);
