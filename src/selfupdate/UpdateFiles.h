#pragma once
// The few file operations the program and `update` both make on the files beside the
// executable, without following a symbolic link where that matters. Any thread.

#include <QByteArray>
#include <QString>

namespace ornivel {

QByteArray NativePath(const QString& path);

// A name that exists, whatever it names (a link is not followed).
bool NameExists(const QString& path);
// A regular file, not a link to one.
bool IsRegularFile(const QString& path);
// Removes the name (a link itself, never its target); true when it is gone.
bool RemoveName(const QString& path);
// Renames from over to in one step, replacing whatever to names (a link itself is replaced).
bool RenameOver(const QString& from, const QString& to);
// Puts the folder holding path on disk, so a rename in it survives a power loss.
void SyncFolderOf(const QString& path);

} // namespace ornivel
