/*
 * Carries out the `remote` commands, which reach a site's boards only through what its gateway
 * publishes on the broker. The listing commands fetch retained messages and print them. The
 * commands that act on boards fetch the retained board list, publish a command under a fresh id,
 * and let ResultPrinter print each result as it arrives; boards that stay silent are then reported
 * as no-result. Command lines are checked before a connection is opened, and errors of the session
 * become Failure.
 */
#include "cli/RemoteCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

#include "cli/BrokerOptions.h"
#include "cli/CommandLine.h"
#include "cli/MessageInput.h"
#include "cli/PassOutput.h"
#include "gateway/GatewayPayloads.h"
#include "gateway/GatewayTopics.h"
#include "gateway/RemoteSession.h"
#include "link/OutcomeClass.h"
#include "messages/TaggedText.h"
#include "registry/BoardList.h"

namespace ornivel {
namespace {

using namespace std::chrono_literals;

// These two limits for the broker's own answers are fixed. Only the wait for the boards' results
// can be set, with --timeout, from 1 second to kMaxResultSeconds.
constexpr auto kConnectLimit = 10s;
constexpr auto kRetainedLimit = 10s;
constexpr int kDefaultResultSeconds = 30;
constexpr int kMaxResultSeconds = 3600;
// Each summary serves twice, in the command table and in the command's own help, so the two texts
// cannot drift apart.
const QString kRemoteSummary =
    QStringLiteral("reach the boards of other sites through an MQTT broker and their gateways");
const QString kSitesSummary = QStringLiteral("list the sites whose gateways the broker knows");
const QString kBoardsSummary = QStringLiteral("list the boards a site's gateway serves");
const QString kStatusSummary = QStringLiteral("show the state of each board of a site");

// Options every remote command takes.
struct RemoteOptions {
    BrokerOptions broker;
    QCommandLineOption site{QStringLiteral("site"), QStringLiteral("The site."),
                            QStringLiteral("NAME")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("Print one JSON object per line.")};

    // `remote sites` passes withSite false, since it lists every site; --site is then an unknown
    // option, which Parse() refuses.
    void AddTo(CommandLine& p, bool withSite) const {
        broker.AddTo(p);
        if (withSite)
            p.addOption(site);
        p.addOption(json);
    }
    // For commands that added the option with withSite true, and only after Parse(). A missing
    // name and one that cannot stand in a topic get the same error.
    QString Site(const CommandLine& p) const {
        if (!p.isSet(site) || !topics::IsValidSite(p.value(site)))
            throw UsageError(QStringLiteral("name the site with --site"));
        return p.value(site);
    }
};

// Call it after Parse(), which is what fills the positional arguments.
void NoArguments(const CommandLine& p) {
    if (!p.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
}

void Print(const QJsonObject& o) {
    // The temporary stream writes out its buffer when it is destroyed at the end of the statement,
    // so lines printed one after another keep their order without a flush.
    QTextStream(stdout) << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
}

// A session connected to the broker the options name; Failure with the reason otherwise.
struct Connected {
    // Connecting in the constructor means that a Connected which exists has connected once;
    // callers need no check of their own. Errors are rethrown as Failure so that main() ends with
    // kExitFailure.
    explicit Connected(const BrokerSettings& settings)
        : session(settings) {
        try {
            session.Connect(kConnectLimit);
        } catch (const std::runtime_error& e) {
            throw Failure(QString::fromUtf8(e.what()));
        }
    }
    // Gives the messages the broker holds for these filters, waiting no longer than
    // kRetainedLimit. Callers get one mixed list for all filters and sort it by topic themselves.
    std::vector<MqttMessage> Retained(const std::vector<QByteArray>& filters) {
        try {
            return session.Retained(filters, kRetainedLimit);
        } catch (const std::runtime_error& e) {
            throw Failure(QString::fromUtf8(e.what()));
        }
    }
    RemoteSession session;
};

// A board of a site as its retained list gives it.
struct RemoteBoard {
    QString name;
    // The entry as published, so `remote boards --json` also passes on fields this code does not
    // know.
    QJsonObject fields;
};

// Picks the board list out of messages that may also hold presence and states. A payload that is
// not a JSON array yields no boards, and an entry whose number is not a JSON number is skipped: of
// {"number":5} and {"number":"6"} only board 5 is kept, with an empty name. When a number occurs
// twice, the later entry replaces the earlier one.
std::map<int, RemoteBoard> SiteBoards(const std::vector<MqttMessage>& retained,
                                      const QString& site) {
    std::map<int, RemoteBoard> out;
    for (const MqttMessage& m : retained) {
        if (m.topic != topics::Boards(site))
            continue;
        for (const QJsonValue v : QJsonDocument::fromJson(m.payload).array()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("number")).isDouble())
                out[o.value(QStringLiteral("number")).toInt()] = {
                    o.value(QStringLiteral("name")).toString(), o};
        }
    }
    return out;
}

// The site's boards; Failure when it has published none.
std::map<int, RemoteBoard> RequireBoards(const std::vector<MqttMessage>& retained,
                                         const QString& site) {
    // A missing list and an empty one end the same way, so callers can count on at least one
    // board.
    std::map<int, RemoteBoard> boards = SiteBoards(retained, site);
    if (boards.empty())
        throw Failure(QStringLiteral("site %1 has published no boards on the broker").arg(site));
    return boards;
}

// What `remote boards` and `remote status` start from: the site and its retained boards, read
// with the gateway's presence and the boards' states when asked. nullopt after --help.
struct SiteQuery {
    QString site;
    bool json = false;
    // Kept beside the boards so that RunStatus can read the states from the same fetch, without a
    // second round to the broker.
    std::vector<MqttMessage> retained;
    std::map<int, RemoteBoard> boards; // never empty
};

// The shared first half of RunBoards and RunStatus. The arguments and the site are checked before
// Connected is built, so a usage error never waits for the broker. The session ends with this
// function; the query holds its own copies.
std::optional<SiteQuery> QuerySite(const QString& summary, const QStringList& args,
                                   bool withStates) {
    CommandLine p(summary);
    const RemoteOptions o;
    o.AddTo(p, true);
    if (!p.Parse(args))
        return std::nullopt;
    NoArguments(p);
    SiteQuery q;
    q.site = o.Site(p);
    q.json = p.isSet(o.json);
    Connected c(o.broker.Read(p));
    std::vector<QByteArray> filters{topics::Boards(q.site)};
    // Presence and states are asked for together with the board list, so one wait covers all
    // three.
    if (withStates)
        filters.insert(filters.end(), {topics::Gateway(q.site), topics::StateFilter(q.site)});
    q.retained = c.Retained(filters);
    q.boards = RequireBoards(q.retained, q.site);
    return q;
}

// "board 5 «Склад»"
QString BoardLabel(int number, const QString& name) {
    // The number is filled in first, so a percent sign in a board's name is printed as it is.
    return name.isEmpty() ? QStringLiteral("board %1").arg(number)
                          : QStringLiteral("board %1 «%2»").arg(number).arg(name);
}

int RunSites(const QStringList& args) {
    CommandLine p(kSitesSummary);
    const RemoteOptions o;
    o.AddTo(p, false);
    if (!p.Parse(args))
        return kExitOk;
    NoArguments(p);
    Connected c(o.broker.Read(p));
    // The map gives one line per site, sorted by name; if a site occurs twice, the later message
    // counts. A broker without sites prints nothing and still ends with kExitOk.
    std::map<QString, QString> sites;
    for (const MqttMessage& m : c.Retained({topics::GatewayFilter()}))
        if (const auto parts = topics::SplitTopic(m.topic))
            sites[parts->site] = QString::fromUtf8(m.payload.left(16));
    for (const auto& [site, state] : sites) {
        if (p.isSet(o.json))
            Print({{QStringLiteral("site"), site}, {QStringLiteral("gateway"), state}});
        else
            QTextStream(stdout) << site << '\t' << state << '\n';
    }
    return kExitOk;
}

// Prints what QuerySite fetched, in ascending order of board number. Text lines hold number, name,
// type, rows and width, parted by tabs; a field the gateway left out is printed as 0, so the
// columns stay in place.
int RunBoards(const QStringList& args) {
    const std::optional<SiteQuery> q = QuerySite(kBoardsSummary, args, false);
    if (!q)
        return kExitOk;
    for (const auto& [number, board] : q->boards) {
        const QJsonObject& f = board.fields;
        if (q->json) {
            // The query is const, so the site is added to a copy. It replaces any "site" field the
            // entry already had.
            QJsonObject fields = f;
            fields.insert(QStringLiteral("site"), q->site);
            Print(fields);
            continue;
        }
        QTextStream(stdout) << QStringList{QString::number(number), board.name,
                                           QString::number(f.value(QStringLiteral("type")).toInt()),
                                           QString::number(f.value(QStringLiteral("rows")).toInt()),
                                           QString::number(
                                               f.value(QStringLiteral("width")).toInt())}
                                   .join(u'\t')
                            << '\n';
    }
    return kExitOk;
}

// Works in two passes: the first collects the states by board number, the second goes through the
// site's board list and joins each board with its state. A state whose board is not in that list
// is therefore not printed.
int RunStatus(const QStringList& args) {
    const std::optional<SiteQuery> q = QuerySite(kStatusSummary, args, true);
    if (!q)
        return kExitOk;
    const QString& site = q->site;
    std::map<int, QJsonObject> states;
    for (const MqttMessage& m : q->retained) {
        const auto parts = topics::SplitTopic(m.topic);
        // The retained messages also hold the board list and the gateway's presence, so the
        // topic's kind is checked first; a target that is no board number is passed over.
        if (parts && parts->kind == u"state")
            if (const std::optional<int> n = ParseBoardNumber(parts->target))
                states[*n] = QJsonDocument::fromJson(m.payload).object();
        // A warning only, since the retained states can still be shown. It goes to standard error
        // to keep standard output readable by programs, and a site without a presence message gets
        // no warning.
        if (m.topic == topics::Gateway(site) && m.payload != "online")
            std::fprintf(stderr, "ornivel-cli remote status: the gateway of site %s is %s\n",
                         qPrintable(site), m.payload.left(16).constData());
    }
    for (const auto& [number, board] : q->boards) {
        // For a board without a retained state, operator[] makes an empty object. Such a board is
        // printed as "board 5: never" in text, and as an object with only site and board in JSON.
        QJsonObject s = states[number];
        if (q->json) {
            s.insert(QStringLiteral("site"), site);
            s.insert(QStringLiteral("board"), number);
            Print(s);
            continue;
        }
        const QString state = s.value(QStringLiteral("state")).toString(QStringLiteral("never"));
        QString line = BoardLabel(number, board.name) + QStringLiteral(": ") + state;
        // The remaining parts are added only when the state holds them as text; a null or absent
        // field just shortens the line.
        if (const QJsonValue contact = s.value(QStringLiteral("last_contact")); contact.isString())
            line += QStringLiteral(", last contact ") + contact.toString();
        if (const QJsonValue last = s.value(QStringLiteral("last_outcome")); last.isString())
            line += QStringLiteral(", last ") + last.toString();
        if (const QString message = s.value(QStringLiteral("message")).toString();
            !message.isEmpty())
            line += QStringLiteral(", message «%1»").arg(message);
        QTextStream(stdout) << line << '\n';
    }
    return kExitOk;
}

// What a pass over remote boards prints, as the local link commands do.
class ResultPrinter {
public:
    ResultPrinter(BoardVerb verb, QString site, bool json, const std::map<int, RemoteBoard>& boards)
        : verb_(verb)
        , site_(std::move(site))
        , json_(json)
        , boards_(boards) {}

    // Only the number and the outcome are stored, because SummaryLine and Finish() look at nothing
    // else. The detail, time and message are printed at once and not kept.
    void Print(const ResultPayload& r) {
        BoardResult result;
        result.boardNumber = r.board;
        result.outcome = r.outcome;
        results_.push_back(result);
        Print(r.board, OutcomeClassName(r.outcome), r.detail, r.ms, r.message);
    }
    // Such a board is kept apart from results_, as no OutcomeClass stands for it; SummaryLine gets
    // the count separately. The time is given as 0.
    void PrintNoResult(int board, const QString& detail) {
        noResult_.push_back(board);
        Print(board, QString::fromLatin1(kNoResultName), detail, 0, std::nullopt);
    }

    // The summary on standard error; the failed boards into `failedTo` when given. True when
    // every board is done.
    bool Finish(const QString& failedTo) const {
        std::set<int> failed(noResult_.begin(), noResult_.end());
        for (const BoardResult& r : results_)
            if (r.outcome != OutcomeClass::Done)
                failed.insert(r.boardNumber);
        std::fprintf(stderr, "%s\n",
                     qPrintable(SummaryLine(Done(), results_, int(noResult_.size()))));
        if (!failedTo.isEmpty()) {
            QByteArray failedList;
            for (const int board : failed)
                failedList += QByteArray::number(board) + '\n';
            // QSaveFile writes beside the target and puts the file in place at commit(), so a
            // failed write leaves an earlier list untouched. When no board failed the file is
            // still written, empty, and replaces the list of an earlier run.
            QSaveFile file(failedTo);
            if (!file.open(QIODevice::WriteOnly) || file.write(failedList) != failedList.size() ||
                !file.commit())
                throw Failure(
                    QStringLiteral("cannot write %1: %2").arg(failedTo, file.errorString()));
        }
        return failed.empty();
    }

private:
    void Print(int board, const QString& outcome, const QString& detail, qint64 ms,
               const std::optional<QString>& message) const {
        // A number given with --board need not be in the site's list; such a board is printed
        // without a name. The lookup uses contains() because at() would throw.
        const QString name = boards_.contains(board) ? boards_.at(board).name : QString();
        if (json_) {
            QJsonObject o{{QStringLiteral("site"), site_},    {QStringLiteral("board"), board},
                          {QStringLiteral("name"), name},     {QStringLiteral("outcome"), outcome},
                          {QStringLiteral("detail"), detail}, {QStringLiteral("ms"), ms}};
            if (message)
                o.insert(QStringLiteral("message"), *message);
            // The qualifier is needed: inside the class the member functions named Print hide the
            // one of the namespace.
            ornivel::Print(o);
            return;
        }
        QString line = BoardLabel(board, name) + QStringLiteral(": ") + outcome;
        if (outcome == u"done")
            line += QStringLiteral(" in %1 ms").arg(ms);
        if (!detail.isEmpty())
            line += QStringLiteral(": ") + detail;
        // A read's messages go to standard output, under a line naming the board; its result
        // lines then go to standard error.
        if (verb_ == BoardVerb::Read) {
            if (message)
                QTextStream(stdout) << BoardLabel(board, name) << ":\n" << *message << '\n';
            std::fprintf(stderr, "%s\n", qPrintable(line));
        } else {
            QTextStream(stdout) << line << '\n';
        }
    }
    // The verb for SummaryLine. There is no default case, so a compiler that checks enum switches
    // can point out a new BoardVerb; the return below then still gives it a word.
    QString Done() const {
        switch (verb_) {
        case BoardVerb::Send:
            return QStringLiteral("sent");
        case BoardVerb::Read:
            return QStringLiteral("read");
        case BoardVerb::Check:
            return QStringLiteral("reached");
        case BoardVerb::Time:
        case BoardVerb::Brightness:
            break;
        }
        return QStringLiteral("set");
    }

    BoardVerb verb_;
    QString site_;
    bool json_;
    // Held by reference, so the map given to the constructor must outlive the printer;
    // RunRemoteCommand declares it first.
    const std::map<int, RemoteBoard>& boards_;
    std::vector<BoardResult> results_;
    std::vector<int> noResult_;
};

// The boards of --board N[,M…] (each once, in the order given) or --all.
std::vector<int> ChosenBoards(const CommandLine& p, const QCommandLineOption& board,
                              const QCommandLineOption& all,
                              const std::map<int, RemoteBoard>& boards) {
    // The map's order makes this ascending. RunRemoteCommand lets only one of --board and --all
    // through, so the option tested here decides alone.
    if (p.isSet(all)) {
        std::vector<int> out;
        for (const auto& [number, b] : boards)
            out.push_back(number);
        return out;
    }
    std::vector<int> out;
    // "3,1,3" gives 3 and 1. The numbers are not compared with the site's list: a board the
    // gateway does not list is still sent the command, and counts as no-result if nothing answers.
    for (const QString& part : p.value(board).split(u',')) {
        const int n = WholeNumber(QStringLiteral("--board"), part);
        if (std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    }
    return out;
}

// The common body of the five commands that act on boards. It first settles everything that can be
// wrong with the command line and the message, then connects, publishes and waits, and last
// reports the silent boards. Keep new checks above the connection, so that a bad command line
// sends nothing to any board.
int RunRemoteCommand(BoardVerb verb, const QString& summary, const QStringList& args) {
    CommandLine p(summary);
    const RemoteOptions o;
    o.AddTo(p, true);
    const QCommandLineOption board(QStringLiteral("board"),
                                   QStringLiteral("The site's boards N, M, …"),
                                   QStringLiteral("N[,M…]"));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Every board of the site."));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Wait this long for the results; a board whose result has not come is "
                       "reported as no-result (default %1).")
            .arg(kDefaultResultSeconds),
        QStringLiteral("SECONDS"));
    const QCommandLineOption failedTo(QStringLiteral("failed-to"),
                                      QStringLiteral("Write the numbers of the boards that "
                                                     "failed into FILE, one a line."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption text(QStringLiteral("text"),
                                  QStringLiteral("The message as tagged text."),
                                  QStringLiteral("TAGGED"));
    p.addOptions({board, all, timeout, failedTo});
    if (verb == BoardVerb::Send) {
        p.addOption(text);
        p.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("Message file (RTF, tagged text or plain text), - for stdin."),
            QStringLiteral("[FILE]"));
    }
    if (verb == BoardVerb::Brightness)
        p.addPositionalArgument(
            QStringLiteral("VALUE"),
            QStringLiteral("Brightness, %1 to %2.").arg(kMinBrightness).arg(kMaxBrightness));
    if (!p.Parse(args))
        return kExitOk;
    const QString site = o.Site(p);
    // Equal means both were given or neither; each is refused, so a forgotten option never
    // addresses the whole site.
    if (p.isSet(board) == p.isSet(all))
        throw UsageError(QStringLiteral("choose the boards with --board N[,M…] or --all"));
    const int seconds =
        p.NumberOr(QStringLiteral("timeout"), kDefaultResultSeconds, 1, kMaxResultSeconds);
    const QStringList arguments = p.positionalArguments();
    QString tagged;
    // The payload call takes a brightness whatever the verb. This value fills that place for the
    // other verbs; for Brightness it is always replaced below.
    int brightness = kDefaultBrightness;
    if (verb == BoardVerb::Send) {
        // The first test is true when both sources are given (true == true) or neither is (false
        // == false), and the second catches two or more files. With --text alone it compares true
        // with false and goes on.
        if (p.isSet(text) == !arguments.isEmpty() || arguments.size() > 1)
            throw UsageError(QStringLiteral("give the message either with --text or as one FILE"));
        Message message;
        try {
            message = p.isSet(text) ? ParseTaggedText(p.value(text).toUtf8())
                                    : ReadMessageFile(arguments[0]);
        } catch (const TaggedTextError& e) {
            throw UsageError(QString::fromUtf8(e.what()));
        }
        // The characters are only warned about; the message is sent all the same.
        WarnUnshowable(QStringLiteral("remote send"), message);
        // Whatever form the file had, the command carries tagged text, so an RTF document is
        // converted here and not at the site.
        tagged = ToTaggedText(message);
    } else if (verb == BoardVerb::Brightness) {
        if (arguments.size() != 1)
            throw UsageError(QStringLiteral("give one brightness VALUE"));
        brightness = NumberInRange(QStringLiteral("the brightness"), arguments[0], kMinBrightness,
                                   kMaxBrightness);
    } else {
        NoArguments(p);
    }
    const BrokerSettings settings = o.broker.Read(p);
    // Built once with an empty id, just to learn its size before connecting. The id used later is
    // a UUID of 36 characters, for which the 64 bytes held back leave room.
    const QByteArray payloadProbe = CommandPayloadBytes(QString(), verb, tagged, brightness);
    if (payloadProbe.size() > kMaxCommandBytes - 64)
        throw UsageError(QStringLiteral("the message is too long for the broker's command (%1 "
                                        "bytes at most)")
                             .arg(kMaxCommandBytes));

    Connected c(settings);
    // Needed even for --board: it supplies the names to print, and a site that has published no
    // boards ends here, before a command goes out.
    const std::map<int, RemoteBoard> boards =
        RequireBoards(c.Retained({topics::Boards(site)}), site);
    const std::vector<int> chosen = ChosenBoards(p, board, all, boards);
    // New for each run. The result filter below covers the whole site, so the id is given both to
    // the payload and to Command() to tie results to this run.
    const QJsonValue id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::vector<QByteArray> commandTopics;
    // With --all a single command goes to the site's common topic, however many boards there are;
    // --board 5,7 publishes to two topics with the same payload. In both cases the results awaited
    // are those of `chosen`.
    if (p.isSet(all))
        commandTopics.push_back(
            topics::Command(site, QString::fromLatin1(topics::kAllBoards), BoardVerbName(verb)));
    else
        for (const int n : chosen)
            commandTopics.push_back(topics::Command(site, QString::number(n), BoardVerbName(verb)));

    ResultPrinter printer(verb, site, p.isSet(o.json), boards);
    RemoteCommandEnd end;
    try {
        end = c.session.Command(commandTopics, CommandPayloadBytes(id, verb, tagged, brightness),
                                topics::ResultFilter(site), id,
                                std::set<int>(chosen.begin(), chosen.end()),
                                std::chrono::seconds(seconds),
                                [&printer](const ResultPayload& r) { printer.Print(r); });
    } catch (const std::runtime_error& e) {
        throw Failure(QString::fromUtf8(e.what()));
    }
    // When the wait ended early, the reason the session gives is more use than the time limit,
    // which was then not reached.
    const QString why = end.cutShort.isEmpty()
                            ? QStringLiteral("no result within %1 s").arg(seconds)
                            : end.cutShort;
    // Runs after Command() has returned, so boards that answered are already printed and the
    // silent ones follow in the order chosen.
    for (const int n : chosen)
        if (!end.answered.contains(n))
            printer.PrintNoResult(n, why);
    // One failed or silent board is enough for kExitFailure, though the others may well have
    // carried out the command.
    return printer.Finish(p.value(failedTo)) ? kExitOk : kExitFailure;
}

// Handles `remote` without a known second word. Apart from printing the help it carries out
// nothing: both ways past Parse() throw UsageError, one naming the unknown word, the other listing
// the choices.
int RunRemote(const QStringList& args) {
    CommandLine p(kRemoteSummary,
                  QStringLiteral("The commands: remote sites, remote boards, remote status, remote "
                                 "send, remote read, remote time, remote brightness, remote "
                                 "check."));
    p.addPositionalArgument(QStringLiteral("COMMAND"),
                            QStringLiteral("sites, boards, status, send, read, time, brightness "
                                           "or check."));
    if (!p.Parse(args))
        return kExitOk;
    if (!p.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unknown command 'remote %1'").arg(p.positionalArguments().first()));
    throw UsageError(
        QStringLiteral("expected sites, boards, status, send, read, time, brightness or check"));
}

// The summary is a plain character pointer so that the table below can be constexpr; it becomes a
// QString at registration.
struct RemoteVerb {
    BoardVerb verb;
    const char* summary;
};

// A row here is enough to register a verb's command, but the texts in RunRemote and the words in
// ResultPrinter::Done() are kept by hand and need the new verb too.
constexpr RemoteVerb kRemoteVerbs[] = {
    {BoardVerb::Send, "send a message to boards of a site through the broker"},
    {BoardVerb::Read, "read boards of a site back through the broker"},
    {BoardVerb::Time, "set the clock of boards of a site through the broker"},
    {BoardVerb::Brightness, "set the brightness of boards of a site through the broker"},
    {BoardVerb::Check, "check that boards of a site can be reached, through the broker"},
};

} // namespace

void RegisterRemoteCommands(CommandTable& table) {
    table.push_back({QStringLiteral("remote"), kRemoteSummary, RunRemote});
    table.push_back({QStringLiteral("remote sites"), kSitesSummary, RunSites});
    table.push_back({QStringLiteral("remote boards"), kBoardsSummary, RunBoards});
    table.push_back({QStringLiteral("remote status"), kStatusSummary, RunStatus});
    for (const RemoteVerb& v : kRemoteVerbs) {
        const QString summary = QString::fromUtf8(v.summary);
        // The handler stays in the table after the loop has ended, so it captures the row and the
        // summary by value; a reference to `summary` would dangle.
        table.push_back({QStringLiteral("remote ") + BoardVerbName(v.verb), summary,
                         [v, summary](const QStringList& args) {
                             return RunRemoteCommand(v.verb, summary, args);
                         }});
    }
}

} // namespace ornivel
