#pragma once
// Where the update comes from and the key that vouches for it: section "Update" of the settings
// file, keys "BaseUrl" (the maker's web server, no path) and "PublicKey" (the maker's Ed25519
// public key, base64). Read on the UI thread, which owns the settings file.

#include <QString>
#include <QUrl>

namespace ornivel {

class ProfileFile;

inline constexpr char kUpdateSection[] = "Update";
inline constexpr char kBaseUrlKey[] = "BaseUrl";
inline constexpr char kPublicKeyKey[] = "PublicKey";

// The maker's web server: the splash window's link ("MakerUrl" of section "Setting") and the
// update source when the settings file names neither.
inline constexpr char kMakerAddress[] = "http://ornivel.example";
// The key used when the settings file does not name one.
inline constexpr char kMakerPublicKey[] = "JslYcX7Va22/c8s72JM46GZokQdqm7bv6PoeNGCsrQk=";

// Files below the base address.
inline constexpr char kVersionFilePath[] = "/downloadLoader/Ornivel.ver";
inline constexpr char kExecutableFilePath[] = "/downloadLoader/Ornivel.exe";
inline constexpr char kManifestFilePath[] = "/downloadLoader/Ornivel.manifest";
inline constexpr char kManifestSignaturePath[] = "/downloadLoader/Ornivel.manifest.sig";

struct UpdateSettings {
    QString baseUrl;
    QString publicKey;
};

UpdateSettings LoadUpdateSettings(const ProfileFile& settings);

// baseUrl + path, with the base's trailing slashes dropped. An empty (invalid) URL unless the
// result is an http or https address with a host.
QUrl UpdateFileUrl(const QString& baseUrl, const char* path);

} // namespace ornivel
