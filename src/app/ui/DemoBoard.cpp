/*
 * Runs a simulated board inside the program, on the loopback address, and writes a profile in a
 * folder of its own that points to it. The constructor wires the board to the log window; Start
 * then opens the port and fills the profile, so frames are logged from the first one on.
 */
#include "app/ui/DemoBoard.h"

#include <QHostAddress>
#include <QPlainTextEdit>

#include <stdexcept>

#include "boardsim/SimulatedBoard.h"
#include "profile/ProfileLocation.h"
#include "registry/BoardList.h"

namespace ornivel {

DemoBoard::DemoBoard()
    : board_(std::make_unique<SimulatedBoard>())
    , log_(new QPlainTextEdit) {
    log_->setReadOnly(true);
    log_->setWindowTitle(QStringLiteral("Демо-табло: принятые кадры"));
    log_->setMinimumHeight(90);
    log_->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    // What a frame tells the board, then its bytes.
    QObject::connect(board_.get(), &SimulatedBoard::FrameReceived, log_,
                     [log = log_.data()](const BoardFrame& frame) {
                         // The log is also the context of both connections, so they end with it
                         // and the captured pointer is not used after that.
                         if (const QString meaning = frame.Meaning(); !meaning.isEmpty())
                             log->appendPlainText(meaning);
                     });
    QObject::connect(board_.get(), &SimulatedBoard::Report, log_,
                     [log = log_.data()](const QString& line) { log->appendPlainText(line); });
}

// Once the log has been given a parent, the parent deletes it; deleting it here too would free it
// twice.
DemoBoard::~DemoBoard() {
    if (log_ && !log_->parent())
        delete log_;
}

void DemoBoard::Start() {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a folder for the demo profile");
    // Port 0 lets the system pick a free one. The real number is known only after listening, so
    // the profile is written afterwards.
    if (!board_->ListenTcp(QHostAddress::LocalHost, 0))
        throw std::runtime_error(("demo board: " + board_->ErrorString()).toStdString());
    const QString settings = dir_.filePath(QString::fromLatin1(ProfileLocation::kSettingsFileName));
    ProfileFile profile(settings);
    profile.WriteString(QStringLiteral("Param1"), QStringLiteral("TCPIP"),
                        QStringLiteral("127.0.0.1"));
    profile.WriteInteger(QStringLiteral("Param1"), QStringLiteral("TCPPort"), board_->TcpPort());
    BoardList boards(profile);
    BoardFields demo = BoardFields::AddDefaults();
    demo.Name = QStringLiteral("Демо-табло");
    demo.Type = kRunningString;
    demo.Mode = kModeTcp;
    demo.IPAdress = QStringLiteral("127.0.0.1");
    demo.Height = kHeight16;
    demo.Width = 128;
    boards.AddBoard(demo);
    SaveActivePage(profile, 1);
    log_->appendPlainText(QStringLiteral("Демо-табло слушает 127.0.0.1:%1").arg(board_->TcpPort()));
}

} // namespace ornivel
