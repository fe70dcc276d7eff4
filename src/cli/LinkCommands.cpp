#include "cli/LinkCommands.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "cli/BoardTargets.h"
#include "cli/CommandLine.h"
#include "cli/MessageInput.h"
#include "cli/ProfileOption.h"
#include "cli/TcpAddress.h"
#include "link/ConnectBoard.h"
#include "link/LinkChannel.h"
#include "link/Protocol.h"
#include "link/ServeBoard.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

namespace ornivel {
namespace {

constexpr unsigned kLinkSection = 1;

const QString kFrameSummary = QStringLiteral("print the text frame of a message in hex");
const QString kSendSummary = QStringLiteral("send a message to a board");
const QString kReadSummary =
    QStringLiteral("read a board's message back and print it as tagged text");
const QString kTimeSummary = QStringLiteral("set a board's clock");
const QString kBrightnessSummary = QStringLiteral("set a board's brightness");
const QString kBlueToothSummary = QStringLiteral("set a board's Bluetooth name and password");

// Options every command that talks to a board takes.
struct TargetOptions {
    QCommandLineOption tcp{QStringLiteral("tcp"),
                           QStringLiteral("Reach the board over TCP (port from the settings, "
                                          "47009 by default)."),
                           QStringLiteral("HOST[:PORT]")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("Reach the board over a serial port (ttyUSB0, "
                                             "COM3 or a device path)."),
                              QStringLiteral("PORT")};
    QCommandLineOption radio{QStringLiteral("radio"),
                             QStringLiteral("A radio modem sits on the serial line.")};
    BoardTargetOptions boards;

    void AddTo(CommandLine& p) const {
        p.addOptions({tcp, serial, radio});
        boards.AddTo(p);
    }
};

const QCommandLineOption kAddressOption(QStringLiteral("address"),
                                        QStringLiteral("Display address, %1 to %2 (default %3).")
                                            .arg(kMinAddress)
                                            .arg(kMaxAddress)
                                            .arg(kDefaultAddress),
                                        QStringLiteral("N"), QString::number(kDefaultAddress));
const QCommandLineOption kTypeOption(QStringLiteral("type"),
                                     QStringLiteral("Board type: 0 running string, 1 text "
                                                    "screen (default 1)."),
                                     QStringLiteral("0|1"), QStringLiteral("1"));
const QCommandLineOption kTextOption(QStringLiteral("text"),
                                     QStringLiteral("The message as tagged text."),
                                     QStringLiteral("TAGGED"));

std::uint8_t Address(const CommandLine& p) {
    return std::uint8_t(NumberInRange(QStringLiteral("--address"), p.value(kAddressOption),
                                      kMinAddress, kMaxAddress));
}

int BoardType(const CommandLine& p) {
    return OneOf(QStringLiteral("--type"), p.value(kTypeOption), {kRunningString, kTextScreen});
}

// The message of a command: --text, or a tagged-text file ("-" for standard input).
Message ReadMessageArgument(const CommandLine& p) {
    const QStringList files = p.positionalArguments();
    if (p.isSet(kTextOption) == !files.isEmpty() || files.size() > 1)
        throw UsageError(QStringLiteral("give the message either with --text or as one FILE"));
    if (!p.isSet(kTextOption))
        return ReadMessageFile(files[0]);
    try {
        return ParseTaggedText(p.value(kTextOption).toUtf8());
    } catch (const TaggedTextError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

struct ResolvedTarget {
    BoardTarget board;        // a board of the profile, or one made of --tcp or --serial
    bool fromProfile = false; // --board or --all
    QString settingsPath;     // the profile's settings file
};

// Where the command's boards are and which settings the channel starts from.
std::vector<ResolvedTarget> ResolveTargets(const CommandLine& p, const TargetOptions& o) {
    if (int(p.isSet(o.tcp)) + int(p.isSet(o.serial)) + int(o.boards.IsSet(p)) != 1)
        throw UsageError(
            QStringLiteral("name the board with --tcp or --serial, or take boards from "
                           "the profile with --board or --all"));
    if (p.isSet(o.radio) && !p.isSet(o.serial))
        throw UsageError(QStringLiteral("--radio goes with --serial"));
    ResolvedTarget r;
    r.settingsPath = ProfileOf(p, ProfileUse::Read).SettingsFile();
    if (o.boards.IsSet(p)) {
        std::vector<ResolvedTarget> boards;
        for (const BoardTarget& b : BoardTargetsOf(p, o.boards, r.settingsPath))
            boards.push_back({b, true, r.settingsPath});
        return boards;
    }
    if (p.isSet(o.serial)) {
        r.board.link.Mode = kModeSerial;
        r.board.link.ComPort = p.value(o.serial);
        r.board.link.IsUseRadio = p.isSet(o.radio);
        return {r};
    }
    const TcpAddress tcp = ParseTcpAddress(p.value(o.tcp));
    r.board.link.TCPPort = tcp.port;
    r.board.link.Mode = kModeTcp;
    r.board.link.IPAdress = tcp.host;
    return {r};
}

// Why a board was not served, for stderr; empty when it was.
QString FailureText(const ServeResult& result) {
    switch (result.outcome) {
    case BoardOutcome::Serving:
    case BoardOutcome::Done:
        return {};
    case BoardOutcome::NotReached:
        return QStringLiteral("cannot reach the board: %1").arg(result.linkError);
    case BoardOutcome::WriteFailed:
        return QStringLiteral("the link failed: %1").arg(result.linkError);
    case BoardOutcome::NoReply:
        return QStringLiteral("no valid reply from the board");
    case BoardOutcome::ReplyBrokeOff:
        return QStringLiteral("the reply broke off; the part received is printed");
    case BoardOutcome::ReplyTooLong:
        return QStringLiteral("the reply is longer than %1 bytes; the part received is printed")
            .arg(kMaxReplyBytes);
    case BoardOutcome::NoEditor:
    case BoardOutcome::EditorClosed:
        break;
    }
    return QStringLiteral("nothing to send");
}

// How a command fills in a request for one board; the board may be changed (options given
// replace what a board of the profile brings).
using Prepare = std::function<void(bool fromProfile, BoardTarget& board, RequestInputs& inputs)>;
// After a board was served (whatever the outcome): prints what it brought back.
using Report = std::function<void(const ResolvedTarget& target, const ServeResult& result)>;

// Serves the request to each target in turn, over a channel of its own, as the window's
// dispatcher does. With several boards, one that fails is reported on stderr and the others are
// still served; the command then fails at the end.
void ForEachTarget(const CommandLine& p, const TargetOptions& o, Request request,
                   const Prepare& prepare, const Report& report = {}) {
    const std::vector<ResolvedTarget> targets = ResolveTargets(p, o);
    int failed = 0;
    for (const ResolvedTarget& r : targets) {
        LinkChannel channel(kLinkSection, r.settingsPath);
        BoardTarget board = r.board;
        RequestInputs inputs;
        prepare(r.fromProfile, board, inputs);
        const ServeResult result = ServeBoard(channel, request, board, inputs);
        if (report)
            report(r, result);
        const QString why = FailureText(result);
        if (why.isEmpty())
            continue;
        if (targets.size() == 1)
            throw Failure(why);
        std::fprintf(stderr, "ornivel-cli: board %d: %s\n", r.board.number, qPrintable(why));
        ++failed;
    }
    if (failed > 0)
        throw Failure(QStringLiteral("%1 of %2 boards failed").arg(failed).arg(targets.size()));
}

int RunFrame(const QStringList& args) {
    CommandLine p(kFrameSummary);
    p.addOptions({kAddressOption, kTypeOption, kTextOption});
    p.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("Message file (RTF, tagged text or plain text), - for stdin."),
        QStringLiteral("[FILE]"));
    if (!p.Parse(args))
        return kExitOk;
    const std::uint8_t address = Address(p);
    const int type = BoardType(p);
    BufferSink frame;
    const Message message = ReadMessageArgument(p);
    WarnUnshowable(QStringLiteral("frame"), message);
    SendText(frame, message, address, type);
    QTextStream(stdout) << frame.Bytes().toHex(' ').toUpper() << '\n';
    return kExitOk;
}

int RunSend(const QStringList& args) {
    CommandLine p(kSendSummary);
    const TargetOptions target;
    target.AddTo(p);
    p.addOptions({kAddressOption, kTypeOption, kTextOption});
    p.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("Message file (RTF, tagged text or plain text), - for stdin."),
        QStringLiteral("[FILE]"));
    if (!p.Parse(args))
        return kExitOk;
    const std::uint8_t address = Address(p);
    const int type = BoardType(p);
    const Message message = ReadMessageArgument(p);
    WarnUnshowable(QStringLiteral("send"), message);
    ForEachTarget(p, target, Request::SendData,
                  [&](bool fromProfile, BoardTarget& board, RequestInputs& in) {
                      if (!fromProfile || p.isSet(kTypeOption))
                          board.type = type;
                      in.address = address;
                      in.message = &message;
                  });
    return kExitOk;
}

int RunRead(const QStringList& args) {
    CommandLine p(kReadSummary);
    const TargetOptions target;
    target.AddTo(p);
    p.addOption(kAddressOption);
    if (!p.Parse(args))
        return kExitOk;
    const std::uint8_t address = Address(p);
    MessageBuilder editor;
    ForEachTarget(
        p, target, Request::GetData,
        [&](bool, BoardTarget&, RequestInputs& in) {
            editor.Clear();
            in.address = address;
            in.readBack = &editor;
        },
        [&](const ResolvedTarget& r, const ServeResult& result) {
            if (result.outcome != BoardOutcome::Done &&
                result.outcome != BoardOutcome::ReplyBrokeOff &&
                result.outcome != BoardOutcome::ReplyTooLong)
                return;
            QTextStream out(stdout);
            // With --all, each board's message under a line naming the board.
            if (p.isSet(target.boards.all))
                out << "board " << r.board.number << ":\n";
            out << ToTaggedText(editor.Result());
            if (p.isSet(target.boards.all))
                out << '\n';
        });
    return kExitOk;
}

int RunTime(const QStringList& args) {
    CommandLine p(kTimeSummary);
    const TargetOptions target;
    target.AddTo(p);
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("Send this local time instead of the clock's."),
                                QStringLiteral("YYYY-MM-DDTHH:MM:SS"));
    p.addOption(at);
    if (!p.Parse(args))
        return kExitOk;
    QDateTime when = QDateTime::currentDateTime(); // checked for its year; sent only with --at
    if (p.isSet(at)) {
        when = QDateTime::fromString(p.value(at), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!when.isValid())
            throw UsageError(QStringLiteral("--at takes YYYY-MM-DDTHH:MM:SS"));
    }
    if (when.date().year() < 2000 || when.date().year() > 2099)
        throw UsageError(QStringLiteral("boards keep years from 2000 to 2099"));
    // Without --at, the clock is read as each board's turn comes.
    const bool fixed = p.isSet(at);
    ForEachTarget(p, target, Request::SendTime, [&](bool, BoardTarget&, RequestInputs& in) {
        if (fixed)
            in.clock = [when] { return when; };
    });
    return kExitOk;
}

int RunBrightness(const QStringList& args) {
    CommandLine p(kBrightnessSummary);
    const TargetOptions target;
    target.AddTo(p);
    p.addPositionalArgument(
        QStringLiteral("VALUE"),
        QStringLiteral("Brightness, %1 to %2.").arg(kMinBrightness).arg(kMaxBrightness));
    if (!p.Parse(args))
        return kExitOk;
    if (p.positionalArguments().size() != 1)
        throw UsageError(QStringLiteral("give one brightness VALUE"));
    const int value = NumberInRange(QStringLiteral("the brightness"), p.positionalArguments()[0],
                                    kMinBrightness, kMaxBrightness);
    ForEachTarget(p, target, Request::SendBright,
                  [&](bool, BoardTarget&, RequestInputs& in) { in.brightness = value; });
    return kExitOk;
}

int RunBlueTooth(const QStringList& args) {
    CommandLine p(kBlueToothSummary);
    const TargetOptions target;
    target.AddTo(p);
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Device name."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Password; - reads it from stdin."),
                                      QStringLiteral("PASS"));
    const QCommandLineOption visible(QStringLiteral("visible"),
                                     QStringLiteral("Show-password flag, 0 or 1 (default 1)."),
                                     QStringLiteral("0|1"), QStringLiteral("1"));
    p.addOptions({name, password, visible});
    if (!p.Parse(args))
        return kExitOk;
    // A board of the profile brings its own stored settings; the options given replace them.
    if (!target.boards.IsSet(p) && (!p.isSet(name) || !p.isSet(password)))
        throw UsageError(QStringLiteral("give --name and --password"));
    const int flag = Flag(QStringLiteral("--visible"), p.value(visible));
    const QString secret = p.isSet(password)
                               ? PasswordArgument(QStringLiteral("--password"), p.value(password))
                               : QString();
    ForEachTarget(
        p, target, Request::SendBlueTooth,
        [&](bool fromProfile, BoardTarget& board, RequestInputs&) {
            // A board of the profile brings its own stored settings; the options given replace
            // them.
            if (p.isSet(name))
                board.blueToothName = p.value(name);
            if (p.isSet(password))
                board.blueToothPassword = secret;
            if (p.isSet(visible) || !fromProfile)
                board.blueToothVisible = flag != 0;
            for (const auto& [text, what] : {std::pair{board.blueToothName, "name"},
                                             std::pair{board.blueToothPassword, "password"}})
                if (text.toUcs4().size() > kBlueToothFieldChars)
                    std::fprintf(stderr, "ornivel-cli bluetooth: the %s is cut to %d characters\n",
                                 what, kBlueToothFieldChars);
        });
    return kExitOk;
}

} // namespace

void RegisterLinkCommands(CommandTable& table) {
    table.push_back({QStringLiteral("frame"), kFrameSummary, RunFrame});
    table.push_back({QStringLiteral("send"), kSendSummary, RunSend});
    table.push_back({QStringLiteral("read"), kReadSummary, RunRead});
    table.push_back({QStringLiteral("time"), kTimeSummary, RunTime});
    table.push_back({QStringLiteral("brightness"), kBrightnessSummary, RunBrightness});
    table.push_back({QStringLiteral("bluetooth"), kBlueToothSummary, RunBlueTooth});
}

} // namespace ornivel
