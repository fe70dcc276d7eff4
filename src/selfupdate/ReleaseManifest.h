#pragma once
// The release manifest: the small text the maker signs for each release, naming the product,
// the platform, the version and the size and SHA-256 of the executable. The program accepts a
// download only when it matches a manifest signed with the maker's key, and `update` swaps in a
// download file only when it matches the manifest kept beside it. Pure functions; any thread.
//
// Form (ASCII, one "key=value" per line, LF or CR LF, every key exactly once, no other keys):
//   product=Ornivel
//   platform=linux-x86_64
//   version=109
//   size=1234567
//   sha256=<64 hex digits>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

namespace ornivel {

inline constexpr char kProductName[] = "Ornivel";
// No executable of ours comes near this; a manifest naming more is refused before any download.
inline constexpr qint64 kMaxReleaseBytes = qint64(512) * 1024 * 1024;
inline constexpr qint64 kMaxManifestBytes = 4096;

struct ReleaseManifest {
    QString product;
    QString platform;
    int version = 0;
    qint64 size = 0;   // 1 .. kMaxReleaseBytes
    QByteArray sha256; // 32 raw bytes

    bool operator==(const ReleaseManifest&) const = default;
};

// The platform this program was built for: kernel and CPU, e.g. "linux-x86_64".
QString ThisPlatform();

QByteArray FormatManifest(const ReleaseManifest& manifest);
// nullopt for anything that is not exactly the form above, with a size of 1 .. kMaxReleaseBytes
// and a version above 0.
std::optional<ReleaseManifest> ParseManifest(QByteArrayView text);

struct FileDigest {
    qint64 size = 0;
    QByteArray sha256;
};

// Size and SHA-256 of the bytes from the device's position to its end; nullopt when reading
// fails or more than limit bytes follow.
std::optional<FileDigest> DigestOf(QIODevice& device, qint64 limit = kMaxReleaseBytes);

bool Matches(const ReleaseManifest& manifest, const FileDigest& digest);

} // namespace ornivel
