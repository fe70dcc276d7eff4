/*
 * Turns the broker options of a command line into BrokerSettings. AddTo has to register the
 * options before the command line is parsed; Read then checks how they combine and throws
 * UsageError for a bad combination, while an unreadable, overlong or empty password file ends in
 * Failure.
 */
#include "cli/BrokerOptions.h"

#include <QFile>

#include <stdexcept>

#include "cli/CliCommand.h"
#include "gateway/PasswordLine.h"

namespace ornivel {
namespace {

constexpr qint64 kMaxPasswordFileBytes = 4096;

QString ReadPasswordFile(const QString& path) {
    if (path == u"-")
        return PasswordArgument(QStringLiteral("--password-file"), path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString()));
    // Asking for one byte past the limit tells a full file from an overlong one without loading it
    // whole: 4096 bytes pass, 4097 are refused.
    const QByteArray bytes = file.read(kMaxPasswordFileBytes + 1);
    if (bytes.size() > kMaxPasswordFileBytes)
        throw Failure(QStringLiteral("the password file %1 is longer than %2 bytes")
                          .arg(path)
                          .arg(kMaxPasswordFileBytes));
    const QByteArray line = PasswordLine(bytes);
    if (line.isEmpty())
        throw Failure(QStringLiteral("the password file %1 holds no password").arg(path));
    return QString::fromUtf8(line);
}

} // namespace

void BrokerOptions::AddTo(CommandLine& p) const {
    p.addOptions({broker, user, passwordFile, ca, cert, key});
}

BrokerSettings BrokerOptions::Read(const CommandLine& p) const {
    if (!p.isSet(broker))
        throw UsageError(QStringLiteral("name the broker with --broker"));
    BrokerSettings b;
    try {
        b = ParseBrokerAddress(p.value(broker));
    } catch (const std::invalid_argument& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
    if (p.isSet(passwordFile) && !p.isSet(user))
        throw UsageError(QStringLiteral("--password-file goes with --user"));
    // Needs the parsed address, since b.tls comes from it.
    if (!b.tls && (p.isSet(ca) || p.isSet(cert) || p.isSet(key)))
        throw UsageError(QStringLiteral("--ca, --cert and --key go with an mqtts:// broker"));
    // True when exactly one of the two is given; both or neither pass.
    if (p.isSet(cert) != p.isSet(key))
        throw UsageError(QStringLiteral("give --cert and --key together"));
    b.user = p.value(user);
    b.caFile = p.value(ca);
    b.certFile = p.value(cert);
    b.keyFile = p.value(key);
    // Comes last, so a usage error is reported before the password source is touched.
    if (p.isSet(passwordFile))
        b.password = ReadPasswordFile(p.value(passwordFile));
    return b;
}

} // namespace ornivel
