// ornivel-release: the maker's side of the update's signature. Makes the signing key pair and
// signs release files with detached Ed25519 signatures that the program checks after a download.

#include <cstdio>
#include <stdexcept>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include "selfupdate/Signature.h"

using namespace ornivel;

namespace {

class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

QByteArray ReadSecretKey(const QString& path) {
    const std::optional<QByteArray> key =
        DecodeKey(QString::fromLatin1(ReadFile(path)), kSecretKeyBytes);
    if (!key)
        throw Failure(QStringLiteral("%1 does not hold a secret key").arg(path));
    return *key;
}

void PrintLine(const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
}

int KeyGen(const QStringList& args) {
    const QString path = args.value(0);
    const SigningKeyPair pair = GenerateSigningKeyPair();
    QFile file(path);
    // Never replaces a key: an overwritten secret key cannot sign for programs already shipped.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Failure(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    const QByteArray text = EncodeKey(pair.secretKey).toLatin1() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        file.remove();
        throw Failure(QStringLiteral("cannot write %1").arg(path));
    }
    PrintLine(EncodeKey(pair.publicKey));
    return 0;
}

int PublicKey(const QStringList& args) {
    PrintLine(EncodeKey(PublicKeyOf(ReadSecretKey(args.value(0)))));
    return 0;
}

int Sign(const QStringList& args) {
    const QByteArray secretKey = ReadSecretKey(args.value(0));
    const QString release = args.value(1);
    const QByteArray signature = SignDetached(ReadFile(release), secretKey);
    QSaveFile out(release + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(signature) != signature.size() ||
        !out.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    PrintLine(out.fileName());
    return 0;
}

int Verify(const QStringList& args) {
    const std::optional<QByteArray> key = DecodeKey(args.value(0), kPublicKeyBytes);
    if (!key)
        throw Failure(QStringLiteral("not a public key: %1").arg(args.value(0)));
    const QString release = args.value(1);
    if (!VerifyDetached(ReadFile(release), ReadFile(release + QStringLiteral(".sig")), *key)) {
        PrintLine(QStringLiteral("BAD signature: %1").arg(release));
        return 1;
    }
    PrintLine(QStringLiteral("good signature: %1").arg(release));
    return 0;
}

struct Action {
    const char* name;
    const char* arguments;
    const char* summary;
    int (*run)(const QStringList&);
};

const Action kActions[] = {
    {"keygen", "SECRET_KEY_FILE",
     "make a key pair: write the secret key (mode 0600, never overwritten), print the public key",
     KeyGen},
    {"public", "SECRET_KEY_FILE", "print the public key of a secret key", PublicKey},
    {"sign", "SECRET_KEY_FILE FILE", "write FILE.sig, the detached signature of FILE", Sign},
    {"verify", "PUBLIC_KEY FILE", "check FILE.sig against FILE (exit code 1 when bad)", Verify},
};

QString Actions() {
    QString text = QStringLiteral("Actions:\n");
    for (const Action& a : kActions)
        text +=
            QStringLiteral("  %1 %2\n      %3\n")
                .arg(QLatin1String(a.name), QLatin1String(a.arguments), QLatin1String(a.summary));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ornivel-release"));
    QCommandLineParser parser;
    parser.setApplicationDescription(Actions());
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("what to do"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    for (const Action& a : kActions) {
        if (args.value(0) != QLatin1String(a.name))
            continue;
        const qsizetype wanted = QString::fromLatin1(a.arguments).split(u' ').size();
        if (args.size() - 1 != wanted) {
            std::fprintf(stderr, "Usage: ornivel-release %s %s\n", a.name, a.arguments);
            return 2;
        }
        try {
            return a.run(args.mid(1));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ornivel-release %s: %s\n", a.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "Usage: ornivel-release ACTION ARGUMENTS\n%s", qPrintable(Actions()));
    return 2;
}
