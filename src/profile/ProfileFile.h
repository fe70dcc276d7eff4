#pragma once
// The settings file: an INI file shared by the program, ornivel-cli and any second copy of
// either. Every change is one transaction: under an exclusive lock the file is read once, the
// edit changes any number of keys and sections, and the result replaces the file once
// (temporary file, then rename: FileReplace.h); an edit that changes nothing writes nothing.
// Each transaction first removes the temporaries of writers killed halfway. Readers take a
// shared lock, so they see the file before or after a transaction, never between. The lock is
// an advisory lock on a lock file beside the settings file ("ornivel.ini.lock"); a writer that
// dies releases it with its descriptor.
//
// A missing file reads as empty. A file that exists but cannot be read, or whose lock cannot be
// had within the lock wait, throws ProfileReadError naming the file. A refused write throws
// ProfileWriteError and leaves the file as it was. A file without write permission bits counts
// as read-only for every user. Whatever rights it had, the file a write leaves is readable by
// its owner only: it holds the boards' Bluetooth passwords. Value type; each call is
// independent, so any thread may use its own copy.

#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "profile/FileLock.h"
#include "profile/IniDocument.h"

namespace ornivel {

// A settings file that cannot be read or written: which one, and why. what() is the English
// sentence the command line prints.
class ProfileError : public std::runtime_error {
public:
    const QString& Path() const { return path_; }
    // Why, without the file's name: the system's message or the lock's.
    const QString& Reason() const { return reason_; }

protected:
    ProfileError(const QString& what, const QString& path, const QString& reason);

private:
    QString path_;
    QString reason_;
};

class ProfileReadError : public ProfileError {
public:
    ProfileReadError(const QString& path, const QString& reason);
};

class ProfileWriteError : public ProfileError {
public:
    ProfileWriteError(const QString& path, const QString& reason);
};

// The error as the windows say it, in Russian: what failed, the file and the reason.
QString WindowText(const ProfileError& error);

class ProfileFile {
public:
    static constexpr std::chrono::milliseconds kDefaultLockWait{5000};

    explicit ProfileFile(QString path, std::chrono::milliseconds lockWait = kDefaultLockWait)
        : path_(std::move(path))
        , lockWait_(lockWait) {}
    const QString& Path() const { return path_; }
    QString LockPath() const { return path_ + QStringLiteral(".lock"); }

    // One read of the whole file under a shared lock.
    IniDocument Load() const;
    // The same, given an earlier reading: when the file's bytes are now the very bytes `earlier`
    // was parsed from, `earlier` itself, since a parse depends on the bytes alone; otherwise the
    // file parsed afresh. The bytes are compared whole, so a change that keeps the file's size
    // and time is seen.
    IniDocument Load(IniDocument earlier) const;

    // One transaction: the edit sees the file as it is now and may change it freely; what it
    // leaves is written once. An exception from the edit leaves the file untouched.
    void Edit(const std::function<void(IniDocument&)>& edit);

    // For the rest of this process's run the file at path reads as empty and refuses every
    // write with reason: the program could not read it at start-up, runs without what it holds
    // and must not write over what it never saw.
    static void SetAside(const QString& path, const QString& reason);
    bool IsSetAside() const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal after "0x" or "$"; def when missing or not a whole number.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Nonzero integers are true; def when missing or not a whole number.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Each one transaction of its own.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);

private:
    // The file's lock within the wait; throws ProfileReadError when it cannot be had.
    FileLock Lock(bool exclusive) const;
    // The file's bytes under a shared lock; none for a file set aside or missing.
    QByteArray ReadShared() const;

    QString path_;
    std::chrono::milliseconds lockWait_;
};

// Lookups on an already loaded document with the same rules as ProfileFile's readers.
QString ReadString(const IniDocument& doc, const QString& section, const QString& key,
                   const QString& def);
int ReadInteger(const IniDocument& doc, const QString& section, const QString& key, int def);
bool ReadBool(const IniDocument& doc, const QString& section, const QString& key, bool def);
// How the writers store numbers and flags.
QString ProfileIntegerText(int value);
QString ProfileBoolText(bool value);

} // namespace ornivel
