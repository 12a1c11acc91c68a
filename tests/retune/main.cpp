/*
 * Lets GoogleTest take its flags first, then starts the framework and runs the tests.
 */
#include <gtest/gtest.h>

#include "framework/afxtest.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AfxInitForTests(argc, argv);
    return RUN_ALL_TESTS();
}
