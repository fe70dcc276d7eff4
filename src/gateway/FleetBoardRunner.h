#pragma once
// The boards' side of a gateway: each command served through the fleet engine (the boards of an
// `all` command side by side, as a pass from the window or the command line), and every board's
// result kept in the profile's journal with the program "gateway" and the sender's command id.

#include <QString>

#include <vector>

#include "gateway/BoardCommandRunner.h"
#include "journal/PassJournal.h"
#include "link/BoardTarget.h"

namespace ornivel {

class FleetBoardRunner : public BoardCommandRunner {
public:
    // The boards of the profile whose settings file (link settings, journal beside it) is
    // settingsFile; journal warnings go to warn.
    FleetBoardRunner(std::vector<BoardTarget> boards, QString settingsFile,
                     JournalWarningSink warn = {});

    void Run(const BoardCommand& command, const ResultHandler& onEach,
             std::stop_token stop) override;

private:
    std::vector<BoardTarget> boards_;
    QString settingsFile_;
    PassJournal journal_;
};

} // namespace ornivel
