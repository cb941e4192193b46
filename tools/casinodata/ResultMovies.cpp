// The result movies: one movie source shared by every caption, a caption picture per
// movie and language, and a manifest per movie and language.
#include "CasinoData.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace casinodata {

namespace {

constexpr int kLanguages = 5;
// The order must match the caption columns of the captions file: English first, with no suffix,
// then French, German, Italian and Spanish.
const char* const kSuffixes[kLanguages] = {"", "_FRE", "_GER", "_ITA", "_SPA"};
constexpr int kCaptionW = 300;
constexpr int kCaptionH = 60;

// Cutting "\r" as well lets a file with Windows line ends work. Text made up of blanks alone gives
// an empty string.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Any other word, or an empty one, gives the amber ribbon.
uint32_t RibbonColour(const std::string& colour) {
    if (colour == "red") return Rgb(170, 24, 28);
    if (colour == "blue") return Rgb(30, 60, 150);
    return Rgb(150, 100, 10);
}

// The ribbon lies 3 pixels inside a yellow shape, which shows as its rim.
Canvas Caption(const std::string& text, uint32_t ribbon) {
    Canvas canvas(kCaptionW, kCaptionH);
    canvas.FillRoundRect(0, 6, kCaptionW, kCaptionH - 12, 20, Rgb(250, 216, 23));
    canvas.FillRoundRect(3, 9, kCaptionW - 6, kCaptionH - 18, 17, ribbon);
    int pixels = 28;
    // Shrinks the text a pixel at a time until it fits 270 of the 300 pixels, and stops at size 10
    // whatever the width. A width of 0, from a face that cannot be read, ends the loop at once.
    while (pixels > 10 && Canvas::TextWidth(kBoldFace, pixels, text) > kCaptionW - 30) {
        --pixels;
    }
    canvas.DrawText(kBoldFace, pixels, text, kCaptionW / 2.0f, kCaptionH / 2.0f, Rgb(255, 255, 255), 1, Rgb(0, 0, 0));
    return canvas;
}

Canvas Burst() {
    Canvas canvas(120, 120);
    std::vector<float> star;
    // Twenty-four corners, 15 degrees apart, give twelve rays. The outer radius 58 around (60, 60)
    // stays within the 120-pixel canvas.
    for (int i = 0; i < 24; ++i) {
        const float angle = float(i) * 3.14159265f / 12.0f;
        const float r = i % 2 == 0 ? 58.0f : 26.0f;
        star.push_back(60.0f + r * std::cos(angle));
        star.push_back(60.0f + r * std::sin(angle));
    }
    canvas.FillPolygon(star, Argb(200, 255, 230, 120));
    return canvas;
}

// 1.5 s at 20 frames a second: the caption slides and fades in over a burst, holds, and
// fades out. The stage is 320 x 140; the caption lies 50 pixels below its top.
const char* kMovieSource = R"(; A result banner: a caption over a burst.
version 5
fps 20
bounds 0 320 0 140
stage 320 140
display 0 0 320 140
images 2
label 0 start
label 29 end
colour 1 1 1 0.25
colour 1 1 1 0.5
colour 1 1 1 0.75
colour 1 1 1 1
place 2 100 10 120 120   ; 0 the burst
place 1 10 50 300 60     ; 1 the caption
translate 0 -12
translate 0 -6
translate 0 0
matrix 1 0 0 1
frame matrix 0 colour 0 translate 2 image 0 translate 0 image 1
frame matrix 0 colour 1 translate 2 image 0 translate 1 image 1
frame matrix 0 colour 2 translate 2 image 0 image 1
frame matrix 0 colour 3 translate 2 image 0 image 1
repeat 21
frame matrix 0 colour 2 translate 2 image 0 image 1
repeat 1
frame matrix 0 colour 1 translate 2 image 0 image 1
repeat 1
frame matrix 0 colour 0 translate 2 image 0 image 1
repeat 1
)";

} // namespace

// Each caption line becomes five archives, each with its own caption picture and manifest. A bad
// line stops the run with its number in the error, and the archives of earlier lines remain
// written.
bool WriteMovies(Output& out, const std::string& captionsPath) {
    std::ifstream file(captionsPath);
    if (!file) {
        out.error = "cannot read " + captionsPath;
        return false;
    }
    // Written once, ahead of the captions, because each manifest below refers to these two files.
    if (!SaveText(out, "movies/result.fl1src", kMovieSource) || !SavePicture(out, Burst(), "movie_burst")) {
        return false;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        // Counts skipped lines too, so that the number in an error is the line's place in the
        // file.
        ++lineNumber;
        // The test for an empty line comes first, so the look at character 0 has something to
        // read.
        if (Trim(line).empty() || Trim(line)[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        // An empty caption between two bars is kept as an empty field, but getline yields nothing
        // after a bar that ends the line, so such a line comes out one field short.
        while (std::getline(split, field, '|')) {
            fields.push_back(Trim(field));
        }
        // The first field holds two words: "WIN red" gives the name WIN and the colour red.
        std::istringstream head(fields.empty() ? "" : fields[0]);
        std::string name, colour;
        head >> name >> colour;
        // Six fields are needed, which also makes the caption lookup by language below stay in
        // range.
        if (fields.size() != 1 + kLanguages || name.empty()) {
            out.error = captionsPath + ":" + std::to_string(lineNumber) + ": expected a name, a colour and five captions";
            return false;
        }
        for (int language = 0; language < kLanguages; ++language) {
            // For the name WIN, language 1 gives the archive WIN_FRE and takes its caption from
            // field 2.
            const std::string archive = name + kSuffixes[language];
            if (!SavePicture(out, Caption(fields[size_t(1 + language)], RibbonColour(colour)), "caption_" + archive)) {
                return false;
            }
            std::string m = "# The result movie " + archive + ": its FL1 file, the caption (IM_1) and the burst (IM_2).\n";
            m += "label " + archive + "\n";
            m += "movie fl1 movies/result.fl1src\n";
            // The names CAPTION and BURST are the same in each manifest and only the caption's
            // path changes. The numbers in IM_1 and IM_2 agree with the `place` lines of the movie
            // source, where 1 is the caption and 2 the burst.
            m += "picture CAPTION pictures/caption_" + archive + ".png 21\n";
            m += "picture BURST pictures/movie_burst.png 21\n";
            m += "material IM_1 vs=0 ps=0\nlayer 0 image=CAPTION\n";
            m += "material IM_2 vs=0 ps=0\nlayer 0 image=BURST\n";
            if (!SaveManifest(out, archive, m)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace casinodata
