/*
 * Composes the Russian status lines for a pass: one for a single board's progress and one that
 * sums up several boards. Both take their wording from OutcomeText, which in turn uses RequestText
 * for a request under way or done. The summary also uses that wording as the key by which failures
 * are grouped. The functions only build strings from their arguments and keep no state.
 */
#include "link/DispatchHost.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace ornivel {
namespace {

// Lower case, because the phrase follows a board caption and a colon. The BlueTooth case leaves
// the switch for the final return, so that every path returns a text.
QString RequestText(std::optional<Request> request) {
    if (!request)
        return QStringLiteral("проверка связи");
    switch (*request) {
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

// PassSummaryText groups boards by comparing these texts. A failure's text must therefore not hold
// the board's name or place, or each board would form a group of its own; two outcomes given the
// same text would be merged.
QString OutcomeText(const DispatchProgress& p) {
    switch (p.outcome) {
    case BoardOutcome::Serving:
        return RequestText(p.request) + QStringLiteral("…");
    case BoardOutcome::Done:
        return p.request ? RequestText(p.request) + QStringLiteral(": готово")
                         : QStringLiteral("на связи");
    case BoardOutcome::NotReached:
        return QStringLiteral("нет связи");
    case BoardOutcome::WriteFailed:
        return QStringLiteral("ошибка связи при передаче");
    case BoardOutcome::NoReply:
        return QStringLiteral("табло не ответило");
    case BoardOutcome::ReplyBrokeOff:
        return QStringLiteral("ответ табло оборвался, получена часть сообщения");
    case BoardOutcome::ReplyTooLong:
        return QStringLiteral("ответ табло слишком длинный, получена часть сообщения");
    case BoardOutcome::NoEditor:
        return QStringLiteral("нет открытого окна сообщения");
    case BoardOutcome::EditorClosed:
        break;
    }
    return QStringLiteral("окно сообщения закрыто, ответ не вставлен");
}

// Capitalised and in the past tense, unlike RequestText, because it opens the summary and is
// followed by the counts.
QString DoneText(std::optional<Request> request) {
    if (!request)
        return QStringLiteral("На связи");
    switch (*request) {
    case Request::SendData:
        return QStringLiteral("Отправлено");
    case Request::GetData:
        return QStringLiteral("Прочитано");
    case Request::SendTime:
        return QStringLiteral("Время отправлено");
    case Request::SendBright:
        return QStringLiteral("Яркость отправлена");
    case Request::SendBlueTooth:
        break;
    }
    return QStringLiteral("Настройки BlueTooth отправлены");
}

} // namespace

QString DispatchProgressText(const DispatchProgress& progress) {
    QString board = BoardCaption(progress.boardNumber, progress.boardName, CaptionForm::Quoted);
    // The numbers are filled into their own literal before it joins the caption, so a percent sign
    // in a board's name is never taken for a placeholder.
    if (progress.count > 1)
        board += QStringLiteral(" (%1 из %2)").arg(progress.index).arg(progress.count);
    return board + QStringLiteral(": ") + OutcomeText(progress);
}

QString PassSummaryText(const std::vector<DispatchProgress>& boards) {
    if (boards.empty())
        return {};
    // Boards finish in whatever order their links allow; the summary names them in the order of
    // the list, so the same outcome always reads the same.
    std::vector<const DispatchProgress*> inListOrder;
    // The pointers refer to elements of `boards`, which stays unchanged here, so sorting moves no
    // strings and leaves the caller's order alone.
    inListOrder.reserve(boards.size());
    for (const DispatchProgress& p : boards)
        inListOrder.push_back(&p);
    std::stable_sort(
        inListOrder.begin(), inListOrder.end(),
        [](const DispatchProgress* a, const DispatchProgress* b) { return a->index < b->index; });
    // Each way of failing once, in the order of its first board, with its boards.
    std::vector<std::pair<QString, QStringList>> failures;
    int done = 0;
    for (const DispatchProgress* board : inListOrder) {
        const DispatchProgress& p = *board;
        // Everything but Done is listed as a failure, including a board still marked Serving.
        if (p.outcome == BoardOutcome::Done) {
            ++done;
            continue;
        }
        const QString why = OutcomeText(p);
        const QString name = BoardCaption(p.boardNumber, p.boardName, CaptionForm::InSentence);
        // A linear search over a vector keeps the groups in the order they were first met, which a
        // sorted map would not. Since the boards come in list order, the names within a group do
        // too.
        auto at = std::find_if(failures.begin(), failures.end(),
                               [&](const auto& f) { return f.first == why; });
        if (at == failures.end())
            failures.push_back({why, {name}});
        else
            at->second.append(name);
    }
    // The opening words come from the first element's request, so all boards passed in must belong
    // to the same request. If boards 3, 1 and 2 finish in that order and only board 1 succeeds,
    // the other two having no link, the text is "Отправлено 1 из 3; нет связи: " and then the
    // captions of boards 2 and 3.
    QString text = QStringLiteral("%1 %2 из %3")
                       .arg(DoneText(boards.front().request))
                       .arg(done)
                       .arg(boards.size());
    // Both strings go into one arg call, which replaces the placeholders in a single pass; chained
    // calls could substitute inside a board's name.
    for (const auto& [why, names] : failures)
        text += QStringLiteral("; %1: %2").arg(why, names.join(QStringLiteral(", ")));
    return text;
}

} // namespace ornivel
