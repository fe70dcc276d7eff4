// GoogleTest entry point for the link tests: a core application, for the sockets and the event
// loops of the simulated board; no display needed.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
