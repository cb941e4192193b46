// Characters on written land: the foot test with its footstep events (touch-down, the
// band between down and up, no land, the probe's reach, a missing foot), the emotion
// animations (keys and weights, the lock, the end, the damaged scripts) and the
// CHARACTER scope.

#include "BlockFixture.h"
#include "scene/T_NODE.h"
#include "world/env/Skids.h"
#include "world/movers/Character.h"

#include <memory>

namespace character_test {

namespace {

// Block 0 over cells (0, 0) to (1, 1), its ground at height 3, material 5.
const char* kLevel = "block 0 blk00 cells 0 0 1 1 step 16 material 5\n"
                     "kerb 0 0 0 128 128 3\n"
                     "region 0:0 vertices 0,0 128,0 128,128 0,128\n";

// A node that keeps its weight channels.
class FaceNode : public T_NODE {
public:
    bool SetLightWeight(int32_t index, float weight) override {
        if (index < 0 || index >= 16) return false;
        weights[index] = weight;
        return true;
    }
    float weights[16] = {};
};

// FIGURE > (LFOOT, RFOOT, FACE).
struct Figure {
    std::vector<std::unique_ptr<FaceNode>> nodes;
    FaceNode* Make(const char* name, T_NODE* parent) {
        auto node = std::make_unique<FaceNode>();
        EXPECT_TRUE(node->CreateRecord());
        node->SetName(name);
        FaceNode* raw = node.get();
        nodes.push_back(std::move(node));
        if (parent) parent->AddChild(raw);
        return raw;
    }
    FaceNode* root = nullptr;
    FaceNode* left = nullptr;
    FaceNode* right = nullptr;
    FaceNode* face = nullptr;
    void Build() {
        root = Make("FIGURE", nullptr);
        left = Make("LFOOT", root);
        right = Make("RFOOT", root);
        face = Make("FACE", root);
    }
};

struct Characters : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
        Skids::Init("none.arc", 0, nullptr);
        fig.Build();
    }
    void TearDown() override {
        Skids::Release();
        BlockFixture::TearDown();
    }
    // A character over the figure at (x, ground + 1, z), feet `height` above its ground.
    void Place(Character& c, float x, float z, float leftHeight, float rightHeight) {
        figure = &c;
        c.m_Instance = fig.root;
        c.m_Feet[0] = fig.left;
        c.m_Feet[1] = fig.right;
        Feet(x, z, leftHeight, rightHeight);
    }
    void Feet(float x, float z, float leftHeight, float rightHeight) {
        figure->SetPosition(Vec3{x, 3.0f, z});
        fig.left->SetPosition(Vec3{-0.2f, leftHeight, 0.0f});
        fig.right->SetPosition(Vec3{0.2f, rightHeight, 0.0f});
    }
    Character* figure = nullptr;
    levelwriter::Level level;
    Figure fig;
};

TEST_F(Characters, AFootTouchesDownWithin012AndLiftsAbove014) {
    Character c;
    Place(c, 40, 40, 0.15f, 2.0f); // the right foot stays high all along
    struct Row {
        float height;
        size_t events;
        int touchDown;
        uint8_t down;
    } rows[] = {
        {0.15f, 0, 0, 0}, // up: the flag it was built with is cleared
        {0.10f, 1, 1, 1}, // a new touch-down
        {0.10f, 1, 0, 1}, // still down: posted again, not new
        {0.13f, 0, 0, 1}, // between 0.12 and 0.14: nothing changes
        {0.15f, 0, 0, 0}, // up
        {-0.05f, 1, 1, 1}, // below the ground within 0.12 counts as down too
    };
    for (const Row& r : rows) {
        Feet(40, 40, r.height, 2.0f);
        Events::Flush();
        c.Update();
        std::vector<FootstepEvent*> steps;
        for (int32_t i = 0; i < Events::GetCount(); ++i) {
            if (auto* e = ObjectCast<FootstepEvent>(Events::GetQueued(i))) steps.push_back(e);
        }
        ASSERT_EQ(steps.size(), r.events) << r.height;
        if (r.events) {
            EXPECT_EQ(steps[0]->m_TouchDown, r.touchDown) << r.height;
            EXPECT_NEAR(steps[0]->m_Position.y, 3.0f + r.height, 1e-4f);
            EXPECT_EQ(steps[0]->m_GroundMaterial, 5) << "the land's material under the foot";
        }
        EXPECT_EQ(c.m_FootDown[0], r.down) << r.height;
        EXPECT_EQ(c.m_FootDown[1], 0);
    }
    EXPECT_NEAR(c.m_GroundHeight, 3.0f, 1e-4f);

    // Over no land and without a path both feet count as down (a gap of 0); so does a
    // foot 11 above the ground, which the probe (10 each way) no longer reaches.
    Feet(500, 500, 3.0f, 11.0f);
    Events::Flush();
    c.Update();
    EXPECT_EQ(Events::GetCount(), 2);
    Feet(40, 40, 11.0f, 11.0f);
    Events::Flush();
    c.Update();
    EXPECT_EQ(Events::GetCount(), 2);

    // A foot that was not found is left out.
    c.m_Feet[1] = nullptr;
    Feet(40, 40, 0.05f, 0.05f);
    Events::Flush();
    c.Update();
    EXPECT_EQ(Events::GetCount(), 1);
    c.m_Instance = nullptr;
}

TEST_F(Characters, TheFeetAreRegisteredWithTheMarksAndAgainOnReset) {
    {
        Character a, b;
        EXPECT_EQ(Skids::GetFootCount(), 4);
        EXPECT_EQ(a.m_FootSkidSlots[0], 1);
        EXPECT_EQ(a.m_FootSkidSlots[1], 2);
        EXPECT_EQ(b.m_FootSkidSlots[1], 4);
        // A's feet leave; b's move into their records.
        a.Reset();
        EXPECT_EQ(Skids::GetFootCount(), 4);
        EXPECT_EQ(Skids::GetFootCharacter(b.m_FootSkidSlots[0] - 1), &b);
        EXPECT_EQ(Skids::GetFootCharacter(b.m_FootSkidSlots[1] - 1), &b);
        EXPECT_EQ(Skids::GetFootCharacter(a.m_FootSkidSlots[0] - 1), &a);
    }
    EXPECT_EQ(Skids::GetFootCount(), 0);
}

TEST_F(Characters, EmotionsBlendTheirKeysLockAndEnd) {
    CharacterEmotions emotions(fig.face);
    LogCapture log;
    ScriptReader reader;
    // Three animations: the third is read and dropped; "talk" has a bad target.
    const std::string text = "{ 3 smile 3 0 1 2 2 4 2  talk 2 0 1 1 7  extra 1 0 1 } AFTER";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "emotions.txt"));
    emotions.ReadScript(reader);
    EXPECT_STREQ(reader.NextToken(), "AFTER");
    EXPECT_EQ(emotions.m_Count, 2);
    EXPECT_TRUE(log.contains("too many emotion animations"));

    GameClock::SetTimeSeconds(10.0f);
    ASSERT_TRUE(emotions.Play("smile", true));
    EXPECT_FALSE(emotions.Play("talk", false)) << "locked";
    struct Row {
        float t;
        float w1, w2;
    } rows[] = {{1.0f, 0.5f, 0.5f}, {3.0f, 0.0f, 1.0f}};
    for (const Row& r : rows) {
        GameClock::SetTimeSeconds(10.0f + r.t);
        emotions.Update();
        EXPECT_NEAR(fig.face->weights[1], r.w1, 1e-4f) << r.t;
        EXPECT_NEAR(fig.face->weights[2], r.w2, 1e-4f) << r.t;
        EXPECT_TRUE(emotions.IsPlaying());
    }
    GameClock::SetTimeSeconds(14.5f);
    emotions.Update();
    EXPECT_FALSE(emotions.IsPlaying());
    EXPECT_EQ(emotions.m_Locked, 0);
    EXPECT_FALSE(emotions.Play("frown", false)) << "no such animation";

    // The bad target is refused.
    ASSERT_TRUE(emotions.Play("talk", false));
    GameClock::SetTimeSeconds(14.7f);
    emotions.Update();
    EXPECT_TRUE(log.contains("bad TARGET emotion state"));
    EXPECT_EQ(emotions.m_Target, -1);

    // An animation without keys has ended at its first evaluation.
    CharacterEmotions empty(nullptr);
    ScriptReader r2;
    const std::string none = "{ 1 blank 0 }";
    ASSERT_TRUE(r2.OpenBuffer(none.data(), static_cast<int>(none.size()), "blank.txt"));
    empty.ReadScript(r2);
    ASSERT_TRUE(empty.Play("blank", true));
    empty.Update();
    EXPECT_FALSE(empty.IsPlaying());
    EXPECT_EQ(empty.m_Locked, 0);

    // A missing closing brace is reported.
    CharacterEmotions open(nullptr);
    ScriptReader r3;
    const std::string unclosed = "{ 1 a 1 0 1 MORE";
    ASSERT_TRUE(r3.OpenBuffer(unclosed.data(), static_cast<int>(unclosed.size()), "open.txt"));
    open.ReadScript(r3);
    EXPECT_TRUE(log.contains("UNKNOWN COMMAND IN EMOTION SCRIPT"));
}

TEST_F(Characters, TheScopeReadsItsWordsAndDropsWhatDoesNotFit) {
    Character c;
    c.m_Instance = fig.root;
    LogCapture log;
    ScriptReader reader;
    const std::string text =
        "MOVER { NAME WALKER } PATH-MOVER { } CHARACTER { DIMENSIONS 1 2 3 ANKLEHEIGHT 0.3 LEFTFOOT LFOOT "
        "RIGHTFOOT NOFOOT MOTIONS { MOTION 1 2 3 4 MOTION 5 6 7 8 MOTION 1 1 1 1 MOTION 1 1 1 1 MOTION 1 1 1 1 "
        "MOTION 1 1 1 1 MOTION 1 1 1 1 MOTION 1 1 1 1 MOTION 9 9 9 9 MOTION 10 10 10 10 } "
        "REFLECTION 2 AMBIENTLIGHT 10 20 30 ANIMPATH x LIPSYNC FACE EMOTIONS FACE { 1 smile 1 0 1 } WIBBLE } AFTER";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "walker.txt"));
    reader.NextToken();
    c.ReadScript(reader);
    EXPECT_STREQ(reader.NextToken(), "AFTER");
    EXPECT_EQ(c.m_Dimensions, (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(c.m_AnkleHeight, 0.3f);
    EXPECT_EQ(c.m_Feet[0], fig.left);
    EXPECT_EQ(c.m_Feet[1], nullptr);
    EXPECT_FLOAT_EQ(c.m_Motions[1][0], 5.0f);
    EXPECT_FLOAT_EQ(c.m_Motions[8][0], 9.0f);
    EXPECT_TRUE(log.contains("MOTION line 10 is past the table's 9"));
    EXPECT_EQ(c.m_Reflection, 1);
    EXPECT_EQ(c.m_ReflectionValue, 2);
    EXPECT_EQ(c.m_Ambient[2], 30);
    ASSERT_NE(c.GetLipSyncControl(), nullptr);
    ASSERT_NE(c.GetEmotions(), nullptr);
    EXPECT_EQ(c.GetEmotions()->m_Face, fig.face);
    EXPECT_TRUE(log.contains("ERROR: Unknown command : WIBBLE in Character Script"));

    // The speech's hook plays the emotion named like the line, locked.
    EXPECT_TRUE(Character::PlayEmotionForSpeech(c.GetEmotions(), "smile", true));
    EXPECT_EQ(c.GetEmotions()->m_Locked, 1);
    EXPECT_FALSE(Character::PlayEmotionForSpeech(nullptr, "smile", true));
    // The lip-sync target drives the control's channels.
    // (The emotions own channels 1 to 4.)
    c.GetLipSyncTarget()->currentPhoneme = 6;
    c.GetLipSyncTarget()->targetPhoneme = 5;
    c.GetLipSyncTarget()->blend = 0.25f;
    c.m_FeetOff = 1;
    c.Update();
    EXPECT_FLOAT_EQ(fig.face->weights[6], 0.75f);
    EXPECT_FLOAT_EQ(fig.face->weights[5], 0.25f);
    c.m_Instance = nullptr;
}

} // namespace

} // namespace character_test
