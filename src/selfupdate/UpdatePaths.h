#pragma once
// Files beside the running executable that the update uses. Pure path arithmetic; any thread.

#include <QString>

namespace ornivel {

// The executable's path with its extension replaced by ".upd" ("Ornivel.exe" -> "Ornivel.upd";
// "ornivel" -> "ornivel.upd"). Only the file name's last extension is replaced.
QString DownloadFilePath(const QString& executablePath);

// The lock file the running program holds (its executable's path + ".lock"); the `update`
// program waits until nobody holds it.
QString RunningLockPath(const QString& executablePath);

// The `update` program in the executable's folder.
QString SwapperPath(const QString& executablePath);

} // namespace ornivel
