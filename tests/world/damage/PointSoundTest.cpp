// Point sounds: the POINTSOUND scope and its limits, the one-shots' timing with fixed
// seeds; the block sound list: its volume falloff, the runs of blocks, the timing of
// one-shot nodes and the private seeds.

#include "Headless.h"

#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "scene/SoundNode.h"
#include "shell/GameClock.h"
#include "world/damage/PointSound.h"
#include "world/land/Land.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace point_sound_test {

namespace {

void Read(PointSound* p, const std::string& text) {
    ScriptReader reader;
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "block.ls");
    p->ReadScope(reader, nullptr);
    reader.CloseAll();
}

// A point sound at (x, 0, 0) with the given radius.
std::unique_ptr<PointSound> At(float x, float radius) {
    uint8_t record[96] = {};
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
    memcpy(record + 16, m, sizeof(m));
    record[80] = 500 & 0xFF;
    record[81] = 500 >> 8;
    memcpy(record + 92, &radius, 4);
    std::unique_ptr<PointSound> p(static_cast<PointSound*>(PointSound::Create(record, 96, nullptr, 0)));
    return p;
}

struct Focus : testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(0.1f);
        Land::SetFocusPosition(Vec3{0, 0, 0}, 0);
    }
    void TearDown() override {
        PointSound::ForgetBlockSounds();
        GameClock::ResetAll();
    }
};

} // namespace

TEST(PointSound, TheScopeSetsItsValuesAndKeepsAtMostFourSamples) {
    PointSound p;
    LogCapture log;
    Read(&p, "{ SOUNDS 6 a b GLOBAL c d e f MINTIME 1.5 MAXTIME 4 VOLUME 80 NODOPPLER LOOPING WHISTLE }");
    EXPECT_EQ(p.m_Count, 4);
    EXPECT_TRUE(log.contains("SOUNDS 6; a point sound has room for 4"));
    EXPECT_FLOAT_EQ(p.m_MinTime, 1.5f);
    EXPECT_FLOAT_EQ(p.m_MaxTime, 4.0f);
    EXPECT_EQ(p.m_Volume, 80);
    EXPECT_EQ(p.m_Doppler, 0);
    EXPECT_EQ(p.m_Looping, 1);
    EXPECT_TRUE(log.contains("unrecognised word in POINTSOUND scope"));
    // Each read starts from the defaults; a scope cut short is reported.
    log.clear();
    Read(&p, "{ SOUNDS 1 a");
    EXPECT_EQ(p.m_Volume, 100);
    EXPECT_EQ(p.m_Doppler, 1);
    EXPECT_EQ(p.m_Looping, 0);
    EXPECT_TRUE(log.contains("EOF encoumtered in POINTSOUND scope"));
}

TEST_F(Focus, AOneShotPointSoundWaitsARandomIntervalAndRestartsWhenTheFocusComesBack) {
    auto p = At(10.0f, 20.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->GetRadius(), 20.0f);
    p->m_Count = 2;
    p->m_MinTime = 1.0f;
    p->m_MaxTime = 3.0f;
    RandNum::SetSeeds(1234, 5678);
    p->Update();
    EXPECT_EQ(p->m_Started, 1);
    RandNum::SetSeeds(1234, 5678);
    const float first = 1.0f + RandNum::RandUnit(0) * 2.0f;
    EXPECT_FLOAT_EQ(p->m_Timer, first);
    EXPECT_EQ(p->m_Chosen, -1) << "nothing plays in the first step";
    int steps = 0;
    while (p->m_Chosen < 0 && steps < 100) {
        p->Update();
        ++steps;
    }
    EXPECT_EQ(steps, static_cast<int>(std::ceil(first / 0.1f - 1e-4f)));
    EXPECT_GE(p->m_Chosen, 0);
    EXPECT_LT(p->m_Chosen, 2);
    EXPECT_GE(p->m_Timer, 1.0f);
    // Out of reach the point sound forgets it had started.
    Land::SetFocusPosition(Vec3{40, 0, 0}, 0);
    p->Update();
    EXPECT_EQ(p->m_Started, 0);
}

TEST(BlockSounds, TheVolumeFallsWithTheCubeBetweenTheRadii) {
    struct Case {
        float d;
        uint16_t r1, r2, percent;
        int32_t volume;
    } cases[] = {
        {5, 10, 30, 100, 16383}, {10, 10, 30, 100, 16383}, {20, 10, 30, 100, 2047}, {30, 10, 30, 100, 0},
        {20, 10, 30, 50, 1023},  {5, 10, 30, 50, 8191},    {10, 10, 10, 100, 16383}, {10.5f, 10, 10, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointSound::BlockSoundVolume(c.d, c.r1, c.r2, c.percent), c.volume) << c.d << " " << c.percent;
    }
}

TEST_F(Focus, OneShotNodesWaitAnIntervalWhenTheBlockComesAndPlayAtOnceWhenWalkedInto) {
    std::vector<std::unique_ptr<SoundNode>> nodes;
    for (float x : {5.0f, 100.0f, 7.0f}) {
        auto n = std::make_unique<SoundNode>();
        ASSERT_TRUE(n->CreateRecord());
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        n->SetMatrix(m);
        n->SetSoundInnerRadius(5);
        n->SetSoundOuterRadius(20);
        n->SetSoundVolume(100);
        n->SetSoundMinInterval(2.0f);
        n->SetSoundMaxInterval(2.0f);
        nodes.push_back(std::move(n));
    }
    // Two blocks: the first of nodes 0 and 1, the second of node 2.
    for (auto& n : nodes) PointSound::AppendBlockSound(n.get(), nullptr);
    EXPECT_EQ(PointSound::GetListHead(), nodes[0].get());
    EXPECT_EQ(PointSound::GetListTail(), nodes[2].get());
    RandNum::SetSeeds(11, 22);
    uint32_t a = 0, b = 0;
    RandNum::GetSeeds(&a, &b);
    PointSound::UpdateBlockSounds();
    uint32_t a2 = 0, b2 = 0;
    RandNum::GetSeeds(&a2, &b2);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b) << "the game's own sequence is untouched";
    EXPECT_FLOAT_EQ(nodes[0]->GetSoundTimer(), 2.0f) << "already inside: one interval first";
    EXPECT_FLOAT_EQ(nodes[1]->GetSoundTimer(), 0.016666668f) << "out of reach";
    PointSound::UpdateBlockSounds();
    EXPECT_NEAR(nodes[0]->GetSoundTimer(), 1.9f, 1e-5f);
    // The focus walks up to node 1: it plays in the first step inside (a new interval).
    Land::SetFocusPosition(Vec3{95, 0, 0}, 0);
    GameClock::SetStepTime(1.0f / 60.0f);
    PointSound::UpdateBlockSounds();
    EXPECT_FLOAT_EQ(nodes[1]->GetSoundTimer(), 2.0f);
    // The first block goes: the head moves to the second block's node.
    PointSound::CutBlockSounds(nodes[0].get(), nodes[1].get());
    EXPECT_EQ(PointSound::GetListHead(), nodes[2].get());
    EXPECT_EQ(nodes[2]->GetSoundPrev(), nullptr);
    PointSound::CutBlockSounds(nodes[2].get(), nodes[2].get());
    EXPECT_EQ(PointSound::GetListHead(), nullptr);
    EXPECT_EQ(PointSound::GetListTail(), nullptr);
}

} // namespace point_sound_test
