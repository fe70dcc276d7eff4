/*
 * Drives a port watcher by hand, one UpdatePortTimer call per tick, and reads the result from a
 * recording sink. The first list only primes the watcher; later lists are compared with the one
 * before, and a longer list holding new ports is announced. The watcher also ages the status text
 * and clears it after a fixed number of ticks.
 */
#include "registry/PortWatcher.h"

#include <gtest/gtest.h>

#include "support/RecordingStatusSink.h"

using namespace ornivel;

namespace {

// Builds a port list from short ids: "D" gives the entry "D" with port "ttyD".
QList<SerialPortEntry> Ports(std::initializer_list<const char*> ids) {
    QList<SerialPortEntry> out;
    for (const char* id : ids)
        out.append({QString::fromLatin1(id), QStringLiteral("tty") + QString::fromLatin1(id)});
    return out;
}

class PortWatcherTest : public ::testing::Test {
protected:
    // Declared before watcher, which takes it in its constructor; members are initialised in order
    // of declaration.
    test::RecordingStatusSink sink;
    PortWatcher watcher{sink};
};

} // namespace

TEST_F(PortWatcherTest, PortsPresentAtStartAreNeverAnnounced) {
    watcher.UpdatePortTimer(Ports({"A", "B", "C"}));
    EXPECT_TRUE(sink.text.isEmpty());
    EXPECT_FALSE(sink.buttons);
    EXPECT_TRUE(watcher.PortsPrimed);
    EXPECT_EQ(watcher.StatusAge, 16);
}

TEST_F(PortWatcherTest, ANewPortIsAnnouncedAndGoesAfterFourteenMoreTicks) {
    watcher.UpdatePortTimer(Ports({"A", "B", "C"}));
    watcher.UpdatePortTimer(Ports({"A", "B", "C", "D"}));
    EXPECT_EQ(sink.text, QStringLiteral("Добавлено: Устройство D. Порт ttyD."));
    EXPECT_TRUE(sink.buttons);
    EXPECT_EQ(watcher.NewPort, QStringLiteral("ttyD"));
    // The announcing tick counts as the first of fifteen, so ticks 1 to 13 keep the message and
    // the fourteenth removes it.
    for (int tick = 1; tick < 14; ++tick) {
        watcher.UpdatePortTimer(Ports({"A", "B", "C", "D"}));
        ASSERT_TRUE(sink.buttons) << "gone too early at tick " << tick;
    }
    watcher.UpdatePortTimer(Ports({"A", "B", "C", "D"}));
    EXPECT_FALSE(sink.buttons);
    EXPECT_TRUE(sink.text.isEmpty());
}

TEST_F(PortWatcherTest, ListsThatDoNotGrowAnnounceNothing) {
    struct Step {
        QList<SerialPortEntry> ports;
        bool announced;
    };
    // Order matters, as each list is judged against the previous one. Going from A, B to A, C
    // brings a new name but no growth, so nothing is announced.
    const Step steps[] = {
        {Ports({"A", "B"}), false},      // first tick: primes
        {Ports({"A"}), false},           // unplugged
        {Ports({"A", "B"}), true},       // plugged back in: announced again
        {Ports({"A", "C"}), false},      // one replaced by another in one tick
        {Ports({}), false},              // the list is gone
        {Ports({"C", "A", "E"}), true},  // comes back with ports: all new
        {Ports({"A", "C", "E"}), false}, // same names, another order
    };
    int i = 0;
    for (const Step& s : steps) {
        // An announcement outlasts its tick, so old text would pass for a new one.
        sink.text.clear();
        watcher.UpdatePortTimer(s.ports);
        EXPECT_EQ(!sink.text.isEmpty(), s.announced) << "step " << i++;
    }
    EXPECT_EQ(watcher.NewPort, QStringLiteral("ttyE")) << "the last new port of a tick wins";
}

TEST_F(PortWatcherTest, AMessageFromElsewhereLastsFifteenTicks) {
    watcher.UpdatePortTimer(Ports({"A"}));
    sink.SetStatusText(QStringLiteral("Настройки BlueTooth сохранены. Перезагрузите строку."));
    // The text went straight to the sink, so the watcher has to be told to count from now. No tick
    // is used up by this, hence fifteen full ticks here against fourteen after an announcement.
    watcher.RestartStatusAge();
    for (int tick = 1; tick < 15; ++tick) {
        watcher.UpdatePortTimer(Ports({"A"}));
        ASSERT_FALSE(sink.text.isEmpty()) << "gone too early at tick " << tick;
    }
    watcher.UpdatePortTimer(Ports({"A"}));
    EXPECT_TRUE(sink.text.isEmpty());
}
