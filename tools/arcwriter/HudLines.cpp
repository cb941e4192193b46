/*
 * Builds the entries for the speedometer layout and for world maps straight from their manifest
 * lines. Parse reads the words, checks them and passes the values to DialsBytes or WorldMapRecord,
 * which only lay out little-endian words. The entry is filled after the last check, so a line that
 * fails leaves it untouched and sets only the error text.
 */
#include "HudLines.h"

#include "PictureEncoder.h"
#include "PictureWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace arcwriter {

namespace {

void Word(std::vector<uint8_t>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Float(std::vector<uint8_t>* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Word(out, bits);
}

bool ParseFloat(const std::string& text, float* out) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // An empty text must be refused explicitly, since strtof stops at its terminator and would
    // give 0. The end test refuses trailing characters such as "12px", and isfinite refuses "inf",
    // "nan" and numbers too large for a float.
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool ParseInt(const std::string& text, int32_t* out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Base 10 makes "0x10" stop at the "x" and fail the end test, and "1.5" fails at the dot.
    if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

} // namespace

std::vector<uint8_t> DialsBytes(const DialsRecord& d) {
    std::vector<uint8_t> out(24, 0);
    Word(&out, static_cast<uint32_t>(d.pivotX));
    Word(&out, static_cast<uint32_t>(d.pivotY));
    Float(&out, d.needleU);
    Float(&out, d.needleV);
    Float(&out, d.baseAngle);
    Float(&out, d.degreesPerMph);
    Float(&out, d.damageSweep);
    return out;
}

// The maxima are the corner plus the picture's size in world units: a minimum x of -1000 with 512
// pixels at 0.25 pixels per unit gives -1000 + 2048 = 1048. Both scales are divisors, so they must
// not be 0; Parse lets through only values above 0.
std::vector<uint8_t> WorldMapRecord(float minX, float minZ, float xPixels, float zPixels, uint32_t width,
                                    uint32_t height, const std::vector<uint8_t>& picture) {
    std::vector<uint8_t> out;
    Word(&out, 0);
    Float(&out, minX);
    Float(&out, minX + float(width) / xPixels);
    Float(&out, minZ);
    Float(&out, minZ + float(height) / zPixels);
    Float(&out, xPixels);
    Float(&out, zPixels);
    // These five zero words bring the header to 48 bytes, where the picture record starts.
    for (int i = 7; i < 12; ++i) Word(&out, 0);
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

bool HudLines::IsKind(const std::string& kind) { return kind == "dials" || kind == "worldmap"; }

bool HudLines::Parse(const std::string& kind, std::istringstream& words, const std::string& folder, Entry* e,
                     std::string* error) {
    auto fail = [error](const std::string& why) {
        *error = why;
        return false;
    };
    std::string name;
    if (kind == "dials") {
        if (!(words >> name)) return fail("expected NAME [KEY=VALUE ...]");
        DialsRecord d;
        std::string option;
        while (words >> option) {
            const size_t eq = option.find('=');
            // A word without "=" becomes a key with an empty value, which both number parsers
            // refuse.
            const std::string key = option.substr(0, eq), value = eq == std::string::npos ? "" : option.substr(eq + 1);
            bool ok = false;
            if (key == "pivotx") ok = ParseInt(value, &d.pivotX);
            else if (key == "pivoty") ok = ParseInt(value, &d.pivotY);
            else if (key == "needleu") ok = ParseFloat(value, &d.needleU);
            else if (key == "needlev") ok = ParseFloat(value, &d.needleV);
            else if (key == "base") ok = ParseFloat(value, &d.baseAngle);
            else if (key == "permph") ok = ParseFloat(value, &d.degreesPerMph);
            else if (key == "sweep") ok = ParseFloat(value, &d.damageSweep);
            // An unknown key leaves ok false and ends here too. A repeated key is accepted, and
            // its last value stands.
            if (!ok) return fail("bad dials field " + option);
        }
        e->type = 0;
        e->name = name;
        e->record = DialsBytes(d);
        return true;
    }
    // The numbers are read as words first so that ParseFloat can check each one to its last
    // character.
    std::string minX, minZ, xPixels, zPixels, file, formatName = "21";
    if (!(words >> name >> minX >> minZ >> xPixels >> zPixels >> file)) {
        return fail("expected NAME MINX MINZ XPIXELS ZPIXELS FILE.png [FORMAT]");
    }
    // FORMAT is optional: at the end of the line the extraction fails without touching the string,
    // so "21" stays.
    words >> formatName;
    float x = 0, z = 0, px = 0, pz = 0;
    if (!ParseFloat(minX, &x) || !ParseFloat(minZ, &z) || !ParseFloat(xPixels, &px) || !ParseFloat(zPixels, &pz) ||
        px <= 0.0f || pz <= 0.0f) {
        return fail("worldmap " + name + ": the corner and the pixels per unit (above 0) must be numbers");
    }
    const uint32_t format = picturewriter::ParsePictureFormat(formatName);
    if (format == 0 || format == picturewriter::kFormatPaletted) return fail("worldmap: format " + formatName);
    // A path starting with "/" is used as it is; any other is taken from the manifest's folder.
    const std::string path = file.empty() || file[0] == '/' ? file : folder + "/" + file;
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> argb;
    std::vector<uint8_t> picture;
    std::string why;
    // ReadPng sets the width and height that the encoder and the map's maxima are worked out from,
    // so it has to run first.
    if (!picturewriter::ReadPng(path, &w, &h, &argb, &why) ||
        !picturewriter::EncodePicture(w, h, argb, format, 1, 1, &picture, &why)) {
        return fail(why);
    }
    e->type = 17;
    e->name = name;
    e->record = WorldMapRecord(x, z, px, pz, w, h, picture);
    return true;
}

} // namespace arcwriter
