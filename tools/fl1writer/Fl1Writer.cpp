/*
 * Turns a line-based text source into a Movie and a Movie into the bytes of the binary file.
 * ParseSource adds what each line says and stops at the first bad one with its line number; Build
 * checks the limits of the chosen version and writes the sections in a fixed order. The file holds
 * no offsets to its record arrays, so they can be found only through the counts written before
 * them. RecordsOffset repeats the header size that Build produces, so the two must change
 * together.
 */
#include "Fl1Writer.h"

#include <cstring>
#include <sstream>

namespace fl1writer {
namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutF32(std::vector<uint8_t>* out, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(out, v);
}

// A name that fills the whole field gets no closing zero. Build's limits, 27 characters in 28
// bytes and 31 in 32, leave room for at least one.
void PutName(std::vector<uint8_t>* out, const std::string& name, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out->push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
}

bool Fail(std::string* error, int line, const std::string& text) {
    *error = "line " + std::to_string(line) + ": " + text;
    return false;
}

}  // namespace

// Adds up what Build writes ahead of the colour records. Version 1 has 4 bytes of version, 32
// labels of 32 bytes, 4 of fps, 24 of bounds and stage and 32 for eight counts: 1088. Version 2
// adds 1024 zero bytes, 16 of display and 4 for the spare count: 2132.
uint32_t RecordsOffset(uint32_t version, uint32_t labelCount) {
    switch (version) {
    case 0: return 60;
    case 1: return 1088;
    case 2: return 2132;
    case 3: return 2136;
    case 4: return 2140;
    default: return 1120 + 32 * labelCount;
    }
}

// Does not reset the movie: keywords that are absent leave its values as they were, and the lists
// grow in source order.
bool ParseSource(const std::string& text, Movie* movie, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t comment = line.find(';');
        if (comment != std::string::npos) {
            line.resize(comment);
        }
        std::istringstream in(line);
        std::string key;
        // Blank and comment-only lines end here, but they have already been counted, so error
        // messages match the source.
        if (!(in >> key)) {
            continue;
        }
        auto floats = [&](float* out, int n) {
            for (int i = 0; i < n; ++i) {
                if (!(in >> out[i])) {
                    return false;
                }
            }
            return true;
        };
        bool ok = true;
        if (key == "version") {
            ok = static_cast<bool>(in >> movie->version) && movie->version <= 5;
        } else if (key == "fps") {
            ok = static_cast<bool>(in >> movie->fps);
        } else if (key == "bounds") {
            ok = floats(movie->bounds, 4);
        } else if (key == "stage") {
            ok = floats(movie->stage, 2);
        } else if (key == "display") {
            ok = floats(movie->display, 4);
            movie->displayGiven = true;
        } else if (key == "images") {
            ok = static_cast<bool>(in >> movie->imageCount);
        } else if (key == "label") {
            Label label;
            ok = static_cast<bool>(in >> label.frame >> label.name);
            movie->labels.push_back(label);
        } else if (key == "labelcount") {
            ok = static_cast<bool>(in >> movie->labelCount);
        } else if (key == "colour" || key == "addcolour" || key == "matrix") {
            std::array<float, 4> v{};
            // An addcolour line gives three values; the fourth stays 0 and is still written by
            // Build, so a record takes 16 bytes in all three lists.
            ok = floats(v.data(), key == "addcolour" ? 3 : 4);
            (key == "colour" ? movie->colours : key == "addcolour" ? movie->addColours : movie->matrices).push_back(v);
        } else if (key == "place") {
            Placement p;
            float f[4];
            ok = static_cast<bool>(in >> p.image) && floats(f, 4);
            p.x = f[0], p.y = f[1], p.w = f[2], p.h = f[3];
            movie->placements.push_back(p);
        } else if (key == "translate") {
            Point p;
            ok = static_cast<bool>(in >> p.x >> p.y);
            movie->translations.push_back(p);
        } else if (key == "shape") {
            std::vector<Point> points;
            Point p;
            // Reads pairs until there is no further x: "shape 0 0 5" stores the point (0, 0) and
            // then fails, because 5 has no y.
            while (in >> p.x) {
                if (!(in >> p.y)) {
                    return Fail(error, number, "a shape point without y");
                }
                points.push_back(p);
            }
            movie->shapes.push_back(points);
        } else if (key == "spare") {
            ok = static_cast<bool>(in >> movie->spareCount);
        } else if (key == "sound") {
            std::string kind, loop;
            SoundCommand s;
            ok = static_cast<bool>(in >> kind >> s.sound) && (kind == "play" || kind == "stop");
            s.kind = kind == "play" ? 1 : 0;
            if (in >> loop) {
                ok = ok && loop == "loop";
                s.loop = 1;
            }
            movie->sounds.push_back(s);
        } else if (key == "variable") {
            std::string name;
            ok = static_cast<bool>(in >> name);
            movie->variables.push_back(name);
        } else if (key == "frame") {
            std::vector<uint16_t> words;
            std::string cmd;
            // Testing ok first stops the loop at a bad operand, which is then reported below the
            // keyword chain. A line without commands gives an empty frame.
            while (ok && in >> cmd) {
                static const struct { const char* name; uint16_t code; bool operand; } kCommands[] = {
                    {"colour", kSetColour, true}, {"addcolour", kSetAddColour, true},
                    {"image", kDrawImage, true}, {"translate", kSetTranslation, true},
                    {"matrix", kSetMatrix, true}, {"shape", kDrawShape, true},
                    {"beginmask", kBeginMask, false}, {"endmask", kEndMask, false},
                    {"usemask", kUseMask, false}, {"reserved", kReserved, false},
                    {"sound", kRunSound, true}, {"variable", kSetVariable, true}};
                if (cmd == "word") {
                    uint32_t raw = 0;
                    ok = static_cast<bool>(in >> raw) && raw <= 0xFFFF;
                    words.push_back(static_cast<uint16_t>(raw));
                    continue;
                }
                bool known = false;
                for (const auto& c : kCommands) {
                    if (cmd == c.name) {
                        int32_t k = 0;
                        // The operand gets the 12 bits above the 4-bit code, hence this range.
                        // "image 5" gives 5 * 16 + 2 = 0x0052 and "image -1" gives 0xFFF2. Without
                        // an operand k stays 0 and the word is the bare code.
                        ok = !c.operand || (static_cast<bool>(in >> k) && k >= -2048 && k <= 2047);
                        words.push_back(Word(c.code, k));
                        known = true;
                    }
                }
                if (!known) {
                    return Fail(error, number, "unknown command \"" + cmd + "\"");
                }
            }
            movie->frames.push_back(words);
        } else if (key == "repeat") {
            uint32_t n = 0;
            // Needs an earlier frame, because the loop copies the last one. The limit applies to
            // each repeat line by itself.
            ok = static_cast<bool>(in >> n) && !movie->frames.empty() && n <= 100000;
            for (uint32_t i = 0; ok && i < n; ++i) {
                movie->frames.push_back(movie->frames.back());
            }
        } else {
            return Fail(error, number, "unknown keyword \"" + key + "\"");
        }
        if (!ok) {
            return Fail(error, number, "bad values for \"" + key + "\"");
        }
    }
    return true;
}

bool Build(const Movie& movie, std::vector<uint8_t>* bytes, std::string* error) {
    const uint32_t v = movie.version;
    if (v > 5) {
        *error = "version " + std::to_string(v) + " is not 0 to 5";
        return false;
    }
    // Version 5 stores its own table length. By default that is one more than the labels, so three
    // labels give four entries, the last all zero. Versions 1 to 4 have a fixed table of 32.
    const uint32_t labelCount = v >= 5 ? (movie.labelCount ? movie.labelCount
                                                           : static_cast<uint32_t>(movie.labels.size() + 1))
                                       : 32;
    if (v == 0 && !movie.labels.empty()) {
        *error = "version 0 has no labels";
        return false;
    }
    if (v > 0 && movie.labels.size() > labelCount) {
        *error = "more labels than the table holds";
        return false;
    }
    for (const Label& l : movie.labels) {
        if (l.name.empty() || l.name.size() > 27) {
            *error = "label \"" + l.name + "\" must have 1 to 27 characters";
            return false;
        }
    }
    for (const std::string& name : movie.variables) {
        if (name.size() > 31) {
            *error = "variable \"" + name + "\" has more than 31 characters";
            return false;
        }
    }
    std::vector<uint8_t>& out = *bytes;
    out.clear();
    // Version 0 stores no version number, label table or fps. Its first word, 60, cannot be
    // mistaken for a version from 1 to 5.
    if (v == 0) {
        PutU32(&out, 60);
    } else {
        PutU32(&out, v);
        if (v >= 5) {
            PutU32(&out, labelCount);
        }
        for (uint32_t i = 0; i < labelCount; ++i) {
            const bool used = i < movie.labels.size();
            PutU32(&out, used ? movie.labels[i].frame : 0);
            PutName(&out, used ? movie.labels[i].name : std::string(), 28);
        }
        if (v >= 2) {
            out.insert(out.end(), 1024, 0);
        }
        PutU32(&out, movie.fps);
    }
    for (float f : movie.bounds) {
        PutF32(&out, f);
    }
    PutF32(&out, movie.stage[0]);
    PutF32(&out, movie.stage[1]);
    if (v >= 2) {
        // Without a display line the size follows the stage, so "stage 320 240" alone gives 0 0
        // 320 240 and not the default 640 by 480.
        const float display[4] = {movie.display[0], movie.display[1],
                                  movie.displayGiven ? movie.display[2] : movie.stage[0],
                                  movie.displayGiven ? movie.display[3] : movie.stage[1]};
        for (float f : display) {
            PutF32(&out, f);
        }
    }
    const auto count = [](size_t n) { return static_cast<uint32_t>(n); };
    // The order of the counts is part of the format. The frame count comes second, although the
    // frame data is written last.
    PutU32(&out, movie.imageCount);
    PutU32(&out, count(movie.frames.size()));
    PutU32(&out, count(movie.colours.size()));
    PutU32(&out, count(movie.addColours.size()));
    PutU32(&out, count(movie.placements.size()));
    PutU32(&out, count(movie.translations.size()));
    PutU32(&out, count(movie.matrices.size()));
    PutU32(&out, count(movie.shapes.size()));
    if (v >= 2) {
        PutU32(&out, movie.spareCount);
    }
    if (v >= 3) {
        PutU32(&out, count(movie.sounds.size()));
    }
    if (v >= 4) {
        PutU32(&out, count(movie.variables.size()));
    }
    // These versions have no count field for such records, so the file could not show that they
    // follow. The header is already in the buffer by now, so its content is of use only when Build
    // returns true.
    if ((v < 2 && movie.spareCount) || (v < 3 && !movie.sounds.empty()) ||
        (v < 4 && !movie.variables.empty())) {
        *error = "the version does not carry spare records, sound commands or variables";
        return false;
    }
    for (const auto& c : movie.colours) {
        for (float f : c) {
            PutF32(&out, f);
        }
    }
    for (const auto& c : movie.addColours) {
        for (float f : c) {
            PutF32(&out, f);
        }
    }
    for (const Placement& p : movie.placements) {
        PutU32(&out, p.image);
        PutF32(&out, p.x);
        PutF32(&out, p.y);
        PutF32(&out, p.w);
        PutF32(&out, p.h);
    }
    for (const Point& p : movie.translations) {
        PutF32(&out, p.x);
        PutF32(&out, p.y);
    }
    for (const auto& m : movie.matrices) {
        for (float f : m) {
            PutF32(&out, f);
        }
    }
    // All point counts come first, then the points of all shapes: shapes of 3 and 4 points give 3,
    // 4 and then seven points.
    for (const auto& s : movie.shapes) {
        PutU32(&out, count(s.size()));
    }
    for (const auto& s : movie.shapes) {
        for (const Point& p : s) {
            PutF32(&out, p.x);
            PutF32(&out, p.y);
        }
    }
    // Each spare record is 20 zero bytes. The check above ensures that the count is 0 before
    // version 2.
    out.insert(out.end(), 20 * static_cast<size_t>(movie.spareCount), 0);
    for (const SoundCommand& s : movie.sounds) {
        PutU32(&out, s.kind);
        PutU32(&out, s.sound);
        PutU32(&out, s.loop);
    }
    for (const std::string& name : movie.variables) {
        PutName(&out, name, 32);
    }
    for (const auto& frame : movie.frames) {
        for (uint16_t w : frame) {
            out.push_back(static_cast<uint8_t>(w));
            out.push_back(static_cast<uint8_t>(w >> 8));
        }
        // No frame length is stored, so this end word separates one frame from the next, and even
        // an empty frame takes its two bytes. Repeated frames are written out in full.
        out.push_back(static_cast<uint8_t>(kEndOfFrame));
        out.push_back(0);
    }
    return true;
}

}  // namespace fl1writer
