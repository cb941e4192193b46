// The credits: the file's records as the writer makes them (text, localised, spacer,
// page, colour, font, scale) and damaged ones that stop the reader at the fault; the
// roll's edge fading, one pixel a step and the restart of a roll that has passed.

#include "CreditWriter.h"
#include "FrontEndScreens.h"
#include "frontend/CreditFile.h"
#include "frontend/GSCreditsState.h"

#include <cstring>
#include <string>
#include <vector>

namespace credits_test {

namespace {

// Turns credit source text into the bytes of a credit file. A parse error is reported with EXPECT,
// as a function that returns a value cannot use ASSERT, so Build still runs on whatever records
// were parsed.
std::vector<uint8_t> Written(const std::string& source) {
    std::vector<creditwriter::Record> records;
    std::string error;
    EXPECT_TRUE(creditwriter::ParseSource(source, &records, &error)) << error;
    return creditwriter::Build(records);
}

// Copies by the string's length, so the reader gets no terminating zero after the last byte.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The source has eleven commands but gives seven lines: text, localised, spacer, page and three
// more texts. Colour, scale and font make no line of their own; they change the lines that follow.
TEST(CreditFile, TheWritersRecordsReadBackLineByLine) {
    const std::vector<uint8_t> bytes = Written(
        "colour 10 20 30\nscale 1.5\ntext The \"road\" crew\nlocalised 0x03000002\nfont 3\nspacer\npage\n"
        "text after the page\nscale 2\ntext big\ntext normal\n");
    // The header is four digits and a line break, six bytes in all, and it counts lines, not
    // records.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "0007\r\n");
    EXPECT_EQ(bytes.back(), 'E');
    CreditRoll roll;
    ASSERT_EQ(ParseCreditRecords(bytes.data(), bytes.size(), &roll), CreditParse::OK);
    ASSERT_EQ(roll.lines.size(), 7u);
    const CreditLine& first = roll.lines[0];
    EXPECT_STREQ(roll.Text(first), "The \"road\" crew") << "0xB7 gives the quote back";
    EXPECT_EQ(first.colour[0], 10);
    EXPECT_EQ(first.colour[2], 30);
    EXPECT_FLOAT_EQ(first.scale, 1.5f);
    EXPECT_EQ(first.font, 0);
    const CreditLine& localised = roll.lines[1];
    EXPECT_EQ(localised.localised, 1);
    EXPECT_EQ(localised.textId, 0x03000002);
    EXPECT_EQ(localised.colour[0], 200) << "a colour lasts one line";
    EXPECT_FLOAT_EQ(localised.scale, 1.0f) << "and so does a scale";
    EXPECT_EQ(roll.lines[2].spacer, 1);
    // Fonts count from 1 in the source and from 0 in the roll, so "font 3" is read back as 2, and
    // the first line, with no font given, has 0.
    EXPECT_EQ(roll.lines[2].font, 2) << "a font lasts from the next line on";
    EXPECT_EQ(roll.lines[3].pageBreak, 1);
    EXPECT_EQ(roll.lines[3].section, 0) << "the first page break takes section 0";
    EXPECT_EQ(roll.lines[4].section, 0);
    EXPECT_EQ(roll.lines[4].font, 2);
    EXPECT_FLOAT_EQ(roll.lines[5].scale, 2.0f);
    EXPECT_FLOAT_EQ(roll.lines[6].scale, 1.0f);
    // One page break makes two sections, although the break itself and the line after it carry
    // section 0.
    EXPECT_EQ(roll.sections, 2);
}

TEST(CreditFile, DamagedFilesStopAtTheFaultKeepingTheLinesBefore) {
    // As long as the record's declared 0200, so the length field agrees with the text and the size
    // itself is what gets refused.
    const std::string longText(200, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        CreditParse result;
        // The number of lines kept when the reader stops. With "S, Q, S" the first spacer is kept,
        // Q stops the reader and the second spacer is never reached, so it is 1.
        size_t lines;
    } cases[] = {
        {"no header", "E", CreditParse::BAD_HEADER, 0},
        {"header not digits", "00A2\r\nE", CreditParse::BAD_HEADER, 0},
        {"first record E", "0000\r\nE", CreditParse::OK, 0},
        {"no E at the end", "0001\r\nS\r\n", CreditParse::OK, 1},
        {"more lines than declared", "0001\r\nS\r\nS\r\nE", CreditParse::TOO_MANY_LINES, 1},
        {"text of 200 bytes", "0001\r\nT0200  \"" + longText + "\"\r\nE", CreditParse::TEXT_TOO_LONG, 0},
        {"text past the end", "0001\r\nT0010  \"abc", CreditParse::TRUNCATED, 0},
        {"text length not digits", "0001\r\nT00x4  \"abcd\"\r\nE", CreditParse::BAD_NUMBER, 0},
        {"unknown letter", "0002\r\nS\r\nQ\r\nS\r\nE", CreditParse::UNKNOWN_CODE, 1},
        {"colour past 255", "0001\r\nC300000000\r\nS\r\nE", CreditParse::BAD_NUMBER, 0},
        {"colour cut short", "0001\r\nC2550", CreditParse::TRUNCATED, 0},
        {"font 4", "0001\r\nF4\r\nS\r\nE", CreditParse::BAD_FONT, 0},
        {"font 0", "0001\r\nF0\r\nS\r\nE", CreditParse::BAD_FONT, 0},
        {"scale not a number", "0001\r\nMabcde\r\nS\r\nE", CreditParse::BAD_NUMBER, 0},
        {"localised without digits", "0001\r\nL    L\r\nE", CreditParse::BAD_NUMBER, 0},
        {"localised without its closing L", "0001\r\nL  12  X\r\nE", CreditParse::BAD_NUMBER, 0},
        {"localised cut short", "0001\r\nL  12", CreditParse::TRUNCATED, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(c.bytes);
        // A fresh roll for every case, so that lines kept from one fault do not count in the next.
        CreditRoll roll;
        EXPECT_EQ(ParseCreditRecords(bytes.data(), bytes.size(), &roll), c.result) << c.what;
        EXPECT_EQ(roll.lines.size(), c.lines) << c.what;
    }
    CreditRoll roll;
    EXPECT_EQ(ParseCreditRecords(nullptr, 0, &roll), CreditParse::BAD_HEADER);
}

// Besides bad values and unknown commands, a source that holds nothing but a comment is refused
// too.
TEST(CreditFile, TheWriterRefusesWhatTheReaderWouldStopAt) {
    std::vector<creditwriter::Record> records;
    std::string error;
    for (const char* bad : {"text " /* nothing */, "font 4\ntext a\n", "colour 1 2\ntext a\n", "scale 0\ntext a\n",
                            "frobnicate\n", "localised x\n", "# only a comment\n"}) {
        // "text " is a marker for a source built here: a spacer, then a text of 200 letters, the
        // length the reader rejects as TEXT_TOO_LONG.
        const std::string source = std::string(bad) == "text " ? "spacer\ntext " + std::string(200, 'y') + "\n" : bad;
        EXPECT_FALSE(creditwriter::ParseSource(source, &records, &error)) << bad;
    }
}

TEST(CreditFile, LinesFadeInOverTheBottomEdgeAndOutOverTheTop) {
    // Y x 255 / 5 above 5; (480 - Y) x 255 / (h + 10) once Y + h passes 470.
    struct Case {
        // At y 2 the top edge gives 2 x 255 / 5 = 102. At y 460 with height 20 the bottom gives 20
        // x 255 / 30 = 170, and at 479 it gives 8.5, cut to 8. At 450 the line ends exactly on 470
        // and is still opaque.
        int32_t y, h, alpha;
    } cases[] = {
        {200, 20, 255}, {0, 20, 0},    {2, 20, 102},  {4, 20, 204}, {5, 20, 255},
        {450, 20, 255}, {460, 20, 170}, {470, 20, 85}, {479, 20, 8}, {480, 20, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GSCreditsState::EdgeAlpha(c.y, c.h), c.alpha) << "y " << c.y;
    }
}

using frontendtest::ScreenTest;

// WriteCredits has to come before Open, because the state loads its file while Open steps it to
// the running phase.
struct CreditsRoll : ScreenTest {
    // Writes the records as a loose file first, since the manifest line names credits.bin as its
    // source, then packs them as the entry CreditFile of Credits_ENG.arc.
    void WriteCredits(const std::string& source) {
        const std::vector<uint8_t> file = Written(source);
        cwd.dir.write("credits.bin", std::string(file.begin(), file.end()));
        std::vector<arcwriter::Entry> entries;
        std::string error;
        ASSERT_TRUE(arcwriter::ParseManifest("file CreditFile credits.bin\n", cwd.dir.path(), &entries, &error));
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        cwd.dir.write("Credits_ENG.arc", std::string(bytes.begin(), bytes.end()));
    }
    GSCreditsState* Open() {
        auto* credits = new GSCreditsState(true);
        frontEnd->SpawnState(credits, false, false);
        // EXPECT rather than ASSERT, because the function returns the state.
        EXPECT_TRUE(StepUntil([&] { return credits->GetPhase() == States::BaseState::PhaseRunning; }, 4000));
        return credits;
    }
};

TEST_F(CreditsRoll, TheRollRisesAPixelAStepAndStartsAgainOnceItHasPassed) {
    WriteCredits("text one\ntext two\n");
    GSCreditsState* credits = Open();
    ASSERT_EQ(credits->GetRoll().lines.size(), 2u);
    // Read after Open instead of taken from START_SCROLL, as the roll may already have moved by
    // the time Open returns.
    const int32_t start = credits->GetScroll();
    Steps(10);
    EXPECT_EQ(credits->GetScroll(), start - 10);
    // Draw works out the placed lines, so it has to be called again after stepping and before
    // GetPlaced is read.
    credits->Draw();
    ASSERT_EQ(credits->GetPlaced().size(), 1u) << "the second line is still below the screen";
    // The first line stands at the scroll position itself; later lines follow below it.
    EXPECT_EQ(credits->GetPlaced()[0].y, start - 10);
    EXPECT_LT(credits->GetPlaced()[0].alpha, 255) << "entering at the bottom";
    EXPECT_FALSE(credits->GetRestart());
    Steps(100);
    credits->Draw();
    ASSERT_EQ(credits->GetPlaced().size(), 2u);
    EXPECT_EQ(credits->GetPlaced()[0].alpha, 255);
    EXPECT_GT(credits->GetPlaced()[1].y, credits->GetPlaced()[0].y);
    // Once every line has gone over the top, nothing is drawn and the roll restarts.
    for (int i = 0; i < 600 && credits->GetScroll() > -40; ++i) Step();
    // Draw and Step share the restart: a Draw that places no line raises the flag, and the next
    // Step sets the scroll back to START_SCROLL exactly, without also moving it a pixel.
    credits->Draw();
    EXPECT_TRUE(credits->GetPlaced().empty());
    EXPECT_TRUE(credits->GetRestart());
    Step();
    EXPECT_EQ(credits->GetScroll(), GSCreditsState::START_SCROLL);
}

// WriteCredits is left out on purpose. The state still reaches its running phase and counts as
// loaded, with no lines.
TEST_F(CreditsRoll, AMissingFileGivesAnEmptyRollThatBackEnds) {
    GSCreditsState* credits = Open();
    EXPECT_TRUE(credits->IsLoaded());
    EXPECT_TRUE(credits->GetRoll().lines.empty());
    credits->Draw();
    EXPECT_TRUE(credits->GetRestart()) << "an empty roll restarts every frame";
    Step({29});
    // The screen does not have to be gone right after the back input; it gets up to 200 steps to
    // leave.
    EXPECT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }, 200));
}

} // namespace

} // namespace credits_test
