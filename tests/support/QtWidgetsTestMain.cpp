#include <gtest/gtest.h>

#include <QApplication>

// Test main for widget tests: widgets need a QApplication, and grab() needs its event loop.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
