// The ribbon's tabs: many added at once, and the tab bar's remembered caption sizes checked
// against a plain Qt tab bar holding the same captions.
#include "app/ui/Ribbon.h"

#include <QApplication>
#include <QMap>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// The tab sizes of the ribbon's bar and of a plain tab bar with the same captions and font.
void ExpectSameTabSizes(const QTabBar& bar) {
    QTabBar plain;
    plain.setDrawBase(false);
    plain.setExpanding(false);
    plain.setFont(bar.font());
    for (int i = 0; i < bar.count(); ++i)
        plain.addTab(bar.tabText(i));
    plain.setCurrentIndex(bar.currentIndex());
    plain.resize(bar.size());
    plain.show();
    for (int i = 0; i < bar.count(); ++i)
        EXPECT_EQ(bar.tabRect(i).size(), plain.tabRect(i).size()) << bar.tabText(i).toStdString();
}

} // namespace

TEST(Ribbon, TabsAddedAtOnceKeepTheirOrderAndTheFirstBecomesActive) {
    Ribbon ribbon;
    int changes = 0;
    QObject::connect(&ribbon, &Ribbon::TabChanged, [&] { ++changes; });
    ribbon.AddTabs({});
    EXPECT_EQ(ribbon.ActiveIndex(), -1);
    ribbon.AddTabs({{"ID1", "Касса", {}}, {"ID2", "A & B", {}}, {"ID3", "", {}}});
    ribbon.AddTab("ID4", "Склад", {});
    ASSERT_EQ(ribbon.TabCount(), 4);
    EXPECT_EQ(ribbon.ActiveIndex(), 0);
    EXPECT_EQ(ribbon.TabName(1), QStringLiteral("ID2"));
    EXPECT_EQ(ribbon.TabCaption(1), QStringLiteral("A & B"));
    EXPECT_EQ(ribbon.TabName(3), QStringLiteral("ID4"));
    EXPECT_EQ(changes, 0);
}

TEST(Ribbon, TabSizesFollowCaptionsAndFontAsAPlainTabBarDoes) {
    Ribbon ribbon;
    ribbon.resize(900, 120);
    QList<Ribbon::NewTab> tabs;
    for (int i = 1; i <= 40; ++i)
        tabs.append({QStringLiteral("ID%1").arg(i), QStringLiteral("Табло %1").arg(i % 3), {}});
    ribbon.AddTabs(tabs);
    ribbon.show();
    auto* bar = ribbon.findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ExpectSameTabSizes(*bar);

    const int before = bar->tabRect(1).width();
    ribbon.SetTabCaption("ID2", QStringLiteral("Табло с длинным названием"));
    EXPECT_GT(bar->tabRect(1).width(), before);
    ribbon.SetActiveIndex(5);
    ExpectSameTabSizes(*bar);

    QFont large = bar->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    bar->setFont(large);
    EXPECT_GT(bar->tabRect(0).height(), 0);
    ExpectSameTabSizes(*bar);
}

// When the tabs do not fit, the bar's scroll arrows appear; a screen reader names each by the
// way it scrolls.
TEST(Ribbon, ScrollArrowsAreNamedByTheirDirection) {
    Ribbon ribbon;
    ribbon.resize(300, 120);
    QList<Ribbon::NewTab> tabs;
    for (int i = 1; i <= 20; ++i)
        tabs.append({QStringLiteral("ID%1").arg(i), QStringLiteral("Табло %1").arg(i), {}});
    ribbon.AddTabs(tabs);
    ribbon.show();
    QApplication::processEvents();
    auto* bar = ribbon.findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    QMap<Qt::ArrowType, QString> names;
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        if (arrow->isVisible())
            names.insert(arrow->arrowType(), arrow->accessibleName());
    EXPECT_EQ(names, (QMap<Qt::ArrowType, QString>{
                         {Qt::LeftArrow, QStringLiteral("Прокрутить влево")},
                         {Qt::RightArrow, QStringLiteral("Прокрутить вправо")}}));
}
