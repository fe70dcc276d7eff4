// GoogleTest entry point for tests that need a QApplication (widgets, event loop, timers).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The build lists the tests by running this without the test environment (and often without
    // a display); the tests themselves run offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
