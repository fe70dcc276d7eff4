/*
 * Maps each board verb to its topic word and back through one table, so the two directions cannot
 * disagree. A verb missing from the table gives an empty name, and an unknown word gives no verb.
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

} // namespace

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
