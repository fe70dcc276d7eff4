// The port settings dialog's work without a window: the check of its fields, the apply-save-try
// step against real endpoints made inside the test, and waiting for a worker that holds the lock.

#include "link/PortSetup.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HeldPass.h"
#include "link/ChannelLockWait.h"
#include "link/LinkChannel.h"
#include "profile/ProfileFile.h"
#include "support/PtyPair.h"

using namespace ornivel;
using ornivel::test::PtyPair;

namespace {

constexpr int kSignalWaitMs = 5000; // only a failing test waits this long

// Both texts are compared whole. The second belongs to a save that worked followed by a port that
// could not be opened, so it still tells the operator that the setting was kept.
const QString kOk = QStringLiteral("Порт выбран успешно");
const QString kNoAccess =
    QStringLiteral("Имя порта сохранено, но программа не может получить доступ к порту.");

// The baseline the other tests start from. Every field passes the check, and the five time-outs
// all differ, so a parser that swapped two of them would be noticed.
PortForm GoodForm() {
    PortForm form;
    form.ComPort = QStringLiteral("ttyUSB3");
    form.Timeouts = {"150", "160", "20", "170", "30"};
    form.StopBit = "2";
    form.isUseComPort = false;
    form.isUseRadio = true;
    form.TCPIP = "10.0.0.7";
    form.TCPPort = "47010";
    return form;
}

TEST(PortForm, GoodFieldsGiveTheirSettings) {
    const auto parsed = ParsePortForm(GoodForm());
    ASSERT_TRUE(std::holds_alternative<LinkSettings>(parsed));
    // Starts from the defaults, so the comparison also demands that whatever the form does not
    // carry leaves ParsePortForm at its default value.
    LinkSettings want;
    want.ComPort = "ttyUSB3";
    want.t1 = 150;
    want.t2 = 160;
    want.t3 = 20;
    want.t4 = 170;
    want.t5 = 30;
    want.StopBit = "2";
    want.isUseComPort = false;
    want.isUseRadio = true;
    want.TCPIP = "10.0.0.7";
    want.TCPPort = 47010;
    EXPECT_EQ(std::get<LinkSettings>(parsed), want);
}

// A round trip at the edges of the accepted ranges: 0 and 2147483647 for time-outs, 1 for the TCP
// port. The two text checks in between pin the form itself, so that two conversions with matching
// errors cannot cancel out.
TEST(PortForm, ShowsTheChannelsSettingsAndReadsThemBack) {
    LinkSettings s;
    s.ComPort = "/dev/ttyACM0";
    s.t1 = 0;
    s.t5 = 2147483647;
    s.StopBit = "1.5";
    s.isUseComPort = false;
    s.TCPIP = "board.local";
    s.TCPPort = 1;
    const PortForm form = PortFormOf(s);
    EXPECT_EQ(form.Timeouts[4], "2147483647");
    EXPECT_EQ(form.TCPPort, "1");
    const auto parsed = ParsePortForm(form);
    ASSERT_TRUE(std::holds_alternative<LinkSettings>(parsed));
    EXPECT_EQ(std::get<LinkSettings>(parsed), s);
}

struct BadField {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*spoil)(PortForm&);
    PortField field;
    const char* shown; // the rejected text as the message quotes it
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadField& c, std::ostream* os) {
    *os << c.name;
}

class PortFormRejects : public ::testing::TestWithParam<BadField> {};

// Only what spoil changes differs from a form known to pass, so the notice can be traced to that
// change. The message must contain both the label of the field and the rejected text.
TEST_P(PortFormRejects, TheFirstBadFieldWithItsLabel) {
    PortForm form = GoodForm();
    GetParam().spoil(form);
    const auto parsed = ParsePortForm(form);
    ASSERT_TRUE(std::holds_alternative<PortNotice>(parsed));
    const PortNotice& notice = std::get<PortNotice>(parsed);
    EXPECT_FALSE(notice.success);
    EXPECT_EQ(notice.title, "Ошибка");
    EXPECT_EQ(notice.field, GetParam().field);
    EXPECT_TRUE(notice.text.contains(PortFieldLabel(GetParam().field)))
        << notice.text.toStdString();
    // An empty field is looked for as its empty quotes «», because every text contains the empty
    // string and such a check could not fail.
    EXPECT_TRUE(notice.text.contains(QString::fromUtf8(GetParam().shown)))
        << notice.text.toStdString();
}

// The numeric cases sit just outside the limits: 2147483648 is one more than the largest int,
// 65536 one more than the largest port, and 0 one less than the smallest port.
INSTANTIATE_TEST_SUITE_P(
    Fields, PortFormRejects,
    ::testing::Values(
        BadField{"LettersInT1", [](PortForm& f) { f.Timeouts[0] = "1O0"; }, PortField::T1, "1O0"},
        BadField{"EmptyT2", [](PortForm& f) { f.Timeouts[1] = ""; }, PortField::T2, "«»"},
        BadField{"NegativeT3", [](PortForm& f) { f.Timeouts[2] = "-5"; }, PortField::T3, "-5"},
        BadField{"FractionT4", [](PortForm& f) { f.Timeouts[3] = "2.5"; }, PortField::T4, "2.5"},
        BadField{"TooBigT5", [](PortForm& f) { f.Timeouts[4] = "2147483648"; }, PortField::T5,
                 "2147483648"},
        BadField{"ThreeStopBits", [](PortForm& f) { f.StopBit = "3"; }, PortField::StopBit, "3"},
        BadField{"PortZero", [](PortForm& f) { f.TCPPort = "0"; }, PortField::TCPPort, "0"},
        BadField{"PortTooBig", [](PortForm& f) { f.TCPPort = "65536"; }, PortField::TCPPort,
                 "65536"},
        BadField{"PortNotANumber", [](PortForm& f) { f.TCPPort = "47009a"; }, PortField::TCPPort,
                 "47009a"},
        BadField{"EarlierFieldFirst",
                 [](PortForm& f) {
                     // The port is spoiled first, yet T2 is expected: the order in which fields
                     // are checked decides which one is reported, not the order in which they went
                     // bad.
                     f.TCPPort = "x";
                     f.Timeouts[1] = "y";
                 },
                 PortField::T2, "y"}),
    [](const auto& info) { return std::string(info.param.name); });

// A channel on a settings file in a fresh folder, with TCP time-outs and a number of TCP boards
// at a time the form never carries.
class PortApplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set on the channel only. The form's settings arrive without these values, so an apply
        // that simply overwrote the channel's settings would lose them and fail the comparison
        // with Expected.
        channel.Settings().TCPConnectTimeout = 700;
        channel.Settings().TCPReadTimeout = 900;
        channel.Settings().TCPJobs = 12;
    }
    // Applies under the lock and checks the channel is left closed.
    PortNotice Apply(const LinkSettings& fromForm) {
        // Held until the return, so the check that the channel is closed is also made under the
        // lock.
        const auto held = channel.Lock();
        const PortNotice notice = ApplyPortSettings(channel, held, profile, fromForm);
        EXPECT_FALSE(channel.IsOpen());
        return notice;
    }
    // The form's settings as they must be in the channel and the file.
    static LinkSettings Expected(LinkSettings fromForm) {
        fromForm.TCPConnectTimeout = 700;
        fromForm.TCPReadTimeout = 900;
        fromForm.TCPJobs = 12;
        return fromForm;
    }
    // The thirteen keys of the dialog; TCPJobs, the operator's own, is never written.
    void ExpectSaved(LinkSettings want) {
        // Reads the file back instead of asking the channel, so this proves what reached the disk.
        const IniDocument doc = profile.Load();
        EXPECT_EQ(doc.Keys("Param1").size(), 13);
        // The channel holds 12, but with no such key in the file the reader falls back to the
        // default.
        want.TCPJobs = kDefaultTCPJobs;
        EXPECT_EQ(ReadLinkSettings(doc, 1), want);
    }

    // Declared before the profile, whose path is built from it; members are destroyed in reverse
    // order, so the folder goes last.
    QTemporaryDir dir;
    ProfileFile profile{dir.filePath("ornivel.ini")};
    LinkChannel channel{1, QString()};
};

// The name selects the endpoint inside the test body, since device paths and port numbers exist
// only once the test runs.
struct Target {
    const char* name;
    bool reachable;
};

void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

// PortApplyTest already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PortApplyTargets : public PortApplyTest, public ::testing::WithParamInterface<Target> {};

TEST_P(PortApplyTargets, SavesEveryKeyThenTriesThePort) {
    PtyPair pty;
    ASSERT_TRUE(pty.Made());
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    quint16 closedPort = 0;
    {
        // Takes a free port from the system and gives it up at the end of the block, which leaves
        // a number that nobody listens on.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }
    const std::string name = GetParam().name;
    LinkSettings form = std::get<LinkSettings>(ParsePortForm(GoodForm()));
    form.isUseRadio = false;
    form.TCPIP = "127.0.0.1";
    if (name == "Pty") {
        form.isUseComPort = true;
        form.ComPort = pty.DevicePath();
    } else if (name == "MissingSerialPort") {
        form.isUseComPort = true;
        form.ComPort = dir.filePath("no-such-tty");
    } else if (name == "PortNotChosen") {
        form.isUseComPort = true;
        form.ComPort = QString::fromUtf8(kPortNotChosen);
    } else if (name == "ListeningTcp") {
        form.TCPPort = listening.serverPort();
    } else {
        form.TCPPort = closedPort;
    }

    const PortNotice notice = Apply(form);

    EXPECT_EQ(notice.success, GetParam().reachable);
    EXPECT_EQ(notice.title, GetParam().reachable ? "Внимание" : "Ошибка");
    EXPECT_EQ(notice.text, GetParam().reachable ? kOk : kNoAccess);
    // Checked for unreachable targets too: a port that fails to open does not undo the settings.
    EXPECT_EQ(channel.Settings(), Expected(form));
    ExpectSaved(Expected(form));
    if (name == "ListeningTcp") {
        ASSERT_TRUE(listening.waitForNewConnection(kSignalWaitMs));
        std::unique_ptr<QTcpSocket> peer(listening.nextPendingConnection());
        // The try must have ended its connection. The state is looked at first because
        // waitForDisconnected returns false for a socket that is already unconnected.
        EXPECT_TRUE(peer->state() == QAbstractSocket::UnconnectedState ||
                    peer->waitForDisconnected(kSignalWaitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, PortApplyTargets,
                         ::testing::Values(Target{"Pty", true}, Target{"MissingSerialPort", false},
                                           Target{"PortNotChosen", false},
                                           Target{"ListeningTcp", true},
                                           Target{"ClosedTcpPort", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortApplyTest, ARefusedSaveIsReportedAndNothingIsTried) {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    LinkSettings form = std::get<LinkSettings>(ParsePortForm(GoodForm()));
    // The target is a live listener, so any attempt to try the port would leave a connection in
    // its queue.
    form.TCPIP = "127.0.0.1";
    form.TCPPort = listening.serverPort();
    // The parent folder does not exist, so the file cannot be created.
    ProfileFile nowhere(dir.filePath("missing-folder/ornivel.ini"));
    const auto held = channel.Lock();
    const PortNotice notice = ApplyPortSettings(channel, held, nowhere, form);
    EXPECT_FALSE(notice.success);
    EXPECT_EQ(notice.title, "Ошибка");
    EXPECT_TRUE(notice.text.startsWith(
        QStringLiteral("Настройки порта не сохранены.\nНе удаётся записать файл настроек ") +
        nowhere.Path()))
        << notice.text.toStdString();
    // No waiting is needed: a local connect that had completed would already be queued here.
    EXPECT_FALSE(listening.waitForNewConnection(0));
    EXPECT_FALSE(QFile::exists(nowhere.Path()));
}

TEST(ChannelLockWait, RunsAtOnceWhenTheLockIsFree) {
    LinkChannel channel{1, QString()};
    ChannelLockWait wait(channel);
    // The spies are attached before Run, which may emit its signals before it returns, as the Done
    // count below requires.
    QSignalSpy busy(&wait, &ChannelLockWait::Busy);
    QSignalSpy done(&wait, &ChannelLockWait::Done);
    bool ran = false;
    // Storing owns_lock shows in one flag both that the job ran and that it ran with the lock
    // held.
    wait.Run([&](const std::unique_lock<std::mutex>& held) { ran = held.owns_lock(); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(wait.Waiting());
    // The lock is released again.
    EXPECT_TRUE(channel.TryLock().owns_lock());
}

TEST(ChannelLockWait, WaitsForAWorkerPassWithoutTouchingTheChannel) {
    LinkChannel channel{1, QString()};
    HeldPass pass(channel);
    ChannelLockWait wait(channel);
    QSignalSpy busy(&wait, &ChannelLockWait::Busy);
    QSignalSpy done(&wait, &ChannelLockWait::Done);
    wait.Run([&](const auto&) { channel.Settings().ComPort = "ttyS9"; });
    EXPECT_EQ(busy.count(), 1);
    EXPECT_TRUE(wait.Waiting());
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(pass.Release());
    // Waiting on the spy runs the event loop, which lets the pending wait notice that the lock has
    // become free.
    ASSERT_TRUE(done.wait(kSignalWaitMs));
    EXPECT_EQ(channel.Settings().ComPort, "ttyS9");
    EXPECT_FALSE(wait.Waiting());
}

TEST(ChannelLockWait, ACancelledWaitNeverRuns) {
    LinkChannel channel{1, QString()};
    HeldPass pass(channel);
    ChannelLockWait wait(channel);
    QSignalSpy done(&wait, &ChannelLockWait::Done);
    bool ran = false;
    wait.Run([&](const auto&) { ran = true; });
    wait.Cancel();
    EXPECT_FALSE(wait.Waiting());
    // Released only after the cancel, so a job that still ran would have come from a wait that was
    // no longer wanted.
    EXPECT_TRUE(pass.Release());
    // Several poll intervals with the lock free.
    EXPECT_FALSE(done.wait(int(4 * ChannelLockWait::kPollInterval.count())));
    // Checked apart from Done, to catch a job that ran without its signal.
    EXPECT_FALSE(ran);
}

} // namespace
