/*
 * Translates board verbs to and from their topic names and the fleet engine's requests. Two
 * constant tables hold the pairs, and each function is a linear search over one of them, so both
 * directions of a translation read the same rows. A new verb therefore needs a row in both tables.
 */
#include "gateway/BoardCommandRunner.h"

#include <array>
#include <utility>

namespace ornivel {
namespace {

constexpr std::array<std::pair<BoardVerb, const char*>, 5> kVerbNames{{
    {BoardVerb::Send, "send"},
    {BoardVerb::Read, "read"},
    {BoardVerb::Time, "time"},
    {BoardVerb::Brightness, "brightness"},
    {BoardVerb::Check, "check"},
}};

// What each verb asks of a board as the fleet engine's request (kCheck: the check). Bluetooth
// has no verb: it never goes through the broker.
constexpr std::array<std::pair<BoardVerb, std::optional<Request>>, 5> kVerbRequests{{
    {BoardVerb::Send, Request::SendData},
    {BoardVerb::Read, Request::GetData},
    {BoardVerb::Time, Request::SendTime},
    {BoardVerb::Brightness, Request::SendBright},
    {BoardVerb::Check, kCheck},
}};

} // namespace

std::optional<Request> RequestOf(BoardVerb verb) {
    for (const auto& [value, request] : kVerbRequests)
        if (value == verb)
            return request;
    // A verb without a row is taken as the check, so a forgotten row never turns into a send.
    return kCheck;
}

std::optional<BoardVerb> VerbOf(std::optional<Request> request) {
    for (const auto& [verb, value] : kVerbRequests)
        if (value == request)
            return verb;
    // A request without a row, such as a Bluetooth one, ends here.
    return std::nullopt;
}

QString BoardVerbName(BoardVerb verb) {
    for (const auto& [value, name] : kVerbNames)
        if (value == verb)
            return QString::fromLatin1(name);
    return {};
}

std::optional<BoardVerb> BoardVerbFromName(QStringView name) {
    for (const auto& [value, text] : kVerbNames)
        if (name == QLatin1StringView(text))
            return value;
    return std::nullopt;
}

} // namespace ornivel
