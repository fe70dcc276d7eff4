#pragma once
// The files the program and the `update` program share beside the executable, and where the
// program finds `update`. Pure path arithmetic (plus one existence test in SwapperPath); any
// thread. Part of the small library both programs link, so each name has one definition.

#include <QString>

namespace ornivel {

// The executable's path with its extension replaced by ".upd" ("Ornivel.exe" -> "Ornivel.upd";
// "ornivel" -> "ornivel.upd"). Only the file name's last extension is replaced. It only ever
// holds a download that matched its signed manifest.
QString DownloadFilePath(const QString& executablePath);

// The signed release manifest of the download file, kept beside it for `update` to check.
QString KeptManifestPath(const QString& executablePath);

// Where a download is written before it is checked: never the download file itself.
QString DownloadPartPath(const QString& executablePath);

// The lock that lets one check at a time write the download and its manifest.
QString DownloadLockPath(const QString& executablePath);

// The lock file the running program holds (its executable's path + ".lock"); the `update`
// program waits until nobody holds it.
QString RunningLockPath(const QString& executablePath);

// The old executable kept by `update` while the new one is moved in.
QString KeptOldProgramPath(const QString& executablePath);

// The `update` program: in the private program folder of an install
// ("<exe dir>/../libexec/ornivel/update") when that file exists, else beside the executable
// (the build tree and a portable folder).
QString SwapperPath(const QString& executablePath);

} // namespace ornivel
