// The dispatcher's rules, pass by pass: which boards a request goes to, what is cleared when,
// what the window is told, and that a failed write spoils only its own request. The boards are
// scripted transports, each board's channel its own; the window is a host on the test's thread.
// Boards on different ports are served side by side, so what each board went through is logged
// on its own and the logs of a pass are put in list order.

#include "link/Dispatcher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/LinkChannel.h"
#include "messages/TaggedText.h"
#include "registry/BoardList.h"
#include "registry/LinkTargets.h"
#include "support/ScriptedTransport.h"

using namespace ornivel;
using ornivel::test::ScriptedTransport;
using ornivel::test::TransportScript;

namespace {

// Every open, close, pause and written frame of one test, in order. Bytes written one after
// another make one "write" entry.
class EventLog {
public:
    void Event(const QString& line) {
        events_.append(line);
        writing_ = false;
    }
    void Byte(std::uint8_t b) {
        const QString hex = QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        if (writing_)
            events_.last() += u' ' + hex;
        else
            events_.append(QStringLiteral("write ") + hex);
        writing_ = true;
    }
    const QStringList& Events() const { return events_; }

private:
    QStringList events_;
    bool writing_ = false;
};

// One board that cannot be reached, or one whose line breaks after a few bytes.
TransportScript Unreachable(const QString& port) {
    TransportScript s;
    s.unreachable = {port};
    return s;
}

TransportScript FailingAfter(const QString& port, int bytes) {
    TransportScript s;
    s.failingEndpoint = port;
    s.failAfter = bytes;
    return s;
}

// A transport whose opens, closes and bytes go to the log.
std::unique_ptr<ScriptedTransport> LoggedTransport(EventLog& log) {
    auto t = std::make_unique<ScriptedTransport>();
    t->onEvent = [&log](const QString& event) { log.Event(event); };
    t->onByte = [&log](std::uint8_t b) { log.Byte(b); };
    return t;
}

// The window: a board list in a settings file, the boards chosen, an editor.
class FakeHost : public DispatchHost {
public:
    explicit FakeHost(const BoardList& list)
        : list_(list) {}

    DispatchSnapshot TakeSnapshot() override {
        ++snapshots;
        DispatchSnapshot s;
        s.selection = selection;
        s.targets = BoardTargetsOf(list_, selection);
        s.address = address;
        s.brightness = brightness;
        if (editorWindow)
            s.editor = ActiveEditor{editorWindow.get(), message};
        if (adjust)
            adjust(s);
        return s;
    }
    void ShowStatus(const QString& text) override { statuses.append(text); }
    void ShowSummary(const QString& text) override { summaries.append(text); }
    void ShowProgress(const DispatchProgress& p) override {
        if (onProgress)
            onProgress(p);
        if (p.outcome == BoardOutcome::Serving) {
            served.push_back(p.boardNumber);
            if (closeEditorWhileServing)
                editorWindow.reset();
        } else {
            outcomes.push_back(p.outcome);
            finished.push_back(p.boardNumber);
        }
        progressTexts.append(DispatchProgressText(p));
    }
    MessageSink* EditorSink(QObject* window) override {
        return window == editorWindow.get() ? &editor : nullptr;
    }

    BoardSelection selection = BoardSelection::All();
    std::uint8_t address = 1;
    int brightness = 250;
    Message message;
    std::unique_ptr<QObject> editorWindow = std::make_unique<QObject>();
    bool closeEditorWhileServing = false;
    std::function<void(const DispatchProgress&)> onProgress;
    std::function<void(DispatchSnapshot&)> adjust;
    MessageBuilder editor;

    int snapshots = 0;
    QStringList statuses;
    QStringList summaries;
    std::vector<int> served;
    std::vector<BoardOutcome> outcomes;
    std::vector<int> finished; // the boards of outcomes
    QStringList progressTexts;

private:
    const BoardList& list_;
};

Message Plain(const QString& text) {
    Message m;
    for (const QChar c : text)
        m.push_back(MessageChar::Plain(c.unicode()));
    return m;
}

// Three serial boards in the file in the order 7, 2, 5 (list order is file order), board 2 a
// text screen with no name, each with its own Bluetooth name.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        ProfileFile profile(dir.filePath(QStringLiteral("Ornivel.ini")));
        for (const auto& [number, port, type, name] :
             {std::tuple{7, "ttyA", kRunningString, "Склад"},
              std::tuple{2, "ttyB", kTextScreen, ""},
              std::tuple{5, "ttyC", kRunningString, "Цех"}}) {
            const QString section = BoardSection(number);
            profile.WriteString(section, QStringLiteral("Name"), QString::fromUtf8(name));
            profile.WriteInteger(section, QStringLiteral("Type"), type);
            profile.WriteInteger(section, QStringLiteral("Mode"), kModeSerial);
            profile.WriteString(section, QStringLiteral("ComPort"), QString::fromLatin1(port));
            profile.WriteString(section, QStringLiteral("NameBlueTooth"),
                                QStringLiteral("bt%1").arg(number));
            profile.WriteString(section, QStringLiteral("PassBlueTooth"), QStringLiteral("pw"));
            profile.WriteBool(section, QStringLiteral("IsVisibleb"), number == 2);
        }
        list.emplace(profile);
        list->LoadBoards();
        host.emplace(*list);
        host->message = Plain(QStringLiteral("A\rB"));
        channel.emplace(1, QString(), LinkBackends{LoggedTransport(log), LoggedTransport(log)});
        dispatcher.emplace(*channel, requests, *host, UiHandOver::Create(&context),
                           [this](const LinkSettings& settings) { return BoardChannel(settings); });
    }

    // A board's own channel on scripted transports, logging to a log of its own.
    std::unique_ptr<LinkChannel> BoardChannel(const LinkSettings& settings) {
        const std::lock_guard lock(logsMutex);
        EventLog& own = *boardLogs.emplace_back(std::make_unique<EventLog>());
        auto serial = LoggedTransport(own);
        serial->script = script;
        serial->onEvent = [this, &own](const QString& event) {
            own.Event(event);
            if (onBoardEvent)
                onBoardEvent(event);
        };
        auto tcp = LoggedTransport(own);
        tcp->script = script;
        auto made = std::make_unique<LinkChannel>(1, settings,
                                                  LinkBackends{std::move(serial), std::move(tcp)});
        made->SetPause([&own](std::chrono::milliseconds ms) {
            own.Event(QStringLiteral("pause %1").arg(ms.count()));
        });
        return made;
    }

    // One pass; the boards' logs then join the test's log in list order.
    void Pass() {
        dispatcher->ProcessRequests();
        std::vector<std::unique_ptr<EventLog>> logs;
        {
            const std::lock_guard lock(logsMutex);
            logs.swap(boardLogs);
        }
        std::stable_sort(logs.begin(), logs.end(), [this](const auto& a, const auto& b) {
            return ListPlace(*a) < ListPlace(*b);
        });
        for (const auto& own : logs)
            for (const QString& e : own->Events())
                log.Event(e);
    }

    // Where the board a log is of stands in the list: by the port its first event names.
    int ListPlace(const EventLog& own) const {
        const QStringList ports{"ttyA", "ttyB", "ttyC"};
        if (own.Events().isEmpty())
            return int(ports.size());
        for (int i = 0; i < ports.size(); ++i)
            if (own.Events().front().endsWith(ports[i]))
                return i;
        return int(ports.size());
    }

    // The boards the window was told of, and their outcomes, in list order (boards on
    // different ports finish in any order).
    std::vector<int> ServedInListOrder() const { return InListOrder(host->served); }
    std::vector<BoardOutcome> OutcomesInListOrder() const {
        std::vector<std::pair<int, BoardOutcome>> byPlace;
        for (std::size_t i = 0; i < host->outcomes.size(); ++i)
            byPlace.emplace_back(PlaceOfBoard(host->finished[i]), host->outcomes[i]);
        std::stable_sort(byPlace.begin(), byPlace.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<BoardOutcome> out;
        for (const auto& [place, outcome] : byPlace)
            out.push_back(outcome);
        return out;
    }
    static int PlaceOfBoard(int number) {
        const std::vector<int> order{7, 2, 5};
        return int(std::find(order.begin(), order.end(), number) - order.begin());
    }
    static std::vector<int> InListOrder(std::vector<int> numbers) {
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](int a, int b) { return PlaceOfBoard(a) < PlaceOfBoard(b); });
        return numbers;
    }

    void Raise(const std::vector<Request>& raised) {
        for (const Request r : raised)
            requests.Raise(r);
    }
    std::vector<Request> Raised() {
        std::vector<Request> out;
        for (const Request r : kRequestsByPrecedence)
            if (requests.IsPending(r))
                out.push_back(r);
        return out;
    }

    QTemporaryDir dir;
    std::optional<BoardList> list;
    std::optional<FakeHost> host;
    EventLog log;
    TransportScript script; // how every board behaves; each is on a serial line
    std::function<void(const QString&)> onBoardEvent; // on the board's worker thread
    std::mutex logsMutex;
    std::vector<std::unique_ptr<EventLog>> boardLogs; // of the pass under way
    std::optional<LinkChannel> channel;
    PendingRequests requests;
    QObject context;
    std::optional<Dispatcher> dispatcher;
};

// "10 40", the name and the password "pw" each with CR LF and zeros to 31 bytes, the flag.
QString BlueToothFrame(const QByteArray& name, char flag) {
    const QByteArray f = QByteArray::fromHex("1040") + name + "\r\n" +
                         QByteArray(29 - name.size(), 0) + "pw\r\n" + QByteArray(27, 0) + flag +
                         QByteArray::fromHex("10FE");
    return QStringLiteral("write ") + QString::fromLatin1(f.toHex(' ').toUpper());
}

const QString kTextTo0 = QStringLiteral("write 10 21 41 42 10 FE");       // running string
const QString kTextTo1 = QStringLiteral("write 10 21 41 0D 0A 42 10 FE"); // text screen
const QString kOpenA = QStringLiteral("open ttyA");
const QString kOpenB = QStringLiteral("open ttyB");
const QString kOpenC = QStringLiteral("open ttyC");
const QString kClose = QStringLiteral("close");
const QString kPass = QStringLiteral("-- next pass");

struct PassCase {
    const char* name;
    std::vector<Request> raised;
    BoardSelection selection;
    int passes;
    QStringList events; // a "write ...*" entry matches any frame that starts so
    std::vector<Request> left;
    std::vector<int> served;
    std::vector<BoardOutcome> outcomes;
    QStringList statuses;
    bool editor = true;
    TransportScript script = {};
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class PassCases : public DispatcherTest, public ::testing::WithParamInterface<PassCase> {};

using enum Request;
using enum BoardOutcome;

const PassCase kPassCases[] = {
    {"NoRequestTouchesNothing", {}, BoardSelection::All(), 1, {}, {}, {}, {}, {}},
    {"SendToAllBoardsInListOrder",
     {SendData},
     BoardSelection::All(),
     1,
     {kOpenA, kTextTo0, kClose, kOpenB, kTextTo1, kClose, kOpenC, kTextTo0, kClose},
     {},
     {7, 2, 5},
     {Done, Done, Done},
     {}},
    {"ASetIsServedInListOrderThenCleared",
     {SendData, SendTime},
     BoardSelection::Set({5, 7}),
     2,
     {kOpenA, kTextTo0, kClose, kOpenC, kTextTo0, kClose, kPass},
     {},
     {7, 5},
     {Done, Done},
     {}},
    {"OneRequestPerPassOnABoardTab",
     {SendData, SendTime},
     BoardSelection::One(2),
     3,
     {kOpenB, kTextTo1, kClose, kPass, kOpenB, "write 10 F7*", kClose, kPass},
     {},
     {2, 2},
     {Done, Done},
     {}},
    {"OnAllBoardsOnlyTheFirstRequestIsServed",
     {SendData, SendTime},
     BoardSelection::All(),
     2,
     {kOpenA, kTextTo0, kClose, kOpenB, kTextTo1, kClose, kOpenC, kTextTo0, kClose, kPass},
     {},
     {7, 2, 5},
     {Done, Done, Done},
     {}},
    {"ATabOfNoBoardServesAndClearsNothing",
     {SendTime, SendBright},
     BoardSelection::One(3),
     1,
     {},
     {SendTime, SendBright},
     {},
     {},
     {}},
    {"BrightnessSettlesBeforeTheLineCloses",
     {SendBright},
     BoardSelection::One(5),
     1,
     {kOpenC, "write 10 11 FA AF 10 FE", "pause 100", kClose},
     {},
     {5},
     {Done},
     {}},
    {"BlueToothSendsEachBoardItsOwnSettings",
     {SendBlueTooth},
     BoardSelection::All(),
     1,
     {kOpenA, BlueToothFrame("bt7", 0), "pause 100", kClose, kOpenB, BlueToothFrame("bt2", 1),
      "pause 100", kClose, kOpenC, BlueToothFrame("bt5", 0), "pause 100", kClose},
     {},
     {7, 2, 5},
     {Done, Done, Done},
     {kBlueToothSavedText, kBlueToothSavedText, kBlueToothSavedText}},
    {"BlueToothToAnUnreachableBoard",
     {SendBlueTooth},
     BoardSelection::One(2),
     1,
     {"unreachable ttyB"},
     {},
     {2},
     {NotReached},
     {kBlueToothNotSavedText},
     true,
     Unreachable("ttyB")},
    {"AnUnreachableBoardIsSkipped",
     {SendData},
     BoardSelection::All(),
     1,
     {"unreachable ttyA", kOpenB, kTextTo1, kClose, kOpenC, kTextTo0, kClose},
     {},
     {7, 2, 5},
     {NotReached, Done, Done},
     {},
     true,
     Unreachable("ttyA")},
    {"AFailedWriteSpoilsOnlyItsOwnBoard",
     {SendData},
     BoardSelection::All(),
     1,
     {kOpenA, "write 10 21", kClose, kOpenB, kTextTo1, kClose, kOpenC, kTextTo0, kClose},
     {},
     {7, 2, 5},
     {WriteFailed, Done, Done},
     {},
     true,
     FailingAfter("ttyA", 2)},
    {"AFailedBlueToothWriteIsNotReportedAsSaved",
     {SendBlueTooth},
     BoardSelection::One(7),
     1,
     {kOpenA, "write 10 40", kClose, "pause 100"},
     {},
     {7},
     {WriteFailed},
     {kBlueToothNotSavedText},
     true,
     FailingAfter("ttyA", 2)},
    {"NoEditorOpensAndClosesButWritesNothing",
     {SendData},
     BoardSelection::One(7),
     1,
     {kOpenA, kClose},
     {},
     {7},
     {NoEditor},
     {},
     false},
};

INSTANTIATE_TEST_SUITE_P(Dispatcher, PassCases, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_P(PassCases, ServesAsTheRulesSay) {
    const PassCase& c = GetParam();
    script = c.script;
    host->selection = c.selection;
    if (!c.editor)
        host->editorWindow.reset();
    Raise(c.raised);
    for (int pass = 0; pass < c.passes; ++pass) {
        if (pass > 0)
            log.Event(kPass);
        Pass();
    }

    const QStringList& got = log.Events();
    ASSERT_EQ(got.size(), c.events.size()) << got.join(u'\n').toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) {
        const QString& want = c.events[i];
        const bool match =
            want.endsWith(u'*') ? got[i].startsWith(want.chopped(1)) : got[i] == want;
        EXPECT_TRUE(match) << i << ": " << got[i].toStdString() << " vs " << want.toStdString();
    }
    EXPECT_EQ(Raised(), c.left);
    EXPECT_EQ(ServedInListOrder(), c.served);
    EXPECT_EQ(OutcomesInListOrder(), c.outcomes);
    EXPECT_EQ(host->statuses, c.statuses);
    EXPECT_EQ(host->snapshots == 0, c.raised.empty());
}

TEST_F(DispatcherTest, ReadsEveryBoardIntoTheEditorWhichKeepsTheLastAnswerWhole) {
    script.replies = {{"ttyA", QByteArray::fromHex("1021 41 10FE")},
                      {"ttyC", QByteArray::fromHex("1021 43 FFB1 10FE")}}; // board 2 is mute
    host->message = Plain(QStringLiteral("old"));
    host->editor.InsertText(QStringLiteral("old"));
    requests.Raise(GetData);
    Pass();
    EXPECT_EQ(OutcomesInListOrder(), (std::vector{Done, NoReply, Done}));
    // The boards answer side by side: the editor holds the answer that came last, whole.
    Message fromC = Plain(QStringLiteral("C"));
    fromC.push_back(MessageChar::Effect(0xB1));
    const Message& got = host->editor.Result();
    EXPECT_TRUE(got == fromC || got == Plain(QStringLiteral("A")))
        << ToTaggedText(got).toStdString();
    EXPECT_FALSE(requests.IsPending(GetData));
}

TEST_F(DispatcherTest, AReadBackForAnEditorClosedMeanwhileIsDroppedAndSaid) {
    script.replies = {{"ttyA", QByteArray::fromHex("1021 41 10FE")}};
    host->selection = BoardSelection::One(7);
    host->editor.InsertText(QStringLiteral("other"));
    host->closeEditorWhileServing = true;
    requests.Raise(GetData);
    Pass();
    EXPECT_EQ(host->outcomes, std::vector{EditorClosed});
    EXPECT_EQ(host->editor.Result(), Plain(QStringLiteral("other")));
}

TEST_F(DispatcherTest, ABrokenReplyLeavesThePartReceived) {
    script.replies = {{"ttyA", QByteArray::fromHex("1021 41 42")}};
    host->selection = BoardSelection::One(7);
    requests.Raise(GetData);
    Pass();
    EXPECT_EQ(host->outcomes, std::vector{ReplyBrokeOff});
    EXPECT_EQ(host->editor.Result(), Plain(QStringLiteral("AB")));
    EXPECT_EQ(host->progressTexts.last(),
              QStringLiteral("Табло «Склад»: ответ табло оборвался, получена часть сообщения"));
}

TEST_F(DispatcherTest, ProgressNamesTheBoardAndItsPlaceInTheRequest) {
    script.unreachable = {"ttyB"};
    requests.Raise(SendTime);
    Pass();
    // Each board's place in list order; the boards themselves in the order they start and end.
    const QStringList perBoard[] = {
        {"Табло «Склад» (1 из 3): отправка времени…",
         "Табло «Склад» (1 из 3): отправка времени: готово"},
        {"Табло 2 (2 из 3): отправка времени…", "Табло 2 (2 из 3): нет связи"},
        {"Табло «Цех» (3 из 3): отправка времени…",
         "Табло «Цех» (3 из 3): отправка времени: готово"}};
    ASSERT_EQ(host->progressTexts.size(), 6) << host->progressTexts.join(u'\n').toStdString();
    for (const QStringList& board : perBoard) {
        const qsizetype before = host->progressTexts.indexOf(board[0]);
        const qsizetype after = host->progressTexts.indexOf(board[1]);
        EXPECT_GE(before, 0) << board[0].toStdString();
        EXPECT_GT(after, before) << board[1].toStdString();
    }
    EXPECT_EQ(host->summaries, QStringList{"Время отправлено 2 из 3; нет связи: табло 2"});
}

TEST_F(DispatcherTest, AWindowThatIsGoneIsNotAskedAnything) {
    requests.Raise(SendData);
    auto handOver = UiHandOver::Create(&context);
    handOver->Close();
    Dispatcher closed(*channel, requests, *host, handOver);
    closed.ProcessRequests();
    EXPECT_EQ(host->snapshots, 0);
    EXPECT_TRUE(log.Events().isEmpty());
    EXPECT_TRUE(requests.IsPending(SendData));
}

// Each board takes the first flag raised when its turn comes: a message raised while the first
// board gets the time goes to the boards after it (here all on one port, served in turn).
TEST_F(DispatcherTest, EachBoardTakesTheFirstRequestRaisedWhenItsTurnComes) {
    requests.Raise(SendTime);
    host->adjust = [](DispatchSnapshot& s) {
        for (BoardTarget& t : s.targets)
            t.link.ComPort = QStringLiteral("ttyA");
    };
    onBoardEvent = [&](const QString& event) {
        if (event == kClose && !requests.IsPending(SendData))
            requests.Raise(SendData);
    };
    Pass();
    QStringList frames;
    for (const QString& e : log.Events())
        if (e.startsWith(u"write "))
            frames.append(e.startsWith(u"write 10 F7") ? e.left(11) : e); // the clock varies
    EXPECT_EQ(frames, (QStringList{"write 10 F7", kTextTo1, kTextTo0}));
    EXPECT_TRUE(Raised().empty());
}

// From its first board to its last, the pass holds the channel: nothing else can take it
// between two boards.
TEST_F(DispatcherTest, ThePassHoldsTheChannelFromItsFirstBoardToItsLast) {
    std::vector<bool> freeDuringPass;
    host->onProgress = [&](const DispatchProgress&) {
        std::thread other([&] { freeDuringPass.push_back(channel->TryLock().owns_lock()); });
        other.join();
    };
    requests.Raise(SendBright);
    Pass();
    EXPECT_EQ(freeDuringPass, std::vector<bool>(6, false)); // before and after each of 3 boards
    EXPECT_TRUE(channel->TryLock().owns_lock());
}

// The observer hears of each board once, as it finishes, with its outcome class and the pass it
// belongs to.
TEST_F(DispatcherTest, TheObserverHearsOfEachBoardOnce) {
    script.unreachable = {"ttyB"};
    std::mutex mutex;
    std::map<int, BoardResult> heard;
    dispatcher->SetObserver([&](const BoardResult& r) {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(heard.emplace(r.boardNumber, r).second) << r.boardNumber;
    });
    requests.Raise(SendData);
    Pass();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[7].outcome, OutcomeClass::Done);
    EXPECT_EQ(heard[2].outcome, OutcomeClass::Unreachable);
    EXPECT_EQ(heard[5].outcome, OutcomeClass::Done);
    EXPECT_EQ(heard[7].passId, heard[2].passId);
    EXPECT_EQ(heard[7].message, host->message);
    EXPECT_EQ(heard[7].link, QStringLiteral("ttyA"));
    EXPECT_EQ(RequestKindName(heard[5].request), QStringLiteral("send"));
    EXPECT_GT(heard[5].bytesSent, 0);

    // A request withdrawn while the window was read: nothing is served, nobody hears of it.
    heard.clear();
    requests.Raise(SendBlueTooth);
    host->adjust = [&](DispatchSnapshot&) { requests.Clear(SendBlueTooth); };
    host->outcomes.clear();
    Pass();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log.Events().filter(QStringLiteral("10 40")).isEmpty());
    EXPECT_TRUE(host->outcomes.empty());
}

// The check connects to each board and leaves it, writing nothing; it comes after every request
// pending, and its summary counts the boards reached.
TEST_F(DispatcherTest, TheCheckWritesNothingAndWaitsForEveryRequest) {
    script.unreachable = {"ttyB"};
    requests.RaiseCheck();
    Pass();
    EXPECT_EQ(log.Events(), (QStringList{kOpenA, kClose, "unreachable ttyB", kOpenC, kClose}));
    EXPECT_EQ(OutcomesInListOrder(), (std::vector{Done, NotReached, Done}));
    EXPECT_TRUE(host->progressTexts.contains(QStringLiteral("Табло «Склад» (1 из 3): на связи")))
        << host->progressTexts.join(u'\n').toStdString();
    EXPECT_TRUE(host->progressTexts.contains(QStringLiteral("Табло 2 (2 из 3): проверка связи…")));
    EXPECT_EQ(host->summaries, QStringList{"На связи 2 из 3; нет связи: табло 2"});
    EXPECT_FALSE(requests.Any());

    log = EventLog();
    host->selection = BoardSelection::One(7);
    requests.RaiseCheck();
    requests.Raise(SendTime);
    Pass();
    ASSERT_EQ(log.Events().size(), 3) << log.Events().join(u'\n').toStdString();
    EXPECT_TRUE(log.Events()[1].startsWith(QStringLiteral("write 10 F7"))) << "the request first";
    EXPECT_TRUE(requests.CheckPending());
    Pass();
    EXPECT_EQ(log.Events().mid(3), (QStringList{kOpenA, kClose}));
    EXPECT_FALSE(requests.Any()) << "one board's check is cleared as it is served";
}
