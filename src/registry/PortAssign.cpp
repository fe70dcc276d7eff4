/*
 * Moves a board to a serial port and builds the rows of the board chooser. The two public
 * assignments differ only in how they find the board; both end in GivePort, which turns a null
 * result into false.
 */
#include "registry/PortAssign.h"

#include "registry/BoardList.h"

namespace ornivel {
namespace {

bool GivePort(Board* board, const QString& port) {
    if (!board)
        return false;
    // Both fields are set on a copy and handed over in one Change, so the board never has the new
    // port while still in TCP mode.
    BoardFields f = board->Fields();
    f.ComPort = port;
    f.Mode = kModeSerial;
    board->Change(f);
    return true;
}

} // namespace

QString BoardTypeLabel(int type) {
    switch (type) {
    case kRunningString:
        return QStringLiteral("Бегущая строка");
    case kTextScreen:
        return QStringLiteral("Текстовый экран");
    default:
        return QString::number(type);
    }
}

bool GivePortToBoard(BoardList& list, int number, const QString& port) {
    return GivePort(list.Find(number), port);
}

bool GivePortToSelectedBoard(BoardList& list, const BoardSelection& selection,
                             const QString& port) {
    return GivePort(list.OneBoardOf(selection), port);
}

std::vector<BoardChoice> BoardChoices(const BoardList& list) {
    std::vector<BoardChoice> choices;
    choices.reserve(list.Boards().size());
    for (const auto& board : list.Boards()) {
        const BoardFields& f = board->Fields();
        BoardChoice choice{
            board->Number(), f.Name, {QStringLiteral("Тип: ") + BoardTypeLabel(f.Type)}};
        // A board with any other Mode gets the type line alone.
        if (f.Mode == kModeSerial)
            choice.details << QStringLiteral("Название порта: ") + f.ComPort;
        else if (f.Mode == kModeTcp)
            choice.details << QStringLiteral("IP адрес: ") + f.IPAdress;
        choices.push_back(std::move(choice));
    }
    return choices;
}

} // namespace ornivel
