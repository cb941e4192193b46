// The front-end speech's load and release steps over banks on the bank list whose state
// the test sets: a bank that loads, one that failed, one that another holder shares,
// and no file at all.

#include "Headless.h"
#include "MenuTestSupport.h"
#include "SpeechBytes.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "sound/pc/SpeechStream.h"
#include "states/widgets/GSFESpeech.h"

#include <gtest/gtest.h>

namespace gsfe_speech_test {

namespace {

// A listed bank of hand-made tables whose load state the test moves on; once ready and
// unreferenced it becomes unused and the list's update deletes it.
class ListedBank : public speechtest::TestBank {
public:
    explicit ListedBank(int8_t state)
        : TestBank(speechtest::HeaderBytes({speechtest::LineBytes{"FE_HELLO"}}, {{0, 0, 0, 1}}, {}), "FESpeech_IN") {
        m_State = state;
        SetReferences(0);
        SpeechBank::Link(this);
    }
    bool Update(float) override {
        UpdateUse(false);
        return false;
    }
    void SetState(int8_t state) { m_State = state; }
};

struct FESpeech : testing::Test {
    void SetUp() override { speech::Init(); }
    void TearDown() override {
        speech::Stop(true);
        SpeechBank::DeleteAll();
        SpeechStream::DestroyInstance();
    }
    static bool Listed() { return SpeechBank::Exists("FESpeech_IN"); }
};

TEST_F(FESpeech, LoadWaitsForTheBankTakesOneReferenceAndReleaseWaitsUntilItIsGone) {
    auto* bank = new ListedBank(SoundArchive::STATE_READ_TABLE);
    GSFESpeech fe;
    EXPECT_EQ(fe.Load(), -1);
    EXPECT_EQ(fe.Load(), -1);
    EXPECT_EQ(fe.GetBank(), bank);
    EXPECT_EQ(bank->GetReferences(), 1);
    bank->SetState(SoundArchive::STATE_READY);
    EXPECT_EQ(fe.Load(), 0);
    EXPECT_EQ(fe.Load(), 0) << "done: no second reference";
    EXPECT_EQ(bank->GetReferences(), 1);
    EXPECT_FALSE(fe.IsSilent());

    fe.Say("fe_hello");
    EXPECT_EQ(speech::GetQueuedCount(), 1);
    fe.Say("FE_NOBODY");
    EXPECT_EQ(speech::GetQueuedCount(), 1) << "a line the bank does not have";

    // Release stops the speech and drops the reference; the bank is ours alone, so the
    // release waits until the list's update has deleted it.
    EXPECT_EQ(fe.Release(), -1);
    EXPECT_EQ(speech::GetQueuedCount(), 0);
    EXPECT_EQ(fe.GetBank(), nullptr);
    EXPECT_EQ(fe.Release(), -1);
    SpeechBank::UpdateAll(1.0f / 60.0f);
    EXPECT_FALSE(Listed());
    EXPECT_EQ(fe.Release(), 0);
}

TEST_F(FESpeech, AFailedBankLeavesTheFrontEndSilentAndIsNotWaitedFor) {
    auto* bank = new ListedBank(SoundArchive::STATE_FAILED);
    GSFESpeech fe;
    LogCapture log;
    EXPECT_EQ(fe.Load(), 0);
    EXPECT_TRUE(fe.IsSilent());
    EXPECT_EQ(bank->GetReferences(), 0) << "the failed bank is let go at once";
    EXPECT_TRUE(log.contains("FESpeech_IN failed to load"));
    fe.Say("FE_HELLO");
    EXPECT_EQ(speech::GetQueuedCount(), 0);
    EXPECT_EQ(fe.Load(), 0);
    EXPECT_EQ(bank->GetReferences(), 0) << "no second try until released";
    // A failed bank is never deleted: waiting for it to leave the list would never end.
    SpeechBank::UpdateAll(1.0f / 60.0f);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(fe.Release(), 0);
}

TEST_F(FESpeech, ABankFileThatIsMissingEndsTheLoadSilent) {
    menutest::InTempDir cwd;
    GSFESpeech fe;
    EXPECT_EQ(fe.Load(), -1) << "a new bank starts loading";
    ASSERT_TRUE(Listed());
    SpeechBank::UpdateAll(1.0f / 60.0f);
    EXPECT_EQ(fe.Load(), 0);
    EXPECT_TRUE(fe.IsSilent());
    EXPECT_EQ(fe.Release(), 0);
}

TEST_F(FESpeech, ReleaseDoesNotWaitForABankAnotherHolderStillReferences) {
    auto* bank = new ListedBank(SoundArchive::STATE_READY);
    SpeechBank* other = SpeechBank::Reference("FESpeech_IN"); // a second screen's hold
    ASSERT_EQ(other, bank);
    GSFESpeech fe;
    EXPECT_EQ(fe.Load(), 0);
    EXPECT_EQ(bank->GetReferences(), 2);
    EXPECT_EQ(fe.Release(), 0);
    EXPECT_EQ(bank->GetReferences(), 1);
    SpeechBank::UpdateAll(1.0f / 60.0f);
    EXPECT_TRUE(Listed()) << "still held";
    SoundArchive::Release(&other);
    SpeechBank::UpdateAll(1.0f / 60.0f);
    EXPECT_FALSE(Listed());

    // Without a bank and with none listed, Release is done at once.
    GSFESpeech idle;
    EXPECT_EQ(idle.Release(), 0);
}

} // namespace

} // namespace gsfe_speech_test
