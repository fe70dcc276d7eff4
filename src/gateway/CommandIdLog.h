#pragma once
// The command ids a gateway has seen lately, so that a command the broker delivers again (QoS 1
// may) is not carried out twice. An id is remembered for ten minutes; at most kMaxIds are kept,
// the oldest forgotten first. One thread at a time (the gateway's connection thread).

#include <QSet>
#include <QString>

#include <chrono>
#include <cstddef>
#include <deque>
#include <utility>

namespace ornivel {

class CommandIdLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kRemembered{10};
    static constexpr std::size_t kMaxIds = 200'000;

    // True the first time `key` is seen within kRemembered of `now`; it is then remembered.
    bool FirstSeen(const QString& key, Clock::time_point now = Clock::now());

private:
    std::deque<std::pair<Clock::time_point, QString>> order_;
    QSet<QString> seen_;
};

} // namespace ornivel
