// The demo's movie sources for the chases' and the road events' HUD clips (data/hud), read
// back through the game's FL1 reader: every clip that a widget plays has both its labels,
// in order; a clip that the widget holds at its end shows something there, and one that
// ends its sequence (and stays held when nothing hides the dialog) ends on an empty
// frame; the tickets and the resource flash have the image slot that their owners bind
// the cargo's icon into.

#include "BytesMovie.h"
#include "Fl1Writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(GV_SOURCE_DIR) + "/data/hud/" + name + ".fl1src");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A clip from one label to another; how its end frame must look.
enum End { ANY, SHOWN, EMPTY };
struct Clip {
    const char* start;
    const char* end;
    End last;
};

struct Source {
    const char* name;
    std::vector<Clip> clips;
};

bool DrawsAnImage(const std::vector<uint16_t>& frame) {
    for (uint16_t word : frame) {
        if ((word & 15u) == fl1writer::kDrawImage) return true;
    }
    return false;
}

} // namespace

TEST(HudMovieSources, EveryClipTheWidgetsPlayIsThereAndEndsAsItsWidgetNeeds) {
    const std::vector<Source> sources = {
        // The police chase's meter: the opening clip, the result held through the
        // chase, the out-clips.
        {"policemeter",
         {{"begin_police", "end_police", SHOWN},
          {"escaped_hl_start", "escaped_hl_end", SHOWN},
          {"caught_hl_start", "caught_hl_end", SHOWN},
          {"escaped_out_start", "escaped_out_end", EMPTY},
          {"caught_out_start", "caught_out_end", EMPTY}}},
        // The biker chase's meter: the intro and the loss are held while it shows.
        {"bikerhud",
         {{"intro_start", "intro_end", SHOWN}, {"loss_start", "loss_end", SHOWN}, {"outro_start", "outro_end", EMPTY}}},
        // Quad damage: the timer is held at points between its labels.
        {"quad",
         {{"intro_start", "intro_end", SHOWN}, {"timer_start", "timer_end", SHOWN}, {"outro_start", "outro_end", EMPTY}}},
        // The combo counter: a count of 1, counts 2 to 6, and the outro of each.
        {"combo",
         {{"intro_start", "intro_end", SHOWN},
          {"x2_start", "x2_end", SHOWN},
          {"x3_start", "x3_end", SHOWN},
          {"x4_start", "x4_end", SHOWN},
          {"x5_start", "x5_end", SHOWN},
          {"x6_start", "x6_end", SHOWN},
          {"x1_outro_start", "x1_outro_end", EMPTY},
          {"x2_outro_start", "x2_outro_end", EMPTY},
          {"x3_outro_start", "x3_outro_end", EMPTY},
          {"x4_outro_start", "x4_outro_end", EMPTY},
          {"x5_outro_start", "x5_outro_end", EMPTY},
          {"x6_outro_start", "x6_outro_end", EMPTY}}},
        // The tickets play from "intro_start" to "outro_end".
        {"fine", {{"intro_start", "outro_end", EMPTY}}},
        {"confiscated", {{"intro_start", "outro_end", EMPTY}}},
        // Played whole, and held at the end while their owners go on drawing them.
        {"resflash", {{"intro_start", "outro_end", EMPTY}}},
        {"chasewarn", {{"intro_start", "outro_end", EMPTY}}},
        {"combobanner", {{"intro_start", "outro_end", EMPTY}}},
    };
    for (const Source& source : sources) {
        const std::string text = ReadSource(source.name);
        ASSERT_FALSE(text.empty()) << source.name;
        fl1writer::Movie parsed;
        std::string error;
        ASSERT_TRUE(fl1writer::ParseSource(text, &parsed, &error)) << source.name << ": " << error;
        BytesMovie movie(text);
        ASSERT_TRUE(movie.IsReady());
        for (const Clip& clip : source.clips) {
            const int32_t start = movie.FindLabelFrame(clip.start);
            const int32_t end = movie.FindLabelFrame(clip.end);
            const std::string what = std::string(source.name) + " " + clip.start + ".." + clip.end;
            ASSERT_GE(movie.FindLabelIndex(clip.start), 0) << what;
            ASSERT_GE(movie.FindLabelIndex(clip.end), 0) << what;
            EXPECT_LT(start, end) << what;
            ASSERT_LT(size_t(end), parsed.frames.size()) << what;
            if (clip.last != ANY) {
                EXPECT_EQ(DrawsAnImage(parsed.frames[size_t(end)]), clip.last == SHOWN) << what;
            }
        }
        // Whole-movie plays end on the last frame.
        if (source.clips.size() == 1) {
            EXPECT_EQ(size_t(movie.FindLabelFrame("outro_end")), parsed.frames.size() - 1) << source.name;
        }
    }
}

TEST(HudMovieSources, TheIconsBoundIntoTheTicketAndTheFlashHaveTheirSlots) {
    // The confiscation binds the cargo's icon at the label "illegal" into the image slot
    // of that label's index; the resource flash binds it into image slot 2.
    BytesMovie confiscated(ReadSource("confiscated"));
    ASSERT_TRUE(confiscated.IsReady());
    const int32_t illegal = confiscated.FindLabelIndex("illegal");
    ASSERT_GE(illegal, 0);
    EXPECT_GT(int32_t(confiscated.GetFile()->GetImageCount()), illegal);
    EXPECT_GT(confiscated.FindLabelFrame("illegal"), confiscated.FindLabelFrame("intro_start"))
        << "passed while the ticket plays, so that the callback comes";
    BytesMovie flash(ReadSource("resflash"));
    ASSERT_TRUE(flash.IsReady());
    EXPECT_GE(flash.GetFile()->GetImageCount(), 3u);
}
