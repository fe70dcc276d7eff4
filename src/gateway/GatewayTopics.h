#pragma once
// The topics a site gateway and the remote commands share, all below `ornivel/v1/`:
//   <site>/<board>/cmd/<verb>, <site>/all/cmd/<verb>   commands (QoS 1)
//   <site>/<board>/result                              one result per board and command (QoS 1)
//   <site>/<board>/state                               a board's state (retained)
//   <site>/boards                                      the site's boards (retained)
//   <site>/gateway                                     "online" / "offline" (retained, the will)
// Pure functions: any thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ornivel::topics {

inline constexpr const char* kRoot = "ornivel/v1/";
inline constexpr const char* kAllBoards = "all";

// A site name goes into topics as it is: one topic level, so no '/', '+', '#' or NUL, not empty
// and not longer than 64 UTF-8 bytes.
bool IsValidSite(const QString& site);

QByteArray CommandFilter(const QString& site); // <site>/+/cmd/+
QByteArray Command(const QString& site, const QString& target, const QString& verb);
QByteArray Result(const QString& site, const QString& target);
QByteArray ResultFilter(const QString& site); // <site>/+/result
QByteArray State(const QString& site, int board);
QByteArray StateFilter(const QString& site); // <site>/+/state
QByteArray Boards(const QString& site);
QByteArray Gateway(const QString& site);
QByteArray GatewayFilter(); // +/gateway

// What a topic below the root names: its site, the level after it and what follows.
struct TopicParts {
    QString site;
    QString target; // a board number, "all", "boards", "gateway"
    QString kind;   // "cmd", "result", "state" or empty
    QString verb;   // after "cmd/"
};

// Splits a topic of this tree; nullopt for a topic outside it or of another shape.
std::optional<TopicParts> SplitTopic(const QByteArray& topic);

} // namespace ornivel::topics
