/*
 * Turns the operator's commands into pending requests and tracks which boards each pass is for. A
 * command passes through RaiseFor, which may refuse it or ask a question, and then Post, which
 * notes the boards, marks the request and queues a pass; the periodic check and autosend go to
 * Post directly. BeginPass takes the noted boards and PassEnds releases them, so the two must be
 * called in pairs around a pass. The rest maps tabs to stored page numbers and guards the saved
 * workspace with a lock.
 */
#include "app/Console.h"

#include <QDir>
#include <QFileInfo>

#include "messages/BoardText.h"
#include "messages/Workspace.h"
#include "registry/LinkTargets.h"

namespace ornivel {

QString RequestRefusal(std::optional<Request> request, int boards, bool hasDocument) {
    // Tested first because it holds for the check too, which has no request value and is otherwise
    // never refused.
    if (boards <= 0)
        return QStringLiteral("Нет ни одного табло. Добавьте табло кнопкой «Добавить табло».");
    if (hasDocument || !request)
        return {};
    switch (*request) {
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

QString FleetChangeQuestion(std::optional<Request> request, int boards, int brightness) {
    // One board needs no confirmation, and neither does the check, which arrives as an empty
    // request.
    if (boards <= 1 || !request)
        return {};
    switch (*request) {
    case Request::SendTime:
        return QStringLiteral("Установить время на %1 табло?").arg(boards);
    case Request::SendBright:
        return QStringLiteral("Установить яркость %1 на %2 табло?").arg(brightness).arg(boards);
    case Request::SendBlueTooth:
        return QStringLiteral("Отправить настройки BlueTooth на %1 табло?").arg(boards);
    case Request::SendData:
    case Request::GetData:
        break;
    }
    return {};
}

QString DeleteBoardQuestion(int number, const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty()
               ? QStringLiteral("Удалить табло %1?").arg(number)
               : QStringLiteral("Удалить табло «%1» (№ %2)?").arg(trimmed).arg(number);
}

// boards_ is built from setup_, not from the moved-from parameter, so setup_ has to stay declared
// before boards_ in the class.
Console::Console(ConsoleSetup setup)
    : setup_(std::move(setup))
    , boards_(ProfileFile(setup_.settingsFile), setup_.boardJoined) {}

void Console::SelectTab(const QString& tabName) {
    // An unknown name falls back to the empty set rather than to all boards, so that a command
    // from such a tab cannot go out to the whole list.
    selection_ = BoardSelection::FromTabName(tabName).value_or(BoardSelection::Set({}));
}

std::vector<BoardTarget> Console::Targets() const {
    return TargetsOf(selection_);
}

std::vector<BoardTarget> Console::TargetsOf(const BoardSelection& boards) const {
    return BoardTargetsOf(boards_, boards);
}

// Pages count positions, not board numbers: with boards 7, 3 and 12 in the list, the tab of board
// 3 is stored as 2.
int Console::StoredPageOf(const BoardSelection& tab) const {
    const std::optional<int> number = tab.OneBoard();
    if (!number)
        return 0;
    const auto& list = boards_.Boards();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->Number() == *number)
            return int(i) + 1;
    return 0;
}

// The inverse of StoredPageOf: page 2 is the list's element 1. A page beyond the list's end, as
// after boards were deleted, gives nullopt just as page 0 does.
std::optional<int> Console::BoardOfStoredPage(int page) const {
    const auto& list = boards_.Boards();
    if (page <= 0 || page > int(list.size()))
        return std::nullopt;
    return list[std::size_t(page - 1)]->Number();
}

BoardSelection Console::BeginPass() {
    // The boards noted at the raise win over the ribbon's tab, which the operator may have
    // switched since. The note is cleared once taken, so that a request raised during this pass
    // can leave its own.
    passUnderWay_ = raisedFor_.value_or(selection_);
    raisedFor_.reset();
    return *passUnderWay_;
}

// A request raised while the pass ran may still be pending; its boards are then kept for the next
// pass.
void Console::PassEnds() {
    passUnderWay_.reset();
    ForgetWithdrawnRequest();
}

void Console::ForgetWithdrawnRequest() {
    // Withdrawn before a pass took it: its boards hold nothing back any more.
    if (!requests_.Any())
        raisedFor_.reset();
}

bool Console::SeveralBoardsPassUnderWay() const {
    return passUnderWay_ && !passUnderWay_->OneBoard();
}

QString Console::TabCaption(const Board& board) {
    return BoardCaption(board.Number(), board.Fields().Name);
}

bool Console::Raise(Request request, const Message* editorMessage) {
    return RaiseFor(selection_, request, editorMessage);
}

// Every refusal and question comes before Post, so a "no" leaves nothing pending. Another request
// for the same boards may join one that still waits; one for different boards may not, since
// raisedFor_ holds a single selection.
bool Console::RaiseFor(const BoardSelection& boards, std::optional<Request> request,
                       const Message* editorMessage, int boardsElsewhere) {
    // One pass at a time over several boards: a second would be dropped when the first ends, or
    // would go to the boards of the first.
    if (SeveralBoardsPassUnderWay() || (raisedFor_ && requests_.Any() && *raisedFor_ != boards)) {
        setup_.prompts.tell(kPassUnderWayText);
        return false;
    }
    // Only boards of the local list count towards the refusal. boardsElsewhere enters the question
    // alone: 1 board here and 2 elsewhere ask about 3.
    const int count = int(boards_.TargetsOf(boards).size());
    const QString refusal = RequestRefusal(request, count, editorMessage != nullptr);
    if (!refusal.isEmpty()) {
        setup_.prompts.tell(refusal);
        return false;
    }
    // A change of the boards' own settings over a whole fleet cannot be taken back.
    const QString fleet =
        FleetChangeQuestion(request, count + boardsElsewhere, setup_.brightness());
    if (!fleet.isEmpty() && !setup_.prompts.ask(fleet))
        return false;
    // Characters the board cannot show would not reach it as written: the operator decides.
    if (request == Request::SendData) {
        // The dereference relies on RequestRefusal, which has already turned away SendData without
        // a document.
        const QString question = UnshowableQuestion(*editorMessage);
        if (!question.isEmpty() && !setup_.prompts.ask(question))
            return false;
    }
    Post(boards, request);
    return true;
}

void Console::DecideBlueTooth(bool send) {
    if (send) {
        // No message is needed: a missing document refuses only SendData and GetData.
        Raise(Request::SendBlueTooth, nullptr);
    } else {
        requests_.Clear(Request::SendBlueTooth);
        ForgetWithdrawnRequest();
    }
}

bool Console::RaisePeriodicCheck() {
    // Busy also covers a request still waiting for its pass, whose boards the Post below would
    // overwrite with all boards.
    if (Busy() || boards_.Boards().empty())
        return false;
    Post(BoardSelection::All(), kCheck);
    return true;
}

void Console::Post(const BoardSelection& boards, std::optional<Request> request) {
    // Set before the pass is queued, because BeginPass reads it to learn which boards the request
    // is for.
    raisedFor_ = boards;
    if (request)
        requests_.Raise(*request);
    else
        requests_.RaiseCheck();
    setup_.postPass();
}

std::optional<QString> Console::AutosendFile(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments[0] != u"autosend")
        return std::nullopt;
    // "autosend" without a file gives an empty path, not nullopt, so it still counts as an
    // autosend start and BeginAutosend reports the missing file.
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
    // Begin is called even when the file did not open, so that the run itself learns of the
    // failure.
    case AutosendRun::Start::Send:
        Post(selection_, Request::SendData);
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
        // Saving needs the folder to hold the lock file; restoring does not create it. A failure
        // is thrown as a FileLockError, so that the handler below reports it like a lock not
        // obtained.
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

// With no stored list there is nothing to overwrite, so saving is allowed even if nothing was
// restored.
bool Console::WorkspaceMaySave() const {
    return workspaceRestored_ ||
           !QFileInfo::exists(QDir(setup_.documentsFolder).filePath(kDocumentListFileName));
}

} // namespace ornivel
