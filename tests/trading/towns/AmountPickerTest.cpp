// The amount picker: the offered maximum and its reason, the money read-outs, and the
// picker played through its state (opening at the maximum, the reason flash, answers).
#include "StoreFixture.h"
#include "states/menu/FESounds.h"
#include "trading/towns/AmountSlider.h"
#include "trading/towns/GSBuyState.h"
#include "trading/towns/GSPickAmountState.h"

namespace amount_picker_test {

using namespace storetest;

// The maximum is the smallest of three limits, where the cash limit is the whole units it can buy:
// 250 at 100 gives 2.
TEST(StoreOffer, TheMaximumIsTheSmallestOfCashStockAndSpaceWithTheReason) {
    struct Case {
        const char* name;
        int32_t cash, price, space, stock;
        bool cab;
        int32_t maximum, reason;
    };
    // The reasons are 167 for cash, 168 for space, 641 for space in the cab and 169 for stock. On
    // a tie, stock goes before space and space before cash. A price of 0 or less counts as a cash
    // limit of 0, and negative space is raised to 0.
    const Case cases[] = {
        {"cash 250 at 100 allows 2", 250, 100, 10, 3, false, 2, 167},
        {"cash 1000: the stock of 3", 1000, 100, 10, 3, false, 3, 169},
        {"space 3, stock 3: the stock wins the tie", 1000, 100, 3, 3, false, 3, 169},
        {"space 2", 1000, 100, 2, 3, false, 2, 168},
        {"space 2 in the cab", 1000, 100, 2, 3, true, 2, 641},
        {"space equals cash: the space wins the tie", 200, 100, 2, 5, false, 2, 168},
        {"a price of 0 offers nothing", 1000, 0, 10, 3, false, 0, 167},
        {"a negative price offers nothing", 1000, -5, 10, 3, false, 0, 167},
        {"negative space offers nothing", 1000, 100, -4, 3, false, 0, 168},
    };
    for (const Case& c : cases) {
        const PickOffer offer = GSBuyState::OfferMaximum(c.cash, c.price, c.space, c.stock, c.cab);
        EXPECT_EQ(offer.maximum, c.maximum) << c.name;
        EXPECT_EQ(offer.reasonTextId, c.reason) << c.name;
    }
}

// The share is profit / units * sold. -301 / 10 * 5 is -150.5 and becomes -150, where rounding
// down would give -151. 10 / 4 * 3 is 7.5 and becomes 7, where a whole-number division first would
// give 6.
TEST(StoreOffer, TheProfitShareIsTruncatedTowardZeroFromAFloatingDivision) {
    EXPECT_EQ(SellAmountReadout::ProfitShare(300, 10, 5), 150);
    EXPECT_EQ(SellAmountReadout::ProfitShare(-301, 10, 5), -150);
    EXPECT_EQ(SellAmountReadout::ProfitShare(10, 4, 3), 7);
    EXPECT_EQ(SellAmountReadout::ProfitShare(10, 0, 3), 0) << "no units: no share";
}

namespace {
// The recorders take the names the picker sends to: the owner receives the answer and the store
// the resource sound messages.
struct Picker : StoreFixture {
    void SetUp() override {
        StoreFixture::SetUp();
        owner = AddRecorder("Owner");
        store = AddRecorder("GSStoreState");
    }
    GSPickAmountState* Open(int32_t maximum) {
        auto* picker = new GSPickAmountState("Owner", 10, maximum, 167, nullptr, Resource(0), 100, 0, nullptr, true);
        owner->SpawnState(picker, false, false);
        Steps(40); // set up and faded in
        return picker;
    }
    Recorder* owner = nullptr;
    Recorder* store = nullptr;
};
} // namespace

// Tap 24 asks for more, 25 for less and 28 selects. At the maximum of 3 the try for more keeps the
// amount, and the flash starts with a target of 1 and a timer of 2.
TEST_F(Picker, OpensAtTheMaximumAndATryAboveItFlashesTheReasonWithAnError) {
    GSPickAmountState* picker = Open(3);
    EXPECT_EQ(store->Last("LOADRESSND"), 4) << "the resource's icon index";
    ASSERT_NE(picker->GetPanel().GetSlider(), nullptr);
    EXPECT_EQ(picker->GetCurrentAmount(), 3);
    // Clears the sounds of the opening, so that the one error counted below belongs to this tap.
    sounds.clear();
    Tap(24);
    EXPECT_EQ(picker->GetCurrentAmount(), 3);
    EXPECT_EQ(Heard(FESounds::SOUND_ERROR), 1);
    EXPECT_FLOAT_EQ(picker->GetPanel().GetFlashTarget(), 1.0f);
    EXPECT_FLOAT_EQ(picker->GetPanel().GetFlashTimer(), 2.0f);
    Tap(25);
    EXPECT_EQ(picker->GetCurrentAmount(), 2);
    EXPECT_FLOAT_EQ(picker->GetPanel().GetFlashTarget(), 0.0f) << "below the maximum the flash goes out";
    Tap(28);
    // Gives the answer time to reach the recorders; the picker itself stays until its fade has
    // ended.
    Steps(2);
    EXPECT_EQ(owner->Last("PICKAMOUNTRESULT"), 2);
    EXPECT_EQ(store->Count("PLAYRESSND"), 1);
    Steps(40);
    EXPECT_FALSE(owner->HasActiveChild()) << "the picker leaves once faded out";
}

// Of the four taps only the first moves, from 2 to 1. The other three meet the floor without a
// sound, and selecting then answers 1, the same amount as the read-out.
TEST_F(Picker, DownStopsAtOneUnitSoSelectAlwaysBuysWhatTheReadOutShows) {
    GSPickAmountState* picker = Open(2);
    sounds.clear();
    for (int i = 0; i < 4; ++i) Tap(25);
    EXPECT_EQ(picker->GetCurrentAmount(), 1) << "a pick of nothing is back's job";
    EXPECT_EQ(Heard(FESounds::SOUND_ROTATE), 1) << "a sound for the one move, none at the floor";
    EXPECT_FALSE(picker->GetPanel().GetSlider()->GetDownArrow().lit);
    EXPECT_EQ(picker->GetPanel().GetBuyReadout().amount, 1);
    Tap(28);
    Steps(2);
    EXPECT_EQ(owner->Last("PICKAMOUNTRESULT"), 1);
    EXPECT_EQ(store->Count("PLAYRESSND"), 1);
}

// Tap 29 is back. The answer is 0 although the slider stands at 5, it is sent once, and no
// resource sound is asked for.
TEST_F(Picker, BackAnswersZeroWhateverTheSliderShows) {
    GSPickAmountState* picker = Open(5);
    EXPECT_EQ(picker->GetCurrentAmount(), 5);
    Tap(29);
    Steps(2);
    EXPECT_EQ(owner->Last("PICKAMOUNTRESULT"), 0);
    EXPECT_EQ(owner->Count("PICKAMOUNTRESULT"), 1);
    EXPECT_EQ(store->Count("PLAYRESSND"), 0);
}

// The floor of one unit gives way to a maximum of 0: the slider still exists but has nowhere to
// move.
TEST_F(Picker, AMaximumOfZeroStartsAtZeroWithBothArrowsUnlit) {
    GSPickAmountState* picker = Open(0);
    const AmountSlider* slider = picker->GetPanel().GetSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetAmount(), 0);
    EXPECT_FALSE(slider->GetDownArrow().lit);
    EXPECT_FALSE(slider->GetUpArrow().lit);
}

} // namespace amount_picker_test
