// Test binaries bring Qt up offscreen unless the caller chose a platform: ctest's listing and
// a developer's shell may have no display. Pixel tests need one device pixel per pixel.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    setenv("QT_SCALE_FACTOR", "1", /*overwrite=*/1);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
