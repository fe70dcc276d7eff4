#pragma once
// A value's stable name out of a table of (value, name) pairs, and back: for the names that are
// printed, stored in the journal and published, so they are spelled in one table each. Any
// thread.

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace ornivel {

template <typename Value, typename Table>
QString StableNameOf(const Table& table, Value value) {
    for (const auto& [v, name] : table)
        if (v == value)
            return QString::fromLatin1(name);
    return {};
}

template <typename Value, typename Table>
std::optional<Value> StableValueOf(const Table& table, QStringView name) {
    for (const auto& [v, text] : table)
        if (name == QLatin1StringView(text))
            return v;
    return std::nullopt;
}

} // namespace ornivel
