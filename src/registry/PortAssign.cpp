#include "registry/PortAssign.h"

#include "registry/BoardList.h"

namespace ornivel {
namespace {

void GivePort(Board& board, const QString& port) {
    BoardFields f = board.Fields();
    f.ComPort = port;
    f.Mode = kModeSerial;
    board.Change(f);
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
    if (list.FindBoard(number) < 0)
        return false;
    GivePort(*list.CurrentBoard(), port);
    return true;
}

bool GivePortToTabBoard(BoardList& list, const QString& tabName, const QString& port) {
    if (list.BoardIndexOfTab(tabName) < 0)
        return false;
    GivePort(*list.CurrentBoard(), port);
    return true;
}

std::vector<BoardChoice> BoardChoices(const BoardList& list) {
    std::vector<BoardChoice> choices;
    choices.reserve(list.Boards().size());
    for (const auto& board : list.Boards()) {
        const BoardFields& f = board->Fields();
        BoardChoice choice{
            board->Number(), f.Name, {QStringLiteral("Тип: ") + BoardTypeLabel(f.Type)}};
        if (f.Mode == kModeSerial)
            choice.details << QStringLiteral("Название порта: ") + f.ComPort;
        else if (f.Mode == kModeTcp)
            choice.details << QStringLiteral("IP адрес: ") + f.IPAdress;
        choices.push_back(std::move(choice));
    }
    return choices;
}

} // namespace ornivel
