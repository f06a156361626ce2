#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

// Test main for widget tests: widgets need a QApplication, and grab() needs its event loop.
// Without a platform named, the offscreen one, so that listing the tests needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
