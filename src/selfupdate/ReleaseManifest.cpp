/*
 * Writes and parses the text manifest of a release, one key=value pair per line, and measures a
 * device's bytes for comparison with it. ParseManifest yields a result only when every known key
 * occurs exactly once, in whatever order, with an acceptable value. DigestOf computes the size and
 * SHA-256 that Matches then holds against the parsed manifest.
 */
#include "selfupdate/ReleaseManifest.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QSysInfo>

#include <limits>

namespace ornivel {
namespace {

constexpr int kDigestBytes = 32;
constexpr const char* kKeys[] = {"product", "platform", "version", "size", "sha256"};

// Plain decimal digits only: no sign, no blanks, no base prefix.
std::optional<qint64> Decimal(QByteArrayView text, qint64 max) {
    // Eighteen digits stay below 10^18, which fits in qint64, so the sum can't overflow before it
    // is compared with max. Leading zeros pass: "007" gives 7.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

bool IsName(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

} // namespace

// For example "linux-x86_64". The architecture is the one the program was built for, not the one
// of the processor it runs on.
QString ThisPlatform() {
    return QSysInfo::kernelType() + u'-' + QSysInfo::buildCpuArchitecture();
}

// Values are written unchecked, so names that IsName refuses give a text ParseManifest rejects.
// The final newline is required there as well.
QByteArray FormatManifest(const ReleaseManifest& m) {
    return "product=" + m.product.toLatin1() + "\nplatform=" + m.platform.toLatin1() +
           "\nversion=" + QByteArray::number(m.version) + "\nsize=" + QByteArray::number(m.size) +
           "\nsha256=" + m.sha256.toHex() + '\n';
}

std::optional<ReleaseManifest> ParseManifest(QByteArrayView text) {
    if (text.size() > kMaxManifestBytes || !text.endsWith('\n'))
        return std::nullopt;
    ReleaseManifest m;
    bool seen[std::size(kKeys)] = {};
    // Dropping the final newline keeps split from yielding an empty last line; an empty line
    // elsewhere has no '=' and fails the parse.
    for (QByteArray line : text.chopped(1).toByteArray().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        std::size_t k = 0;
        while (k < std::size(kKeys) && key != kKeys[k])
            ++k;
        // Refuses a line without '=' (eq is -1), an empty key (eq is 0), an unknown key and a
        // repeated one.
        if (eq <= 0 || k == std::size(kKeys) || seen[k])
            return std::nullopt;
        seen[k] = true;
        if (key == "product" || key == "platform") {
            if (!IsName(value))
                return std::nullopt;
            (key == "product" ? m.product : m.platform) = QString::fromLatin1(value);
        } else if (key == "version") {
            const auto v = Decimal(value, std::numeric_limits<int>::max());
            if (!v || *v == 0)
                return std::nullopt;
            m.version = int(*v);
        } else if (key == "size") {
            const auto v = Decimal(value, kMaxReleaseBytes);
            if (!v || *v == 0)
                return std::nullopt;
            m.size = *v;
        } else {
            // fromHex skips characters that aren't hex digits, so the digest is encoded again and
            // compared: a 'g' among the 64 characters would otherwise go unnoticed. Upper-case
            // digits are accepted.
            const QByteArray digest = QByteArray::fromHex(value);
            if (value.size() != 2 * kDigestBytes || digest.toHex() != value.toLower())
                return std::nullopt;
            m.sha256 = digest;
        }
    }
    for (const bool s : seen)
        if (!s)
            return std::nullopt;
    return m;
}

// Reads from the device's current position to its end. A read error and a body over the limit both
// give no digest; a body of exactly limit bytes passes.
std::optional<FileDigest> DigestOf(QIODevice& device, qint64 limit) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    FileDigest digest;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        digest.size += n;
        if (digest.size > limit)
            return std::nullopt;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    digest.sha256 = hash.result();
    return digest;
}

bool Matches(const ReleaseManifest& manifest, const FileDigest& digest) {
    return manifest.size == digest.size && manifest.sha256 == digest.sha256;
}

} // namespace ornivel
