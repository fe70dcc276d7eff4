#include "app/RunOrder.h"

#include <exception>

namespace ornivel {

AutosendRun::Start AutosendRun::Begin(bool fileOpened, int boards) {
    active_ = true;
    pending_ = 0;
    exitCode_ = 1;
    if (!fileOpened)
        return Start::NoFile;
    if (boards <= 0)
        return Start::NoBoard;
    pending_ = boards;
    exitCode_ = 0;
    return Start::Send;
}

bool AutosendRun::BoardFinished(bool done) {
    if (!active_ || pending_ == 0)
        return false;
    if (!done)
        exitCode_ = 1;
    return --pending_ == 0;
}

QString RequestRefusal(BoardRequest request, int boards, bool hasDocument) {
    if (boards <= 0)
        return QStringLiteral("Нет ни одного табло. Добавьте табло кнопкой «Добавить табло».");
    if (hasDocument)
        return {};
    switch (request) {
    case BoardRequest::Send:
        return QStringLiteral("Нет сообщения для отправки: создайте или откройте документ.");
    case BoardRequest::ReadBack:
        return QStringLiteral("Некуда принять сообщение из табло: создайте или откройте документ.");
    case BoardRequest::SendTime:
        break;
    }
    return {};
}

void RunClose(bool autosend, bool updateReady, const CloseSteps& steps,
              const std::function<void(const QString&)>& report) {
    const auto run = [&](const std::function<void()>& step) {
        if (!step)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        }
    };
    if (!autosend)
        run(steps.WriteActivePage);
    run(steps.StopPortWatcher);
    if (!autosend) {
        run(steps.SaveWorkspace);
        run(steps.WriteGeometry);
        if (updateReady)
            run(steps.StartSwapper);
    }
    run(steps.StopLinkWorker);
}

} // namespace ornivel
