// ornivel-board-sim: a simulated board on a TCP port or a pseudo-terminal, printing every frame
// it receives as one line.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include "boardsim/SimulatedBoard.h"

using ornivel::SimulatedBoard;

namespace {

void PrintLine(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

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
    parser.process(app);

    ornivel::BoardMisbehaviour misbehaviour;
    misbehaviour.wrongAddress = parser.isSet(wrongAddress);
    misbehaviour.stopReplyAfter = Count(parser, stopReply);
    misbehaviour.closeAfter = Count(parser, closeAfter);
    misbehaviour.mute = parser.isSet(mute);

    SimulatedBoard board(misbehaviour);
    QObject::connect(&board, &SimulatedBoard::Report, &board, PrintLine);
    QObject::connect(&board, &SimulatedBoard::PtyClosed, &app, &QCoreApplication::quit);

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
        if (!ok || portNumber > 65535 || address.isNull()) {
            std::fprintf(stderr, "ornivel-board-sim: bad --port or --host\n");
            return 2;
        }
        if (!board.ListenTcp(address, quint16(portNumber))) {
            std::fprintf(stderr, "ornivel-board-sim: %s\n", qPrintable(board.ErrorString()));
            return 1;
        }
        PrintLine(
            QStringLiteral("listening tcp %1:%2").arg(address.toString()).arg(board.TcpPort()));
    }
    return app.exec();
}
