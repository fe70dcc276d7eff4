#include "link/DispatchHost.h"

namespace ornivel {
namespace {

QString RequestText(Request request) {
    switch (request) {
    case Request::SendData:
        return QStringLiteral("отправка сообщения");
    case Request::GetData:
        return QStringLiteral("чтение сообщения");
    case Request::SendTime:
        return QStringLiteral("отправка времени");
    case Request::SendBright:
        return QStringLiteral("отправка яркости");
    case Request::SendBlueTooth:
        break;
    }
    return QStringLiteral("отправка настроек BlueTooth");
}

QString OutcomeText(const DispatchProgress& p) {
    switch (p.outcome) {
    case BoardOutcome::Serving:
        return RequestText(p.request) + QStringLiteral("…");
    case BoardOutcome::Done:
        return RequestText(p.request) + QStringLiteral(": готово");
    case BoardOutcome::NotReached:
        return QStringLiteral("нет связи");
    case BoardOutcome::WriteFailed:
        return QStringLiteral("ошибка связи при передаче");
    case BoardOutcome::NoReply:
        return QStringLiteral("табло не ответило");
    case BoardOutcome::ReplyBrokeOff:
        return QStringLiteral("ответ табло оборвался, получена часть сообщения");
    case BoardOutcome::NoEditor:
        return QStringLiteral("нет открытого окна сообщения");
    case BoardOutcome::EditorClosed:
        break;
    }
    return QStringLiteral("окно сообщения закрыто, ответ не вставлен");
}

} // namespace

QString DispatchProgressText(const DispatchProgress& progress) {
    const QString board = progress.count > 1 ? QStringLiteral("Табло %1 (%2 из %3)")
                                                   .arg(progress.boardNumber)
                                                   .arg(progress.index)
                                                   .arg(progress.count)
                                             : QStringLiteral("Табло %1").arg(progress.boardNumber);
    return board + QStringLiteral(": ") + OutcomeText(progress);
}

} // namespace ornivel
