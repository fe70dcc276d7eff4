// A board's host name looked up with a wait its caller bounds: a resolver that never answers
// holds neither a stop nor the connect limit, and cannot make threads without end.

#include "link/HostLookup.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace ornivel;

namespace {

// A resolver that answers only once released, counting the lookups that reached it and those it
// has answered. The lookups' threads share its state, so they may outlive the test.
class HeldResolver {
public:
    // Lets waiting lookups go when a test ends, even one left early by a failed ASSERT; without it
    // their threads would wait on the condition for good.
    ~HeldResolver() { Release(); }
    HostResolver Resolver() const {
        // The lambda captures the shared pointer by value and not this, so a lookup still running
        // after the HeldResolver is gone keeps a valid State. A lookup counts as entered before it
        // waits and as answered only after the release, so entered minus answered is the number
        // held.
        return [state = state_](const QByteArray& name, QString&) {
            ++state->entered;
            std::unique_lock lock(state->mutex);
            state->releasedChanged.wait(lock, [&] { return state->released; });
            lock.unlock();
            ++state->answered;
            return QList<QHostAddress>{QHostAddress(name == "board.site" ? "10.1.2.3" : "::1")};
        };
    }
    // The release is lasting: later lookups find the flag set and pass straight through, and a
    // second call, such as the destructor's, changes nothing.
    void Release() {
        {
            // The flag changes under the mutex, so a lookup that has just found it false cannot
            // miss the notification before it sleeps.
            const std::lock_guard guard(state_->mutex);
            state_->released = true;
        }
        state_->releasedChanged.notify_all();
    }
    int Entered() const { return state_->entered; }
    int Answered() const { return state_->answered; }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable releasedChanged;
        bool released = false;
        // Atomic because the tests read the counters without taking the mutex.
        std::atomic<int> entered{0}, answered{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

const auto kNeverStopped = [] { return false; };

TEST(HostLookup, ALiteralIsItsOwnAddressAndAsksNoResolver) {
    const HostResolver unused = [](const QByteArray&, QString&) -> QList<QHostAddress> {
        ADD_FAILURE() << "a literal needs no lookup";
        return {};
    };
    for (const char* literal : {"192.168.7.20", "::1", "fe80::1%1"}) {
        SCOPED_TRACE(literal);
        // The deadline has already expired, so Found also shows that a literal needs no waiting
        // time.
        const HostLookupResult r =
            LookUpHost(QString::fromLatin1(literal), QDeadlineTimer(0), kNeverStopped, unused);
        EXPECT_EQ(r.outcome, HostLookupOutcome::Found);
        ASSERT_EQ(r.addresses.size(), 1);
        EXPECT_EQ(r.addresses.front(), QHostAddress(QString::fromLatin1(literal)));
    }
}

TEST(HostLookup, TheResolversAnswerComesBackAsItSaidIt) {
    const HostResolver twoAddresses = [](const QByteArray& name, QString&) {
        EXPECT_EQ(name, QByteArrayLiteral("xn--80ac4amq.example"))
            << "asked in its ACE form (Python's idna codec gives the same)";
        return QList<QHostAddress>{QHostAddress("10.0.0.5"), QHostAddress("fd00::5")};
    };
    const HostLookupResult found = LookUpHost(QStringLiteral("табло.example"), QDeadlineTimer(5000),
                                              kNeverStopped, twoAddresses);
    EXPECT_EQ(found.outcome, HostLookupOutcome::Found);
    EXPECT_EQ(found.addresses,
              (QList<QHostAddress>{QHostAddress("10.0.0.5"), QHostAddress("fd00::5")}));

    // An empty list means the name was not found, and the resolver's error text must come through
    // unchanged.
    const HostResolver none = [](const QByteArray&, QString& error) {
        error = QStringLiteral("Name or service not known");
        return QList<QHostAddress>{};
    };
    const HostLookupResult missing =
        LookUpHost(QStringLiteral("nosuch.site"), QDeadlineTimer(5000), kNeverStopped, none);
    EXPECT_EQ(missing.outcome, HostLookupOutcome::NotFound);
    EXPECT_TRUE(missing.addresses.isEmpty());
    EXPECT_EQ(missing.error, QStringLiteral("Name or service not known"));
}

// The resolver is still held when the lookup returns: the caller did not wait for it.
TEST(HostLookup, AStopOrTheDeadlineEndsTheWaitForAResolverThatHangs) {
    HeldResolver held;
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        QThread::msleep(100);
        stop = true;
    });
    // With a deadline that never comes, only the stop flag, set after about 100 ms, can end this
    // wait.
    const HostLookupResult stopped = LookUpHost(
        QStringLiteral("board.site"), QDeadlineTimer(QDeadlineTimer::Forever),
        [&] { return stop.load(); }, held.Resolver());
    stopper.join();
    EXPECT_EQ(stopped.outcome, HostLookupOutcome::Stopped);
    EXPECT_TRUE(stopped.addresses.isEmpty());

    // The reverse case: nothing stops it, so only the 100 ms deadline can end the wait.
    const HostLookupResult late = LookUpHost(QStringLiteral("board.site"), QDeadlineTimer(100),
                                             kNeverStopped, held.Resolver());
    EXPECT_EQ(late.outcome, HostLookupOutcome::Deadline);
    EXPECT_EQ(held.Answered(), 0) << "both returned while the resolver still hung";
}

TEST(HostLookup, LookupsThatHangAreBoundedInNumberAndTheBoundFreesAsTheyEnd) {
    HeldResolver held;
    // An expired deadline makes each call return at once while its lookup stays held, which fills
    // the bound one by one.
    for (int i = 0; i < kMaxLookupsUnderWay; ++i)
        ASSERT_EQ(LookUpHost(QStringLiteral("board.site"), QDeadlineTimer(0), kNeverStopped,
                             held.Resolver())
                      .outcome,
                  HostLookupOutcome::Deadline);
    // The bound is full, so this call must be turned away; had it been let in, it would have
    // waited out its 5 seconds and ended as Deadline.
    const HostLookupResult refused = LookUpHost(QStringLiteral("board.site"), QDeadlineTimer(5000),
                                                kNeverStopped, held.Resolver());
    EXPECT_EQ(refused.outcome, HostLookupOutcome::TooMany);
    // A lookup's thread may not have reached the resolver when its caller returns, so the count is
    // polled for up to 5 seconds before it is compared.
    QDeadlineTimer started(5000);
    while (held.Entered() < kMaxLookupsUnderWay && !started.hasExpired())
        QThread::msleep(1);
    EXPECT_EQ(held.Entered(), kMaxLookupsUnderWay) << "the refused one never reached it";

    held.Release();
    HostLookupResult again;
    QDeadlineTimer freed(5000);
    // Release only wakes the held lookups; a place frees when one ends, so TooMany is still a
    // proper answer for a moment and is retried for up to 5 seconds.
    do {
        again = LookUpHost(QStringLiteral("board.site"), QDeadlineTimer(5000), kNeverStopped,
                           held.Resolver());
    } while (again.outcome == HostLookupOutcome::TooMany && !freed.hasExpired());
    EXPECT_EQ(again.outcome, HostLookupOutcome::Found);
    EXPECT_EQ(again.addresses, QList<QHostAddress>{QHostAddress("10.1.2.3")});
}

} // namespace
