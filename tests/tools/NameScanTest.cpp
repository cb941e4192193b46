// The scan that finds the data names the game's source asks its loaders for by a fixed
// name: literals and named constants at each loader's argument, and nothing from
// comments, run-time names or calls of other functions.

#include "NameScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace name_scan_test {
namespace {

using namescan::FixedName;
using namescan::Kind;

std::vector<std::string> Found(const std::string& text, const namescan::ConstantTable& shared = {}) {
    std::vector<std::string> out;
    for (const FixedName& n : namescan::ScanSource(text, "x.cpp", shared))
        out.push_back(std::string(namescan::KindName(n.kind)) + " " + n.name + " @" + std::to_string(n.line));
    return out;
}

TEST(NameScan, EachLoaderGivesItsNameFromALiteralOrAConstant) {
    struct Case {
        const char* source;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"void f() { LoadArchive(\"PCMENUARC\"); }", {"archive PCMENUARC @1"}},
        {"static constexpr const char* kArc = \"StoreArc\";\nvoid f() { bank->StreamArchive(kArc, 2, -1, 0); }",
         {"archive StoreArc @2"}},
        {"void f() { StreamArchiveToSlot(\"Sky\", -1, slot, -1); ReferenceArchive(\"Ref.arc\"); }",
         {"archive Sky @1", "archive Ref.arc @1"}},
        // A sample archive is the second argument, after the bank.
        {"#define SOUNDS \"pressStartSounds\"\nvoid f() { SoundArcBank_c::StreamArchive(g_SoundBank, SOUNDS, 0, -1); }",
         {"sample archive pressStartSounds @2"}},
        {"void f() { m.LoadOwnMovie(\"Countdown\", bank, s, nullptr); LoadClip(\"right_title\", bank); }",
         {"movie Countdown @1", "movie right_title @1"}},
        // Every movie name before the bank; an expression is no fixed name.
        {"void f() { w.Load(\"hobometer\", \"hobogauge\", GetGraphicsBank()); b.Load(image ? image : \"\", \"x\", "
         "g_GraphicsBank); }",
         {"movie hobometer @1", "movie hobogauge @1", "movie x @1"}},
        // A movie loaded with a sound bank asks for its own bank too (its NAME_sfx).
        {"void f() { c.LoadOwnMovie(\"CountdownFlash\", g_GraphicsBank, GameBank(GSGameState::ON_ROAD_SOUND), "
         "nullptr); t.Load(\"turbo\", g_GraphicsBank, m_Slots.soundBank); }",
         {"movie CountdownFlash @1", "movie sound bank CountdownFlash @1", "movie turbo @1", "movie sound bank turbo @1"}},
        {"const char kMovie[] = \"QUAD_DMG\";\nvoid f() {\n  HudClipWidget::Load(kMovie, bank);\n}", {"movie QUAD_DMG @3"}},
        {"void f() { SpeechBank::Reference(\"FESpeech_IN\"); }", {"speech FESpeech_IN @1"}},
        {"void f() { encounter::PlayAudioTip(\"TipCopsW\"); tips.TriggerAudioTip(\"TipBusted\"); }",
         {"tip TipCopsW @1", "tip TipBusted @1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Found(c.source), c.expected) << c.source;
}

TEST(NameScan, NoNameFromCommentsRunTimeNamesOrOtherCalls) {
    const char* sources[] = {
        "// LoadArchive(\"Old\");\n/* SpeechBank::Reference(\"Gone\"); */",
        "Archive* LoadArchive(const char* name, int32_t id = -1);",
        "void f(const char* n) { LoadArchive(n); StreamArchive(Name(3), -1); LoadArchive(\"Pic%02d\"); }",
        // Not the speech bank's Reference; a Load without a bank; a literal in a string.
        "void f() { Other::Reference(\"X\"); reader.Load(\"script\", 3); Log(\"LoadArchive(\\\"Y\\\")\"); }",
        // A name given two values in one file is no constant, nor a member set at run time.
        "void f(bool a) { const char* n = \"A\"; if (a) n = \"B\"; LoadArchive(n); }",
        "struct S { char m_Name[32] = \"NAMELESS\"; void f() { LoadArchive(m_Name); } };",
        "void f() { LoadArchive(\"\"); }",
    };
    for (const char* s : sources) EXPECT_EQ(Found(s), std::vector<std::string>{}) << s;
}

TEST(NameScan, AHeadersConstantIsFoundWhenItHasOneValue) {
    namescan::ConstantTable shared;
    shared.Add(namescan::StringConstants("static constexpr const char* ARCHIVE_NAME = \"CharSelect\";"));
    shared.Add(namescan::StringConstants("inline const char* kTwice = \"A\";"));
    shared.Add(namescan::StringConstants("inline const char* kTwice = \"B\";"));
    EXPECT_EQ(Found("void f() { into->StreamArchive(ARCHIVE_NAME, -1, -1, 0); LoadArchive(kTwice); }", shared),
              std::vector<std::string>{"archive CharSelect @1"});
}

TEST(NameScan, CommentsBecomeSpacesAndLiteralsStay) {
    EXPECT_EQ(namescan::StripComments("a // \"b\"\nc /* d\ne */ \"// f\" '/'"),
              std::string("a       \nc     \n     \"// f\" '/'"));
}

} // namespace
} // namespace name_scan_test
