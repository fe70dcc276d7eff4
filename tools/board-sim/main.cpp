// ornivel-board-sim: a simulated board on a TCP port or a pseudo-terminal, or a fleet of them on
// loopback addresses, printing every frame it receives as one line.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include "boardsim/FrameParser.h"
#include "boardsim/SimulatedBoard.h"
#include "boardsim/SimulatedFleet.h"
#include "link/ByteStream.h"
#include "link/TextFrames.h"
#include "messages/BoardKinds.h"
#include "messages/TaggedText.h"

using ornivel::SimulatedBoard;
using ornivel::SimulatedFleet;

namespace {

// Flushes after each line because stdout to a pipe or file is block buffered; a script waiting for
// the "listening" line would otherwise not see it while the simulator runs.
void PrintLine(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Returns -1 when the option was not given, which keeps that apart from a real count of 0. Text
// that is no number, or a negative one, ends the program with exit code 2.
int Count(const QCommandLineParser& parser, const QCommandLineOption& option) {
    if (!parser.isSet(option))
        return -1;
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || n < 0) {
        std::fprintf(stderr, "ornivel-board-sim: --%s takes a count of bytes\n",
                     qPrintable(option.names().first()));
        std::exit(2);
    }
    return n;
}

// The options that make boards of a fleet misbehave, each taking a list of board numbers.
struct FleetKindOption {
    const char* name;
    SimulatedFleet::Kind kind;
    const char* help;
};
constexpr FleetKindOption kFleetKinds[] = {
    {"dead", SimulatedFleet::Kind::Dead, "Boards (1-80,95) whose connect never completes."},
    {"refuse", SimulatedFleet::Kind::Refusing, "Boards that refuse the connection."},
    {"slow", SimulatedFleet::Kind::Slow, "Boards that read only after --delay."},
    {"never-read", SimulatedFleet::Kind::NeverReading,
     "Boards that take the connection and never read."},
    {"reset", SimulatedFleet::Kind::Resetting, "Boards that reset the connection when bytes come."},
    {"trickle", SimulatedFleet::Kind::Trickling, "Boards that read one byte every --delay."},
    {"flood", SimulatedFleet::Kind::Flooding,
     "Boards that answer a read with a reply that never ends."},
};

// Exit code 2 means bad arguments, while 1 means that listening failed. Being noreturn lets
// callers use it where a value would otherwise have to be returned.
[[noreturn]] void UsageExit(const QString& what) {
    std::fprintf(stderr, "ornivel-board-sim: %s\n", qPrintable(what));
    std::exit(2);
}

// "1-80,95": board numbers from 1 to boards.
std::vector<int> BoardList(const QString& option, const QString& text, int boards) {
    std::vector<int> out;
    // For "1-80,95" the parts are "1-80", giving first 1 and last 80, and "95", where last equals
    // first. An empty text still yields one empty part, which fails the number check.
    for (const QString& part : text.split(u',')) {
        const QStringList ends = part.split(u'-');
        bool okFirst = false;
        // Starts as true for one or two ends, since toInt sets it only when there are two. "1-2-3"
        // has three and is refused here.
        bool okLast = ends.size() <= 2;
        const int first = ends.front().toInt(&okFirst);
        const int last = ends.size() == 2 ? ends.back().toInt(&okLast) : first;
        if (!okFirst || !okLast || first < 1 || last < first || last > boards)
            UsageExit(QStringLiteral("--%1 takes board numbers from 1 to %2 such as 1-80,95, "
                                     "not '%3'")
                          .arg(option)
                          .arg(boards)
                          .arg(part));
        for (int n = first; n <= last; ++n)
            out.push_back(n);
    }
    return out;
}

// What a board stores for a message given as tagged text: a text frame's body.
QByteArray StoredBody(const QString& tagged) {
    // The message is encoded as a complete text frame and then parsed back, so the body comes from
    // the same encoder that SendText uses and no second encoder is needed. Bad tagged text ends
    // the program through UsageExit.
    ornivel::BufferSink frame;
    try {
        ornivel::SendText(frame, ornivel::ParseTaggedText(tagged), ornivel::kDefaultAddress,
                          ornivel::kTextScreen);
    } catch (const ornivel::TaggedTextError& e) {
        UsageExit(QStringLiteral("--stored: %1").arg(QString::fromUtf8(e.what())));
    }
    ornivel::FrameParser parser;
    const std::vector<ornivel::BoardFrame> frames = parser.Feed(frame.Bytes());
    // Only the first frame's body is kept; if the parser found no complete frame, the stored
    // message is empty.
    return frames.empty() ? QByteArray() : frames.front().data;
}

int RunFleet(QCoreApplication& app, const QCommandLineParser& parser,
             const QCommandLineOption& fleet, const QCommandLineOption& first,
             const QCommandLineOption& port, const QCommandLineOption& delay,
             const QCommandLineOption& stored) {
    SimulatedFleet::Setup setup;
    // Shared by the conversions below, so each result must be checked before the next one
    // overwrites it.
    bool ok = false;
    setup.boards = parser.value(fleet).toInt(&ok);
    if (!ok || setup.boards < 1 || setup.boards > 65536)
        UsageExit(QStringLiteral("--fleet takes a number of boards from 1 to 65536"));
    setup.first = QHostAddress(parser.value(first));
    // Text that is not an address gives a null QHostAddress, whose protocol is not IPv4, so this
    // refuses it together with IPv6 and non-loopback addresses.
    if (setup.first.protocol() != QAbstractSocket::IPv4Protocol || !setup.first.isLoopback())
        UsageExit(QStringLiteral("--first takes a loopback address such as 127.1.0.1"));
    setup.port = quint16(parser.value(port).toUInt(&ok));
    // Reads the number again at full width, because the cast above wraps: 70000 would become 4464
    // and look valid.
    if (!ok || parser.value(port).toUInt() > 65535)
        UsageExit(QStringLiteral("bad --port"));
    const int delayMs = parser.value(delay).toInt(&ok);
    if (!ok || delayMs < 0)
        UsageExit(QStringLiteral("--delay takes milliseconds"));
    setup.delay = std::chrono::milliseconds(delayMs);
    if (parser.isSet(stored))
        setup.stored = StoredBody(parser.value(stored));
    // Runs after the board count has been checked, as BoardList uses it as the upper limit. A
    // board named under two options gets the kind that comes later in kFleetKinds, whatever the
    // order on the command line: with --dead 3 --flood 3, board 3 floods.
    for (const FleetKindOption& k : kFleetKinds) {
        const QString name = QString::fromLatin1(k.name);
        if (parser.isSet(name))
            for (const int n : BoardList(name, parser.value(name), setup.boards))
                setup.kinds[n] = k.kind;
    }
    SimulatedFleet boards(setup);
    // Set before Start, so the printer is in place before the first connection can arrive.
    boards.SetReport(PrintLine);
    if (!boards.Start()) {
        std::fprintf(stderr, "ornivel-board-sim: %s\n", qPrintable(boards.ErrorString()));
        return 1;
    }
    // Printed only once Start has succeeded, so a script can take it as the sign to connect. The
    // port is asked of the fleet, not read from the option, because --port 0 requests any free
    // one.
    PrintLine(QStringLiteral("listening fleet %1 to %2 port %3")
                  .arg(boards.AddressOf(1), boards.AddressOf(setup.boards))
                  .arg(boards.Port()));
    // boards is a local object and lives until the event loop returns, so the fleet serves for as
    // long as exec runs.
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ornivel-board-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated board: keeps one message per display address, answers read requests, takes "
        "clock, brightness and Bluetooth frames, and prints every frame it receives as one line."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port to listen on (0: any free one)."),
                                  QStringLiteral("N"), QStringLiteral("47009"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Serve a pseudo-terminal instead of TCP."));
    const QCommandLineOption wrongAddress(QStringLiteral("wrong-address"),
                                          QStringLiteral("Answer with the wrong address."));
    const QCommandLineOption stopReply(QStringLiteral("stop-reply-after"),
                                       QStringLiteral("Send only the first N bytes of a reply."),
                                       QStringLiteral("N"));
    const QCommandLineOption closeAfter(
        QStringLiteral("close-after"),
        QStringLiteral("Close a connection (or the pseudo-terminal) after N bytes came in."),
        QStringLiteral("N"));
    const QCommandLineOption mute(QStringLiteral("mute"), QStringLiteral("Never answer."));
    parser.addOptions({port, host, pty, wrongAddress, stopReply, closeAfter, mute});
    const QCommandLineOption fleet(
        QStringLiteral("fleet"),
        QStringLiteral("Serve N boards on --port, one per loopback address from --first on."),
        QStringLiteral("N"));
    const QCommandLineOption first(QStringLiteral("first"),
                                   QStringLiteral("The address of the fleet's board 1."),
                                   QStringLiteral("ADDR"), QStringLiteral("127.1.0.1"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Slow boards wait this long before reading; "
                                                  "trickling ones between bytes (default 500)."),
                                   QStringLiteral("MS"), QStringLiteral("500"));
    const QCommandLineOption stored(QStringLiteral("stored"),
                                    QStringLiteral("The message, as tagged text, every board of "
                                                   "the fleet answers a read with."),
                                    QStringLiteral("TAGGED"));
    parser.addOptions({fleet, first, delay, stored});
    // These must be registered before parser.process, which ends the program on an option it does
    // not know.
    for (const FleetKindOption& k : kFleetKinds)
        parser.addOption(QCommandLineOption(QString::fromLatin1(k.name),
                                            QString::fromLatin1(k.help), QStringLiteral("LIST")));
    parser.process(app);
    // Fleet mode shares only --port with the single board. --host, --pty and the single board's
    // misbehaviour options are accepted by the parser but not read on this path.
    if (parser.isSet(fleet))
        return RunFleet(app, parser, fleet, first, port, delay, stored);

    ornivel::BoardMisbehaviour misbehaviour;
    misbehaviour.wrongAddress = parser.isSet(wrongAddress);
    // Stays -1 unless the option was given, so --stop-reply-after 0 remains a distinct setting.
    misbehaviour.stopReplyAfter = Count(parser, stopReply);
    misbehaviour.closeAfter = Count(parser, closeAfter);
    misbehaviour.mute = parser.isSet(mute);

    SimulatedBoard board(misbehaviour);
    // Connected before the board is opened below, so no early report is missed.
    QObject::connect(&board, &SimulatedBoard::Report, &board, PrintLine);
    // Ends exec with code 0 when the pseudo-terminal closes.
    QObject::connect(&board, &SimulatedBoard::PtyClosed, &app, &QCoreApplication::quit);

    // With --pty the values of --host and --port are neither used nor checked.
    if (parser.isSet(pty)) {
        if (!board.OpenPty()) {
            std::fprintf(stderr, "ornivel-board-sim: %s\n", qPrintable(board.ErrorString()));
            return 1;
        }
        PrintLine(QStringLiteral("listening pty %1").arg(board.PtyPath()));
    } else {
        bool ok = false;
        const uint portNumber = parser.value(port).toUInt(&ok);
        const QHostAddress address(parser.value(host));
        // The host must be a numeric address: QHostAddress does no name lookup, so "localhost" is
        // null and refused. The range is tested on the full unsigned number, before the cast to 16
        // bits below.
        if (!ok || portNumber > 65535 || address.isNull()) {
            std::fprintf(stderr, "ornivel-board-sim: bad --port or --host\n");
            return 2;
        }
        if (!board.ListenTcp(address, quint16(portNumber))) {
            std::fprintf(stderr, "ornivel-board-sim: %s\n", qPrintable(board.ErrorString()));
            return 1;
        }
        // Prints the port the board reports, which with --port 0 is the only way for a caller to
        // learn where to connect.
        PrintLine(
            QStringLiteral("listening tcp %1:%2").arg(address.toString()).arg(board.TcpPort()));
    }
    return app.exec();
}
