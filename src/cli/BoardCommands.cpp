/*
 * Implements the board commands of the command line: listing, adding, changing and deleting the
 * boards of a profile and showing their status. Apart from the bare "boards", a command parses its
 * options, turns bad ones into a UsageError, opens a Session that loads the board list from the
 * profile's settings file, and then prints or writes. Arguments are checked ahead of the Session,
 * so a mistyped one leaves the profile untouched; RunSet checks the changed record later, as that
 * needs the stored fields. RegisterBoardCommands enters the commands in the table under their
 * names.
 */
#include "cli/BoardCommands.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <functional>

#include "cli/CommandLine.h"
#include "cli/JournalCommands.h"
#include "cli/ProfileOption.h"
#include "cli/TcpAddress.h"
#include "profile/IniDocument.h"
#include "registry/BoardList.h"
#include "registry/BoardValidation.h"

namespace ornivel {
namespace {

// The summaries serve twice: as the description in a command's own help and as its text in the
// command table.
const QString kBoardsSummary = QStringLiteral("the board list: list, add, set, delete, status");
const QString kListSummary = QStringLiteral("list the boards of the profile");
const QString kAddSummary = QStringLiteral("add a board with the next number and print it");
const QString kSetSummary = QStringLiteral("change fields of a board");
const QString kDeleteSummary = QStringLiteral("delete a board and its section");
const QString kStatusSummary = QStringLiteral("whether each board answered, from the journal");

// A board is stored only when it keeps every rule of a board record; the first one it breaks is
// a usage error naming the field.
void CheckBoard(const BoardFields& f) {
    // Called on the finished record, after the options or changes are applied, so a value that is
    // wrong only between two changes does not matter.
    const std::vector<BoardProblem> problems = BoardProblems(f);
    if (!problems.empty())
        throw UsageError(problems.front().message);
}

// --tcp HOST[:PORT]: reached over TCP at HOST, on its own port when one is given, else on the
// common one.
void SetTcp(BoardFields& f, const QString& text) {
    // Overwrites the port as well as the host: a HOST without a port takes away an own port the
    // board had. ComPort is left alone, so the serial setting survives a switch to TCP.
    const TcpAddress address = ParseTcpAddress(text);
    f.Mode = kModeTcp;
    f.IPAdress = address.host;
    f.TCPPort = address.port;
}

int BoardNumber(const QString& text) {
    return WholeNumber(QStringLiteral("board number"), text);
}

// Profile, board list and loaded boards for one command. A command that only reads needs the
// profile folder to be there; one that writes makes it.
struct Session {
    Session(const CommandLine& parser, ProfileUse use)
        : location(ProfileOf(parser, use))
        , list(ProfileFile(location.SettingsFile())) {
        // Tested before LoadBoards, so reading a profile that is not there ends in a clear failure
        // and not in an empty list. A writing command skips the test, since its folder may not
        // exist yet.
        if (use == ProfileUse::Read && !QFileInfo(location.SettingsFolder()).isDir())
            throw Failure(QStringLiteral("no settings file in %1").arg(location.SettingsFolder()));
        list.LoadBoards();
    }
    // The reference points into list and must not outlive this Session. An unknown number is a
    // Failure, not a UsageError: the argument was well formed, but the profile has no such board.
    Board& BoardNumbered(int number) {
        Board* board = list.Find(number);
        if (!board)
            throw Failure(QStringLiteral("there is no board %1 in %2")
                              .arg(number)
                              .arg(location.SettingsFile()));
        return *board;
    }

    // Has to stay declared before list: members are built in the order of declaration, and list
    // takes its file path from location.
    ProfileLocation location;
    BoardList list;
};

QString OwnPortText(const BoardFields& f) {
    return f.TCPPort ? QString::number(*f.TCPPort) : QStringLiteral("-");
}

// Serial is the one mode tested for; a record with another mode value is shown as TCP.
QString Connection(const BoardFields& f) {
    return f.Mode == kModeSerial ? QStringLiteral("serial:") + f.ComPort
                                 : QStringLiteral("tcp:") + f.IPAdress;
}

// A type outside the two known ones is printed as its number, so a settings file with an odd value
// can still be listed.
QString TypeText(int type) {
    switch (type) {
    case kRunningString:
        return QStringLiteral("running");
    case kTextScreen:
        return QStringLiteral("text");
    default:
        return QString::number(type);
    }
}

// The record holds a code, not dots. By the help of "boards set", 0 stands for 8 dots and 1 for
// 16, so a stored 1 is printed as "16". An unknown code comes out as the bare number.
QString HeightText(int height) {
    switch (height) {
    case kHeight8:
        return QStringLiteral("8");
    case kHeight16:
        return QStringLiteral("16");
    case kHeightNone:
        return QStringLiteral("none");
    default:
        return QString::number(height);
    }
}

int RunList(const QStringList& args) {
    CommandLine parser(kListSummary,
                       QStringLiteral("One board a line, in list order, tab-separated: number, "
                                      "name, type (running|text), connection "
                                      "(tcp:HOST|serial:PORT), height (8|16|none), width, lines, "
                                      "radio (radio|-), the board's own TCP port (PORT|- for the "
                                      "common one)."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array."));
    parser.addOption(json);
    // Parse returning false means that there is nothing left to run, and the command ends as a
    // success; the other commands here treat it alike.
    if (!parser.Parse(args))
        return kExitOk;
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    Session s(parser, ProfileUse::Read);
    QTextStream out(stdout);
    // The JSON form keeps the stored codes for Type, Mode and Height, where the text form turns
    // them into words and dots. It also gives both IPAdress and ComPort, while the text form shows
    // the one in use. A board without its own port gets a null.
    if (parser.isSet(json)) {
        QJsonArray boards;
        for (const auto& t : s.list.Boards()) {
            const BoardFields& f = t->Fields();
            boards.append(QJsonObject{
                {"Number", t->Number()},
                {"Name", f.Name},
                {"Type", f.Type},
                {"Mode", f.Mode},
                {"IPAdress", f.IPAdress},
                {"ComPort", f.ComPort},
                {"Height", f.Height},
                {"Width", f.Width},
                {"CountString", f.CountString},
                {"IsUseRadio", f.IsUseRadio},
                {"TCPPort", f.TCPPort ? QJsonValue(*f.TCPPort) : QJsonValue(QJsonValue::Null)}});
        }
        // Compact output keeps the array on one line; a profile without boards prints [].
        out << QJsonDocument(boards).toJson(QJsonDocument::Compact) << '\n';
        return kExitOk;
    }
    for (const auto& t : s.list.Boards()) {
        const BoardFields& f = t->Fields();
        // The order of the columns is promised by the help text above, so a change here needs the
        // same change there.
        out << QStringList{QString::number(t->Number()),
                           f.Name,
                           TypeText(f.Type),
                           Connection(f),
                           HeightText(f.Height),
                           QString::number(f.Width),
                           QString::number(f.CountString),
                           f.IsUseRadio ? QStringLiteral("radio") : QStringLiteral("-"),
                           OwnPortText(f)}
                   .join(u'\t')
            << '\n';
    }
    return kExitOk;
}

int RunAdd(const QStringList& args) {
    CommandLine parser(kAddSummary);
    // Makes an option, adds it to the parser and returns it for the lookups below. Without a value
    // name the option is a plain flag that takes no argument. The help goes through fromUtf8
    // because one text holds Cyrillic letters.
    const auto opt = [&](const char* name, const char* help, const char* value = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromUtf8(help),
                             value ? QString::fromLatin1(value) : QString());
        parser.addOption(o);
        return o;
    };
    const auto name = opt("name", "Board name (default \"Табло 1\").", "N");
    const auto type = opt("type", "0 running string (default), 1 text screen.", "0|1");
    const auto tcp = opt("tcp",
                         "Reach the board over TCP at HOST, on its own PORT when given (else "
                         "the common port of the settings).",
                         "HOST[:PORT]");
    const auto serial = opt("serial", "Reach the board over the serial PORT (default).", "PORT");
    const auto radio = opt("radio", "The serial line runs through a radio modem.");
    const auto height = opt("height", "Height in dots (default: none chosen).", "8|16");
    const auto width = opt("width", "Width in dots (default 128).", "W");
    const auto lines = opt("lines", "Number of text lines (default 1).", "N");
    const auto bluetooth = opt("bluetooth", "The board has a Bluetooth module in use.");
    const auto btName = opt("bt-name", "Bluetooth device name (default ZEVR_Str).", "N");
    const auto btPassword =
        opt("bt-password", "Bluetooth password (default 80597); - reads it from stdin.", "P");
    const auto btVisible = opt("bt-visible", "The board's show-password flag (default 1).", "0|1");
    if (!parser.Parse(args))
        return kExitOk;
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // Tested here because the steps below would otherwise apply both: the host and TCP mode from
    // one, the serial port from the other.
    if (parser.isSet(tcp) && parser.isSet(serial))
        throw UsageError(QStringLiteral("give --tcp or --serial, not both"));

    // Starts from the defaults, and most options overwrite a field only when given, so the
    // defaults named in the help texts have to agree with AddDefaults.
    BoardFields f = BoardFields::AddDefaults();
    if (parser.isSet(name))
        f.Name = parser.value(name);
    if (parser.isSet(type))
        f.Type = OneOf(QStringLiteral("--type"), parser.value(type), {0, 1});
    if (parser.isSet(tcp))
        SetTcp(f, parser.value(tcp));
    // Sets the port name but not the mode, which stays as AddDefaults left it; the help text gives
    // serial as the default.
    if (parser.isSet(serial))
        f.ComPort = parser.value(serial);
    // A flag is assigned whether given or not, so leaving it out means false whatever the default
    // was. The same goes for IsBlueTooth below.
    f.IsUseRadio = parser.isSet(radio);
    // The option takes dots and the record a code: "--height 16" passes OneOf, equals 16 and
    // becomes kHeight16, and "--height 8" becomes kHeight8. Leaving the option out is the way to
    // keep "none chosen".
    if (parser.isSet(height))
        f.Height = OneOf(QStringLiteral("--height"), parser.value(height), {8, 16}) == 16
                       ? kHeight16
                       : kHeight8;
    if (parser.isSet(width))
        f.Width = WholeNumber(QStringLiteral("--width"), parser.value(width));
    if (parser.isSet(lines))
        f.CountString = WholeNumber(QStringLiteral("--lines"), parser.value(lines));
    f.IsBlueTooth = parser.isSet(bluetooth);
    if (parser.isSet(btName))
        f.NameBlueTooth = parser.value(btName);
    if (parser.isSet(btPassword))
        f.PassBlueTooth =
            PasswordArgument(QStringLiteral("--bt-password"), parser.value(btPassword));
    if (parser.isSet(btVisible))
        f.IsVisibleb = Flag(QStringLiteral("--bt-visible"), parser.value(btVisible));
    // Comes before the Session, so a refused board does not create a profile folder.
    CheckBoard(f);

    Session s(parser, ProfileUse::Write);
    const Board& added = s.list.AddBoard(f);
    // The number is all that is printed, so a script can take the output as it stands and pass it
    // to "boards set".
    QTextStream(stdout) << added.Number() << '\n';
    return kExitOk;
}

// The board's own TCP port: empty for none (the common port), else a whole number (its range is
// a rule of the record).
std::optional<int> OwnPort(const QString& what, const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return WholeNumber(what, text);
}

using Change = std::function<void(BoardFields&)>;

// Checks one FIELD=VALUE of "boards set" and returns the change it stands for. FIELD is a key of
// the board's section, in any letter case; the value is checked by the field's kind and range.
Change Assignment(const QString& text) {
    const qsizetype eq = text.indexOf(u'=');
    // Covers both a missing "=" (-1) and an empty field name (0). The split is at the first "=",
    // so "Name=A=B" gives the field Name the value "A=B".
    if (eq <= 0)
        throw UsageError(QStringLiteral("'%1' is not FIELD=VALUE").arg(text));
    const QString key = text.left(eq);
    const QString v = text.mid(eq + 1);
    for (const ProfileKey<BoardFields>& k : BoardKeys()) {
        if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) != 0)
            continue;
        using F = BoardFields;
        // k.field is a variant of pointers to members, and visit picks the lambda's version for
        // the type of this field. The branches must be "if constexpr": comparing with &F::Type,
        // for example, compiles only when the member is an int.
        return std::visit(
            [&](auto member) -> Change {
                using T = std::remove_cvref_t<decltype(std::declval<F&>().*member)>;
                T value{};
                if constexpr (std::is_same_v<T, QString>) {
                    // The password is resolved here, while arguments are still being checked, and
                    // not when the change is applied. Other text fields take the value as it is,
                    // even an empty one.
                    value = member == &F::PassBlueTooth ? PasswordArgument(key, v) : v;
                } else if constexpr (std::is_same_v<T, bool>) {
                    value = Flag(key, v);
                } else if constexpr (std::is_same_v<T, int>) {
                    // These three fields hold codes and accept just the listed ones. Height
                    // therefore takes -1, 0 or 1 as the help says, not dots: "Height=16" is
                    // refused here, although "boards add --height 16" is right.
                    if (member == &F::Type)
                        value = OneOf(key, v, {kRunningString, kTextScreen});
                    else if (member == &F::Mode)
                        value = OneOf(key, v, {kModeTcp, kModeSerial});
                    else if (member == &F::Height)
                        value = OneOf(key, v, {kHeightNone, kHeight8, kHeight16});
                    else
                        value = WholeNumber(key, v);
                } else {
                    // The type left over is the optional port: "TCPPort=" clears it and
                    // "TCPPort=5000" sets it. A field of a new type would also land here and needs
                    // a branch of its own.
                    value = OwnPort(key, v);
                }
                // Holds the checked value by copy, as it is called after this function has
                // returned. Applying it sets one field and does no further checking.
                return [member, value](F& f) { f.*member = value; };
            },
            k.field);
    }
    throw UsageError(QStringLiteral("unknown field '%1'").arg(key));
}

int RunSet(const QStringList& args) {
    CommandLine parser(kSetSummary);
    const QCommandLineOption tcp(QStringLiteral("tcp"),
                                 QStringLiteral("Reach the board over TCP at HOST, on its own PORT "
                                                "when given, else on the common port."),
                                 QStringLiteral("HOST[:PORT]"));
    parser.addOption(tcp);
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Board number."));
    parser.addPositionalArgument(
        QStringLiteral("FIELD=VALUE"),
        QStringLiteral(
            "Fields to set, all written together, in the order given: Name, Type (0|1), "
            "Mode (1 TCP|2 serial), IPAdress, ComPort, IsUseModem, NumberPhone, "
            "Width, Height (-1|0 8 dots|1 16 dots), CountString, IsUseRadio, "
            "IsBlueTooth, NameBlueTooth, PassBlueTooth (- reads it from stdin), IsVisibleb, "
            "TCPPort (empty: the common port); flags are 0|1."),
        QStringLiteral("[FIELD=VALUE...]"));
    if (!parser.Parse(args))
        return kExitOk;
    const QStringList pos = parser.positionalArguments();
    // A board number alone is enough with --tcp, which is a change in itself; without it at least
    // one FIELD=VALUE must follow.
    if (pos.isEmpty() || (pos.size() < 2 && !parser.isSet(tcp)))
        throw UsageError(QStringLiteral("expected a board number and FIELD=VALUE or --tcp"));
    const int number = BoardNumber(pos[0]);
    std::vector<Change> changes;
    if (parser.isSet(tcp)) {
        const QString address = parser.value(tcp);
        ParseTcpAddress(address); // a bad address is a usage error before anything is read
        // Goes first in the list, so a field given as an argument wins over it: "--tcp HOST:7000
        // TCPPort=" sets the host and port 7000, then clears the port, and the board ends up on
        // the common one.
        changes.push_back([address](BoardFields& f) { SetTcp(f, address); });
    }
    // The assignments are all parsed before the profile is opened, so one bad argument stops the
    // command with none of the others applied.
    for (const QString& a : pos.mid(1))
        changes.push_back(Assignment(a));
    Session s(parser, ProfileUse::Write);
    Board& board = s.BoardNumbered(number);
    // The changes work on a copy, which is handed to the board once, after the check. A record
    // that breaks a rule thus leaves the stored board as it was. When a field is given twice, the
    // later value stays.
    BoardFields f = board.Fields();
    for (const Change& change : changes)
        change(f);
    CheckBoard(f);
    board.Change(f);
    return kExitOk;
}

int RunDelete(const QStringList& args) {
    CommandLine parser(kDeleteSummary);
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Board number."));
    if (!parser.Parse(args))
        return kExitOk;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        throw UsageError(QStringLiteral("expected one board number"));
    const int number = BoardNumber(pos[0]);
    Session s(parser, ProfileUse::Write);
    // Called for its failure alone: an unknown number ends the command here, before anything is
    // deleted.
    s.BoardNumbered(number);
    s.list.DeleteBoard(number);
    return kExitOk;
}

int RunStatus(const QStringList& args) {
    CommandLine parser(
        kStatusSummary,
        QStringLiteral("One board a line, in list order, tab-separated: number, name, state "
                       "(online: the last request reached the board; offline: it did not; never: "
                       "no request yet), last contact (UTC), last outcome, the first line of the "
                       "last message the board took, and when (UTC); \"-\" stands for nothing."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array."));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Only the boards in that state."),
                                   QStringLiteral("online|offline|never"));
    parser.addOptions({json, state});
    if (!parser.Parse(args))
        return kExitOk;
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // Stays empty without --state, and then no board is filtered out. An unknown name is refused
    // before the journal is read.
    std::optional<BoardLinkState> only;
    if (parser.isSet(state)) {
        only = BoardLinkStateFromName(parser.value(state));
        if (!only)
            throw UsageError(QStringLiteral("--state takes online, offline or never, not '%1'")
                                 .arg(parser.value(state)));
    }
    Session s(parser, ProfileUse::Read);
    // The numbers go out in list order, and the loop below relies on the statuses coming back in
    // that order, one for each number: it takes the name from Boards() at the same index.
    std::vector<int> numbers;
    for (const auto& t : s.list.Boards())
        numbers.push_back(t->Number());
    const std::vector<BoardStatus> statuses = JournalStatuses(s.location, numbers, args.front());
    const auto text = [](const QString& field) {
        return field.isEmpty() ? QStringLiteral("-") : field;
    };
    const auto time = [](const QDateTime& at) {
        return at.isValid() ? QJsonValue(JournalTimeText(at, true)) : QJsonValue(QJsonValue::Null);
    };
    QTextStream out(stdout);
    QJsonArray boards;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const BoardStatus& b = statuses[i];
        // Skips the board without removing its entry, so i still fits both lists.
        if (only && b.state != *only)
            continue;
        const QString name = s.list.Boards()[i]->Fields().Name;
        // Empty when no outcome is known; the text form turns that into "-", and the JSON form
        // tests lastOutcome itself to write null.
        const QString outcome = b.lastOutcome ? OutcomeClassName(*b.lastOutcome) : QString();
        if (parser.isSet(json)) {
            // Whether there is a last message is decided by its time, not its text: a message with
            // an empty first line gives "" here, and null means that there was none. The text form
            // prints "-" for both. LastDetail and LastRequestTime appear in this form only.
            boards.append(QJsonObject{
                {"Number", b.board},
                {"Name", name},
                {"State", BoardLinkStateName(b.state)},
                {"LastContact", time(b.lastContact)},
                {"LastOutcome", b.lastOutcome ? QJsonValue(outcome) : QJsonValue::Null},
                {"LastDetail", b.lastOutcome ? QJsonValue(b.lastDetail) : QJsonValue::Null},
                {"LastRequestTime", time(b.lastRequestTime)},
                {"LastMessage", b.lastMessageTime.isValid() ? QJsonValue(b.lastMessageFirstLine)
                                                            : QJsonValue::Null},
                {"LastMessageTime", time(b.lastMessageTime)}});
            continue;
        }
        // The name and the message line are free text, so a tab in them is replaced by a blank;
        // otherwise it would shift the columns after it. The replacement follows text(), which
        // leaves the "-" for an empty field untouched.
        out << QStringList{QString::number(b.board),
                           text(name).replace(u'\t', u' '),
                           BoardLinkStateName(b.state),
                           text(JournalTimeText(b.lastContact, false)),
                           text(outcome),
                           text(b.lastMessageFirstLine).replace(u'\t', u' '),
                           text(JournalTimeText(b.lastMessageTime, false))}
                   .join(u'\t')
            << '\n';
    }
    // Printed after the loop as one array, so a filter that matches no board still gives valid
    // JSON, an empty array.
    if (parser.isSet(json))
        out << QJsonDocument(boards).toJson(QJsonDocument::Compact) << '\n';
    return kExitOk;
}

// Answers "boards" without a known second word, and does no work of its own: it ends in Parse or
// in a usage error. "boards lst" leaves "lst" as a positional argument and reports "unknown
// command 'boards lst'"; "boards" alone is told which words are expected.
int RunBoards(const QStringList& args) {
    CommandLine parser(kBoardsSummary, QStringLiteral("The commands: boards list, boards add, "
                                                      "boards set, boards delete, boards status."));
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 QStringLiteral("list, add, set, delete or status."));
    if (!parser.Parse(args))
        return kExitOk;
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unknown command 'boards %1'")
                             .arg(parser.positionalArguments().first()));
    throw UsageError(QStringLiteral("expected list, add, set, delete or status"));
}

} // namespace

// A subcommand is an entry of its own whose name holds both words. A new one needs a line here and
// its word in the summary, help and error texts of RunBoards, which are written by hand.
void RegisterBoardCommands(CommandTable& table) {
    table.push_back({QStringLiteral("boards"), kBoardsSummary, RunBoards});
    table.push_back({QStringLiteral("boards list"), kListSummary, RunList});
    table.push_back({QStringLiteral("boards add"), kAddSummary, RunAdd});
    table.push_back({QStringLiteral("boards set"), kSetSummary, RunSet});
    table.push_back({QStringLiteral("boards delete"), kDeleteSummary, RunDelete});
    table.push_back({QStringLiteral("boards status"), kStatusSummary, RunStatus});
}

} // namespace ornivel
