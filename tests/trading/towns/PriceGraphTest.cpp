// The price chart: the rows and bars from the traders' prices, and the timing of its
// reveal and hide.
#include "StoreFixture.h"
#include "trading/towns/PriceGraph.h"

namespace price_graph_test {

using namespace storetest;

// This trader is not among the listed ones, so the chart adds a row for him at the top, and two
// listed traders make three rows.
TEST(PriceChart, ThisTraderTakesRowZeroAndBarsScaleToTheHighestPrice) {
    // Price here 100; this trader does not buy the resource back; two traders do, in
    // table order paying 80 and 150.
    Trader here, cheap, dear;
    const Trader* listed[] = {&cheap, &dear};
    const int32_t predicted[] = {80, 150};
    PriceGraph chart;
    chart.Layout(listed, predicted, 2, &here, 100);
    ASSERT_EQ(chart.GetRowCount(), 3);
    struct Row {
        int32_t value, length;
        bool shown;
        uint32_t colour;
    };
    // Lengths are 250 * price / highest price, rounded down: with 150 as the highest, 100 gives
    // 166 and 80 gives 133. The dearer trader comes before the cheaper one although he is listed
    // after him.
    const Row expected[] = {
        {100, 166, true, 0x967E71E3u}, // this location, blue
        {150, 250, true, 0x961DD011u}, // pays more: green
        {80, 133, false, 0x96DA5F2Bu}, // pays less: red
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chart.GetBar(i).value, expected[i].value) << i;
        EXPECT_EQ(chart.GetBar(i).length, expected[i].length) << i;
        EXPECT_EQ(chart.GetBar(i).showValue, expected[i].shown) << i;
        EXPECT_EQ(chart.GetBar(i).colour, expected[i].colour) << i;
        EXPECT_EQ(chart.GetBar(i).x, 233);
        EXPECT_EQ(chart.GetBar(i).y, 116 + 26 * i);
        EXPECT_EQ(chart.GetLabel(i).y, 116 + 26 * i);
    }
}

TEST(PriceChart, AnEqualPriceIsYellowAndAllZeroPricesDrawZeroLengthBars) {
    Trader here, other;
    const Trader* listed[] = {&here, &other};
    // The other trader's 100 is compared with the price passed to Layout, also 100, and not with
    // the 70 listed for this trader.
    const int32_t equal[] = {70, 100};
    PriceGraph chart;
    chart.Layout(listed, equal, 2, &here, 100);
    ASSERT_EQ(chart.GetRowCount(), 2) << "a trader that buys back is not appended";
    EXPECT_EQ(chart.GetBar(1).colour, 0x96C8C800u);

    // With a highest price of 0 there is nothing to scale by, so the lengths must come out as 0
    // and not from a division by zero.
    const int32_t zeros[] = {0, 0};
    chart.Layout(listed, zeros, 2, &here, 0);
    EXPECT_EQ(chart.GetBar(0).length, 0);
    EXPECT_EQ(chart.GetBar(1).length, 0);

    chart.Layout(listed, zeros, 0, &here, 100);
    EXPECT_EQ(chart.GetRowCount(), 0) << "nobody buys it: no rows, this trader not appended";
}

// The checks sit between the thresholds, so rounding in the summed 0.01 s steps does not matter:
// 0.06 s is past row 0's 0.05 s, and 0.11 s is past row 1's 0.10 s but short of row 2's 0.15 s.
TEST(PriceChart, RowsAppearOneEvery50msAndTheBackdropWaitsBeforeShrinking) {
    Trader a, b, c;
    const Trader* listed[] = {&a, &b, &c};
    const int32_t prices[] = {10, 20, 30};
    PriceGraph chart;
    chart.Layout(listed, prices, 3, &a, 10);
    chart.ResetRows(false);
    chart.Show();
    const float dt = 0.01f;
    for (int i = 0; i < 6; ++i) chart.Update(dt); // 0.06 s
    EXPECT_EQ(chart.GetBar(0).state, 1) << "row 0 grows after 0.05 s";
    EXPECT_EQ(chart.GetBar(1).state, 0);
    for (int i = 0; i < 5; ++i) chart.Update(dt); // 0.11 s
    EXPECT_EQ(chart.GetBar(1).state, 1);
    EXPECT_EQ(chart.GetBar(2).state, 0);
    for (int i = 0; i < 100; ++i) chart.Update(dt);
    EXPECT_FLOAT_EQ(chart.GetBackdropReveal(), 1.0f);
    EXPECT_FLOAT_EQ(chart.GetBar(2).reveal, 1.0f);

    chart.Hide();
    // 0.40 s falls just short of the 0.45 s wait, so the backdrop must still be at full size.
    for (int i = 0; i < 40; ++i) chart.Update(dt); // 0.40 s
    EXPECT_FLOAT_EQ(chart.GetBackdropReveal(), 1.0f) << "the backdrop waits 0.45 s";
    EXPECT_FALSE(chart.IsGone());
    for (int i = 0; i < 100; ++i) chart.Update(dt);
    EXPECT_TRUE(chart.IsGone());
}

} // namespace price_graph_test
