#pragma once
// A real mosquitto broker for the tests and benchmarks: a configuration of its own in a
// temporary folder (a loopback listener on a free port, optionally a password file, an ACL and a
// TLS certificate), started as a separate process and waited for (bounded) until it listens.
// It keeps persistent sessions on disk, so that a broker started again on the same folder and
// port still holds them. Stopped (SIGTERM, then SIGKILL) when the object goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ornivel::test {

class MosquittoBroker {
public:
    struct User {
        QString name;
        QString password;
    };
    struct Setup {
        std::vector<User> users; // none: anonymous clients are let in
        QString acl;             // the text of an ACL file; empty: none
        QString certFile;        // with keyFile: the listener speaks TLS
        QString keyFile;
    };

    explicit MosquittoBroker(Setup setup = {})
        : setup_(std::move(setup)) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
    }
    ~MosquittoBroker() { Stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    QString Url() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(setup_.certFile.isEmpty() ? QStringLiteral("mqtt") : QStringLiteral("mqtts"))
            .arg(port_);
    }

    // Writes the configuration and starts the broker; true once it accepts connections (within
    // ten seconds).
    bool Start() {
        if (!WriteConfiguration())
            return false;
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), Path("mosquitto.conf")});
        if (!process_.waitForStarted(10'000))
            return false;
        for (int i = 0; i < 200; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (s.waitForConnected(50))
                return true;
            if (process_.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }
    // Ends the broker as a service manager would; it saves its sessions first.
    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(3'000)) {
            process_.kill();
            process_.waitForFinished(3'000);
        }
    }
    QString Output() { return QString::fromUtf8(process_.readAll()); }

private:
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    bool WriteConfiguration() {
        QString conf = QStringLiteral("listener %1 127.0.0.1\n"
                                      "persistence true\n"
                                      "persistence_location %2/\n"
                                      "autosave_interval 1\n"
                                      "max_queued_messages 100000\n"
                                      "log_dest stderr\n"
                                      "log_type error\n"
                                      "log_type warning\n")
                           .arg(port_)
                           .arg(dir_.path());
        // Run as root (CI is) the broker would change to its own user, who cannot read here.
        if (geteuid() == 0)
            conf += QStringLiteral("user root\n");
        if (setup_.users.empty()) {
            conf += QStringLiteral("allow_anonymous true\n");
        } else {
            conf +=
                QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(Path("passwords"));
            QFile::remove(Path("passwords"));
            for (const User& u : setup_.users) {
                // The first user makes the file, the others are added to it.
                QStringList args{QStringLiteral("-b"), Path("passwords"), u.name, u.password};
                if (!QFile::exists(Path("passwords")))
                    args.prepend(QStringLiteral("-c"));
                if (QProcess::execute(QStringLiteral("mosquitto_passwd"), args) != 0)
                    return false;
            }
        }
        if (!setup_.acl.isEmpty()) {
            if (!WriteFile(Path("acl"), setup_.acl))
                return false;
            conf += QStringLiteral("acl_file %1\n").arg(Path("acl"));
        }
        if (!setup_.certFile.isEmpty())
            conf +=
                QStringLiteral("certfile %1\nkeyfile %2\n").arg(setup_.certFile, setup_.keyFile);
        return WriteFile(Path("mosquitto.conf"), conf);
    }

    static bool WriteFile(const QString& path, const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(text.toUtf8()) == text.toUtf8().size();
    }

    Setup setup_;
    QTemporaryDir dir_;
    int port_ = 0;
    QProcess process_;
};

} // namespace ornivel::test
