#pragma once
// The boards' side of a gateway as the program can serve it today: one board after another on
// the caller's thread, each over a channel of its own, through ServeBoard as the command line
// does. The fleet engine replaces it behind BoardCommandRunner.

#include <QString>

#include <vector>

#include "gateway/BoardCommandRunner.h"
#include "link/BoardTarget.h"

namespace ornivel {

class SequentialBoardRunner : public BoardCommandRunner {
public:
    // The boards of the profile whose link settings are in settingsFile.
    SequentialBoardRunner(std::vector<BoardTarget> boards, QString settingsFile);

    void Run(const BoardCommand& command, const ResultHandler& onEach,
             std::stop_token stop) override;

private:
    BoardResult Serve(const BoardCommand& command, const BoardTarget& board,
                      const std::stop_token& stop) const;

    std::vector<BoardTarget> boards_;
    QString settingsFile_;
};

} // namespace ornivel
