#include "app/Console.h"

#include <QDir>
#include <QFileInfo>

#include "messages/BoardText.h"
#include "messages/Workspace.h"
#include "registry/LinkTargets.h"

namespace ornivel {

QString RequestRefusal(Request request, int boards, bool hasDocument) {
    if (boards <= 0)
        return QStringLiteral("Нет ни одного табло. Добавьте табло кнопкой «Добавить табло».");
    if (hasDocument)
        return {};
    switch (request) {
    case Request::SendData:
        return QStringLiteral("Нет сообщения для отправки: создайте или откройте документ.");
    case Request::GetData:
        return QStringLiteral("Некуда принять сообщение из табло: создайте или откройте документ.");
    case Request::SendTime:
    case Request::SendBright:
    case Request::SendBlueTooth:
        break;
    }
    return {};
}

Console::Console(ConsoleSetup setup)
    : setup_(std::move(setup))
    , boards_(ProfileFile(setup_.settingsFile), setup_.boardJoined) {}

void Console::SelectTab(const QString& tabName) {
    selection_ = BoardSelection::FromTabName(tabName).value_or(BoardSelection::Set({}));
}

std::vector<BoardTarget> Console::Targets() const {
    return BoardTargetsOf(boards_, selection_);
}

QString Console::TabCaption(const Board& board) {
    return BoardCaption(board.Number(), board.Fields().Name);
}

bool Console::Raise(Request request, const Message* editorMessage) {
    const QString refusal = RequestRefusal(request, int(boards_.TargetsOf(selection_).size()),
                                           editorMessage != nullptr);
    if (!refusal.isEmpty()) {
        setup_.prompts.tell(refusal);
        return false;
    }
    // Characters the board cannot show would not reach it as written: the operator decides.
    if (request == Request::SendData) {
        const QString question = UnshowableQuestion(*editorMessage);
        if (!question.isEmpty() && !setup_.prompts.ask(question))
            return false;
    }
    Post(request);
    return true;
}

void Console::DecideBlueTooth(bool send) {
    if (send)
        Raise(Request::SendBlueTooth, nullptr);
    else
        requests_.Clear(Request::SendBlueTooth);
}

void Console::Post(Request request) {
    requests_.Raise(request);
    setup_.postPass();
}

std::optional<QString> Console::AutosendFile(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments[0] != u"autosend")
        return std::nullopt;
    return arguments.value(1);
}

QString Console::BeginAutosend(const QString& path,
                               const std::function<void(const QString&)>& open) {
    QString openError;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        openError = QStringLiteral("no such file: ") + path;
    } else {
        try {
            open(path);
        } catch (const std::exception& e) {
            openError = QString::fromUtf8(e.what());
        }
    }
    // The file is the message: no question about it, the run has nobody to answer.
    switch (autosend_.Begin(openError.isEmpty(), int(boards_.TargetsOf(selection_).size()))) {
    case AutosendRun::Start::Send:
        Post(Request::SendData);
        return {};
    case AutosendRun::Start::NoFile:
        break;
    case AutosendRun::Start::NoBoard:
        return QStringLiteral("ornivel autosend: the active tab has no board");
    }
    return QStringLiteral("ornivel autosend: ") + openError;
}

std::optional<FileLock> Console::LockWorkspace(bool exclusive) {
    const QString folder = setup_.documentsFolder;
    try {
        if (exclusive && !QDir().mkpath(folder))
            throw FileLockError(QStringLiteral("cannot create the folder"));
        return std::optional<FileLock>(std::in_place,
                                       QDir(folder).filePath(QLatin1String(kWorkspaceLockFileName)),
                                       exclusive, kShortLockWait);
    } catch (const FileLockError& e) {
        setup_.prompts.error(
            (exclusive ? QStringLiteral("Открытые документы не сохранены (папка %1): %2.")
                       : QStringLiteral("Сохранённые документы не открыты (папка %1): %2."))
                .arg(QDir::toNativeSeparators(folder), e.Reason()));
        return std::nullopt;
    }
}

bool Console::WorkspaceMaySave() const {
    return workspaceRestored_ ||
           !QFileInfo::exists(QDir(setup_.documentsFolder).filePath(kDocumentListFileName));
}

} // namespace ornivel
