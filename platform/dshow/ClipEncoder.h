#pragma once
// The clip encoder of the data tools: MPEG-1 video with MPEG-1 Layer II sound in an
// MPEG program stream, the format the game's videos come in.
//
// Each picture shows its frame number as eight large blocks: the picture is split
// into four columns and two rows of cells, read left to right, top row first; cell i is
// white when bit 7 - i of the frame number (modulo 256) is set, black otherwise (with
// `detail`, give or take a grain of at most 24 levels; with a `tint`, the cells that are
// not white take that colour instead of black). The sound is a sine tone.

#include <string>

struct ClipDesc {
    int width = 320;       // even, 16 to 4095
    int height = 240;      // even, 16 to 4095
    int frames = 25;       // at 25 frames per second
    bool video = true;     // false: a sound-only stream
    bool sound = true;     // 44,100 Hz stereo
    int toneHz = 440;
    // Fine grain over the blocks (changing every frame), as camera pictures have: the
    // blocks stay readable, and decoding costs what it costs for real pictures.
    bool detail = false;
    // The colour of the cells that are not white, 0xRRGGBB (0: black), so that a clip's
    // picture tells which clip it is.
    unsigned tint = 0;
};

// Writes the clip to a file of this system; false (with the reason) when it cannot.
bool WriteClip(const std::string& systemPath, const ClipDesc& desc, std::string* error);
