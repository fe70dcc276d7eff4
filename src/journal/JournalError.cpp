/*
 * Puts journal failures into words. An error carries its path, reason and the two flags that
 * callers branch on, and builds its what() text once, at construction. A warning stays plain data
 * until its text is asked for, when the sentence for its kind is picked in one of two languages
 * and filled in.
 */
#include "journal/JournalError.h"

#include <array>

namespace ornivel {
namespace {

// Each warning in both languages: %1 the journal, %2 the reason, %3 where a damaged one went,
// %4 the count.
struct WarningTexts {
    JournalWarning::Kind kind;
    const char* english;
    const char* russian;
};

// Found by kind, not by position, so the order of the rows is free; a kind without a row would
// give an empty text.
constexpr std::array<WarningTexts, 5> kWarningTexts{{
    {JournalWarning::Kind::CannotOpen,
     "the journal %1 cannot be opened (%2); requests are not recorded",
     "Журнал %1 не открывается (%2). Запросы не записываются."},
    {JournalWarning::Kind::CannotWrite,
     "the journal %1 cannot be written (%2); requests are not recorded",
     "Журнал %1 не записывается (%2). Запросы не записываются."},
    {JournalWarning::Kind::Damaged,
     "the journal %1 was damaged (%2); it was moved to %3 and a new one begun",
     "Журнал %1 повреждён (%2). Он перенесён в %3, начат новый журнал."},
    {JournalWarning::Kind::FallingBehind,
     "the journal %1 falls behind; %4 requests were not recorded",
     "Журнал %1 не успевает: не записано запросов: %4."},
    {JournalWarning::Kind::NotRecorded, "%4 requests were not recorded in the journal %1",
     "Не записано в журнал %1 запросов: %4."},
}};

// The text with its placeholders filled in one pass, so that a file name holding "%2" stays as
// it is.
QString Fill(const JournalWarning& w, bool russian) {
    for (const WarningTexts& t : kWarningTexts) {
        if (t.kind != w.kind)
            continue;
        const QString pattern = QString::fromUtf8(russian ? t.russian : t.english);
        const QString values[] = {w.path, w.reason, w.aside, QString::number(w.count)};
        QString text;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            // -1 at the last character and before anything that is not a digit, so a lone '%' is
            // copied as it stands.
            const int n = i + 1 < pattern.size() ? pattern[i + 1].digitValue() : -1;
            if (pattern[i] == u'%' && n >= 1 && n <= 4) {
                // The value goes in whole and is not scanned again. With a count of 12, "%4
                // requests" gives "12 requests": '%' selects values[3], and the extra step skips
                // the '4'.
                text += values[n - 1];
                ++i;
            } else {
                text += pattern[i];
            }
        }
        return text;
    }
    return {};
}

} // namespace

JournalError::JournalError(const QString& path, const QString& reason, bool damaged, bool busy)
    : std::runtime_error(QStringLiteral("the journal %1: %2").arg(path, reason).toStdString())
    , path_(path)
    , reason_(reason)
    , damaged_(damaged)
    , busy_(busy) {}

QString JournalWarning::Text() const {
    return Fill(*this, false);
}

QString JournalWarning::WindowText() const {
    return Fill(*this, true);
}

} // namespace ornivel
