#pragma once
// fl1writer: builds flash movie files (FL1, versions 0 to 5) from a text source.
//
// Source lines (';' starts a comment, tokens are separated by whitespace):
//   version V              0..5 (0 writes the oldest form: first word 60, 60 fps)
//   fps N                  frames per second (versions 1..5)
//   bounds XMIN XMAX YMIN YMAX   stage bounds in movie units
//   stage W H              stage size in pixels
//   display X Y W H        display offset and size (versions 2..5; else the stage)
//   images N               number of image materials IM_1..IM_N
//   label FRAME NAME       a label (at most 27 characters)
//   labelcount N           version 5: the label table's length (default: labels + 1)
//   colour R G B A         a colour record (0..1)
//   addcolour R G B        an add-colour record (0..255)
//   place IMAGE X Y W H    a placement record (IMAGE 1-based)
//   translate X Y          a translation record
//   matrix M0 M1 M2 M3     a matrix record
//   shape X Y X Y ...      a shape of points
//   spare N                N spare records (versions 2..5)
//   sound play|stop N [loop]   a sound command (sound number 0-based)
//   variable NAME          a callback variable (at most 31 characters)
//   frame CMD...           one frame's command list; the end word is added. Commands:
//       colour K, addcolour K, image K, translate K, matrix K, shape K, beginmask,
//       endmask, usemask, reserved, sound K, variable K, word N (a raw 16-bit word)
//   repeat N               repeats the last frame N more times

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fl1writer {

struct Label {
    uint32_t frame = 0;
    std::string name;
};

struct Placement {
    uint32_t image = 1;
    float x = 0, y = 0, w = 0, h = 0;
};

struct SoundCommand {
    uint32_t kind = 1;  // 0 stop, 1 play
    uint32_t sound = 0;
    uint32_t loop = 0;
};

struct Point {
    float x = 0, y = 0;
};

struct Movie {
    uint32_t version = 5;
    uint32_t fps = 30;
    float bounds[4] = {0, 640, 0, 480};
    float stage[2] = {640, 480};
    float display[4] = {0, 0, 640, 480};
    bool displayGiven = false;
    uint32_t imageCount = 0;
    std::vector<Label> labels;
    uint32_t labelCount = 0;  // version 5; 0: labels + 1
    std::vector<std::array<float, 4>> colours;
    std::vector<std::array<float, 4>> addColours;
    std::vector<Placement> placements;
    std::vector<Point> translations;
    std::vector<std::array<float, 4>> matrices;
    std::vector<std::vector<Point>> shapes;
    uint32_t spareCount = 0;
    std::vector<SoundCommand> sounds;
    std::vector<std::string> variables;
    std::vector<std::vector<uint16_t>> frames;  // without the end word
};

// Command codes of the frame lists.
enum : uint16_t {
    kSetColour = 0, kSetAddColour = 1, kDrawImage = 2, kSetTranslation = 3, kSetMatrix = 4,
    kDrawShape = 5, kBeginMask = 6, kEndMask = 7, kUseMask = 8, kReserved = 9, kRunSound = 10,
    kSetVariable = 11, kEndOfFrame = 15
};

// A command word: the code in the low four bits, the signed operand above.
inline uint16_t Word(uint16_t code, int32_t operand = 0) {
    return static_cast<uint16_t>((static_cast<uint32_t>(operand) << 4) | (code & 15u));
}

bool ParseSource(const std::string& text, Movie* movie, std::string* error);
// The file's bytes; false (with the reason) when the movie cannot be written (a label
// name too long, a version out of range, too many labels for the version).
bool Build(const Movie& movie, std::vector<uint8_t>* bytes, std::string* error);

// Offset of the first record array for a version (labelCount counts for version 5).
uint32_t RecordsOffset(uint32_t version, uint32_t labelCount);

}  // namespace fl1writer
