#pragma once
// What the request dispatcher needs of the main window, and what it tells it. The window
// implements DispatchHost; the dispatcher calls every method on the UI thread (through
// UiHandOver) while the link worker waits, so an implementation touches its widgets freely,
// must not throw, and must return promptly without running an event loop of its own (no modal
// dialog): the worker cannot be stopped while one of these calls is under way.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "link/BoardTarget.h"
#include "link/MessageSink.h"
#include "link/PendingRequests.h"
#include "link/ServeBoard.h"
#include "messages/Message.h"
#include "registry/BoardSelection.h"

namespace ornivel {

// The message editor window that was active, and its message then.
struct ActiveEditor {
    QPointer<QObject> window;
    Message message;
};

// Everything one pass reads from the window, taken at once.
struct DispatchSnapshot {
    BoardSelection selection = BoardSelection::All(); // the boards the operator chose
    std::vector<BoardTarget> targets;                 // the boards of that selection, in list order
    std::uint8_t address = kDefaultAddress;           // display address, 0 to 10
    int brightness = kDefaultBrightness;              // the brightness slider
    std::optional<ActiveEditor> editor;               // nullopt: no message editor is active
};

// One board of a request: board index of count (from 1), before it is served and after.
struct DispatchProgress {
    std::optional<Request> request = Request::SendData; // kCheck: a reachability check
    int index = 0;
    int count = 0;
    int boardNumber = 0;
    QString boardName; // may be empty
    BoardOutcome outcome = BoardOutcome::Serving;
};

// A status-bar line for the operator, such as "Табло «Склад» (2 из 5): нет связи", the board
// captioned as BoardCaption's Quoted form has it ("Табло 3" when its name is blank).
QString DispatchProgressText(const DispatchProgress& progress);

// The line that ends a pass over several boards: how many were served and, for each way of
// failing, the boards it befell in the order of the list, captioned in a sentence: "Отправлено 2
// из 3; нет связи: Склад, табло 4".
QString PassSummaryText(const std::vector<DispatchProgress>& boards);

class DispatchHost {
public:
    virtual ~DispatchHost() = default;
    // Once per pass that has a request to serve.
    virtual DispatchSnapshot TakeSnapshot() = 0;
    // Puts text into status panel 1 and sets StatusAge to 0.
    virtual void ShowStatus(const QString& text) = 0;
    // Before and after each board of a request.
    virtual void ShowProgress(const DispatchProgress& progress) = 0;
    // After a pass over several boards: PassSummaryText, to stay until the next request.
    virtual void ShowSummary(const QString& text) = 0;
    // The editor that window (of an earlier snapshot, still open) offers the read-back, or null.
    virtual MessageSink* EditorSink(QObject* editorWindow) = 0;
};

} // namespace ornivel
