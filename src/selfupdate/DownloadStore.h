#pragma once
// The download's files beside the executable, written by one check at a time. The body goes to
// a part file created afresh (O_EXCL, no symbolic link followed, mode 0600); only once it
// matches the signed manifest are the manifest and the body renamed into place, so the download
// file never holds anything else. Owned and used by one thread.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ornivel {

struct ReleaseManifest;

// What an `update` killed between its rename and its clean-up leaves for good: the kept manifest
// of a download file that is gone. Removed under the download lock, so never in the middle of a
// check's commit (left for a later start while a check holds the lock); when there is nothing to
// remove, nothing is created either.
void RemoveStrayManifest(const QString& executablePath);

class DownloadStore {
public:
    explicit DownloadStore(QString executablePath);
    // Removes an uncommitted part file and releases the lock.
    ~DownloadStore();
    DownloadStore(const DownloadStore&) = delete;
    DownloadStore& operator=(const DownloadStore&) = delete;

    // Takes the download lock and creates an empty part file. False (nothing changed) when
    // another check holds the lock or a file cannot be created.
    bool Begin();
    // The part file, open for writing after Begin.
    QFile& Part() { return part_; }
    // Puts the part file on disk and compares it with the manifest.
    bool PartMatches(const ReleaseManifest& manifest);
    // Writes manifestText as the kept manifest, then renames the part file to the download file.
    // True only when both are on disk.
    bool Commit(const QByteArray& manifestText);

private:
    const QString executablePath_;
    int lockFd_ = -1;
    QFile part_;
    bool committed_ = false;
};

} // namespace ornivel
