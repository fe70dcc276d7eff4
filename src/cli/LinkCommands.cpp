#include "cli/LinkCommands.h"

#include "link/ConnectTablo.h"
#include "link/Cport.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>

namespace ornivel::cli {
namespace {

constexpr int kMaxAddress = 10;
constexpr unsigned kLinkSection = 1;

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
    QCommandLineOption profile{QStringLiteral("profile"),
                               QStringLiteral("Read the link settings from DIR/ornivel.ini."),
                               QStringLiteral("DIR")};

    void AddTo(QCommandLineParser& p) const { p.addOptions({tcp, serial, radio, profile}); }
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

// Parses the arguments; prints the help and returns false for --help.
bool Parse(QCommandLineParser& p, const QStringList& args, const QString& description) {
    p.setApplicationDescription(description);
    p.addHelpOption();
    if (!p.parse(args))
        throw UsageError(p.errorText());
    if (!p.isSet(QStringLiteral("help")))
        return true;
    QString help = p.helpText();
    const QString program = QCoreApplication::arguments().constFirst();
    const qsizetype at = help.indexOf(program);
    if (at >= 0)
        help.replace(at, program.size(), args.constFirst());
    QTextStream(stdout) << help;
    return false;
}

int Bounded(const QString& value, const QString& what, int low, int high) {
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high)
        throw UsageError(
            QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(low).arg(high));
    return n;
}

std::uint8_t Address(const QCommandLineParser& p) {
    return std::uint8_t(
        Bounded(p.value(kAddressOption), QStringLiteral("--address"), 0, kMaxAddress));
}

int BoardType(const QCommandLineParser& p) {
    return Bounded(p.value(kTypeOption), QStringLiteral("--type"), kRunningString, kTextScreen);
}

// The message of a command: --text, or a tagged-text file ("-" for standard input).
Message ReadMessageArgument(const QCommandLineParser& p) {
    const QStringList files = p.positionalArguments();
    if (p.isSet(kTextOption) == !files.isEmpty() || files.size() > 1)
        throw UsageError(QStringLiteral("give the message either with --text or as one FILE"));
    QByteArray bytes;
    if (p.isSet(kTextOption)) {
        bytes = p.value(kTextOption).toUtf8();
    } else {
        QFile file;
        const bool ok = files[0] == u"-"
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(files[0]), file.open(QIODevice::ReadOnly));
        if (!ok)
            throw Failure(QStringLiteral("cannot read %1: %2").arg(files[0], file.errorString()));
        bytes = file.readAll();
    }
    try {
        return ParseTaggedText(bytes);
    } catch (const TaggedTextError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

struct ResolvedTarget {
    LinkTarget target;
    QString settingsPath;       // empty: the default settings
    std::optional<int> tcpPort; // given with the host
};

// Where the command's board is and which settings the channel starts from.
ResolvedTarget ResolveTarget(const QCommandLineParser& p, const TargetOptions& o) {
    if (p.isSet(o.tcp) == p.isSet(o.serial))
        throw UsageError(QStringLiteral("name the board with either --tcp or --serial"));
    if (p.isSet(o.radio) && !p.isSet(o.serial))
        throw UsageError(QStringLiteral("--radio goes with --serial"));
    ResolvedTarget r;
    if (p.isSet(o.profile))
        r.settingsPath = QDir(p.value(o.profile)).filePath(QStringLiteral("ornivel.ini"));
    if (p.isSet(o.serial)) {
        r.target = {p.value(o.serial), LinkTarget::kSerialMode, p.isSet(o.radio), {}};
        return r;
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
        r.tcpPort = Bounded(port, QStringLiteral("the TCP port"), 1, 65535);
    r.target = {{}, LinkTarget::kTcpMode, false, host};
    return r;
}

std::unique_ptr<th> Connect(const QCommandLineParser& p, const TargetOptions& o) {
    const ResolvedTarget r = ResolveTarget(p, o);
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

int RunFrame(const QStringList& args) {
    QCommandLineParser p;
    p.addOptions({kAddressOption, kTypeOption, kTextOption});
    p.addPositionalArgument(QStringLiteral("FILE"),
                            QStringLiteral("Tagged-text file, - for stdin."),
                            QStringLiteral("[FILE]"));
    if (!Parse(p, args, QStringLiteral("Prints the text frame of a message in hex.")))
        return kExitOk;
    const std::uint8_t address = Address(p);
    const int type = BoardType(p);
    BufferSink frame;
    SendText(frame, ReadMessageArgument(p), address, type);
    QTextStream(stdout) << frame.Bytes().toHex(' ').toUpper() << '\n';
    return kExitOk;
}

int RunSend(const QStringList& args) {
    QCommandLineParser p;
    const TargetOptions target;
    target.AddTo(p);
    p.addOptions({kAddressOption, kTypeOption, kTextOption});
    p.addPositionalArgument(QStringLiteral("FILE"),
                            QStringLiteral("Tagged-text file, - for stdin."),
                            QStringLiteral("[FILE]"));
    if (!Parse(p, args, QStringLiteral("Sends a message to a board.")))
        return kExitOk;
    const std::uint8_t address = Address(p);
    const int type = BoardType(p);
    const Message message = ReadMessageArgument(p);
    const auto channel = Connect(p, target);
    SendText(*channel, message, address, type);
    Finish(*channel);
    return kExitOk;
}

int RunRead(const QStringList& args) {
    QCommandLineParser p;
    const TargetOptions target;
    target.AddTo(p);
    p.addOption(kAddressOption);
    if (!Parse(p, args,
               QStringLiteral("Reads a board's stored message and prints it as tagged text.")))
        return kExitOk;
    const std::uint8_t address = Address(p);
    const auto channel = Connect(p, target);
    MessageBuilder editor;
    const ReadTextOutcome outcome = ReadText(*channel, *channel, editor, address);
    Finish(*channel);
    if (!outcome.header)
        throw Failure(QStringLiteral("no valid reply from the board"));
    QTextStream(stdout) << ToTaggedText(editor.Result());
    if (!outcome.complete)
        throw Failure(QStringLiteral("the reply broke off; the part received is printed"));
    return kExitOk;
}

int RunTime(const QStringList& args) {
    QCommandLineParser p;
    const TargetOptions target;
    target.AddTo(p);
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("Send this local time instead of the clock's."),
                                QStringLiteral("YYYY-MM-DDTHH:MM:SS"));
    p.addOption(at);
    if (!Parse(p, args, QStringLiteral("Sets a board's clock.")))
        return kExitOk;
    QDateTime when = QDateTime::currentDateTime();
    if (p.isSet(at)) {
        when = QDateTime::fromString(p.value(at), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!when.isValid())
            throw UsageError(QStringLiteral("--at takes YYYY-MM-DDTHH:MM:SS"));
    }
    if (when.date().year() < 2000 || when.date().year() > 2099)
        throw UsageError(QStringLiteral("boards keep years from 2000 to 2099"));
    const auto channel = Connect(p, target);
    SendTime(*channel, when);
    Finish(*channel);
    return kExitOk;
}

int RunBrightness(const QStringList& args) {
    QCommandLineParser p;
    const TargetOptions target;
    target.AddTo(p);
    p.addPositionalArgument(QStringLiteral("VALUE"), QStringLiteral("Brightness, 0 to 255."));
    if (!Parse(p, args, QStringLiteral("Sets a board's brightness.")))
        return kExitOk;
    if (p.positionalArguments().size() != 1)
        throw UsageError(QStringLiteral("give one brightness VALUE"));
    const int value = Bounded(p.positionalArguments()[0], QStringLiteral("the brightness"), 0, 255);
    const auto channel = Connect(p, target);
    SendBrightness(*channel, std::uint8_t(value));
    Finish(*channel);
    return kExitOk;
}

int RunBlueTooth(const QStringList& args) {
    QCommandLineParser p;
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
    if (!Parse(p, args,
               QStringLiteral("Sets the name, password and flag of a board's Bluetooth module.")))
        return kExitOk;
    if (!p.isSet(name) || !p.isSet(password))
        throw UsageError(QStringLiteral("give --name and --password"));
    const int flag = Bounded(p.value(visible), QStringLiteral("--visible"), 0, 1);
    QString secret = p.value(password);
    if (secret == u"-")
        secret = QTextStream(stdin).readLine();
    for (const auto& [text, what] :
         {std::pair{p.value(name), "name"}, std::pair{secret, "password"}})
        if (text.size() > kBlueToothFieldChars)
            std::fprintf(stderr, "ornivel-cli bluetooth: the %s is cut to %d characters\n", what,
                         kBlueToothFieldChars);
    const auto channel = Connect(p, target);
    SendBlueTooth(*channel, p.value(name), secret, std::uint8_t(flag));
    Finish(*channel);
    return kExitOk;
}

} // namespace

void RegisterLinkCommands(CommandTable& table) {
    table.push_back(
        {QStringLiteral("frame"), QStringLiteral("print the text frame of a message"), RunFrame});
    table.push_back({QStringLiteral("send"), QStringLiteral("send a message to a board"), RunSend});
    table.push_back(
        {QStringLiteral("read"), QStringLiteral("read a board's message back"), RunRead});
    table.push_back({QStringLiteral("time"), QStringLiteral("set a board's clock"), RunTime});
    table.push_back(
        {QStringLiteral("brightness"), QStringLiteral("set a board's brightness"), RunBrightness});
    table.push_back({QStringLiteral("bluetooth"),
                     QStringLiteral("set a board's Bluetooth name and password"), RunBlueTooth});
}

} // namespace ornivel::cli
