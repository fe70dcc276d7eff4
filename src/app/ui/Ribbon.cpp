#include "app/ui/Ribbon.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace ornivel {
namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kGroupHeight = 96;
constexpr int kMostCompact = 2;

// A tab bar takes "&" for a mnemonic; doubled, it shows as typed.
QString ShownCaption(QString caption) {
    return caption.replace(u'&', QStringLiteral("&&"));
}

// A tab bar that remembers the size of each caption. Qt's own lays out every tab again on each
// insert (it looks for the tab under the mouse), so a long list of boards went in in quadratic
// time, nearly all of it measuring the same captions again.
class CaptionTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        // The style may size a tab by its place and state as well as by its caption.
        const int place = (index == 0 ? 1 : 0) | (index == count() - 1 ? 2 : 0) |
                          (index == currentIndex() ? 4 : 0);
        const std::pair key{tabText(index), place};
        if (const auto it = sizes_.constFind(key); it != sizes_.constEnd())
            return *it;
        const QSize size = QTabBar::tabSizeHint(index);
        sizes_.insert(key, size);
        return size;
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            sizes_.clear();
        QTabBar::changeEvent(event);
    }

private:
    mutable QHash<std::pair<QString, int>, QSize> sizes_;
};

} // namespace

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(caption);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(0);
    items_ = new QHBoxLayout;
    items_->setSpacing(2);
    outer->addLayout(items_, 1);
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(label);
    setFixedHeight(kGroupHeight);
    hide(); // shown by the ribbon when its tab is active
}

void RibbonGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

QToolButton* RibbonGroup::AddLargeButton(QAction* action) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    // A caption of several words goes on two lines under the icon, as ribbons show them.
    QString caption = action->text();
    qsizetype split = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' &&
            (split < 0 || qAbs(i - caption.size() / 2) < qAbs(split - caption.size() / 2)))
            split = i;
    if (split > 0)
        caption[split] = u'\n';
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kLargeIcon, kLargeIcon));
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    items_->addWidget(b);
    largeButtons_.append(b);
    smallColumn_ = nullptr;
    return b;
}

QToolButton* RibbonGroup::AddSmallButton(QAction* action) {
    if (!smallColumn_ || smallInColumn_ == 3) {
        smallColumn_ = new QVBoxLayout;
        smallColumn_->setSpacing(0);
        smallColumn_->setAlignment(Qt::AlignTop);
        items_->addLayout(smallColumn_);
        smallInColumn_ = 0;
    }
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(kSmallIcon, kSmallIcon));
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    smallColumn_->addWidget(b);
    smallButtons_.append(b);
    ++smallInColumn_;
    return b;
}

void RibbonGroup::SetCompact(int level) {
    for (QToolButton* b : smallButtons_)
        b->setToolButtonStyle(level >= 1 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    for (QToolButton* b : largeButtons_)
        b->setToolButtonStyle(level >= 2 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    // The layouts measure again at once, so the ribbon can weigh the next level.
    for (QLayout* l : findChildren<QLayout*>())
        l->invalidate();
    layout()->invalidate();
}

void RibbonGroup::AddControl(QWidget* control, const QString& caption, QWidget* beside) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->setAlignment(Qt::AlignVCenter);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        column->addWidget(label);
    }
    control->setParent(this);
    if (beside) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        beside->setParent(this);
        row->addWidget(control, 1);
        row->addWidget(beside);
        column->addLayout(row);
    } else {
        column->addWidget(control);
    }
    items_->addLayout(column);
    smallColumn_ = nullptr;
}

void RibbonGroup::SetShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    Q_EMIT ShownChanged();
}

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 0);
    quickAccess_ = new QToolBar(this);
    quickAccess_->setIconSize(QSize(kSmallIcon, kSmallIcon));
    quickAccess_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    top->addWidget(quickAccess_);
    tabBar_ = new CaptionTabBar(this);
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    // The bar's own scroll arrows, shown when the tabs do not fit, speak Russian as well. They
    // get their arrows only when first laid out, so they are told apart by their names.
    for (const auto& [name, text] :
         {std::pair{"ScrollLeftButton", QStringLiteral("Прокрутить влево")},
          std::pair{"ScrollRightButton", QStringLiteral("Прокрутить вправо")}}) {
        if (auto* arrow = tabBar_->findChild<QToolButton*>(QLatin1String(name))) {
            arrow->setAccessibleName(text);
            arrow->setToolTip(text);
        }
    }
    top->addWidget(tabBar_, 1);
    outer->addLayout(top);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Button);
    strip_ = frame;
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(2, 2, 2, 2);
    stripLayout_->setSpacing(0);
    stripLayout_->addStretch(1);
    outer->addWidget(strip_);

    connect(tabBar_, &QTabBar::currentChanged, this, [this] {
        ShowGroupsOfActiveTab();
        Q_EMIT TabChanged();
    });
}

void Ribbon::AddTabs(const QList<NewTab>& tabs) {
    const bool first = tabBar_->count() == 0;
    const QSignalBlocker block(tabBar_);
    for (const NewTab& tab : tabs) {
        tabs_.append({tab.name, tab.groups});
        for (RibbonGroup* g : tab.groups)
            if (!allGroups_.contains(g)) {
                allGroups_.append(g);
                g->hide();
                connect(g, &RibbonGroup::ShownChanged, this, &Ribbon::ShowGroupsOfActiveTab);
            }
        tabBar_->addTab(ShownCaption(tab.caption));
    }
    if (first && tabBar_->count() > 0)
        ShowGroupsOfActiveTab();
}

void Ribbon::RemoveTab(const QString& name) {
    const int index = IndexOf(name);
    if (index < 0)
        return;
    tabs_.removeAt(index);
    tabBar_->removeTab(index); // emits currentChanged when the active tab goes
}

void Ribbon::SetTabCaption(const QString& name, const QString& caption) {
    if (const int index = IndexOf(name); index >= 0)
        tabBar_->setTabText(index, ShownCaption(caption));
}

int Ribbon::TabCount() const {
    return int(tabs_.size());
}
int Ribbon::ActiveIndex() const {
    return tabBar_->currentIndex();
}

QString Ribbon::ActiveName() const {
    return TabName(ActiveIndex());
}

QString Ribbon::TabName(int index) const {
    return index >= 0 && index < tabs_.size() ? tabs_[index].name : QString();
}

QString Ribbon::TabCaption(int index) const {
    return tabBar_->tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

int Ribbon::IndexOf(const QString& name) const {
    for (int i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].name == name)
            return i;
    return -1;
}

void Ribbon::SetActiveIndex(int index) {
    if (index >= 0 && index < TabCount())
        tabBar_->setCurrentIndex(index);
}

void Ribbon::ShowGroupsOfActiveTab() {
    for (RibbonGroup* g : allGroups_) {
        stripLayout_->removeWidget(g);
        g->hide();
    }
    const int active = ActiveIndex();
    if (active < 0 || active >= tabs_.size())
        return;
    int at = 0;
    for (RibbonGroup* g : tabs_[active].groups) {
        if (!g->IsShown())
            continue;
        stripLayout_->insertWidget(at++, g);
        g->show();
    }
    FitGroups();
}

void Ribbon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitGroups();
}

void Ribbon::FitGroups() {
    const int active = ActiveIndex();
    if (active < 0 || active >= tabs_.size())
        return;
    const auto needed = [&] {
        const QMargins m = stripLayout_->contentsMargins();
        int sum = m.left() + m.right() + (strip_->width() - strip_->contentsRect().width());
        for (RibbonGroup* g : tabs_[active].groups)
            if (g->IsShown())
                sum += g->sizeHint().width();
        return sum;
    };
    // Level 0: every caption; 1: small buttons by icon; 2: large buttons by icon too. The
    // captions left stand whole, and every button keeps its name in its tooltip.
    for (int level = 0; level <= kMostCompact; ++level) {
        for (RibbonGroup* g : allGroups_)
            g->SetCompact(level);
        if (needed() <= width())
            break;
    }
}

} // namespace ornivel
