/*
 * Reads the words from left to right into a ProgramOptions and stops at the first error, so a
 * caller has to look at error before it uses the rest. The same parser serves two readings, before
 * and after the toolkit takes its own options.
 */
#include "app/ProgramOptions.h"

#include "selfupdate/ProgramVersion.h"

namespace ornivel {

ProgramOptions ParseProgramOptions(const QStringList& args, bool toolkitOptionsPending) {
    ProgramOptions o;
    const QString profileEq = QStringLiteral("--profile=");
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--demo") {
            o.demo = true;
        } else if (a == u"--version") {
            o.version = true;
        } else if (a == u"--help" || a == u"-h") {
            o.help = true;
        } else if (a == u"--profile" || a.startsWith(profileEq)) {
            const bool joined = a != u"--profile";
            if (!joined && i + 1 >= args.size()) {
                o.error = QStringLiteral("--profile needs a folder");
                return o;
            }
            // The separate form takes the next word whatever it looks like, so "--profile --demo"
            // names a folder "--demo". An empty folder is refused in both forms.
            o.profileDir = joined ? a.mid(profileEq.size()) : args[++i];
            if (o.profileDir.isEmpty()) {
                o.error = QStringLiteral("--profile needs a folder");
                return o;
            }
        } else if (a == u"--") {
            // Everything after "--" is kept as it stands, even words that begin with a dash.
            o.rest << args.mid(i + 1);
            break;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            // Only the dash word is skipped: in "-platform offscreen" the value still lands in
            // rest, so rest is meaningful only on the second reading.
            if (toolkitOptionsPending && !a.startsWith(QStringLiteral("--")))
                continue;
            o.error = QStringLiteral("unknown option: %1").arg(a);
            return o;
        } else {
            o.rest << a;
        }
    }
    return o;
}

QString UsageText() {
    return QStringLiteral("usage: ornivel [--profile DIR] [--demo] [autosend FILE]\n"
                          "       ornivel --version\n");
}

QString VersionText() {
    return QStringLiteral("ornivel ") + QLatin1String(kProgramVersionText);
}

} // namespace ornivel
