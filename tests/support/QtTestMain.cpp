#include <gtest/gtest.h>

#include <QCoreApplication>

// Test main for code that needs Qt's event loop: signals across threads, network replies, timers.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
