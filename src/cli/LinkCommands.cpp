/*
 * Turns command lines into requests to boards and prints what came of them. Six of the seven
 * commands parse and check their options, then give ServeTargets a request, the words for its
 * output and a callback that fills in the inputs for one board; read adds a second callback that
 * prints the message. ServeTargets finds the boards, runs them through a FleetPass, journals and
 * prints each result as it comes, and turns the outcomes into an exit code or a Failure. The frame
 * command contacts no board: it builds the frame in memory and prints it. The callbacks capture
 * locals of their command by reference, which holds because ServeTargets finishes the pass before
 * it returns.
 */
#include "cli/LinkCommands.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "cli/BoardTargets.h"
#include "cli/CommandLine.h"
#include "cli/MessageInput.h"
#include "cli/PassOutput.h"
#include "cli/ProfileOption.h"
#include "cli/StopSignals.h"
#include "cli/TcpAddress.h"
#include "journal/PassJournal.h"
#include "link/ConnectBoard.h"
#include "link/FleetPass.h"
#include "link/LinkSettings.h"
#include "link/Protocol.h"
#include "link/ServeBoard.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

// Passed to ReadLinkSettings with the loaded profile file; the settings read there include the
// TCPJobs that applies when --jobs is absent.
constexpr unsigned kLinkSection = 1;

// The summaries are shared by each command's own parser and the command table, so both show one
// wording. They are built at start-up, so RegisterLinkCommands must not be called from another
// file's static initializer.
const QString kFrameSummary = QStringLiteral("print the text frame of a message in hex");
const QString kSendSummary = QStringLiteral("send a message to a board");
const QString kReadSummary =
    QStringLiteral("read a board's message back and print it as tagged text");
const QString kTimeSummary = QStringLiteral("set a board's clock");
const QString kBrightnessSummary = QStringLiteral("set a board's brightness");
const QString kBlueToothSummary = QStringLiteral("set a board's Bluetooth name and password");
const QString kCheckSummary =
    QStringLiteral("check that boards can be reached, changing nothing on them");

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
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("Serve up to N TCP boards at a time, 1 to %1 "
                                           "(default: TCPJobs of Param1, else %2).")
                                .arg(kMaxTCPJobs)
                                .arg(kDefaultTCPJobs),
                            QStringLiteral("N")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("Print each board's result as one JSON object a "
                                           "line.")};
    QCommandLineOption failedTo{QStringLiteral("failed-to"),
                                QStringLiteral("Write the numbers of the boards that failed to "
                                               "FILE, as --boards-from reads them."),
                                QStringLiteral("FILE")};

    void AddTo(CommandLine& p) const {
        p.addOptions({tcp, serial, radio});
        boards.AddTo(p);
        p.addOptions({jobs, json, failedTo});
    }
};

const QCommandLineOption kAddressOption(QStringLiteral("address"),
                                        QStringLiteral("Display address, %1 to %2 (default %3).")
                                            .arg(kMinAddress)
                                            .arg(kMaxAddress)
                                            .arg(kDefaultAddress),
                                        QStringLiteral("N"), QString::number(kDefaultAddress));
// The default makes p.value() return "1" even when the option was not given. Code that must tell
// "not given" from "given as 1" has to ask isSet, as RunSend does for boards of the profile.
const QCommandLineOption kTypeOption(QStringLiteral("type"),
                                     QStringLiteral("Board type: 0 running string, 1 text "
                                                    "screen (default 1)."),
                                     QStringLiteral("0|1"), QStringLiteral("1"));
const QCommandLineOption kTextOption(QStringLiteral("text"),
                                     QStringLiteral("The message as tagged text."),
                                     QStringLiteral("TAGGED"));

// The range is checked on the number before it is narrowed to a byte, so an address outside the
// limits is refused and does not wrap round to another board's address.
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
    // Exactly one source is allowed, and the equality catches both wrong cases: with --text and a
    // file it compares true with true, with neither it compares false with false. Two files
    // without --text pass that test (false against true), so the count is checked as well.
    if (p.isSet(kTextOption) == !files.isEmpty() || files.size() > 1)
        throw UsageError(QStringLiteral("give the message either with --text or as one FILE"));
    if (!p.isSet(kTextOption))
        return ReadMessageFile(files[0]);
    try {
        return ParseTaggedText(p.value(kTextOption).toUtf8());
    } catch (const TaggedTextError& e) {
        // A bad tag is a mistake in the command line itself, so it is reported as a usage error,
        // the same class ReadMessageFile uses for a bad tag in a file.
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

struct Targets {
    std::vector<BoardTarget> boards; // boards of the profile, or one made of --tcp or --serial
    bool fromProfile = false;        // --board, --all or --boards-from
    QString settingsPath;            // the profile's settings file
};

// Where the command's boards are.
Targets ResolveTargets(const CommandLine& p, const TargetOptions& o) {
    // The three ways to name boards are counted, so none and more than one are both refused: --tcp
    // together with --all gives 1 + 0 + 1 = 2. The options inside the boards group count as one
    // here.
    if (int(p.isSet(o.tcp)) + int(p.isSet(o.serial)) + int(o.boards.IsSet(p)) != 1)
        throw UsageError(
            QStringLiteral("name the board with --tcp or --serial, or take boards from "
                           "the profile with --board, --all or --boards-from"));
    // Without this check --radio would be silently ignored, since only the serial branch below
    // reads it.
    if (p.isSet(o.radio) && !p.isSet(o.serial))
        throw UsageError(QStringLiteral("--radio goes with --serial"));
    Targets t;
    // The settings file is needed even for a board given by --tcp or --serial: ServeTargets reads
    // the link settings from it and opens the journal by the same path.
    t.settingsPath = ProfileOf(p, ProfileUse::Read).SettingsFile();
    if (o.boards.IsSet(p)) {
        t.boards = BoardTargetsOf(p, o.boards, t.settingsPath);
        t.fromProfile = true;
        return t;
    }
    // A board not from the profile starts from the defaults of BoardTarget, and only its link
    // fields are set here. What else the request needs, such as the type or the Bluetooth name, is
    // filled in later by the command's Prepare.
    BoardTarget& board = t.boards.emplace_back();
    if (p.isSet(o.serial)) {
        board.link.Mode = kModeSerial;
        board.link.ComPort = p.value(o.serial);
        board.link.IsUseRadio = p.isSet(o.radio);
        return t;
    }
    const TcpAddress tcp = ParseTcpAddress(p.value(o.tcp));
    board.link.TCPPort = tcp.port;
    board.link.Mode = kModeTcp;
    board.link.IPAdress = tcp.host;
    return t;
}

// How a command fills in a request for one board; the board may be changed (options given
// replace what a board of the profile brings). Runs on the pass's worker threads, several at
// once: it only reads what the command has made ready.
using Prepare = std::function<void(bool fromProfile, BoardTarget& board, RequestInputs& inputs)>;
// After a board was served (whatever the outcome), one board at a time: prints what it brought
// back.
using Report = std::function<void(const BoardResult& result)>;

// The length is passed explicitly and the line end is added here, so callers give lines without
// one. The flush lets a reader at the other end of a pipe see each board's result when it
// finishes, not when the buffer fills.
void Print(std::FILE* stream, const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// What a command says of the boards it served.
struct PassWords {
    QString command; // "send"
    QString done;    // the summary's verb: "sent"
};

// Serves the request (none: a check) to every target through the fleet engine and prints each
// board's result as it finishes: on stdout (stderr for a read, whose stdout carries the
// messages), as text or JSON. With boards of the profile, a summary follows on stderr and the
// failed boards go to --failed-to; a board given by --tcp or --serial prints nothing when done
// (its JSON object still comes) and fails the command with its reason otherwise. SIGINT and
// SIGTERM stop the pass: the boards not started are cancelled.
int ServeTargets(const CommandLine& p, const TargetOptions& o, std::optional<Request> request,
                 const PassWords& words, const Prepare& prepare, const Report& report = {}) {
    // Zero stands for "not given". It cannot clash with a real value, because NumberInRange
    // accepts nothing below 1.
    const int jobsGiven =
        p.isSet(o.jobs) ? NumberInRange(QStringLiteral("--jobs"), p.value(o.jobs), 1, kMaxTCPJobs)
                        : 0;
    // The list holds profile board numbers for --boards-from to read back, and a board given by
    // its address has none to write.
    if (p.isSet(o.failedTo) && !o.boards.IsSet(p))
        throw UsageError(QStringLiteral("--failed-to goes with --board, --all or --boards-from"));
    const Targets targets = ResolveTargets(p, o);
    PassPlan plan;
    plan.boards = targets.boards;
    plan.request = request;
    plan.settings = ReadLinkSettings(ProfileFile(targets.settingsPath).Load(), kLinkSection);
    // The command line wins over the profile: with TCPJobs at 16, --jobs 4 gives 4, and without
    // --jobs it is 16.
    plan.jobs = jobsGiven > 0 ? jobsGiven : plan.settings.TCPJobs;
    // The wrapper adds fromProfile, which the pass itself does not supply, and holds targets and
    // prepare by reference, so both must outlive the pass. The check command gives an empty
    // Prepare, and calling that unguarded would throw std::bad_function_call.
    plan.prepare = [&](BoardTurn& turn) {
        if (prepare)
            prepare(targets.fromProfile, turn.board, turn.inputs);
        return true;
    };
    const bool json = p.isSet(o.json);
    // For a read in text form the result lines leave stdout to the messages, so redirecting it
    // captures message text alone. With --json the message is a field of the object and everything
    // stays on stdout. A check has no request, compares unequal to GetData and so prints on
    // stdout.
    std::FILE* lines = request == Request::GetData && !json ? stderr : stdout;
    // Every board's result goes into the profile's journal too; a journal that fails only warns.
    PassJournal journal(targets.settingsPath, QStringLiteral("ornivel-cli"),
                        [&words](const JournalWarning& w) {
                            std::fprintf(stderr, "ornivel-cli %s: warning: %s\n",
                                         qPrintable(words.command), qPrintable(w.Text()));
                        });
    // The plan is moved away here, so whatever is needed from it must be read before this line.
    FleetPass pass(std::move(plan));
    // The result is journalled before anything is printed. Then a text read prints its message
    // first and its result line after it; with --json the report is skipped, because ResultJson
    // carries the message.
    pass.SetObserver([&](const BoardResult& r) {
        journal.Record(r);
        if (report && !json)
            report(r);
        if (json)
            Print(stdout, ResultJson(r, targets.fromProfile, request == Request::GetData));
        else if (targets.fromProfile)
            Print(lines, ResultLine(r, true).toUtf8());
    });
    std::vector<BoardResult> results;
    {
        // The block ends the life of the signals object as soon as Run returns, before the journal
        // is closed and the list of failed boards is written. The stop request is polled from the
        // callback given to Run, so Stop is called from ordinary code and not from a signal
        // handler.
        const StopSignals signals;
        results = pass.Run([&] {
            if (StopSignals::Raised())
                pass.Stop();
        });
    }
    // Closed before the steps below, since two of them can leave by throwing Failure.
    journal.Close();
    // Whatever is not Done counts as failed, so one such board among many is enough for a failing
    // exit code.
    const bool failed = std::any_of(results.begin(), results.end(), [](const BoardResult& r) {
        return r.outcome != OutcomeClass::Done;
    });
    if (p.isSet(o.failedTo)) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an earlier list as it was. The list is written before the outcome is
        // judged, and also when no board failed; it then holds just its comment line. If it cannot
        // be written, the Failure takes the place of the summary.
        QSaveFile file(p.value(o.failedTo));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(FailedList(words.command, results)) < 0 || !file.commit())
            throw Failure(
                QStringLiteral("cannot write %1: %2").arg(p.value(o.failedTo), file.errorString()));
    }
    if (!targets.fromProfile) {
        // The front element exists here: any_of is false for an empty vector, so a true value
        // means at least one result. A board given by its address is the only target, so its
        // detail is the reason for the whole command.
        if (failed)
            throw Failure(results.front().detail);
        return kExitOk;
    }
    // The summary goes to stderr to keep stdout to one line per board, or to the messages of a
    // read. Failed boards give a failing exit code without a Failure, as their reasons were
    // already printed one by one.
    Print(stderr, SummaryLine(words.done, results).toUtf8());
    return failed ? kExitFailure : kExitOk;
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
    // Address and type are checked before the message is read, so a wrong option is reported
    // without waiting for standard input.
    const std::uint8_t address = Address(p);
    const int type = BoardType(p);
    // SendText writes to a sink, and a buffer in place of a link lets the frame be shown without a
    // board.
    BufferSink frame;
    const Message message = ReadMessageArgument(p);
    WarnUnshowable(QStringLiteral("frame"), message);
    SendText(frame, message, address, type);
    // Bytes are printed as upper-case pairs with a space between them: 0x0A and 0xFF come out as
    // "0A FF".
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
    // The message is read and parsed once for all boards, which also matters for "-", as standard
    // input can be read only once. Characters the board cannot show are warned about but do not
    // stop the sending.
    const Message message = ReadMessageArgument(p);
    WarnUnshowable(QStringLiteral("send"), message);
    return ServeTargets(p, target, Request::SendData,
                        {QStringLiteral("send"), QStringLiteral("sent")},
                        [&](bool fromProfile, BoardTarget& board, RequestInputs& in) {
                            // A board of the profile keeps its own type unless --type was really
                            // given. Testing the value would not do: a profile board of type 0
                            // would be turned into type 1 by the option's default.
                            if (!fromProfile || p.isSet(kTypeOption))
                                board.type = type;
                            in.address = address;
                            // The workers share this one message through the pointer. It is const
                            // and lives until ServeTargets returns, so it needs no lock and no
                            // copy per board.
                            in.message = &message;
                        });
}

int RunRead(const QStringList& args) {
    CommandLine p(kReadSummary);
    const TargetOptions target;
    target.AddTo(p);
    p.addOption(kAddressOption);
    if (!p.Parse(args))
        return kExitOk;
    const std::uint8_t address = Address(p);
    // With several boards, each board's message under a line naming the board.
    const bool headings = p.isSet(target.boards.all) || p.isSet(target.boards.boardsFrom) ||
                          p.value(target.boards.board).contains(u',');
    return ServeTargets(
        p, target, Request::GetData, {QStringLiteral("read"), QStringLiteral("read")},
        [&](bool, BoardTarget&, RequestInputs& in) { in.address = address; },
        [&](const BoardResult& r) {
            // The two reply outcomes print their message too, though the read did not end as Done;
            // other outcomes print nothing, not even a heading. How the board is counted is
            // decided separately, by r.outcome in ServeTargets.
            if (r.boardOutcome != BoardOutcome::Done &&
                r.boardOutcome != BoardOutcome::ReplyBrokeOff &&
                r.boardOutcome != BoardOutcome::ReplyTooLong)
                return;
            // The stream is local to the call, so its destructor flushes the text before
            // ServeTargets prints the board's result line.
            QTextStream out(stdout);
            if (headings)
                out << "board " << r.boardNumber << ":\n";
            out << ToTaggedText(r.message);
            // The extra line end separates one board's message from the next heading. Without
            // headings nothing is added, so stdout holds exactly the tagged text.
            if (headings)
                out << '\n';
        });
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
        // A date that does not exist, such as February 30, gives an invalid QDateTime and is
        // refused like a wrong format.
        when = QDateTime::fromString(p.value(at), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!when.isValid())
            throw UsageError(QStringLiteral("--at takes YYYY-MM-DDTHH:MM:SS"));
    }
    // Both ends are allowed: 2000 and 2099 pass, 1999 and 2100 do not. The computer's own clock is
    // checked as well, so a badly wrong one stops the command before a board is contacted.
    if (when.date().year() < 2000 || when.date().year() > 2099)
        throw UsageError(QStringLiteral("boards keep years from 2000 to 2099"));
    // Without --at, the clock is read as each board's turn comes.
    const bool fixed = p.isSet(at);
    return ServeTargets(p, target, Request::SendTime,
                        {QStringLiteral("time"), QStringLiteral("clock set on")},
                        [&](bool, BoardTarget&, RequestInputs& in) {
                            // The time is captured by value, and every board of the pass gets the
                            // same one, however late its turn comes. Without --at the clock input
                            // is left as it was.
                            if (fixed)
                                in.clock = [when] { return when; };
                        });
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
    // The value is checked once, before the pass starts, so an error in it leaves all boards
    // unchanged.
    const int value = NumberInRange(QStringLiteral("the brightness"), p.positionalArguments()[0],
                                    kMinBrightness, kMaxBrightness);
    return ServeTargets(p, target, Request::SendBright,
                        {QStringLiteral("brightness"), QStringLiteral("brightness set on")},
                        [&](bool, BoardTarget&, RequestInputs& in) { in.brightness = value; });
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
    // Resolved once, ahead of the pass: "-" reads standard input, which cannot be repeated for
    // each board or shared by several workers. The empty string used without --password never
    // reaches a board, because the callback tests isSet again.
    const QString secret = p.isSet(password)
                               ? PasswordArgument(QStringLiteral("--password"), p.value(password))
                               : QString();
    return ServeTargets(
        p, target, Request::SendBlueTooth,
        {QStringLiteral("bluetooth"), QStringLiteral("Bluetooth set on")},
        [&](bool fromProfile, BoardTarget& board, RequestInputs&) {
            // A board of the profile brings its own stored settings; the options given replace
            // them.
            if (p.isSet(name))
                board.blueToothName = p.value(name);
            if (p.isSet(password))
                board.blueToothPassword = secret;
            // The default of 1 applies only to a board given by its address; a profile board
            // stored as not visible stays so unless --visible is given.
            if (p.isSet(visible) || !fromProfile)
                board.blueToothVisible = flag != 0;
            // This only warns and leaves the text whole. Length is counted in code points, not in
            // QString's UTF-16 units: an emoji takes two units but counts as one character. A text
            // of exactly kBlueToothFieldChars gives no warning.
            for (const auto& [text, what] : {std::pair{board.blueToothName, "name"},
                                             std::pair{board.blueToothPassword, "password"}})
                if (text.toUcs4().size() > kBlueToothFieldChars)
                    std::fprintf(stderr, "ornivel-cli bluetooth: the %s is cut to %d characters\n",
                                 what, kBlueToothFieldChars);
        });
}

int RunCheck(const QStringList& args) {
    CommandLine p(kCheckSummary);
    const TargetOptions target;
    target.AddTo(p);
    if (!p.Parse(args))
        return kExitOk;
    // With no request and an empty Prepare, the boards go through the same pass, journal and
    // output as for the other commands.
    return ServeTargets(p, target, std::nullopt,
                        {QStringLiteral("check"), QStringLiteral("reached")}, {});
}

} // namespace

// The word in each entry is repeated inside its Run function, which passes it on for warnings and
// for the heading of the --failed-to list, so a renamed command must be changed in both places.
void RegisterLinkCommands(CommandTable& table) {
    table.push_back({QStringLiteral("frame"), kFrameSummary, RunFrame});
    table.push_back({QStringLiteral("send"), kSendSummary, RunSend});
    table.push_back({QStringLiteral("read"), kReadSummary, RunRead});
    table.push_back({QStringLiteral("time"), kTimeSummary, RunTime});
    table.push_back({QStringLiteral("brightness"), kBrightnessSummary, RunBrightness});
    table.push_back({QStringLiteral("bluetooth"), kBlueToothSummary, RunBlueTooth});
    table.push_back({QStringLiteral("check"), kCheckSummary, RunCheck});
}

} // namespace ornivel
