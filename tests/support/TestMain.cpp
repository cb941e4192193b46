#include "Headless.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    GvHeadlessInit();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
