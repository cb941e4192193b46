// The FL1 player: the layout of every version, labels, colours, the image and shape
// maths, masks, the sound cursor and damaged files.

#include "Fl1Writer.h"
#include "states/flash/FlashFile.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace flash_file_test {

namespace {

using fl1writer::Movie;

// Writes the movie out through the writer and hands back the file image. The check is an EXPECT,
// so a writer failure marks the test failed with its message but still returns whatever bytes
// there are; callers that parse them assert on ParseData next.
std::vector<uint8_t> Build(const Movie& movie) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(fl1writer::Build(movie, &bytes, &error)) << error;
    return bytes;
}

// Stops at the Movie instead of going straight to bytes, so a test can parse a text successfully
// and then check separately that the writer refuses it.
Movie FromSource(const std::string& text) {
    Movie movie;
    std::string error;
    EXPECT_TRUE(fl1writer::ParseSource(text, &movie, &error)) << error;
    return movie;
}

// Copies four bytes because a file offset need not be aligned for a uint32_t. Nothing checks the
// range: at + 4 must not exceed the size of b.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

float F32At(const std::vector<uint8_t>& b, size_t at) {
    float v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

// Keeps what Render sends, so that it can be checked afterwards. Vertices are copied, since the
// pointers are only relied on during the call. Images, triangles, masks and blends go into
// separate lists: order is kept within a list but not between lists, and each entry of triangles
// is one DrawTriangles call. Nothing is cleared between renders, so a test that draws several
// frames clears a list itself or counts on from the last total.
struct Recorder : FlashCanvas {
    struct Image {
        PCMaterial* material;
        std::vector<PCMaterial::ScreenVertex> v;
    };
    std::vector<Image> images;
    std::vector<std::vector<GrScreenVertex>> triangles;
    std::vector<uint32_t> masks;
    std::vector<int32_t> blends;
    void DrawImage(PCMaterial* m, const PCMaterial::ScreenVertex* v, int32_t n) override {
        images.push_back({m, std::vector<PCMaterial::ScreenVertex>(v, v + n)});
    }
    void SetBlendMode(int32_t code) override { blends.push_back(code); }
    void SetMaskPass(uint32_t pass) override { masks.push_back(pass); }
    void DrawTriangles(const GrScreenVertex* v, int32_t n) override {
        triangles.emplace_back(v, v + n);
    }
};

// Holds the latest OnVariable call only; the next one overwrites it. Exactly four vertices are
// read, so the caller must pass a whole quad.
struct Taker : FlashVariableHandler {
    std::string name;
    std::vector<PCMaterial::ScreenVertex> v;
    uint32_t add = 0;
    bool result = false;
    bool OnVariable(const char* variable, const PCMaterial::ScreenVertex* vertices, PCMaterial*, PCMaterial*,
                    uint32_t addColour) override {
        name = variable;
        v.assign(vertices, vertices + 4);
        add = addColour;
        return result;
    }
};

// Each version's fixed positions: the frame rate word and the first record array.
TEST(FlashFile, EveryVersionReadsAtItsFixedOffsets) {
    struct Case {
        uint32_t version;
        size_t fps;     // 0: none (version 0)
        size_t records;
    };
    // Version 5 with 3 labels and a label count of 4: 1032 + 128, 1120 + 128.
    const Case cases[] = {{0, 0, 60}, {1, 1028, 1088}, {2, 2052, 2132}, {3, 2052, 2136}, {4, 2052, 2140},
                          {5, 1160, 1248}};
    // Every case builds the same small movie, adding only the parts its version can hold. The
    // bytes are checked at raw offsets first and through the parser second, so a writer and a
    // parser that shared the same wrong layout would still be caught.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Movie movie;
        movie.version = c.version;
        movie.fps = 25;
        movie.imageCount = 2;
        movie.stage[0] = 320;
        movie.stage[1] = 240;
        // The writer refuses labels in version 0, so that case goes without and its lookup below
        // takes the failing path.
        if (c.version > 0) {
            movie.labels = {{0, "a"}, {3, "b"}, {7, "c"}};
        }
        // Versions 0 and 1 get no display rectangle here. The parser is then expected to use the
        // whole stage, which is (0, 0, 320, 240) in this movie.
        if (c.version >= 2) {
            movie.display[0] = 8;
            movie.display[1] = 4;
            movie.display[2] = 300;
            movie.display[3] = 200;
            movie.displayGiven = true;
            movie.spareCount = 2;
        }
        // Sounds need version 3, as the writer refuses them in version 2.
        if (c.version >= 3) {
            movie.sounds.push_back({1, 4, 0});
        }
        if (c.version >= 4) {
            movie.variables.push_back("percent");
        }
        movie.colours.push_back({0.25f, 0.5f, 0.75f, 1.0f});
        // The first frame holds one command and the second none; an empty list still counts as a
        // frame, hence the frame count of 2.
        movie.frames = {{fl1writer::Word(fl1writer::kSetColour, 0)}, {}};
        const std::vector<uint8_t> bytes = Build(movie);
        if (c.fps) {
            EXPECT_EQ(U32At(bytes, c.fps), 25u);
        } else {
            EXPECT_EQ(U32At(bytes, 0), 60u);
        }
        // The colour is the first record, so its red value marks where the records begin. 0.25 has
        // an exact float form, which is why plain equality works here.
        EXPECT_EQ(F32At(bytes, c.records), 0.25f);
        FlashFile file;
        ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
        EXPECT_EQ(file.GetVersion(), c.version);
        EXPECT_EQ(file.GetRecordsOffset(), c.records);
        EXPECT_EQ(file.GetFrameRate(), c.version == 0 ? 60u : 25u);
        EXPECT_EQ(file.GetFrameCount(), 2);
        EXPECT_EQ(file.GetImageCount(), 2u);
        EXPECT_EQ(file.GetSoundCommandCount(), c.version >= 3 ? 1u : 0u);
        EXPECT_EQ(file.GetVariableCount(), c.version >= 4 ? 1u : 0u);
        const float* display = file.GetDisplay();
        if (c.version >= 2) {
            EXPECT_EQ(display[0], 8.0f);
            EXPECT_EQ(display[3], 200.0f);
        } else {
            EXPECT_EQ(display[0], 0.0f);
            EXPECT_EQ(display[2], 320.0f);
            EXPECT_EQ(display[3], 240.0f);
        }
        // Capturing starts after parsing, so only messages from the label lookup are searched.
        LogCapture log;
        // The label was written as "b" on frame 3 and is asked for as "B", so this also covers
        // case folding. A failed lookup gives frame 0, the same number as a label on the first
        // frame; only the log tells them apart.
        EXPECT_EQ(file.FindLabelFrame("B"), c.version == 0 ? 0 : 3);
        EXPECT_EQ(log.contains("No labels in flash file"), c.version == 0);
    }
}

// The oldest form by hand: 60, then 6 floats and 8 counts, records at 60.
TEST(FlashFile, HandMadeVersionZero) {
    // 60 bytes of header, 16 for one colour of four floats, and 4 for two frames that each consist
    // of a single 16-bit word.
    std::vector<uint8_t> b(60 + 16 + 4, 0);
    auto put = [&](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
    auto putf = [&](size_t at, float f) { memcpy(&b[at], &f, 4); };
    put(0, 60);
    putf(4, 0), putf(8, 10), putf(12, 0), putf(16, 10), putf(20, 64), putf(24, 64);
    put(28, 0);  // images
    put(32, 2);  // frames
    put(36, 1);  // colours
    putf(60, 1), putf(64, 1), putf(68, 1), putf(72, 1);
    // 60 + 16 = 76 is where the frame words start. They are stored low byte first, so setting one
    // byte of each pair is enough and the other stays 0.
    b[76] = 0x0F;  // frame 0: end
    b[78] = 0x0F;  // frame 1: end
    FlashFile file;
    ASSERT_TRUE(file.ParseData(b.data(), b.size()));
    EXPECT_EQ(file.GetFrameRate(), 60u);
    EXPECT_EQ(file.GetFrameCount(), 2);
    LogCapture log;
    // The two lookups fail differently: an index search gives -1, while a frame query gives 0.
    EXPECT_EQ(file.FindLabelIndex("x"), -1);
    EXPECT_EQ(file.GetLabelFrame(0), 0);
    EXPECT_TRUE(log.contains("No labels in flash file"));
}

TEST(FlashFile, LabelsFoldCaseAndStopAtTheTableEnd) {
    // A full version-5 table (no empty record to end it) stays within its count.
    Movie movie = FromSource("version 5\nlabelcount 2\nlabel 4 Intro_Start\nlabel 9 intro_end\nframe\n");
    std::vector<uint8_t> bytes = Build(movie);
    // 64 bytes is the room of two more 32-byte label records, so a search that ran past the count
    // of 2 would have something to read. It also shows that extra bytes at the end do not make the
    // file invalid.
    bytes.insert(bytes.end(), 64, 'x');  // trailing junk is not a label
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    EXPECT_EQ(file.FindLabelIndex("INTRO_START"), 0);
    EXPECT_EQ(file.FindLabelFrame("intro_end"), 9);
    EXPECT_STREQ(file.GetLabelName(1), "intro_end");
    LogCapture log;
    EXPECT_EQ(file.FindLabelIndex("outro"), -1);
    EXPECT_TRUE(log.contains("No valid label called outro"));
    // Index 2 equals the count and is therefore the first invalid one.
    EXPECT_EQ(file.GetLabelFrame(2), 0);
    EXPECT_TRUE(log.contains("No valid label at index 2"));
    // This name begins with the text of label 0 but goes on to 36 characters, so a comparison that
    // stopped at the end of the shorter name would match wrongly.
    EXPECT_EQ(file.FindLabelIndex("intro_start_but_longer_than_28_chars"), -1);

    // Version 1: 32 records ending at the first empty name.
    FlashFile v1;
    const std::vector<uint8_t> b1 = Build(FromSource("version 1\nlabel 2 one\nlabel 5 two\nframe\n"));
    ASSERT_TRUE(v1.ParseData(b1.data(), b1.size()));
    // The count is the size of the fixed table and not the two names in use, so code that walks it
    // must expect records without a name.
    EXPECT_EQ(v1.GetLabelCount(), 32);
    EXPECT_EQ(v1.FindLabelFrame("two"), 5);
    EXPECT_EQ(v1.GetLabelFrame(2), 0);
}

// No file is parsed here: the colour maths works on a newly made object. Input is in the order
// red, green, blue, alpha, and the result is packed with alpha in the top byte.
TEST(FlashFile, Colours) {
    FlashFile file;
    const float white[4] = {1, 1, 1, 1};
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Before any Render the tint is white.
    EXPECT_EQ(file.ModulateColour(white), 0xFEFEFEFEu);  // 255 x 255 / 256 = 254
    EXPECT_EQ(file.ModulateColour(half), 0x7E7E7E7Eu);   // 127 x 255 / 256 = 126
    // Red shows the order of the steps. 2.0 becomes 510, the tint makes it 508, and the limit then
    // gives 0xFF; limiting to 255 before the tint would give 0xFE, as alpha 1.0 does. The negative
    // green ends at 0.
    const float over[4] = {2.0f, -1.0f, 0.0f, 1.0f};
    EXPECT_EQ(file.ModulateColour(over), 0xFEFF0000u);   // a channel above 255 is 255
    // The mask colour takes no tint: 1.0 stays 0xFF instead of 0xFE, 0.5 gives 127 (0x7F), 2.0 is
    // held at 255, and alpha is always full.
    const float mask[3] = {1.0f, 0.5f, 2.0f};
    EXPECT_EQ(FlashFile::MaskColour(mask), 0xFFFF7FFFu);
}

// Bounds 0..100 x 0..50, stage 200 x 100, display (20, 10) 100 x 50, drawn into
// (10, 20, 300, 150): 6 pixels a unit, stage rectangle (-10, 10, 600, 300).
const char* kStageSource =
    "version 5\nfps 30\nbounds 0 100 0 50\nstage 200 100\ndisplay 20 10 100 50\nimages 1\n"
    "variable percent\ncolour 1 1 1 1\naddcolour 100 200 300\nplace 1 15 10 5 5\n"
    "translate 2 3\nmatrix 1 0.5 0.25 1\nshape 0 0 1 0 2 0 3 0 4 0\nshape 0 0 1 1\n";

TEST(FlashFile, ImageQuadMathsAndVariableHandler) {
    const std::vector<uint8_t> bytes = Build(FromSource(
        std::string(kStageSource) +
        "frame colour 0 variable 0 image 0\n"                   // 0: plain
        "frame translate 0 matrix 0 variable 0 image 0\n"       // 1: transformed
        "frame addcolour 0 variable 0 image 0\n"));             // 2: add colour
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    Recorder canvas;
    Taker taker;
    const Rect rect{10, 20, 300, 150};
    // Starts above 0 so that the depth checked on the vertices below is seen to come from the
    // caller.
    int32_t depth = 5;
    file.Render(0, rect, &depth, 0xFFFFFFFF, &taker, &canvas);
    EXPECT_EQ(taker.name, "percent");
    ASSERT_EQ(taker.v.size(), 4u);
    // Corners run clockwise on the screen from the top left. A movie unit is 6 pixels and a unit
    // of display offset is 3, so the first corner is x = 10 + 15 x 6 - 20 x 3 = 40 and y = 20 + 10
    // x 6 - 10 x 3 = 50. The size of 5 units adds 30 pixels each way.
    const float want[4][4] = {{40, 50, 0, 0}, {70, 50, 1, 0}, {70, 80, 1, 1}, {40, 80, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(taker.v[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(taker.v[i].y, want[i][1]);
        EXPECT_EQ(taker.v[i].u, want[i][2]);
        EXPECT_EQ(taker.v[i].v, want[i][3]);
        EXPECT_EQ(taker.v[i].depth, 5u);
        EXPECT_EQ(taker.v[i].colour, 0xFEFEFEFEu);
    }
    EXPECT_EQ(depth, 7);  // advanced by 2 though the handler drew it
    EXPECT_TRUE(canvas.images.empty());
    EXPECT_EQ(file.GetStageRect().x, -10);
    EXPECT_EQ(file.GetStageRect().w, 600);
    EXPECT_EQ(file.GetStageRect().h, 300);
    float sx = 0, sy = 0;
    // Converts a size and not a position: only the scale of the last Render is applied, 10 x 6 and
    // 5 x 6, with no offset added.
    file.ScaleToRect(10, 5, &sx, &sy);
    EXPECT_FLOAT_EQ(sx, 60);
    EXPECT_FLOAT_EQ(sy, 30);

    // Matrix (1, 0.5, 0.25, 1) with off-diagonals reversed, then translation (2, 3):
    // (15, 10) -> (14.5, 5.5) -> screen (37, 23).
    file.Render(1, rect, &depth, 0xFFFFFFFF, &taker, &canvas);
    EXPECT_FLOAT_EQ(taker.v[0].x, 37);
    EXPECT_FLOAT_EQ(taker.v[0].y, 23);

    // Add colour (100, 200, 300) at tint alpha 128: 49, 99, 149.
    file.Render(2, rect, &depth, 0x80FFFFFF, &taker, &canvas);
    EXPECT_EQ(taker.add, 0xFF316395u);
}

// A shape and an image at the same movie coordinates land on the same pixels, whatever
// the display offset's sign and in a mirrored draw (the rectangle a mirroring dialog
// passes: x at its right edge, a negative width). Bounds 0..100 x 0..50 on a 200 x 100
// stage, the display 200 x 100 drawn into a 200 x 100 rectangle: 2 pixels a unit.
TEST(FlashFile, ShapesLandOnImagesAtTheSameMovieCoordinates) {
    struct Case {
        const char* what;
        const char* display;
        Rect rect;
        float x0, y0;      // the corner (15, 10) on the screen
        float scaledX;     // ScaleToRect of 10 units across
    };
    // Two pixels a unit gives x0 as 10 + 30 - 8 = 32, 10 + 30 + 20 = 60 and, with the negative
    // width, 210 - 30 = 180. The scale keeps the sign of the width, so 10 units across become -20
    // in the mirrored case.
    const Case cases[] = {
        {"plain", "8 4", {10, 20, 200, 100}, 32, 36, 20},
        {"negative offset", "-20 -6", {10, 20, 200, 100}, 60, 46, 20},
        {"mirrored", "0 0", {210, 20, -200, 100}, 180, 40, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Build(FromSource(
            std::string("version 5\nbounds 0 100 0 50\nstage 200 100\ndisplay ") + c.display +
            " 200 100\nimages 1\ncolour 1 1 1 1\nplace 1 15 10 20 10\nshape 15 10 35 10 15 20 35 20\n"
            "frame colour 0 image 0 shape 0\n"));
        FlashFile file;
        ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
        PCMaterial image;
        // A null overlay is accepted, which leaves one draw for the image.
        ASSERT_TRUE(file.SetImage(0, &image, nullptr));
        Recorder canvas;
        int32_t depth = 0;
        file.Render(0, c.rect, &depth, 0xFFFFFFFF, nullptr, &canvas);
        ASSERT_EQ(canvas.images.size(), 1u);
        ASSERT_EQ(canvas.triangles.size(), 2u);
        const std::vector<PCMaterial::ScreenVertex>& quad = canvas.images[0].v;
        EXPECT_FLOAT_EQ(quad[0].x, c.x0);
        EXPECT_FLOAT_EQ(quad[0].y, c.y0);
        // The strip's points (15, 10), (35, 10), (15, 20), (35, 20) are the quad's
        // corners 0, 1, 3, 2; its triangles are 0-2-1 and 1-3-2.
        const GrScreenVertex* first = canvas.triangles[0].data();
        const GrScreenVertex* second = canvas.triangles[1].data();
        // Pairs each strip point with its quad corner. For example, second[1] is the middle vertex
        // of triangle 1-3-2, so it is point 3 at (35, 20), which is corner 2.
        const std::pair<const GrScreenVertex*, int> same[] = {{&first[0], 0}, {&first[2], 1}, {&second[1], 2},
                                                              {&first[1], 3}};
        for (const auto& [point, corner] : same) {
            EXPECT_FLOAT_EQ(point->x, quad[size_t(corner)].x) << "corner " << corner;
            EXPECT_FLOAT_EQ(point->y, quad[size_t(corner)].y) << "corner " << corner;
        }
        float sx = 0, sy = 0;
        file.ScaleToRect(10, 5, &sx, &sy);
        EXPECT_FLOAT_EQ(sx, c.scaledX);
        EXPECT_FLOAT_EQ(sy, 10);
    }
}

// Each image takes two depth steps whether or not its overlay is drawn: the image goes on the
// first and the overlay on the second. Frame 0 moves the depth from 0 to 2 with one draw, and
// frame 1 moves it from 2 to 4 with two.
TEST(FlashFile, OverlayDrawsOneStepAboveTheImage) {
    const std::vector<uint8_t> bytes =
        Build(FromSource(std::string(kStageSource) + "frame colour 0 image 0\nframe addcolour 0 image 0\nframe\n"));
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    PCMaterial image, overlay;
    ASSERT_TRUE(file.SetImage(0, &image, &overlay));
    // The movie has one image, so index 1 is the first that SetImage refuses.
    EXPECT_FALSE(file.SetImage(1, &image, &overlay));
    Recorder canvas;
    int32_t depth = 0;
    file.Render(0, Rect{0, 0, 100, 50}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    ASSERT_EQ(canvas.images.size(), 1u);  // multiply only: no overlay
    EXPECT_EQ(depth, 2);
    file.Render(1, Rect{0, 0, 100, 50}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    ASSERT_EQ(canvas.images.size(), 3u);
    // The canvas gets the very pointers given to SetImage, so both materials must outlive the
    // renders that use them.
    EXPECT_EQ(canvas.images[1].material, &image);
    EXPECT_EQ(canvas.images[1].v[0].depth, 2u);
    EXPECT_EQ(canvas.images[2].material, &overlay);
    EXPECT_EQ(canvas.images[2].v[0].depth, 3u);
    EXPECT_EQ(canvas.images[2].v[0].colour, 0xFF63C6FFu);  // 100, 200, 300 at alpha 255: 99, 198, 255
    EXPECT_EQ(depth, 4);
    // An empty frame draws nothing and keeps the depth; frames past the end draw the last.
    file.Render(99, Rect{0, 0, 100, 50}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    EXPECT_EQ(depth, 4);
    EXPECT_EQ(canvas.images.size(), 3u);
    // A frame number below 0 does not fall to the empty last frame: it draws, and the depth rises
    // by one image's two steps.
    file.Render(-3, Rect{0, 0, 100, 50}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    EXPECT_EQ(depth, 6);
}

// Each shape takes one depth step, where an image takes two. The mask passes reach the canvas as 1
// for beginmask, 2 for usemask and 0 for the end.
TEST(FlashFile, ShapesInStripOrderAndMaskPasses) {
    const std::vector<uint8_t> bytes = Build(FromSource(
        std::string(kStageSource) +
        "frame colour 0 shape 0 shape 1\n"
        "frame beginmask colour 0 shape 1\n"
        "frame beginmask usemask\n"
        "frame usemask endmask\n"));
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    Recorder canvas;
    int32_t depth = 0;
    const Rect rect{10, 20, 300, 150};
    file.Render(0, rect, &depth, 0xFFFFFFFF, nullptr, &canvas);
    // Five points make three triangles 0-2-1, 1-3-2, 2-4-3; x = -10 + 6 px.
    ASSERT_EQ(canvas.triangles.size(), 3u);
    const float xs[5] = {-10, -4, 2, 8, 14};
    const int order[3][3] = {{0, 2, 1}, {1, 3, 2}, {2, 4, 3}};
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(canvas.triangles[t][i].x, xs[order[t][i]]);
            EXPECT_FLOAT_EQ(canvas.triangles[t][i].y, 10);
            EXPECT_EQ(canvas.triangles[t][i].colour, 0xFEFEFEFEu);
        }
    }
    EXPECT_EQ(depth, 2);  // a 2-point shape draws nothing but still takes its step
    EXPECT_EQ(canvas.blends, (std::vector<int32_t>{2, 2}));

    // A mask opened and never used is closed at the frame's end: 1, then 2 and 0.
    LogCapture log;
    file.Render(1, rect, &depth, 0xFFFFFFFF, nullptr, &canvas);
    // The list was not cleared after frame 0, so this also shows that a frame without mask
    // commands sets no pass.
    EXPECT_EQ(canvas.masks, (std::vector<uint32_t>{1, 2, 0}));
    canvas.masks.clear();
    file.Render(2, rect, &depth, 0xFFFFFFFF, nullptr, &canvas);
    // This mask was used but not ended, so only the closing 0 is added. Neither unfinished form
    // counts as a mismatch; using a mask that was never begun, as in frame 3, does.
    EXPECT_EQ(canvas.masks, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_FALSE(log.contains("Mismatch"));
    canvas.masks.clear();
    file.Render(3, rect, &depth, 0xFFFFFFFF, nullptr, &canvas);
    EXPECT_EQ(canvas.masks, (std::vector<uint32_t>{2, 0}));
    EXPECT_TRUE(log.contains("Mismatch in flash mask passes"));
}

// The stage source already defines colour 0, so the one added here is colour 1. Between beginmask
// and usemask a shape is drawn from it directly: 0.5 gives 0x7F, 0.25 gives 0x3F and 1 gives 0xFF.
// Neither the colour's alpha of 0.1 nor the tint's 0x80 reaches the result.
TEST(FlashFile, MaskWritingShapesUseTheMaskColour) {
    const std::vector<uint8_t> bytes = Build(
        FromSource(std::string(kStageSource) + "colour 0.5 0.25 1 0.1\nframe colour 1 beginmask shape 0 usemask\n"));
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    Recorder canvas;
    int32_t depth = 0;
    file.Render(0, Rect{0, 0, 100, 50}, &depth, 0x80FFFFFF, nullptr, &canvas);
    ASSERT_FALSE(canvas.triangles.empty());
    EXPECT_EQ(canvas.triangles[0][0].colour, 0xFF7F3FFFu);  // no tint, alpha 255
}

// FrameCursor returns a reference, so RunSoundCommands stores how far it has got in this object
// and the next call carries on from there. A test can move the cursor by writing to it.
struct SoundLog : FlashSoundTarget {
    int32_t cursor = 0;
    int frames = 0;
    std::vector<std::string> calls;
    int32_t& FrameCursor() override { return cursor; }
    void BeginFrame() override { ++frames; }
    void Play(uint32_t sound, bool loop) override {
        calls.push_back("play " + std::to_string(sound) + (loop ? " loop" : ""));
    }
    void Stop(uint32_t sound) override { calls.push_back("stop " + std::to_string(sound)); }
};

TEST(FlashFile, SoundCommandsRunOncePassed) {
    // The number after "sound" in a frame is an index into the list of sound commands and not a
    // sample number: "sound 2" means the third command, play 3. The colour is defined after the
    // frames that use it, so the source text does not need its definitions first.
    const std::vector<uint8_t> bytes = Build(FromSource(
        "version 5\nsound play 1 loop\nsound stop 2\nsound play 3\n"
        "frame sound 0 colour 0\nframe sound 1 sound 2\nframe\nframe sound 2\nframe\n"
        "colour 1 1 1 1\n"));
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    SoundLog sfx;
    // A frame's commands run once playback has moved beyond it. At frame 0 nothing has been
    // passed; moving to 2 runs frames 0 and 1 and leaves the cursor at 2.
    file.RunSoundCommands(0, &sfx);
    EXPECT_TRUE(sfx.calls.empty());
    file.RunSoundCommands(2, &sfx);
    EXPECT_EQ(sfx.calls, (std::vector<std::string>{"play 1 loop", "stop 2", "play 3"}));
    EXPECT_EQ(sfx.cursor, 2);
    EXPECT_EQ(sfx.frames, 2);
    // The cursor already stands at 2, so asking for the same frame again plays nothing twice.
    file.RunSoundCommands(2, &sfx);
    EXPECT_EQ(sfx.calls.size(), 3u);
    // A cursor moved to the current frame skips the frames in between.
    sfx.cursor = 4;
    file.RunSoundCommands(4, &sfx);
    EXPECT_EQ(sfx.calls.size(), 3u);
    // A cursor below 0 is stopped.
    sfx.cursor = -1;
    file.RunSoundCommands(4, &sfx);
    EXPECT_EQ(sfx.calls.size(), 3u);
}

// The operand of an image command picks a place record, and that record names its image counting
// from 1. Record 1 names image 0 and record 2 names image 2, both outside a movie with one image,
// while operand 9 has no record at all.
TEST(FlashFile, BadOperandsAreSkippedWithALog) {
    const std::vector<uint8_t> bytes = Build(FromSource(
        std::string(kStageSource) + "place 0 0 0 1 1\nplace 2 0 0 1 1\n"
        "frame colour 7 image 9 shape -1 image 1 image 2 word 12 sound 5 variable 3\n"));
    FlashFile file;
    ASSERT_TRUE(file.ParseData(bytes.data(), bytes.size()));
    PCMaterial image;
    file.SetImage(0, &image, nullptr);
    Recorder canvas;
    int32_t depth = 0;
    LogCapture log;
    file.Render(0, Rect{0, 0, 100, 50}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    EXPECT_TRUE(canvas.images.empty());
    EXPECT_TRUE(canvas.triangles.empty());
    // A skipped command takes no depth step, so a bad word does not shift what is drawn after it.
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(log.contains("operand 7 out of range"));
    EXPECT_TRUE(log.contains("operand -1 out of range"));
    EXPECT_TRUE(log.contains("names image 0 of 1"));
    EXPECT_TRUE(log.contains("names image 2 of 1"));
    EXPECT_TRUE(log.contains("INVALID FL1 COMMAND 12"));
}

// One valid file is damaged in one spot per case. The parser must refuse each, log it, and leave
// an object that can still be drawn, queried and run as a movie without frames.
TEST(FlashFile, DamagedFilesGiveAnEmptyMovie) {
    const std::vector<uint8_t> good = Build(FromSource(
        "version 5\nlabel 0 a\nimages 1\ncolour 1 1 1 1\nplace 1 0 0 10 10\nshape 0 0 1 0 1 1\n"
        "sound play 0\nvariable v\nframe colour 0 image 0 shape 0 sound 0\nframe\n"));
    // One label is written, but the table holds two records because of the empty one that ends it.
    // That is the 2 here and the 64 bytes added to the fixed offsets below.
    const size_t records = fl1writer::RecordsOffset(5, 2);
    const size_t header = 1036 + 64;
    auto withU32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        memcpy(&b[at], &v, 4);
        return b;
    };
    auto withF32 = [&](size_t at, float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        return withU32(at, v);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Only the end mark is lost. Colour 0 exists, so the replaced word is a valid command and the
    // case fails purely because the list runs into the end of the file.
    std::vector<uint8_t> endless = good;
    endless.back() = 0;
    endless[endless.size() - 2] = 0;  // the last frame's end word becomes SetColour 0
    // From the header offset come four bounds, two stage sizes and four display floats, then the
    // counts of images at 40, frames at 44 and colours at 48. The value 0x10000000 is chosen with
    // care: times 32 bytes a label or 16 bytes a colour, the size would wrap to 0 in 32 bits and
    // seem to fit. The shape's point count lies after one 16-byte colour and one 20-byte place
    // record.
    const Case cases[] = {
        {"empty", {}},
        {"version word only", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"unknown version", withU32(0, 6)},
        {"label count past the end", withU32(4, 0x10000000)},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + header + 20)},
        {"frame rate 0", withU32(1032 + 64, 0)},
        {"no x extent", withF32(header + 4, 0.0f)},
        {"NaN stage", withF32(header + 16, std::nanf(""))},
        {"display height 0", withF32(header + 36, 0.0f)},
        {"too many frames", withU32(header + 44, 0x7FFFFFFF)},
        {"too many colours", withU32(header + 48, 0x10000000)},
        {"too many images", withU32(header + 40, 0xFFFFFFFF)},
        {"shape points past the end", withU32(records + 16 + 20, 0x0FFFFFFF)},
        {"frame list without end", endless},
        {"cut records", std::vector<uint8_t>(good.begin(), good.begin() + records + 10)},
    };
    {
        // The undamaged bytes must parse first; otherwise every refusal below could have some
        // other cause than the damage.
        FlashFile file;
        ASSERT_TRUE(file.ParseData(good.data(), good.size()));
        ASSERT_EQ(file.GetFrameCount(), 2);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        FlashFile file;
        // The empty case passes a size of 0 with a pointer that may be null, so the size has to be
        // checked before anything is read.
        EXPECT_FALSE(file.ParseData(c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(log.contains("Damaged FL1 file"));
        EXPECT_EQ(file.GetFrameCount(), 0);
        EXPECT_EQ(file.GetImageCount(), 0u);
        Recorder canvas;
        int32_t depth = 0;
        file.Render(0, Rect{0, 0, 640, 480}, &depth, 0xFFFFFFFF, nullptr, &canvas);
        SoundLog sfx;
        file.RunSoundCommands(5, &sfx);
        EXPECT_EQ(depth, 0);
        EXPECT_TRUE(canvas.masks.empty());
        EXPECT_TRUE(sfx.calls.empty());
        EXPECT_EQ(file.FindLabelFrame("a"), 0);
    }
}

// Errors come from two stages. ParseSource refuses an unknown frame command or version, while a
// label in version 0, a sound in version 2 and a name of 30 characters parse well and are refused
// only by Build, once the version's layout matters.
TEST(Fl1Writer, RejectsWhatTheFormatCannotHold) {
    std::string error;
    Movie movie;
    EXPECT_FALSE(fl1writer::ParseSource("frame bogus 1\n", &movie, &error));
    // The message must name the offending word, so that the author of a movie source can find it.
    EXPECT_NE(error.find("bogus"), std::string::npos);
    EXPECT_FALSE(fl1writer::ParseSource("version 9\n", &movie, &error));
    std::vector<uint8_t> bytes;
    Movie v0 = FromSource("version 0\nlabel 0 a\n");
    EXPECT_FALSE(fl1writer::Build(v0, &bytes, &error));
    Movie v2 = FromSource("version 2\nsound play 1\n");
    EXPECT_FALSE(fl1writer::Build(v2, &bytes, &error));
    Movie longLabel = FromSource("version 5\nlabel 0 abcdefghijklmnopqrstuvwxyz0123\n");
    EXPECT_FALSE(fl1writer::Build(longLabel, &bytes, &error));
}

}  // namespace

} // namespace flash_file_test
