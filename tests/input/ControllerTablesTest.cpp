// The two tables that travel with the controller interface, and the base controller's
// answers.
#include "BareController.h"
#include "Headless.h"
#include "input/Controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace controller_tables_test {

TEST(ControllerTables, BindingTableSearchesItsFirst73PairsAndKnowsTheEssentialOnes) {
    EmbeddedControllerBindings table;
    EXPECT_EQ(table.GetFirst(0), -1);
    // 109 is the last index, as the table has 110 pairs.
    EXPECT_EQ(table.GetSecond(109), -1);
    EXPECT_EQ(table.FindFirst(-1), 0) << "every pair starts unbound";
    table.SetPair(72, 5, 6);
    // Can be stored and read back like the others, but a search by value stops before it.
    table.SetPair(73, 7, 8);
    EXPECT_EQ(table.FindFirst(5), 72);
    EXPECT_EQ(table.FindFirst(7), 73) << "pair 73 lies beyond the search: 73 means not found";
    EXPECT_EQ(table.FindFirst(99), 73);
    EXPECT_FALSE(table.HasEssentialBindings());
    // Only the first value of a pair has to be set; the second stays at -1 here and the check
    // still passes in the end.
    for (int i : {1, 7, 8, 9, 11, 13, 15, 16}) {
        table.SetPair(i, i, -1);
    }
    EXPECT_FALSE(table.HasEssentialBindings()) << "pair 17 is missing";
    // 0 counts as bound, since only -1 means unbound.
    table.SetPair(17, 0, -1);
    EXPECT_TRUE(table.HasEssentialBindings());

    // Pair i takes elements 2i and 2i + 1. Export returns the number of pairs, not of integers:
    // pair 72 already ends at element 145.
    std::vector<int32_t> pairs(2 * ControllerBindings::PAIR_COUNT);
    EXPECT_EQ(table.Export(pairs.data()), 110);
    EXPECT_EQ(pairs[2 * 72], 5);
    EXPECT_EQ(pairs[2 * 72 + 1], 6);
    EmbeddedControllerBindings copy;
    copy.Import(pairs.data());
    EXPECT_EQ(copy.GetSecond(73), 8);
    EmbeddedControllerBindings other;
    // The count is a value of its own: setting it to 4 drops no pairs, and the copy still has pair
    // 17.
    table.SetCount(4);
    other.CopyFrom(table);
    EXPECT_EQ(other.GetCount(), 4);
    EXPECT_TRUE(other.HasEssentialBindings());
    other.Clear();
    EXPECT_FALSE(other.HasEssentialBindings());
    EXPECT_EQ(other.GetFirst(72), -1);
}

TEST(ControllerTables, NameTableHoldsEightTypes) {
    ControllerNameTable names;
    const char* const labels[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // Type 10 + i gets label i, so type 13 is "d".
    for (int i = 0; i < ControllerNameTable::MAXCONTROLLERTYPES; ++i) {
        EXPECT_TRUE(names.Add(labels[i], 10 + i));
    }
    LogCapture log;
    EXPECT_FALSE(names.Add("i", 99));
    EXPECT_TRUE(log.contains("Error: Unable to add a new controller type to ControllerNameTable, increase MAXCONTROLLERTYPES"));
    EXPECT_STREQ(names.Find(13), "d");
    EXPECT_EQ(names.Find(99), nullptr);
    names.Clear();
    EXPECT_EQ(names.Find(13), nullptr);
    // The label refused above fits now, because Clear has freed all the slots.
    EXPECT_TRUE(names.Add("i", 99));
}

TEST(ControllerTables, TheBaseControllerAnswersNothing) {
    BareController c;
    // Starts at a non-zero position so that the zeros below prove the call wrote to it.
    POINT p{5, 5};
    c.GetPointer(&p, true);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(c.GetTextCode(28), 32u);
    EXPECT_FALSE(c.HasDirectSteering());
    EXPECT_EQ(c.GetInputGate(), 0);
    EXPECT_EQ(c.GetBindings(), nullptr);
}

} // namespace controller_tables_test
