// The front-end sounds on a loopback sound device: bank names, minimum intervals, the
// polled switch of character banks with its bounded wait, missing and failed banks,
// and the menu buttons that play them.

#include "MenuTestSupport.h"
#include "SoundTestSupport.h"
#include "core/DataBanks.h"
#include "input/Controllers.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButtons.h"

namespace fe_sounds_test {

using namespace soundtest;

namespace {

// Drives the static FESounds calls with banks of generated samples that the tests write
// themselves. StreamBank starts a load, the archive upkeep must then run until the bank is ready
// or failed, and Play binds the samples if that is still to be done. LoadForCharacter changes
// banks a little per call and is polled until it returns true. FESounds keeps its bank, timers and
// switch step between calls, so the fixture resets it around each test. The order of this table is
// the sample numbering: 0 is cancel, 1 is select.
const char* const kNames[] = {"cancel", "select", "rotate", "altselect", "error", "kerching"};

struct FESoundsTest : SoundFixture {
    void SetUp() override {
        SoundFixture::SetUp();
        States::SetStepTimeSource(&stepTime);
        g_StaticSoundBank = bank;
        FESounds::Reset();
    }
    void TearDown() override {
        // Teardown mirrors SetUp in reverse: FESounds lets go while its bank and step time are
        // still set, and the base fixture goes last.
        FESounds::Reset();
        g_StaticSoundBank = nullptr;
        States::SetStepTimeSource(nullptr);
        SoundFixture::TearDown();
    }
    // A bank with the six samples (one slot of data each way).
    void WriteBank(const std::string& name) {
        std::vector<Record> records;
        std::string raw;
        for (const char* n : kNames) {
            Record r;
            r.name = n;
            // The offset is taken before the sample is appended, so it marks where this sample
            // starts in the joined data.
            r.offset = uint32_t(raw.size());
            const std::string pcm = Pcm(2000);
            r.length = uint32_t(pcm.size());
            raw += pcm;
            records.push_back(r);
        }
        Write(name, records, raw);
    }
    // Returns at once when there is no bank. A failed bank ends the loop too; without that test a
    // missing file would keep it running for ever.
    static void Settle() {
        SampleArchive* b = FESounds::GetBank();
        while (b && b->GetState() != SoundArchive::STATE_READY && b->GetState() != SoundArchive::STATE_FAILED) {
            SampleArchive::UpdateAll(kStep);
        }
    }
    // Polls the switch, running the sound archives' upkeep between calls; the calls made.
    static int Switch(int32_t character) {
        // Starts at 1 because the loop counts only the refusals: two false answers and then a true
        // one give 3.
        int calls = 1;
        while (!FESounds::LoadForCharacter(character)) {
            SampleArchive::UpdateAll(kStep);
            ++calls;
        }
        return calls;
    }
    float stepTime = kStep;
};

TEST(FESoundNames, BanksByCharacterAndSamplesByNumber) {
    const std::pair<int32_t, const char*> banks[] = {{29, "ZelvieFESounds"}, {30, "TornikFESounds"},
                                                     {31, "WenkFESounds"},   {32, "AmbrelFESounds"},
                                                     {7, "frontEndSounds"},  {-1, "frontEndSounds"}};
    for (const auto& [id, name] : banks) {
        EXPECT_STREQ(FESounds::BankName(id), name) << id;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(FESounds::SampleName(i), kNames[i]);
    }
    EXPECT_EQ(FESounds::SampleName(6), nullptr);
}

TEST_F(FESoundsTest, ASoundAskedForWithinItsIntervalIsDroppedOnce) {
    WriteBank("frontEndSounds");
    FESounds::StreamBank(-1);
    // Streaming alone does not bind; that waits for the first Play or an explicit Bind.
    EXPECT_TRUE(FESounds::NeedsBind());
    Settle();
    LogCapture log;
    FESounds::Play(FESounds::SOUND_SELECT, 0.2f); // binds first
    EXPECT_FALSE(FESounds::NeedsBind());
    EXPECT_NE(FESounds::GetSound(1)->GetSlot(), nullptr) << "the select sound plays";
    EXPECT_FLOAT_EQ(FESounds::GetTimer(1), 0.2f);
    FESounds::TickTimers();
    FESounds::Play(FESounds::SOUND_SELECT, 0.2f);
    // The first and last positions agree when the text occurs once, but also when it is absent, so
    // the next check rules out absence.
    EXPECT_EQ(log.text().find("Sound not played due to MinTimeLimit"),
              log.text().rfind("Sound not played due to MinTimeLimit"));
    EXPECT_TRUE(log.contains("Sound not played due to MinTimeLimit"));
    EXPECT_FLOAT_EQ(FESounds::GetTimer(1), 0.2f - kStep) << "a dropped sound does not restart its interval";
    // Other sounds have their own timers.
    FESounds::Play(FESounds::SOUND_CANCEL, 0.2f);
    // No tick has passed since the dropped select, whose timer is still running, yet cancel plays.
    EXPECT_NE(FESounds::GetSound(0)->GetSlot(), nullptr);
    // After 0.2 s it plays again.
    for (int i = 0; i < 12; ++i) FESounds::TickTimers();
    // Emptied so that the earlier refusal cannot be mistaken for one from the next Play. Thirteen
    // ticks have passed since select last played.
    log.clear();
    FESounds::Play(FESounds::SOUND_SELECT, 0.2f);
    EXPECT_FALSE(log.contains("MinTimeLimit"));
}

TEST_F(FESoundsTest, SwitchingCharactersStreamsTheirBanks) {
    WriteBank("frontEndSounds");
    WriteBank("TornikFESounds");
    FESounds::StreamBank(-1);
    Settle();
    ASSERT_TRUE(FESounds::Bind());
    EXPECT_GT(Switch(30), 3);
    ASSERT_NE(FESounds::GetBank(), nullptr);
    EXPECT_STREQ(FESounds::GetBank()->GetName(), "TornikFESounds");
    EXPECT_EQ(FESounds::GetCurrentCharacter(), 30);
    // The old archive leaves the list during the switch, so both banks need not fit in memory
    // together.
    EXPECT_FALSE(SampleArchive::Exists("frontEndSounds")) << "the old bank went first";
    // The current character: true at once, nothing touched.
    SampleArchive* before = FESounds::GetBank();
    EXPECT_TRUE(FESounds::LoadForCharacter(30));
    EXPECT_EQ(FESounds::GetBank(), before);
    EXPECT_EQ(FESounds::GetSwitchStep(), 0);
    // Any other id is the plain bank.
    Switch(7);
    EXPECT_STREQ(FESounds::GetBank()->GetName(), "frontEndSounds");
}

TEST_F(FESoundsTest, ASharedOldBankDoesNotHoldTheSwitchUp) {
    WriteBank("frontEndSounds");
    WriteBank("WenkFESounds");
    FESounds::StreamBank(-1);
    Settle();
    // Streams the same archive name again, so when FESounds releases the bank this hold still
    // keeps it in memory.
    SampleArchive* other = SoundArcBank_c::StreamArchive(bank, "frontEndSounds", 0, -1); // a second holder
    EXPECT_FALSE(FESounds::LoadForCharacter(31));
    EXPECT_EQ(FESounds::GetSwitchStep(), 2) << "no wait for memory that stays in use";
    Switch(31);
    EXPECT_STREQ(FESounds::GetBank()->GetName(), "WenkFESounds");
    EXPECT_TRUE(SampleArchive::Exists("frontEndSounds"));
    // The test gives back its own hold once the switch has been checked.
    SoundArchive::Release(&other);
}

TEST_F(FESoundsTest, TheWaitForTheOldBanksMemoryIsBounded) {
    WriteBank("ZelvieFESounds");
    // No old bank: no memory ever comes back.
    LogCapture log;
    // The loop runs no upkeep, so the calls alone count out the wait: one to begin the switch,
    // then kMaxSwitchWait more before it reaches step 2.
    int calls = 0;
    while (FESounds::GetSwitchStep() < 2) {
        EXPECT_FALSE(FESounds::LoadForCharacter(29));
        ++calls;
    }
    EXPECT_EQ(calls, 1 + FESounds::kMaxSwitchWait);
    EXPECT_TRUE(log.contains("did not come back"));
    // Running out of patience does not cancel the switch: further polls still bring in the new
    // bank.
    Switch(29);
    EXPECT_STREQ(FESounds::GetBank()->GetName(), "ZelvieFESounds");
}

TEST_F(FESoundsTest, MissingOrFailedBanksPlayNothing) {
    // "AmbrelFESounds" does not exist: its load fails, the switch ends, nothing plays.
    LogCapture log;
    FESounds::StreamBank(-1); // missing too
    Settle();
    FESounds::Play(FESounds::SOUND_ERROR, 0.0f);
    EXPECT_EQ(FESounds::GetSound(4)->GetSlot(), nullptr);
    // Play found no usable bank, so the binding stays pending.
    EXPECT_TRUE(FESounds::NeedsBind());
    // The cap of 5000 polls turns a switch that never ends into a failed check instead of a hang.
    for (int i = 0; i < 5000 && !FESounds::LoadForCharacter(32); ++i) {
        SampleArchive::UpdateAll(kStep);
    }
    // The character is recorded even though its bank failed, so a caller polling for 32 is
    // released.
    EXPECT_EQ(FESounds::GetCurrentCharacter(), 32);
    EXPECT_TRUE(log.contains("did not load"));
    FESounds::Play(FESounds::SOUND_KERCHING, 0.0f);
    EXPECT_EQ(FESounds::GetSound(5)->GetSlot(), nullptr);
    // A full sound bank refuses the stream: no bank, nothing plays.
    FESounds::Reset();
    // Taking the largest free run leaves too little room in one piece for the bank streamed below.
    T_BANKSLOT* filler = bank->GetSlots(bank->LargestFreeRun(), "filler", 0);
    ASSERT_NE(filler, nullptr);
    WriteBank("TornikFESounds");
    FESounds::StreamBank(30);
    EXPECT_EQ(FESounds::GetBank(), nullptr);
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
    EXPECT_EQ(FESounds::GetSound(1)->GetSlot(), nullptr);
    bank->FreeSlots(filler);
}

TEST_F(FESoundsTest, MenuButtonsPlaySelectAndCancel) {
    WriteBank("frontEndSounds");
    FESounds::StreamBank(-1);
    Settle();
    menutest::FakeController pad;
    Controller* saved = g_Controllers[0];
    // The pad is a local put into a global slot, so the saved pointer must go back before the test
    // ends.
    g_Controllers[0] = &pad;
    pad.Press(29);
    EXPECT_TRUE(MenuInput::ButtonPressed(29, true));
    EXPECT_NE(FESounds::GetSound(0)->GetSlot(), nullptr);
    EXPECT_EQ(FESounds::GetSound(1)->GetSlot(), nullptr);
    // Nothing has pressed 28 yet; this comes before its press so that a stale or mixed-up button
    // would show.
    EXPECT_FALSE(MenuInput::ButtonPressed(28, true));
    pad.Press(28, 0.75f);
    EXPECT_TRUE(MenuInput::SelectPressed());
    EXPECT_NE(FESounds::GetSound(1)->GetSlot(), nullptr);
    pad.Press(24);
    EXPECT_TRUE(MenuInput::ButtonPressed(24, true));
    EXPECT_EQ(FESounds::GetSound(2)->GetSlot(), nullptr) << "directions play nothing";
    EXPECT_FLOAT_EQ(MenuInput::AxisValue(28), 0.75f);
    EXPECT_EQ(MenuInput::ButtonCode(28), 1028u);
    MenuInput::ClearPresses();
    EXPECT_EQ(pad.clears, 1);
    g_Controllers[0] = nullptr;
    // With the slot empty the lookup still answers, giving 32 for button 28 instead of 1028.
    EXPECT_EQ(MenuInput::ButtonCode(28), 32u);
    g_Controllers[0] = saved;
}

} // namespace

} // namespace fe_sounds_test
