// ornivel-release: the maker's side of the update. Makes the signing key pair, and for a release
// writes the files the update server holds beside the executable: the version file and the
// release manifest (product, platform, version, size, SHA-256) with its detached Ed25519
// signature, which the program checks before it downloads anything.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdateSettings.h"

using namespace ornivel;

namespace {

// Carries a message for the user from any helper or action up to main, which prints it to stderr
// after the action's name and returns 1. Helpers can therefore return plain values and need no
// error codes.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// The command line as the actions see it. main fills it by position, so the order of the fields
// matters. In the copy passed to an action, args no longer holds the action's name, so
// args.value(0) is its first own argument. An option that was not given is an empty string.
struct Options {
    QStringList args;
    QString version;
    QString platform;
    QString output;
};

QByteArray ReadFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The size is checked before reading, so a wrong path to a huge file is refused without
    // loading it. A file of exactly limit bytes still passes.
    if (file.size() > limit)
        throw Failure(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit));
    return file.readAll();
}

// Reads back what KeyGen wrote. The text passed to DecodeKey still ends in the line feed that
// KeyGen appends.
QByteArray ReadSecretKey(const QString& path) {
    const std::optional<QByteArray> key =
        DecodeKey(QString::fromLatin1(ReadFile(path, 4096)), kSecretKeyBytes);
    if (!key)
        throw Failure(QStringLiteral("%1 does not hold a secret key").arg(path));
    return *key;
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed or short
// write leaves an earlier file at this path as it was.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
}

// The name a file has on the server, taken from its path below the base address.
QString ServerName(const char* serverPath) {
    return QFileInfo(QString::fromLatin1(serverPath)).fileName();
}

void PrintLine(const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
}

// Describes the release file as it is on disk now. Sign formats the result and Verify compares it
// with the signed manifest, so both measure a file in the same way. An empty file is refused here
// for both.
ReleaseManifest ManifestOf(const QString& release, const QString& platform, int version) {
    QFile file(release);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(release, file.errorString()));
    const std::optional<FileDigest> digest = DigestOf(file);
    if (!digest || digest->size == 0)
        throw Failure(QStringLiteral("%1 is empty, unreadable or larger than %2 bytes")
                          .arg(release)
                          .arg(kMaxReleaseBytes));
    return {QString::fromLatin1(kProductName), platform, version, digest->size, digest->sha256};
}

int KeyGen(const Options& o) {
    const QString path = o.args.value(0);
    const SigningKeyPair pair = GenerateSigningKeyPair();
    QFile file(path);
    // Never replaces a key: an overwritten secret key cannot sign for programs already shipped.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Failure(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    const QByteArray text = EncodeKey(pair.secretKey).toLatin1() + '\n';
    // write may only fill Qt's buffer; flush hands the bytes to the system, so a full disk can
    // show up here. The partial file is removed because NewOnly would otherwise refuse the next
    // attempt at the same path.
    if (file.write(text) != text.size() || !file.flush()) {
        file.remove();
        throw Failure(QStringLiteral("cannot write %1").arg(path));
    }
    // Printed only after the secret key has been written, so no public key is given out whose
    // secret half was lost.
    PrintLine(EncodeKey(pair.publicKey));
    return 0;
}

int PublicKey(const Options& o) {
    PrintLine(EncodeKey(PublicKeyOf(ReadSecretKey(o.args.value(0)))));
    return 0;
}

int Sign(const Options& o) {
    bool ok = false;
    const int version = o.version.toInt(&ok);
    // A missing --version is an empty string, which toInt rejects just as it does "1.2"; "0" and
    // "-3" convert but fail the range check.
    if (!ok || version <= 0)
        throw Failure(QStringLiteral("--version needs the release's version number, above 0"));
    const QByteArray secretKey = ReadSecretKey(o.args.value(0));
    const QString release = o.args.value(1);
    const QString platform = o.platform.isEmpty() ? ThisPlatform() : o.platform;
    const QByteArray manifest = FormatManifest(ManifestOf(release, platform, version));
    // The platform may be free text from the command line. Parsing the manifest just formatted
    // shows that a reader would accept it, before anything is signed or written.
    if (!ParseManifest(manifest))
        throw Failure(QStringLiteral("not a platform name: %1").arg(platform));
    const QDir out(o.output.isEmpty() ? QFileInfo(release).absolutePath() : o.output);
    // Creates the folder with any missing parents, and succeeds if it already exists.
    if (!out.mkpath(QStringLiteral(".")))
        throw Failure(QStringLiteral("cannot create the folder %1").arg(out.path()));
    const QString manifestPath = out.filePath(ServerName(kManifestFilePath));
    const QString signaturePath = out.filePath(ServerName(kManifestSignaturePath));
    const QString versionPath = out.filePath(ServerName(kVersionFilePath));
    // The version file comes last, so if writing the manifest or signature fails, the old version
    // file stays. The signature covers exactly the bytes in manifest; formatting them anew or
    // changing a line ending would break it.
    WriteFile(manifestPath, manifest);
    WriteFile(signaturePath, SignDetached(manifest, secretKey));
    // Version 12 gives the four bytes "12\r\n".
    WriteFile(versionPath, QByteArray::number(version) + "\r\n");
    for (const QString& path : {manifestPath, signaturePath, versionPath})
        PrintLine(path);
    return 0;
}

// Checks a release from the public key alone. A bad release is reported on stdout with exit code
// 1; a file that cannot be read throws instead, so its message goes to stderr, also with code 1.
int Verify(const Options& o) {
    const std::optional<QByteArray> key = DecodeKey(o.args.value(0), kPublicKeyBytes);
    if (!key)
        throw Failure(QStringLiteral("not a public key: %1").arg(o.args.value(0)));
    const QString release = o.args.value(1);
    const QDir in(o.output.isEmpty() ? QFileInfo(release).absolutePath() : o.output);
    const QByteArray manifestText =
        ReadFile(in.filePath(ServerName(kManifestFilePath)), kMaxManifestBytes);
    const QByteArray signature = ReadFile(in.filePath(ServerName(kManifestSignaturePath)), 1024);
    const std::optional<ReleaseManifest> manifest = ParseManifest(manifestText);
    QString bad;
    // The signature is checked first, over the raw bytes as read, and the parsed fields are used
    // only once it holds. Each later test relies on the earlier ones: the last branch dereferences
    // manifest, which the branch before has shown to be present.
    if (!VerifyDetached(manifestText, signature, *key))
        bad = QStringLiteral("the manifest's signature does not hold under this key");
    else if (!manifest)
        bad = QStringLiteral("the manifest is malformed");
    else if (ManifestOf(release, manifest->platform, manifest->version) != *manifest)
        bad = QStringLiteral("the file's size or SHA-256 differs from the manifest");
    if (!bad.isEmpty()) {
        PrintLine(QStringLiteral("BAD release %1: %2").arg(release, bad));
        return 1;
    }
    PrintLine(QStringLiteral("good release %1: %2 %3 version %4")
                  .arg(release, manifest->product, manifest->platform)
                  .arg(manifest->version));
    return 0;
}

struct Action {
    const char* name;
    const char* arguments;
    const char* summary;
    int (*run)(const Options&);
};

// Adding an action takes one row here: the help text, the lookup and the argument count in main
// all come from this table. The words in arguments must be separated by single spaces, since main
// counts them.
const Action kActions[] = {
    {"keygen", "SECRET_KEY_FILE",
     "make a key pair: write the secret key (mode 0600, never overwritten), print the public key",
     KeyGen},
    {"public", "SECRET_KEY_FILE", "print the public key of a secret key", PublicKey},
    {"sign", "SECRET_KEY_FILE FILE",
     "with --version N [--platform P] [--output DIR]: write the release manifest of FILE,\n"
     "      its signature and the version file (in FILE's folder unless --output)",
     Sign},
    {"verify", "PUBLIC_KEY FILE",
     "check FILE against the signed manifest beside it (or in --output DIR); exit code 1 when bad",
     Verify},
};

QString Actions() {
    QString text = QStringLiteral("Actions:\n");
    // All three strings go into one arg call, so a percent sign in an inserted text is not taken
    // for a placeholder.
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
    // This takes a value, so the parser's built-in version option, which claims the same name,
    // cannot be added as well.
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("the release's version number (sign)"),
                                     QStringLiteral("N"));
    const QCommandLineOption platform(
        QStringLiteral("platform"),
        QStringLiteral("the platform the release is built for (sign; default: %1)")
            .arg(ThisPlatform()),
        QStringLiteral("P"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("the folder of the server's files"),
                                    QStringLiteral("DIR"));
    parser.addOptions({version, platform, output});
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("what to do"));
    // Handles --help and unknown options itself by printing a message and ending the program.
    parser.process(app);
    const Options options{parser.positionalArguments(), parser.value(version),
                          parser.value(platform), parser.value(output)};
    for (const Action& a : kActions) {
        if (options.args.value(0) != QLatin1String(a.name))
            continue;
        // "SECRET_KEY_FILE FILE" splits into 2, so sign needs 3 positional arguments with its own
        // name. An empty string would still split into one part and count as 1.
        const qsizetype wanted = QString::fromLatin1(a.arguments).split(u' ').size();
        if (options.args.size() - 1 != wanted) {
            std::fprintf(stderr, "Usage: ornivel-release %s %s\n", a.name, a.arguments);
            return 2;
        }
        try {
            return a.run({options.args.mid(1), options.version, options.platform, options.output});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ornivel-release %s: %s\n", a.name, e.what());
            return 1;
        }
    }
    // Reached when the action is missing or unknown. Code 2 means wrong usage, while 1 means that
    // an action ran and failed.
    std::fprintf(stderr, "Usage: ornivel-release ACTION ARGUMENTS\n%s", qPrintable(Actions()));
    return 2;
}
