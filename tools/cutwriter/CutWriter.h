#pragma once
// Writer of cut-scene data files (".cut" keyword scripts) from a compact description,
// one item a line ("#" starts a comment):
//
//   version V                         the file version (first; default 5.4)
//   scene ARCHIVE INSTANCE LOAD AP X Y Z [R00 .. R22]
//   mover ID AP KIND ATTACH X Y Z [R00 .. R22] CSA ANIM [exclusive=N] [nodes=A,B,C]
//   ap ID INDEX GLOBAL
//   camera AP MOVER X Y Z [R00 .. R22] SCRIPT ARCHIVE [fov=F] [keep=N]
//   landblock BLOCK SCRIPT ARCHIVE
//   sample ARCHIVE [START END]        (END as heard; the file stores it)
//   sound SAMPLE NAME
//   bank NAME
//   speech BANK LINE
//   particle REF NAME
//   instance REF NAME
//   multiarc ID COUNT [VARIANT]
//   line                              starts the next line
//   block                             starts the next sub-line of the line
//   then the block's events, by type name, each with its start time first:
//     end T (negative: loop)          anim T TARGET NODE MODE TIME
//     play T SOUND [DURATION]         speak T LINE SPEAKER
//     attach T IA NA IB NB FROZEN     engine T MOVER SKIP OFF
//     particles T INDEX MODE          randomshow T I1 I2 ...
//     null T                          bars T DIRECTION DURATION
//     ambient T R G B                 message T STATE TEXT VALUE
//     morph T INST MORPH W0 W1 D1 WM D2
//     visible T MOVER FLAG            moverflag T MOVER FLAG
//
// Values that the version does not have (exclusive before 4.2, node names before 5.35,
// the field of view before 2.14, keep-running before 5.32, sample times and sound
// durations before 5.4, the multi-arc variant before 5.1) are refused. Rotations left out
// are the identity. The writer counts the blocks and lines for NUMTIMELINES.

#include <cstdint>
#include <string>
#include <vector>

namespace cutwriter {

// The ".cut" text of a description; false with the reason (and its line) otherwise.
bool Write(const std::string& description, std::string* text, std::string* error);
// The archive ("<name>.arc") that holds the text as its one file "<name>".
std::vector<uint8_t> Pack(const std::string& name, const std::string& text);

} // namespace cutwriter
