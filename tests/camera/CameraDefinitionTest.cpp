// Camera definitions: defaults, the plain and forward copies, sway stored as 1 minus the
// value, names, words that end a section (reported and skipped to its close), the end of
// the script inside a definition, and the accessors' index checks.

#include "Headless.h"
#include "camera/CameraDefinition.h"
#include "core/ScriptReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace camera_definition_test {

namespace {

// Text and reader are members, so what a definition leaves unread can still be taken with
// reader.NextToken() afterwards. Each Open replaces the script before it, so a definition must be
// read to its end before the next one is opened.
struct Definitions : testing::Test {
    // Opens the text; the definition reads from its first token on.
    ScriptReader& Open(const std::string& source) {
        // The reader is handed a bare pointer and a length. Keeping the characters in a member
        // keeps them alive after Open returns, even when the source was a temporary string.
        text = source;
        reader.CloseAll();
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "camera");
        return reader;
    }
    std::unique_ptr<ExternalCamera> External(const std::string& source) {
        // Create hands back a raw pointer; wrapping it here means the camera is deleted when the
        // test lets go of it.
        return std::unique_ptr<ExternalCamera>(ExternalCamera::Create(Open(source)));
    }
    std::string text;
    ScriptReader reader;
};

void ExpectVector(const Vec3* v, float x, float y, float z) {
    // A failed ASSERT in a helper leaves only the helper: the null pointer is not read, and the
    // calling test carries on.
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->x, x);
    EXPECT_FLOAT_EQ(v->y, y);
    EXPECT_FLOAT_EQ(v->z, z);
}

TEST_F(Definitions, ADefinitionWithoutKeywordsKeepsItsDefaults) {
    auto camera = External("{ GENERIC { } }");
    EXPECT_STREQ(camera->GetName(), "NO CAMERA NAME");
    EXPECT_FLOAT_EQ(camera->m_Fov, 68.0f);
    EXPECT_FLOAT_EQ(camera->m_NearZ, 0.4f);
    ExpectVector(camera->GetVector(CameraDefinition::OFFSET), 0.0f, 2.75f, -6.0f);
    ExpectVector(camera->GetVector(CameraDefinition::ACTIVE_LIMIT_FORWARD), 100.0f, 100.0f, 100.0f);
    ExpectVector(camera->GetVector(CameraDefinition::LOOK_BACK_OFFSET_TOP), 0.0f, 1.5f, 1.5f);
    ExpectVector(camera->GetVector(CameraDefinition::LOOK_BACK_LOOK_AT_BEHIND), 0.0f, 0.0f, -2.0f);
    ExpectVector(camera->GetVector(CameraDefinition::LOOK_BACK_TILTS), 0.0f, 0.0f, -0.15f);
    // The values stand in index order. Were FLOAT_COUNT to grow, the missing entries would be 0
    // here and be compared as such; were it to shrink, the list would no longer compile.
    const float expected[ExternalCamera::FLOAT_COUNT] = {1.0f, 1.0f,  1.0f,  0.99f, 0.7f, 0.0f,  0.99f,
                                                         0.7f, 0.0f,  0.8f,  0.0f,  0.5f, 0.125f, 0.35f,
                                                         0.75f, 0.01f, 0.2f, 1.05f, 1.5f};
    for (int i = 0; i < ExternalCamera::FLOAT_COUNT; ++i) EXPECT_FLOAT_EQ(*camera->GetFloat(i), expected[i]) << i;
}

TEST_F(Definitions, PlainWordsSetBothCopiesAndForwardWordsOnlyTheForwardOne) {
    // Order matters: each plain word comes before its forward word, so FOV 55 fills both copies
    // and FOV-FORWARD 70 then replaces one. NEAR-Z-FORAWRD is the spelling the parser accepts.
    auto first = External("{ GENERIC { FOV 55 FOV-FORWARD 70 OFFSET 1 2 3 OFFSET-FORWARD 4 5 6 NEAR-Z 0.2 "
                          "NEAR-Z-FORAWRD 0.3 LOOK-BACK-TILT-TOP 0.4 FAST-THRESH 3 SPEED-RANGE 1 2 FORCE-VIEW 2 } }");
    EXPECT_FLOAT_EQ(first->m_Fov, 55.0f);
    EXPECT_FLOAT_EQ(first->m_FovForward, 70.0f);
    ExpectVector(first->GetVector(CameraDefinition::OFFSET), 1.0f, 2.0f, 3.0f);
    ExpectVector(first->GetVector(CameraDefinition::OFFSET_FORWARD), 4.0f, 5.0f, 6.0f);
    EXPECT_FLOAT_EQ(first->m_NearZ, 0.2f);
    EXPECT_FLOAT_EQ(first->m_NearZForward, 0.3f);
    // The single number of LOOK-BACK-TILT-TOP lands in the z of the tilts vector, whose default is
    // -0.15.
    EXPECT_FLOAT_EQ(first->GetVector(CameraDefinition::LOOK_BACK_TILTS)->z, 0.4f);
    // The reverse order: FOV 55 comes last and overwrites the 70 already in the forward copy.
    auto second = External("{ GENERIC { FOV-FORWARD 70 FOV 55 } }");
    EXPECT_FLOAT_EQ(second->m_Fov, 55.0f);
    EXPECT_FLOAT_EQ(second->m_FovForward, 55.0f);
}

TEST_F(Definitions, SwayIsStoredAsOneMinusTheValue) {
    auto camera = External("{ GENERIC { } SWAY 0.25 0.5 1.0 TILT 0.6 LAG 1 2 3 LIMIT 4 5 6 MINMAXDIFFERENCE 2 }");
    // 0.25, 0.5 and 1.0 become 0.75, 0.5 and 0. SWAY alone fills the forward three as well.
    for (int i = 0; i < 3; ++i) {
        const float expected[3] = {0.75f, 0.5f, 0.0f};
        EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::SWAY + i], expected[i]);
        EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::SWAY_FORWARD + i], expected[i]);
    }
    // Tilt, lag and limit are stored as written, not taken from 1.
    EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::TILT_THIRD], 0.6f);
    EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::LAG + 2], 3.0f);
    EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::LIMIT], 4.0f);
    EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::MIN_MAX_DIFFERENCE], 2.0f);
    // SWAY-FORWARD 0 0 0 gives 1 - 0 = 1 and replaces the forward values SWAY had just set.
    // TILT-FORWARD leaves the plain tilt at its default of 1.
    auto later = External("{ GENERIC { } SWAY 0.25 0.5 1.0 SWAY-FORWARD 0 0 0 TILT-FORWARD 0.2 }");
    EXPECT_FLOAT_EQ(later->m_Floats[ExternalCamera::SWAY], 0.75f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(later->m_Floats[ExternalCamera::SWAY_FORWARD + i], 1.0f);
    EXPECT_FLOAT_EQ(later->m_Floats[ExternalCamera::TILT], 1.0f);
    EXPECT_FLOAT_EQ(later->m_Floats[ExternalCamera::TILT_FORWARD], 0.2f);
}

TEST_F(Definitions, ANameOf31CharactersIsKeptAndOneOf32IsRefused) {
    const std::string fits(31, 'a'), long32(32, 'b');
    LogCapture log;
    auto kept = External("{ GENERIC { NAME " + fits + " } }");
    EXPECT_EQ(std::string(kept->GetName()), fits);
    auto refused = External("{ GENERIC { NAME " + long32 + " } }");
    // A refused name is neither cut short nor left at the default "NO CAMERA NAME"; it is replaced
    // by a text of its own.
    EXPECT_STREQ(refused->GetName(), "INVALID NAME");
    EXPECT_TRUE(log.contains("CameraParams::ReadScript() Name too long!!!\n"));
}

TEST_F(Definitions, AnUnknownWordIsReportedAndTheRestOfItsScopeSkipped) {
    LogCapture log;
    // The spelled-out NEAR-Z-FORWARD is no keyword: the GENERIC section ends at it.
    auto camera = External("{ GENERIC { FOV 50 NEAR-Z-FORWARD 0.3 FOV 10 } TILT 0.5 BOGUS 1 { 2 } LAG 9 9 9 } NEXT");
    EXPECT_TRUE(log.contains("Error: Unknown command NEAR-Z-FORWARD in CameraParams\n"));
    EXPECT_FLOAT_EQ(camera->m_Fov, 50.0f) << "the words after it were skipped";
    EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::TILT], 0.5f) << "the external words after the section read";
    EXPECT_TRUE(log.contains("Error: Unknown command BOGUS in ExternalCamera\n"));
    // The skip after BOGUS counts braces: the one closing { 2 } does not end it, so LAG 9 9 9 is
    // passed over too and the default 0.8 stays.
    EXPECT_FLOAT_EQ(camera->m_Floats[ExternalCamera::LAG], 0.8f);
    EXPECT_STREQ(reader.NextToken(), "NEXT");

    // Clearing the log lets the check below see only what the internal camera reports.
    log.clear();
    InternalCamera inside(Open("{ GENERIC { NAME Cab } EXTRA 1 2 } NEXT"));
    EXPECT_STREQ(inside.GetName(), "Cab");
    EXPECT_TRUE(log.contains("Error: Unknown command EXTRA in InternalCamera\n"));
    EXPECT_STREQ(reader.NextToken(), "NEXT");
}

TEST_F(Definitions, MissingWordsAndTheScriptsEndAreReportedWithoutAHang) {
    const struct {
        const char* text;
        const char* report;
    } cases[] = {
        {"GENERIC { FOV 40 } }", "Expected openscope in CAMERA scope."},
        {"{ { FOV 40 } } NEXT", "Expected GENERIC in CAMERA scope."},
        {"{ GENERIC FOV 40 } }", "Expected openscope in CAMERA->GENERIC scope."},
        {"{ GENERIC { FOV 40", "Unexpected EOF found reading generic camera data."},
        {"{ GENERIC { } TILT 2", "Unexpected EOF found reading external camera data."},
        {"", "Expected openscope in CAMERA scope."},
    };
    for (const auto& c : cases) {
        // The hook lambda captures nothing, so it can write only to something static. That string
        // outlives each pass and has to be emptied every time.
        static std::string s_Reports;
        s_Reports.clear();
        ScriptReader& r = Open(c.text);
        r.SetErrorHook([](const char* report) {
            s_Reports += report;
            return 0;
        });
        auto camera = std::unique_ptr<ExternalCamera>(ExternalCamera::Create(r));
        r.SetErrorHook(nullptr);
        // The expected text is searched for within all the reports, since a case may raise more
        // than one.
        EXPECT_NE(s_Reports.find(c.report), std::string::npos) << c.text << "\n" << s_Reports;
        // Whatever follows the definition is left to the next reader.
        if (std::string(c.text).find("NEXT") != std::string::npos) {
            // Only the second case gets here: with GENERIC missing, both nested scopes must be
            // consumed before NEXT can come up.
            EXPECT_STREQ(r.NextToken(), "NEXT");
        }
    }
    static std::string s_Reports;
    s_Reports.clear();
    // The GENERIC section is closed but the definition is not, so the script ends where an
    // internal camera would look for its closing brace.
    ScriptReader& r = Open("{ GENERIC { }");
    r.SetErrorHook([](const char* report) {
        s_Reports += report;
        return 0;
    });
    InternalCamera inside(r);
    r.SetErrorHook(nullptr);
    EXPECT_NE(s_Reports.find("Unexpected EOF found reading internal camera data."), std::string::npos);
}

TEST_F(Definitions, TheAccessorsRefuseAnIndexOutsideTheirTables) {
    std::unique_ptr<ExternalCamera> camera(ExternalCamera::CreateDefault());
    LogCapture log;
    // Both tables hold 19 entries, so 19 is the first index past the end and 18, used below, the
    // last that is accepted.
    EXPECT_EQ(camera->GetVector(19), nullptr);
    EXPECT_EQ(camera->GetVector(-1), nullptr);
    EXPECT_EQ(camera->GetFloat(19), nullptr);
    camera->SetVector(1, 2, 3, 19);
    camera->SetFloat(5.0f, -1);
    EXPECT_TRUE(log.contains("ERROR: ExternalCamera::SetFloat: index -1 is outside 0..18; refused"));
    camera->SetVector(1, 2, 3, 18);
    ExpectVector(camera->GetVector(18), 1.0f, 2.0f, 3.0f);
    camera->SetFloat(5.0f, 18);
    EXPECT_FLOAT_EQ(*camera->GetFloat(18), 5.0f);
}

} // namespace

} // namespace camera_definition_test
