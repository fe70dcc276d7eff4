// `ornivel-cli gateway` and `ornivel-cli remote …` run as programs against a real mosquitto:
// the remote commands' output forms and exit codes, a gateway that stops or is killed, a broker
// with a password file and the README's ACL, and a broker behind TLS.

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "boardsim/SimulatedBoardThread.h"
#include "gateway/SiteProfile.h"
#include "support/FileBytes.h"
#include "support/MosquittoBroker.h"
#include "support/RunProgram.h"

namespace ornivel {
namespace {

using namespace std::chrono_literals;
using test::MosquittoBroker;
using test::ProgramRun;

// Drives the compiled command-line program from outside: each test starts a broker, puts boards
// into a temporary profile, starts a gateway over that profile and then runs remote commands,
// judging them by exit code and by what they print. The order matters, because both the gateway
// and the remote commands take their address from the running broker. A started gateway is not
// ready at once, so tests poll the broker's view of the site before they rely on it. The fixture
// owns the broker, simulators, directories and gateways until the test is over.
const QString kSite = QStringLiteral("Склад-1");

// The README's ACL: a desk reads and writes everything of the tree, a gateway logged in under
// its site's name reads only its own commands and writes only its own results and states.
const QString kReadmeAcl = QStringLiteral("user desk\n"
                                          "topic readwrite ornivel/v1/#\n"
                                          "\n"
                                          "pattern read ornivel/v1/%u/+/cmd/+\n"
                                          "pattern write ornivel/v1/%u/+/result\n"
                                          "pattern write ornivel/v1/%u/+/state\n"
                                          "pattern write ornivel/v1/%u/boards\n"
                                          "pattern write ornivel/v1/%u/gateway\n");

class RemoteCommandTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so no gateway outlives its test. It also reaches gateways
    // that a test has already terminated, finished or killed, so Terminate and Finish must both
    // bear being called on a program that has ended.
    void TearDown() override {
        for (auto& g : gateways_) {
            g->Terminate();
            g->Finish();
        }
    }

    // Must come before StartGateway and Remote, which both dereference broker_. The result is
    // returned rather than asserted here, so that the test itself can stop with ASSERT_TRUE.
    bool StartBroker(MosquittoBroker::Setup setup = {}) {
        broker_ = std::make_unique<MosquittoBroker>(std::move(setup));
        return broker_->Start();
    }

    QString Profile() const { return profile_.path(); }
    // Puts the file into files_, apart from the profile, so nothing written here turns up among
    // the gateway's own files.
    QString WriteFile(const char* name, const QByteArray& bytes) {
        const QString path = files_.filePath(QString::fromLatin1(name));
        test::WriteFileBytes(path, bytes);
        return path;
    }

    void AddBoard(const QString& name, int port) {
        test::AddTcpBoard(QDir(Profile()).filePath(QStringLiteral("ornivel.ini")), name, port);
    }
    // Board 0 "Склад", live; board 1 "Цех", on a port nothing listens on.
    void AddTwoBoards() {
        // Kept in sims_ rather than on the stack, because the simulated board has to go on
        // answering after this method returns.
        sims_.push_back(std::make_unique<SimulatedBoardThread>(SimulatedBoardThread::Mode::Tcp));
        AddBoard(QStringLiteral("Склад"), sims_.back()->Port());
        // Port 0 lets the system pick a free port. The server holds it only until the method
        // returns; its destructor then closes it, so a later connection to board 1 is refused
        // instead of hanging.
        QTcpServer dead;
        dead.listen(QHostAddress::LocalHost, 0);
        AddBoard(QStringLiteral("Цех"), dead.serverPort());
    }

    // The reference stays valid when more gateways are started: the vector holds pointers, so its
    // growth moves those and not the programs. Callers poll SiteIs before they count on the
    // gateway being online.
    test::StartedProgram& StartGateway(const QString& site, QStringList extra = {},
                                       const QByteArray& input = {}) {
        // MQTT lets a client be silent for one and a half keep-alive periods, so 5 s means at most
        // about 7.5 s before the broker gives up on a gateway, well inside the 30 s that SiteIs
        // waits by default.
        QStringList args{QStringLiteral("gateway"),
                         QStringLiteral("--broker"),
                         broker_->Url(),
                         QStringLiteral("--site"),
                         site,
                         QStringLiteral("--profile"),
                         Profile(),
                         QStringLiteral("--keepalive"),
                         QStringLiteral("5")};
        args << extra;
        test::ProgramSetup setup;
        setup.input = input;
        gateways_.push_back(
            std::make_unique<test::StartedProgram>(QStringLiteral(ORNIVEL_CLI_PATH), args, setup));
        return *gateways_.back();
    }

    // The first element of args must be the command's name, since the broker option goes in right
    // behind it. For example {"boards", "--site", s} becomes `remote boards --broker URL --site
    // s`, followed by the login options.
    ProgramRun Remote(QStringList args, QStringList login = {}, const QByteArray& input = {}) {
        // Positions 1 and 2 count from the command's name, so both inserts have to happen before
        // "remote" is put in front and shifts everything by one.
        args.insert(1, QStringLiteral("--broker"));
        args.insert(2, broker_->Url());
        args.prepend(QStringLiteral("remote"));
        args << login;
        test::ProgramSetup setup;
        setup.input = input;
        return test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH), args, setup);
    }

    // Waits until `remote sites` shows the site in that state (bounded).
    bool SiteIs(const QString& site, const char* state, QStringList login = {},
                const QByteArray& input = {}, std::chrono::seconds limit = 30s) {
        // The limit is checked only between runs, so a run that has begun may end somewhat past
        // it. The steady clock keeps a change of the system time from stretching or cutting the
        // wait.
        const auto until = std::chrono::steady_clock::now() + limit;
        // The tab and the newline make the state match as a whole field, as in
        // "Склад-1\tonline\n".
        const QString line = site + u'\t' + QString::fromLatin1(state) + u'\n';
        while (std::chrono::steady_clock::now() < until) {
            // The exit code is left out on purpose of the condition: a run that fails while the
            // gateway is still starting just leads to another try.
            if (Remote({QStringLiteral("sites")}, login, input).Out().contains(line))
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // Null until StartBroker. Members are destroyed in reverse order, so gateways go first, then
    // the simulators and directories they use, and the broker last.
    std::unique_ptr<MosquittoBroker> broker_;
    QTemporaryDir profile_, files_;
    std::vector<std::unique_ptr<SimulatedBoardThread>> sims_;
    std::vector<std::unique_ptr<test::StartedProgram>> gateways_;
};

// An empty string means different things in the two patterns: an empty out demands that nothing
// was printed, while an empty err is contained in everything and so checks nothing.
struct RemoteCase {
    QStringList args; // after "remote"; --broker is added
    int exitCode;
    const char* out; // a regular expression the whole standard output matches
    const char* err; // one that standard error contains
};

// The cases share one gateway and run in order, and later ones build on earlier ones. The first
// status expects "never" because no board has been asked yet, read expects the text that send left
// on board 0, and the second status expects that same text and the refusal of board 1. Moving a
// case can break others.
TEST_F(RemoteCommandTest, PrintsLikeALocalPassWithItsExitCodes) {
    ASSERT_TRUE(StartBroker());
    AddTwoBoards();
    StartGateway(kSite);
    ASSERT_TRUE(SiteIs(kSite, "online"));
    const QString failed = files_.filePath(QStringLiteral("failed.txt"));
    const QString s = kSite;
    // Exit code 0 means every board asked did it, 1 that a board or the site failed, and 2 that
    // the arguments were wrong, such as brightness 5 where 10 to 250 is allowed. Board 1 is
    // refused because its port is closed, board 7 because the site has none. The check pattern
    // needs the longer raw-string delimiter, since it contains a parenthesis followed by a quote,
    // which would end a plain R"( literal early.
    const std::vector<RemoteCase> cases{
        {{"sites"}, 0, "Склад-1\tonline\n", ""},
        {{"boards", "--site", s}, 0, "0\tСклад\t1\t16\t96\n1\tЦех\t1\t16\t96\n", ""},
        {{"boards", "--site", s, "--json"},
         0,
         R"(\{"name":"Склад","number":0,"rows":16,"site":"Склад-1","type":1,"width":96\}\n.*\n)",
         ""},
        {{"status", "--site", s}, 0, "board 0 «Склад»: never\nboard 1 «Цех»: never\n", ""},
        {{"send", "--site", s, "--board", "0", "--text", "Привет <V1>мир"},
         0,
         "board 0 «Склад»: done in \\d+ ms\n",
         "sent 1 of 1\n"},
        {{"read", "--site", s, "--board", "0"},
         0,
         "board 0 «Склад»:\nПривет <V1>мир\n",
         "board 0 «Склад»: done in"},
        {{"check", "--site", s, "--all", "--json", "--failed-to", failed},
         1,
         R"re((\{[^\n]*"outcome":"(done|refused)"[^\n]*\}\n){2})re",
         "reached 1 of 2; failed 1 (refused 1)\n"},
        {{"brightness", "--site", s, "--board", "0,7", "100"},
         1,
         "(board 0 «Склад»: done in \\d+ ms\n|board 7: refused: the site has no board 7\n){2}",
         "set 1 of 2; failed 1 (refused 1)\n"},
        {{"status", "--site", s},
         0,
         "board 0 «Склад»: online, last contact [-0-9T:.]+Z, last done, message «Привет "
         "<V1>мир»\nboard 1 «Цех»: offline, last refused\n",
         ""},
        {{"status", "--site", s, "--json"},
         0,
         "(\\{[^\\n]*\"site\":\"Склад-1\"[^\\n]*\\}\n){2}",
         ""},
        {{"send", "--site", "Нигде", "--board", "0", "--text", "x"},
         1,
         "",
         "site Нигде has published no boards on the broker"},
        {{"brightness", "--site", s, "--board", "0", "5"}, 2, "", "10 to 250"},
        {{"send", "--site", s, "--text", "x"}, 2, "", "--board N[,M…] or --all"},
        {{"time", "--site", s, "--board", "0", "--password", "x"}, 2, "", "unknown option"},
        {{"time", "--board", "0"}, 2, "", "--site"},
    };
    // Where two boards answer, the patterns use an alternation repeated twice, so the results may
    // arrive in either order. The alternation alone would also take the same line twice; the
    // counts expected on standard error rule that out.
    for (const RemoteCase& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun run = Remote(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Err().toStdString();
        // The group keeps an alternation inside both anchors. \z, unlike $, does not overlook an
        // extra final newline, and the dot does not match a newline, so the pattern for boards in
        // JSON takes exactly two lines.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(QString::fromUtf8(c.out)))
                        .match(run.Out())
                        .hasMatch())
            << run.Out().toStdString();
        EXPECT_TRUE(run.Err().contains(QString::fromUtf8(c.err))) << run.Err().toStdString();
        // AddTcpBoard gives each board a Bluetooth name and password that both contain this word,
        // so either one leaking into any output form fails the case.
        EXPECT_FALSE((run.out + run.err).contains("secret"));
    }
    // Written by the check case, where only board 1 failed. The brightness case names no such
    // file, so its failed board 7 does not appear.
    EXPECT_EQ(test::ReadFileBytes(failed), QByteArray("1\n"));
}

// The gateway has ended before check runs, yet the expected lines still name both boards, so the
// list must come from what the broker kept.
TEST_F(RemoteCommandTest, BoardsOfAGatewayThatStoppedHaveNoResult) {
    ASSERT_TRUE(StartBroker());
    AddTwoBoards();
    test::StartedProgram& gateway = StartGateway(kSite);
    ASSERT_TRUE(SiteIs(kSite, "online"));
    gateway.Terminate();
    // A bounded wait of 5 s, so a gateway that does not react to the request to stop fails the
    // test here, before its exit code is asked for.
    ASSERT_TRUE(gateway.EndsWithin(5'000));
    EXPECT_EQ(gateway.Finish().exitCode, 0);
    ASSERT_TRUE(SiteIs(kSite, "offline"));
    // With nobody left to answer, the command runs until its own timeout; 2 s keeps that short and
    // reappears in the expected text.
    const ProgramRun run =
        Remote({QStringLiteral("check"), QStringLiteral("--site"), kSite, QStringLiteral("--all"),
                QStringLiteral("--timeout"), QStringLiteral("2")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.Out(), QStringLiteral("board 0 «Склад»: no-result: no result within 2 s\n"
                                        "board 1 «Цех»: no-result: no result within 2 s\n"));
    EXPECT_TRUE(run.Err().contains(QStringLiteral("reached 0 of 2; failed 2 (no-result 2)")));
    const ProgramRun status = Remote({QStringLiteral("status"), QStringLiteral("--site"), kSite});
    EXPECT_TRUE(status.Err().contains(QStringLiteral("the gateway of site Склад-1 is offline")));
}

TEST_F(RemoteCommandTest, AKilledGatewayShowsOfflineThroughItsWill) {
    ASSERT_TRUE(StartBroker());
    AddTwoBoards();
    test::StartedProgram& gateway = StartGateway(kSite);
    ASSERT_TRUE(SiteIs(kSite, "online"));
    // Unlike Terminate, this gives the gateway no chance to report its own end, so the offline
    // state can only come from the broker.
    gateway.Kill();
    // The broker publishes the will after one and a half keep-alive periods (5 s) of silence.
    EXPECT_TRUE(SiteIs(kSite, "offline", {}, {}, 30s));
}

TEST_F(RemoteCommandTest, APasswordFileAndTheReadmeAclKeepEachSiteToItsOwnTopics) {
    // The setup holds users with their passwords, the ACL, and the certificate and key, which stay
    // empty here for a broker without TLS. In the ACL mosquitto replaces %u by the login name, so
    // the user Склад-1 is confined to ornivel/v1/Склад-1/.
    ASSERT_TRUE(StartBroker({{{QStringLiteral("desk"), QStringLiteral("desk-pw")},
                              {kSite, QStringLiteral("site-pw")},
                              {QStringLiteral("other"), QStringLiteral("other-pw")}},
                             kReadmeAcl,
                             {},
                             {}}));
    AddTwoBoards();
    // The line end is not part of the password: the broker knows it as "site-pw", and the gateway
    // has to get in with this file.
    const QString sitePassword = WriteFile("site.pass", "site-pw\n");
    StartGateway(
        kSite, {QStringLiteral("--user"), kSite, QStringLiteral("--password-file"), sitePassword});
    // The desk's password from standard input.
    const QStringList desk{QStringLiteral("--user"), QStringLiteral("desk"),
                           QStringLiteral("--password-file"), QStringLiteral("-")};
    // Every run is a new program that reads the password anew, so the input has to be given each
    // time.
    const auto deskRun = [&](QStringList args) { return Remote(args, desk, "desk-pw\n"); };
    ASSERT_TRUE(SiteIs(kSite, "online", desk, "desk-pw\n"));
    const ProgramRun sent =
        deskRun({QStringLiteral("send"), QStringLiteral("--site"), kSite, QStringLiteral("--board"),
                 QStringLiteral("0"), QStringLiteral("--text"), QStringLiteral("ok")});
    // Success takes the whole round trip through the ACL: the desk may write the command, and the
    // gateway may read it and write the result.
    EXPECT_EQ(sent.exitCode, 0) << sent.Err().toStdString();

    const ProgramRun wrong = Remote({QStringLiteral("sites")},
                                    {QStringLiteral("--user"), QStringLiteral("desk"),
                                     QStringLiteral("--password-file"), QStringLiteral("-")},
                                    "not-the-password\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.Err().contains(QStringLiteral("refused the login")))
        << wrong.Err().toStdString();
    // The message may say that the login failed but must not repeat the password that was tried.
    EXPECT_FALSE(wrong.Err().contains(QStringLiteral("not-the-password")));
    const ProgramRun anonymous = Remote({QStringLiteral("sites")});
    EXPECT_EQ(anonymous.exitCode, 1);

    // Another site's gateway logged in as "other" may not write the states of site Склад-1's
    // neighbour "borrowed": its board list never reaches the broker.
    StartGateway(QStringLiteral("borrowed"),
                 {QStringLiteral("--user"), QStringLiteral("other"),
                  QStringLiteral("--password-file"), WriteFile("other.pass", "other-pw")});
    // The test expects something not to appear, so there is no state to poll for. Without the
    // pause the check below could pass merely because the gateway had not yet tried to publish.
    std::this_thread::sleep_for(2s);
    // Asked as the desk, which may read the whole tree, so a missing board list means that the
    // write was denied and not the reading.
    const ProgramRun borrowed =
        deskRun({QStringLiteral("boards"), QStringLiteral("--site"), QStringLiteral("borrowed")});
    EXPECT_EQ(borrowed.exitCode, 1);
    EXPECT_TRUE(borrowed.Err().contains(QStringLiteral("has published no boards")));
}

TEST_F(RemoteCommandTest, TlsVerifiesTheBrokersCertificate) {
    // A CA of the test's own and a certificate it signed for 127.0.0.1; another CA that did not.
    const QString dir = files_.path();
    // Runs in files_, so the commands can use bare file names. If openssl is missing,
    // waitForFinished returns false and the ASSERT around the call stops the test.
    const auto openssl = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30'000) && p.exitCode() == 0;
    };
    // -nodes leaves the key without a passphrase, so nothing has to be typed when it is used.
    const QStringList ecKey{
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Both authorities carry the same subject, so the stranger can be told apart only by its key.
    // A check that compared names alone would wrongly accept it.
    for (const char* ca : {"ca", "stranger"})
        ASSERT_TRUE(openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                            QStringList{QStringLiteral("-keyout"), QString::fromLatin1(ca) + ".key",
                                        QStringLiteral("-out"), QString::fromLatin1(ca) + ".crt",
                                        QStringLiteral("-days"), QStringLiteral("2"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=Test CA")}));
    ASSERT_TRUE(openssl(QStringList{QStringLiteral("req")} + ecKey +
                        QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                    QStringLiteral("-out"), QStringLiteral("server.csr"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}));
    // The clients connect to an IP address, which has to be matched by an address entry of type
    // IP. `x509 -req` takes the extension from this file.
    WriteFile("san.ext", "subjectAltName=IP:127.0.0.1\n");
    ASSERT_TRUE(openssl(
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
         QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
         QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
         QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.ext")}));
    ASSERT_TRUE(StartBroker({{}, {}, dir + "/server.crt", dir + "/server.key"}));
    // Makes sure that the broker really speaks TLS; over a plain connection the success below
    // would prove nothing.
    ASSERT_TRUE(broker_->Url().startsWith(QStringLiteral("mqtts://")));
    AddTwoBoards();
    StartGateway(kSite, {QStringLiteral("--ca"), dir + "/ca.crt"});
    EXPECT_TRUE(SiteIs(kSite, "online", {QStringLiteral("--ca"), dir + "/ca.crt"}));

    // One run names no authority, so the test's own is unknown to it, and the other trusts the
    // wrong one. Both must fail in the handshake, before any site is printed.
    for (const QStringList& untrusted :
         {QStringList{}, QStringList{QStringLiteral("--ca"), dir + "/stranger.crt"}}) {
        const ProgramRun run = Remote({QStringLiteral("sites")}, untrusted);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.Err().contains(QStringLiteral("TLS handshake"))) << run.Err().toStdString();
        EXPECT_TRUE(run.Out().isEmpty());
    }
}

} // namespace
} // namespace ornivel
