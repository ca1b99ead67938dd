// Tests that drive widgets bring Qt up once for the whole binary. CTest chooses the platform
// (offscreen) and the scale; listing the tests needs no Qt at all.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
