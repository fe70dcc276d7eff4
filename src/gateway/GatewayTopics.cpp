/*
 * Builds the gateway's topics from their levels and splits received ones back into site, target,
 * kind and verb. Each topic is kRoot followed by levels joined with slashes, the site first. The
 * filters put + in place of a level, which matches exactly one level in MQTT. A new topic shape
 * needs both a builder and a branch in SplitTopic.
 */
#include "gateway/GatewayTopics.h"

#include <QStringList>

namespace ornivel::topics {
namespace {

constexpr qsizetype kMaxSiteBytes = 64;

QByteArray Join(std::initializer_list<QString> levels) {
    // No slash is added between kRoot and the first level, so kRoot must bring its own.
    QByteArray out(kRoot);
    bool first = true;
    for (const QString& level : levels) {
        if (!first)
            out += '/';
        out += level.toUtf8();
        first = false;
    }
    return out;
}

} // namespace

// A slash would add a level to each topic, and + or # would act as wildcards. The limit counts
// UTF-8 bytes, so 64 allows only 32 two-byte letters.
bool IsValidSite(const QString& site) {
    if (site.isEmpty() || site.toUtf8().size() > kMaxSiteBytes)
        return false;
    for (const QChar c : site)
        if (c == u'/' || c == u'+' || c == u'#' || c.unicode() < 0x20)
            return false;
    return true;
}

QByteArray CommandFilter(const QString& site) {
    return Join({site, QStringLiteral("+"), QStringLiteral("cmd"), QStringLiteral("+")});
}

QByteArray Command(const QString& site, const QString& target, const QString& verb) {
    return Join({site, target, QStringLiteral("cmd"), verb});
}

QByteArray Result(const QString& site, const QString& target) {
    return Join({site, target, QStringLiteral("result")});
}

QByteArray ResultFilter(const QString& site) {
    return Result(site, QStringLiteral("+"));
}

QByteArray State(const QString& site, int board) {
    return Join({site, QString::number(board), QStringLiteral("state")});
}

QByteArray StateFilter(const QString& site) {
    return Join({site, QStringLiteral("+"), QStringLiteral("state")});
}

QByteArray Boards(const QString& site) {
    return Join({site, QStringLiteral("boards")});
}

QByteArray Gateway(const QString& site) {
    return Join({site, QStringLiteral("gateway")});
}

QByteArray GatewayFilter() {
    return Join({QStringLiteral("+"), QStringLiteral("gateway")});
}

// The number of levels decides the shape: 4/cmd/send after a site gives target 4, kind cmd and
// verb send. The two-level topics leave kind empty and carry their name in target. Whether the
// target is a board number is left to the caller.
std::optional<TopicParts> SplitTopic(const QByteArray& topic) {
    if (!topic.startsWith(kRoot))
        return std::nullopt;
    const QStringList levels =
        QString::fromUtf8(topic.mid(qsizetype(std::char_traits<char>::length(kRoot)))).split(u'/');
    TopicParts parts;
    // value() gives an empty string for a missing level, where indexing would run past the end.
    parts.site = levels.value(0);
    parts.target = levels.value(1);
    if (levels.size() == 2 && (parts.target == u"boards" || parts.target == u"gateway"))
        return parts;
    if (levels.size() == 3 && (levels[2] == u"result" || levels[2] == u"state")) {
        parts.kind = levels[2];
        return parts;
    }
    if (levels.size() == 4 && levels[2] == u"cmd") {
        parts.kind = levels[2];
        parts.verb = levels[3];
        return parts;
    }
    return std::nullopt;
}

} // namespace ornivel::topics
