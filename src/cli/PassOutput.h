#pragma once
// What the command line prints of a pass over boards: one line per board as it finishes (text
// or one JSON object), the summary for standard error, and the list of failed boards that
// --boards-from reads back. Pure functions of the results; the caller writes them.

#include <QByteArray>
#include <QString>

#include <vector>

#include "link/BoardResult.h"

namespace ornivel {

// "board 5 «Склад»: done in 12 ms", "board 7: connect-timeout: cannot reach …"; a board given
// by --tcp or --serial (number 0 from no profile) goes by its link instead.
QString ResultLine(const BoardResult& result, bool fromProfile);

// One JSON object, without a line end: board (null for a board not from the profile), name,
// link, outcome, detail, ms, started (UTC, milliseconds); with withMessage, the message as
// tagged text as well.
QByteArray ResultJson(const BoardResult& result, bool fromProfile, bool withMessage);

// "sent 900 of 1000; failed 100 (connect-timeout 80, refused 20)": `done` is the verb for the
// boards done, each class of failure with its count, most first. `noResult` boards whose result
// never came (a remote command's) count among the boards and the failures, as "no-result".
QString SummaryLine(const QString& done, const std::vector<BoardResult>& results, int noResult = 0);

// What a board whose result never came is counted and printed as.
inline constexpr const char* kNoResultName = "no-result";

// The failed boards' numbers, one a line in ascending order, under a comment naming the command and
// the pass.
QByteArray FailedList(const QString& command, const std::vector<BoardResult>& results);

} // namespace ornivel
