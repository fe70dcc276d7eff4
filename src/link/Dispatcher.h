#pragma once
// The request dispatcher: one pass serves the first raised request flag for the boards the
// active tab stands for ("AllTablo": every board in list order, then all five flags are
// cleared; "ID" + n: board n, whose flag is cleared before it is connected; a tab of no board
// serves and clears nothing). For each board it applies the board's connection to the channel,
// opens it, carries out the request and closes it again. It reads the window through one
// snapshot per pass and hands its results to the window, both on the UI thread through the
// hand-over; it never holds the channel lock while it waits for the UI thread.
// ProcessRequests runs on the link worker (or any one thread that owns the channel); the
// channel, flags, host and hand-over must outlive every pass.

#include "link/Cport.h"
#include "link/DispatchHost.h"
#include "link/RequestFlags.h"
#include "link/UiHandOver.h"

#include <chrono>
#include <memory>

namespace ornivel {

class RecordedEdits;

inline const QString kBlueToothSavedText =
    QStringLiteral("Настройки BlueTooth сохранены. Перезагрузите строку.");
inline const QString kBlueToothNotSavedText =
    QStringLiteral("Настройки BlueTooth не сохранены. Ошибка подключения.");

class Dispatcher {
public:
    // How long a board gets to take a brightness or Bluetooth frame before the line closes.
    static constexpr std::chrono::milliseconds kSettlePause{100};

    Dispatcher(th& channel, RequestFlags& flags, DispatchHost& host,
               std::shared_ptr<UiHandOver> handOver);

    // How the settle pause waits; tests pass a recorder instead of sleeping.
    void SetPause(th::PauseFunction pause) { pause_ = std::move(pause); }

    // One pass (without the worker's rest after it). A stop asked of the channel's thread ends
    // the pass after the board under way.
    void ProcessRequests();

private:
    void ServeBoard(Request request, int index, const DispatchSnapshot& snapshot, bool allBoards);
    BoardOutcome Serve(Request request, const BoardTarget& board, const DispatchSnapshot& snapshot,
                       RecordedEdits& readBack);

    th& channel_;
    RequestFlags& flags_;
    DispatchHost& host_;
    std::shared_ptr<UiHandOver> handOver_;
    th::PauseFunction pause_;
};

} // namespace ornivel
