#pragma once
// A file opened for writing by one opener at a time: an exclusive advisory lock (flock) taken
// before the file is emptied, so a second opener fails without touching the first one's bytes.
// Owned and used by one thread.

#include <QFile>
#include <QString>

namespace ornivel {

class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Creates the file or opens it, takes the lock and empties it. False (and nothing changed)
    // when the file cannot be opened or someone else holds it.
    bool Open(const QString& path);
    QFile& File() { return file_; }
    // Deletes the file while still holding it, then closes it.
    bool Remove();
    // Closing releases the lock.
    void Close() { file_.close(); }

private:
    QFile file_;
};

} // namespace ornivel
