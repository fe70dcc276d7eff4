#include "registry/PortAssign.h"

#include "registry/TabloList.h"

namespace ornivel {
namespace {

void GivePort(TTablo& board, const QString& port) {
    TabloFields f = board.Fields();
    f.ComPort = port;
    f.Mode = kModeSerial;
    board.Change(f);
}

} // namespace

QString TabloTypeLabel(int type) {
    switch (type) {
    case kRunningString:
        return QStringLiteral("Бегущая строка");
    case kTextScreen:
        return QStringLiteral("Текстовый экран");
    default:
        return QString::number(type);
    }
}

bool GivePortToBoard(TabloList& list, int number, const QString& port) {
    if (list.FindTablo(number) < 0)
        return false;
    GivePort(*list.CurrentTablo(), port);
    return true;
}

bool GivePortToTabBoard(TabloList& list, const QString& tabName, const QString& port) {
    if (list.GetCurrentTablo(tabName) < 0)
        return false;
    GivePort(*list.CurrentTablo(), port);
    return true;
}

std::vector<BoardChoice> BoardChoices(const TabloList& list) {
    std::vector<BoardChoice> choices;
    choices.reserve(list.Tablos().size());
    for (const auto& board : list.Tablos()) {
        const TabloFields& f = board->Fields();
        BoardChoice choice{
            board->Number(), f.Name, {QStringLiteral("Тип: ") + TabloTypeLabel(f.Type)}};
        if (f.Mode == kModeSerial)
            choice.details << QStringLiteral("Название порта: ") + f.ComPort;
        else if (f.Mode == kModeTcp)
            choice.details << QStringLiteral("IP адрес: ") + f.IPAdress;
        choices.push_back(std::move(choice));
    }
    return choices;
}

} // namespace ornivel
