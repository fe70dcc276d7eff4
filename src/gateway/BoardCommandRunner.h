#pragma once
// What a site gateway asks of the boards of its profile: one command for a set of boards, one
// result per board as each finishes. The gateway knows nothing of links and channels; the
// boards are served by FleetBoardRunner, through the fleet engine.

#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "link/OutcomeClass.h"
#include "link/PendingRequests.h"
#include "link/Protocol.h"
#include "messages/Message.h"

namespace ornivel {

enum class BoardVerb { Send, Read, Time, Brightness, Check };

// The fleet engine's request a verb stands for (kCheck for the check), and the verb a request
// goes through the broker as (nullopt for Bluetooth, which never does).
std::optional<Request> RequestOf(BoardVerb verb);
std::optional<BoardVerb> VerbOf(std::optional<Request> request);

// "send", "read", "time", "brightness", "check": the last level of a command's topic.
QString BoardVerbName(BoardVerb verb);
std::optional<BoardVerb> BoardVerbFromName(QStringView name);

struct BoardCommand {
    BoardVerb verb = BoardVerb::Check;
    std::vector<int> boards;             // numbers of boards of the profile, each once
    Message message;                     // Send: the message
    int brightness = kDefaultBrightness; // Brightness: kMinBrightness to kMaxBrightness
    QString senderId;                    // the sender's id of the command, for the journal
};

struct SiteBoardResult {
    int board = 0;
    OutcomeClass outcome = OutcomeClass::Done;
    QString detail; // why it failed, or a remark (empty when done with nothing to add)
    std::chrono::milliseconds elapsed{0};
    std::optional<Message> readBack; // Read: what came back, whole or the part received
};

class BoardCommandRunner {
public:
    using ResultHandler = std::function<void(const SiteBoardResult&)>;

    virtual ~BoardCommandRunner() = default;

    // Serves the command to each of its boards and calls onEach once for every board, as it
    // finishes (from any thread, one call at a time); returns when every board has had its
    // result. Once `stop` is requested, what is under way ends and the boards not served yet get
    // Cancelled, all within about a second. A board that is not in the profile gets Refused.
    virtual void Run(const BoardCommand& command, const ResultHandler& onEach,
                     std::stop_token stop) = 0;
};

} // namespace ornivel
