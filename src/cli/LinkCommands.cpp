#include "cli/LinkCommands.h"

#include "cli/BoardTargets.h"
#include "cli/CommandLine.h"
#include "cli/MessageInput.h"
#include "cli/ProfileOption.h"
#include "link/ConnectTablo.h"
#include "link/Cport.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ornivel::cli {
namespace {

constexpr int kMaxAddress = 10;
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
                                        QStringLiteral("Display address, 0 to 10 (default 1)."),
                                        QStringLiteral("N"), QStringLiteral("1"));
const QCommandLineOption kTypeOption(QStringLiteral("type"),
                                     QStringLiteral("Board type: 0 running string, 1 text "
                                                    "screen (default 1)."),
                                     QStringLiteral("0|1"), QStringLiteral("1"));
const QCommandLineOption kTextOption(QStringLiteral("text"),
                                     QStringLiteral("The message as tagged text."),
                                     QStringLiteral("TAGGED"));

std::uint8_t Address(const CommandLine& p) {
    return std::uint8_t(
        NumberInRange(QStringLiteral("--address"), p.value(kAddressOption), 0, kMaxAddress));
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
    LinkTarget target;
    QString settingsPath;             // the profile's settings file
    std::optional<int> tcpPort;       // given with the host
    std::optional<BoardTarget> board; // --board or --all: the board record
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
    r.settingsPath = ProfileOf(p).SettingsFile();
    if (o.boards.IsSet(p)) {
        std::vector<ResolvedTarget> boards;
        for (const BoardTarget& b : BoardTargetsOf(p, o.boards, r.settingsPath))
            boards.push_back({b.Link(), r.settingsPath, std::nullopt, b});
        return boards;
    }
    if (p.isSet(o.serial)) {
        r.target = {p.value(o.serial), LinkTarget::kSerialMode, p.isSet(o.radio), {}};
        return {r};
    }
    QString host = p.value(o.tcp);
    QString port;
    if (host.startsWith(u'[')) { // [IPv6]:port
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            throw UsageError(QStringLiteral("--tcp: missing ] after the address"));
        if (host.size() > close + 1) {
            if (host[close + 1] != u':')
                throw UsageError(QStringLiteral("--tcp: expected :PORT after the address"));
            port = host.mid(close + 2);
        }
        host = host.mid(1, close - 1);
    } else if (host.count(u':') == 1) {
        port = host.section(u':', 1);
        host = host.section(u':', 0, 0);
    }
    if (host.isEmpty())
        throw UsageError(QStringLiteral("--tcp needs a host"));
    if (!port.isNull())
        r.tcpPort = NumberInRange(QStringLiteral("the TCP port"), port, 1, 65535);
    r.target = {{}, LinkTarget::kTcpMode, false, host};
    return {r};
}

std::unique_ptr<th> Connect(const ResolvedTarget& r) {
    auto channel = std::make_unique<th>(kLinkSection, r.settingsPath);
    if (r.tcpPort)
        channel->Settings().TCPPort = *r.tcpPort;
    if (!ConnectTablo(*channel, r.target))
        throw Failure(QStringLiteral("cannot reach the board: %1").arg(channel->LastError()));
    return channel;
}

// Closes the channel; a write that failed on the way is the command's failure.
void Finish(th& channel) {
    channel.ClosePort();
    if (channel.ErrorFlag())
        throw Failure(QStringLiteral("the link failed: %1").arg(channel.LastError()));
}

using Request = std::function<void(th& channel, const ResolvedTarget& target)>;

// Connects to each target in turn, over a channel of its own, and runs the request, which ends
// with Finish. With several boards, one that fails is reported on stderr and the others are
// still served; the command then fails at the end.
void ForEachTarget(const CommandLine& p, const TargetOptions& o, const Request& request) {
    const std::vector<ResolvedTarget> targets = ResolveTargets(p, o);
    int failed = 0;
    for (const ResolvedTarget& r : targets) {
        try {
            request(*Connect(r), r);
        } catch (const Failure& e) {
            if (targets.size() == 1)
                throw;
            std::fprintf(stderr, "ornivel-cli: board %d: %s\n", r.board->number, e.what());
            ++failed;
        }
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
    SendText(frame, ReadMessageArgument(p), address, type);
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
    ForEachTarget(p, target, [&](th& channel, const ResolvedTarget& r) {
        SendText(channel, message, address,
                 r.board && !p.isSet(kTypeOption) ? r.board->fields.Type : type);
        Finish(channel);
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
    ForEachTarget(p, target, [&](th& channel, const ResolvedTarget& r) {
        MessageBuilder editor;
        const ReadTextOutcome outcome = ReadText(channel, channel, editor, address);
        Finish(channel);
        if (!outcome.header)
            throw Failure(QStringLiteral("no valid reply from the board"));
        QTextStream out(stdout);
        // With --all, each board's message under a line naming the board.
        if (p.isSet(target.boards.all))
            out << "board " << r.board->number << ":\n";
        out << ToTaggedText(editor.Result());
        if (p.isSet(target.boards.all))
            out << '\n';
        if (!outcome.complete)
            throw Failure(QStringLiteral("the reply broke off; the part received is printed"));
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
    QDateTime when = QDateTime::currentDateTime();
    if (p.isSet(at)) {
        when = QDateTime::fromString(p.value(at), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!when.isValid())
            throw UsageError(QStringLiteral("--at takes YYYY-MM-DDTHH:MM:SS"));
    }
    if (when.date().year() < 2000 || when.date().year() > 2099)
        throw UsageError(QStringLiteral("boards keep years from 2000 to 2099"));
    ForEachTarget(p, target, [&](th& channel, const ResolvedTarget&) {
        SendTime(channel, when);
        Finish(channel);
    });
    return kExitOk;
}

int RunBrightness(const QStringList& args) {
    CommandLine p(kBrightnessSummary);
    const TargetOptions target;
    target.AddTo(p);
    p.addPositionalArgument(QStringLiteral("VALUE"), QStringLiteral("Brightness, 0 to 255."));
    if (!p.Parse(args))
        return kExitOk;
    if (p.positionalArguments().size() != 1)
        throw UsageError(QStringLiteral("give one brightness VALUE"));
    const int value =
        NumberInRange(QStringLiteral("the brightness"), p.positionalArguments()[0], 0, 255);
    ForEachTarget(p, target, [&](th& channel, const ResolvedTarget&) {
        SendBrightness(channel, std::uint8_t(value));
        Finish(channel);
    });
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
    QString secret = p.value(password);
    if (secret == u"-")
        secret = QTextStream(stdin).readLine();
    ForEachTarget(p, target, [&](th& channel, const ResolvedTarget& r) {
        const TabloFields* stored = r.board ? &r.board->fields : nullptr;
        const QString n = p.isSet(name) ? p.value(name) : stored->NameBlueTooth;
        const QString pass = p.isSet(password) ? secret : stored->PassBlueTooth;
        const int visibleFlag = p.isSet(visible) || !stored ? flag : int(stored->IsVisibleb);
        for (const auto& [text, what] : {std::pair{n, "name"}, std::pair{pass, "password"}})
            if (text.size() > kBlueToothFieldChars)
                std::fprintf(stderr, "ornivel-cli bluetooth: the %s is cut to %d characters\n",
                             what, kBlueToothFieldChars);
        SendBlueTooth(channel, n, pass, std::uint8_t(visibleFlag));
        Finish(channel);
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

} // namespace ornivel::cli
