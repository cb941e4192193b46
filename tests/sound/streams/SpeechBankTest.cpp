// Speech banks: loading and checking the ".hdr" tables (hand-made bytes), line
// look-ups, the choice of takes and variants, and play counts for saves.
#include "SpeechBytes.h"
#include "StreamTestSupport.h"

#include "core/RandNum.h"

#include <map>
#include <set>

namespace speech_bank_test {

using namespace streamtest;
using namespace speechtest;

namespace {

// Load drives the loading by hand: Reference registers the bank and UpdateAll moves it on until it
// is ready or failed, for at most 10 updates. A failed bank is returned too, so callers must check
// its state.
struct SpeechBanks : StreamFixture {
    // Writes NAME.hdr and loads it through the bank list.
    SpeechBank* Load(const std::string& name, const std::string& header) {
        Write(name + ".hdr", header);
        SpeechBank* bank = SpeechBank::Reference(name.c_str());
        for (int i = 0; bank && i < 10 && bank->GetState() != SoundArchive::STATE_READY &&
                        bank->GetState() != SoundArchive::STATE_FAILED;
             ++i) {
            SpeechBank::UpdateAll(kStep);
        }
        return bank;
    }
};

} // namespace

TEST_F(SpeechBanks, ABankLoadsItsTablesAndFindsLinesWithoutRegardToCase) {
    // Two lines: "SpeechVol" with takes 0 and 1, "MusicVol" with take 2; take 1 has
    // the counted pairs {3, 0} {5, 100} and the closing pair {-1, 200}.
    LineBytes a{"SpeechVol", 4, 9, 2, 10, 5, 3, 1, 0, 0};
    LineBytes b{"MusicVol", 0, 0, 1, 7, 2, 0, 0, 1, 2};
    // Each entry is first byte, pair count, timeline offset in bytes, last byte. Take 1 starts at
    // byte 8, which is word 2 of the phoneme words; its two counted pairs and the closing one take
    // 24 bytes and end at byte 32, where take 2's timeline begins.
    const std::vector<TakeBytes> takes = {{0, 0, 0, 99}, {100, 2, 8, 249}, {250, 0, 32, 300}};
    const std::vector<int32_t> phonemes = {-1, 0, 3, 0, 5, 100, -1, 200, -1, 0};
    SpeechBank* bank = Load("Opts", HeaderBytes({a, b}, takes, phonemes));
    ASSERT_NE(bank, nullptr);
    ASSERT_TRUE(bank->IsLoaded());
    EXPECT_EQ(bank->GetType(), 3);
    EXPECT_EQ(bank->GetLineCount(), 2);
    EXPECT_EQ(bank->GetTakeCount(), 3);
    EXPECT_EQ(bank->GetPhonemeBytes(), 40u);
    SpeechLine* line = bank->FindLine("SPEECHVOL");
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->name, "SpeechVol");
    EXPECT_EQ(line->playCount, 4);
    EXPECT_EQ(line->playLimit, 9);
    EXPECT_EQ(line->takeCount, 2);
    EXPECT_EQ(line->priority, 10);
    EXPECT_EQ(line->maxWait, 5);
    EXPECT_EQ(line->minInterval, 3);
    EXPECT_EQ(line->mayInterrupt, 1);
    EXPECT_EQ(line->interruptible, 0);
    EXPECT_EQ(line->firstTake, 0u);
    // GetLine(1) is the same record, so a look-up returns the bank's own line and not a copy.
    EXPECT_EQ(bank->FindLine("musicvol"), bank->GetLine(1));
    EXPECT_EQ(bank->FindLine("Nothing"), nullptr);
    const SpeechTake* take = bank->GetTake(1);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->firstByte, 100u);
    EXPECT_EQ(take->lastByte, 249u);
    EXPECT_EQ(take->pairCount, 2u);
    int32_t phoneme = 0;
    int32_t ms = 0;
    // The pair index may equal pairCount, because the closing pair is not counted. Pair 2 lies at
    // byte 8 + 2 * 8 = 24, words 6 and 7, which hold -1 and 200.
    ASSERT_TRUE(bank->GetPhonemePair(1, 2, &phoneme, &ms)) << "the closing pair";
    EXPECT_EQ(phoneme, -1);
    EXPECT_EQ(ms, 200);
    EXPECT_FALSE(bank->GetPhonemePair(1, 3, &phoneme, &ms)) << "past the take's timeline";

    // A bank without lines is ready without tables.
    SpeechBank* empty = Load("Empty", HeaderBytes({}, {}, {}));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsLoaded());
    EXPECT_EQ(empty->FindLine("SpeechVol"), nullptr);

    // Referenced again: the same bank; released twice and unused, it goes.
    EXPECT_EQ(SpeechBank::Reference("opts"), bank);
    EXPECT_EQ(bank->GetReferences(), 2);
    SpeechBank* held = bank;
    // Release clears the pointer it is given, so a second pointer is needed to drop the two
    // references one at a time.
    SpeechBank::Release(&held);
    EXPECT_EQ(held, nullptr);
    SpeechBank::Release(&bank);
    // The bank goes during updates and not inside Release. Its absence is then checked by name,
    // since no pointer to it is left.
    SpeechBank::UpdateAll(kStep);
    SpeechBank::UpdateAll(kStep);
    EXPECT_FALSE(SpeechBank::Exists("Opts"));
}

TEST_F(SpeechBanks, DamagedLinesAreUnusableAndDamagedTablesFailTheBank) {
    // Line 0 "ok" uses take 0; line 1, the one damaged in each case, uses take 1.
    const std::vector<TakeBytes> takes = {{0, 1, 0, 10}, {20, 1, 16, 30}};
    // Eight words are 32 bytes. Take 1's timeline starts at 16 and needs one counted and one
    // closing pair, 16 bytes, so it fits exactly and one more pair is too many.
    const std::vector<int32_t> phonemes = {1, 0, -1, 50, 2, 0, -1, 70};
    const LineBytes ok{"ok"};
    LineBytes line{"line"};
    line.firstTake = 1;
    struct Case {
        const char* what;
        LineBytes line;
        std::vector<TakeBytes> takes;
    };
    // Each case changes a fresh copy of the good line, so it carries just one kind of damage.
    auto with = [&](auto change) {
        LineBytes l = line;
        change(l);
        return l;
    };
    // Several cases sit on a limit. Take 1 plus a count of 2 ends one past the two takes, and a
    // first take of 0xFFFFFFFF plus 1 wraps to 0 in 32 bits. The offset 0xFFFFFFF8 plus 16 wraps
    // to 8, which would look valid. The 16-character name fills its field and leaves no room for a
    // terminator.
    const Case unusable[] = {
        {"no takes", with([](LineBytes& l) { l.takeCount = 0; }), takes},
        {"takes past the table", with([](LineBytes& l) { l.takeCount = 2; }), takes},
        {"a huge first take", with([](LineBytes& l) { l.firstTake = 0xFFFFFFFFu; }), takes},
        {"a take ending before it begins", line, {{0, 1, 0, 10}, {31, 1, 16, 30}}},
        {"a timeline past the phoneme data", line, {{0, 1, 0, 10}, {20, 2, 16, 30}}},
        {"a timeline offset past the data", line, {{0, 1, 0, 10}, {20, 1, 0xFFFFFFF8u, 30}}},
        {"an unterminated name", with([](LineBytes& l) { l.name = "sixteen_chars_xx"; }), takes},
    };
    int n = 0;
    for (const Case& c : unusable) {
        // Banks are shared by name, so each case needs its own or it would get the bank of an
        // earlier one.
        const std::string name = "Bad" + std::to_string(n++);
        LogCapture log;
        SpeechBank* bank = Load(name, HeaderBytes({ok, c.line}, c.takes, phonemes));
        ASSERT_NE(bank, nullptr) << c.what;
        ASSERT_TRUE(bank->IsLoaded()) << c.what;
        // The damage stays with its line: the bank still loads and its other line can still be
        // found.
        EXPECT_TRUE(bank->GetLine(0)->usable) << c.what;
        EXPECT_FALSE(bank->GetLine(1)->usable) << c.what;
        EXPECT_TRUE(log.contains("is not used")) << c.what << ": " << log.text();
        EXPECT_EQ(bank->FindLine(bank->GetLine(1)->name), nullptr) << c.what << ": an unusable line is never found";
        EXPECT_EQ(bank->FindLine("ok"), bank->GetLine(0)) << c.what;
        EXPECT_FALSE(bank->QueueLineByIndex(1, nullptr, nullptr, 1.0f)) << c.what;
        EXPECT_EQ(bank->PickTake(bank->GetLine(1)), -1) << c.what;
    }
    // Without phoneme data there is no lip-sync, and the timelines are not read.
    SpeechBank* silent = Load("NoPhonemes", HeaderBytes({ok, line}, {{0, 7, 999, 10}, {20, 7, 999, 30}}, {}));
    ASSERT_TRUE(silent->IsLoaded());
    EXPECT_TRUE(silent->GetLine(1)->usable);

    // Tables that do not fit the file, and a short header, fail the bank.
    std::string huge = HeaderBytes({ok}, takes, phonemes);
    // 0x08000000 lines of 36 bytes come to about 4.8 billion bytes, more than 32 bits can hold, so
    // the size check must not be done in wrapping 32-bit arithmetic. Of the other two cases, one
    // claims 4096 phoneme bytes where 32 are present, and the other is shorter than the 32-byte
    // header.
    Put32(huge, 8, 0x08000000u);
    const std::pair<const char*, std::string> failing[] = {
        {"lines past the file", huge},
        {"phoneme data past the file", HeaderBytes({ok}, takes, phonemes, 4096)},
        {"a short header", std::string(20, '\0')},
    };
    for (const auto& [what, bytes] : failing) {
        const std::string name = "Fail" + std::to_string(n++);
        SpeechBank* bank = Load(name, bytes);
        ASSERT_NE(bank, nullptr) << what;
        EXPECT_EQ(bank->GetState(), SoundArchive::STATE_FAILED) << what;
        EXPECT_EQ(bank->FindLine("ok"), nullptr) << what;
    }
    // A missing ".hdr" fails and says so on every update.
    SpeechBank* gone = SpeechBank::Reference("Gone");
    LogCapture log;
    SpeechBank::UpdateAll(kStep); // the open fails
    SpeechBank::UpdateAll(kStep);
    SpeechBank::UpdateAll(kStep);
    EXPECT_EQ(gone->GetState(), SoundArchive::STATE_FAILED);
    const std::string& text = log.text();
    // A second hit after the first shows that the message repeats and was not just logged when the
    // open failed.
    const size_t first = text.find("Gone.hdr ");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("Gone.hdr ", first + 1), std::string::npos) << "on every update: " << text;
}

TEST_F(SpeechBanks, EachTakeIsHeardOncePerRoundAndARoundNeverStartsWithTheLastTake) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // The game's seeds are replaced only while speech::Init reads them, so each round of the
        // loop is repeatable and the main random stream is put back.
        RandNum::PushSeeds(seed, seed * 7919u);
        speech::Init(); // the speech seed pair from the current seeds
        RandNum::PopSeeds();
        LineBytes l{"three"};
        l.takeCount = 3;
        TestBank bank(HeaderBytes({l}, {{100, 0, 0, 199}, {200, 0, 0, 299}, {300, 0, 0, 399}}, {}));
        SpeechLine* line = bank.GetLine(0);
        std::vector<uint32_t> heard;
        for (int play = 0; play < 9; ++play) {
            const int take = bank.PickTake(line);
            ASSERT_GE(take, 0);
            ASSERT_LT(take, 3);
            // Takes are told apart by their first byte because picking may reorder the bank's take
            // records, so an index does not name the same take twice.
            heard.push_back(bank.GetTake(take)->firstByte);
            EXPECT_EQ(bank.GetTake(take)->lastByte, heard.back() + 99) << "records and ends move together";
        }
        EXPECT_EQ(line->playCount, 9);
        // Plays 0 to 2, 3 to 5 and 6 to 8 are the rounds; a set of size 3 means no take came twice
        // within one.
        for (int round = 0; round < 3; ++round) {
            const std::set<uint32_t> takes(heard.begin() + 3 * round, heard.begin() + 3 * round + 3);
            EXPECT_EQ(takes.size(), 3u) << "seed " << seed << " round " << round;
        }
        // Independent draws would repeat a take across about one boundary in three, and 20 seeds
        // give 40 boundaries to catch it.
        EXPECT_NE(heard[3], heard[2]) << "seed " << seed;
        EXPECT_NE(heard[6], heard[5]) << "seed " << seed;
    }
}

TEST_F(SpeechBanks, APlayCountOf255BecomesTheCountLessTheTakes) {
    LineBytes l{"worn"};
    l.takeCount = 3;
    l.playCount = 254;
    TestBank bank(HeaderBytes({l}, {{0, 0, 0, 1}, {2, 0, 0, 3}, {4, 0, 0, 5}}, {}));
    SpeechLine* line = bank.GetLine(0);
    bank.PickTake(line);
    EXPECT_EQ(line->playCount, 255);
    bank.PickTake(line);
    // The count is one byte. Wrapping to 0 would make a worn line look like the least played one
    // when variants are compared.
    EXPECT_EQ(line->playCount, 252) << "255 - 3, not 0";
}

TEST_F(SpeechBanks, TheLeastPlayedVariantIsChosenAndTiesAreDrawnEvenly) {
    std::vector<LineBytes> lines;
    // The least count, 1, is shared by variants 1 and 2, so only those two may be drawn, and the
    // counts add up to 9.
    const uint8_t counts[] = {2, 1, 1, 5};
    for (int v = 0; v < 4; ++v) {
        LineBytes l{"hi_0" + std::to_string(v) + "B"};
        l.playCount = counts[v];
        lines.push_back(l);
    }
    lines.push_back(LineBytes{"hi_05A"}); // not a variant: its letter is A
    // The lines all keep the default first take 0 and count 1, so one take record serves them all.
    TestBank bank(HeaderBytes(lines, {{0, 0, 0, 1}}, {}));
    uint32_t total = 0;
    std::map<int, int> chosen;
    uint32_t mainA = 0;
    uint32_t mainB = 0;
    RandNum::GetSeeds(&mainA, &mainB);
    for (int i = 0; i < 400; ++i) {
        ++chosen[bank.PickLeastPlayedVariant("hi", &total)];
    }
    uint32_t afterA = 0;
    uint32_t afterB = 0;
    RandNum::GetSeeds(&afterA, &afterB);
    EXPECT_EQ(afterA, mainA) << "speech draws leave the game's random stream alone";
    EXPECT_EQ(afterB, mainB);
    // The sum is still 9 after 400 picks: choosing a variant does not count as a play.
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(chosen.size(), 2u) << "only the two least played";
    // An even draw gives about 200 each with a standard deviation of 10, so a count of 150 or less
    // points to a bias and not to chance.
    EXPECT_GT(chosen[1], 150);
    EXPECT_GT(chosen[2], 150);
    EXPECT_EQ(bank.PickLeastPlayedVariant("bye", &total), -1);
    EXPECT_EQ(total, 0u);
    // A name too long for "%s_%d%dB" in a line name finds nothing, never overruns.
    EXPECT_EQ(bank.PickLeastPlayedVariant(std::string(300, 'h').c_str(), &total), -1);

    // Play counts for saves: one line, or every variant with "*".
    uint8_t bytes[SpeechBank::kMaxVariants] = {};
    // The return value is the number of variants, and each count is stored at its variant's
    // number.
    EXPECT_EQ(bank.GetVariantPlayCounts("hi", bytes), 4);
    EXPECT_EQ(bytes[3], 5);
    uint8_t saved[SpeechBank::kMaxVariants] = {9, 8, 7, 6};
    // With true the bytes go into the bank, with false they come out of it. The star makes the
    // call cover all variants of "hi", so saved[2], 7, lands in hi_02B.
    EXPECT_TRUE(bank.SerializePlayCount("*hi", saved, true));
    EXPECT_EQ(bank.FindLine("hi_02B")->playCount, 7);
    uint8_t one = 0;
    EXPECT_TRUE(bank.SerializePlayCount("hi_03B", &one, false));
    // The 6 comes from the starred load above and has replaced the 5 the bank was built with.
    EXPECT_EQ(one, 6);
    one = 42;
    EXPECT_TRUE(bank.SerializePlayCount("hi_05A", &one, true));
    EXPECT_EQ(bank.FindLine("hi_05A")->playCount, 42);
    EXPECT_FALSE(bank.SerializePlayCount("nope", &one, true));
}

} // namespace speech_bank_test
