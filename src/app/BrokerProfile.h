#pragma once
// The window's broker: where it is and how to log in, kept in the profile. The address, the user
// and the CA file go into section [Broker] of ornivel.ini (keys Address, User, CaFile); the
// password never does: it is the file "broker.password" beside ornivel.ini, readable and
// writable by its owner alone, replaced whole in one step, its first line the password (the form
// `ornivel-cli gateway --password-file` reads). Nothing here prints or logs the password. Any
// thread (each call reads or writes the files afresh).

#include <QString>

#include "gateway/BrokerSettings.h"
#include "profile/IniDocument.h"

namespace ornivel {

inline constexpr char kBrokerSection[] = "Broker";
inline constexpr char kBrokerPasswordFileName[] = "broker.password";

struct BrokerProfile {
    QString address; // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; empty: no broker
    QString user;
    QString password; // from broker.password, never from the INI
    QString caFile;
};

// The password file beside the settings file.
QString BrokerPasswordPath(const QString& settingsFile);

// What the profile holds; a password file that is missing or cannot be read gives no password.
BrokerProfile ReadBrokerProfile(const QString& settingsFile);
// The same with the INI keys from the settings file as already read (the password file is read
// now).
BrokerProfile ReadBrokerProfile(const IniDocument& settings, const QString& settingsFile);

// Keeps `profile`: the INI keys in one transaction, then the password file (removed when the
// password is empty). Throws std::runtime_error with the reason, in Russian, when a file cannot
// be written.
void WriteBrokerProfile(const QString& settingsFile, const BrokerProfile& profile);

// The settings a connection takes; throws std::invalid_argument for an address that is not
// mqtt:// or mqtts:// (the reason in English, as ParseBrokerAddress gives it).
BrokerSettings BrokerSettingsOf(const BrokerProfile& profile);

} // namespace ornivel
