// The warnings as the command line and the window say them.
#include "journal/JournalError.h"

#include <gtest/gtest.h>

#include "support/PrintQt.h"

namespace ornivel {
namespace {

using Kind = JournalWarning::Kind;

struct WarningCase {
    Kind kind;
    bool namesReason, namesAside, namesCount;
};

TEST(JournalWarningTest, EveryWarningNamesWhatItIsAbout) {
    const WarningCase cases[] = {
        {Kind::CannotOpen, true, false, false},  {Kind::CannotWrite, true, false, false},
        {Kind::Damaged, true, true, false},      {Kind::FallingBehind, false, false, true},
        {Kind::NotRecorded, false, false, true},
    };
    // Placeholders in the names themselves stay as they are.
    const JournalWarning base{Kind::CannotOpen, QStringLiteral("/srv/100%2/journal.sqlite"),
                              QStringLiteral("disk I/O error %1"),
                              QStringLiteral("/srv/100%2/journal.sqlite.damaged-20261215-100000"),
                              12345};
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        JournalWarning w = base;
        w.kind = c.kind;
        for (const QString& text : {w.Text(), w.WindowText()}) {
            EXPECT_TRUE(text.contains(w.path)) << text.toStdString();
            EXPECT_EQ(text.contains(w.reason), c.namesReason) << text.toStdString();
            EXPECT_EQ(text.contains(w.aside), c.namesAside) << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("12345")), c.namesCount) << text.toStdString();
            // One '%' each in the path, the reason and the new name; no placeholder is left.
            EXPECT_EQ(text.count(u'%'), 1 + (c.namesReason ? 1 : 0) + (c.namesAside ? 1 : 0))
                << text.toStdString();
        }
    }
}

} // namespace
} // namespace ornivel
