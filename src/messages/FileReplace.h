#pragma once
// A file replaced whole in one step, for the files several programs share under a lock (the
// settings file, the workspace): the new content goes to a temporary file made afresh beside it,
// "<name>.tmp-XXXXXX", is put on disk and then renamed over the file. A writer that dies before
// the rename leaves the file as it was and its temporary behind, a full or partial copy (of the
// passwords, for the settings file). Nobody else writes those names, so the next writer, holding
// the same lock, removes them with RemoveReplaceLeftovers. A path that is a symbolic link
// replaces the file the link leads to, and its temporaries lie beside that file. Any thread.

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <stdexcept>

namespace ornivel {

// Why a replacement failed, as the system says it, without the file's name.
class FileReplaceError : public std::runtime_error {
public:
    explicit FileReplaceError(const QString& reason);
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};

enum class ReplacedMode {
    OwnerOnly, // read and write for the owner alone, whatever the old file allowed
    AsBefore,  // the old file's permissions; a new file gets the usual ones (umask)
};

// Writes every byte of content to the open file fd, going on after a write cut short or broken
// off by a signal. False, with errno set, when a write fails.
bool WriteWhole(int fd, QByteArrayView content);

// The file a replacement of path writes: path, or where its chain of symbolic links ends.
QString ReplacedFilePath(const QString& path);

// Writes content as the whole file at path. Throws FileReplaceError, having removed its
// temporary, when any step fails, or when path is a file the caller may not write (as writing it
// in place would); the file then holds what it held before.
void ReplaceFile(const QString& path, QByteArrayView content, ReplacedMode mode);

// Removes the temporaries that killed replacements left in folder, of the files whose names
// ofFile accepts. Only for a caller holding the lock every writer of those files takes; names of
// any other form (an operator's "ornivel.ini.backup") are never touched.
void RemoveReplaceLeftovers(const QString& folder,
                            const std::function<bool(const QString& fileName)>& ofFile);

} // namespace ornivel
