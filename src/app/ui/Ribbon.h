#pragma once
// A small ribbon: a quick-access toolbar, a row of tabs, and below them the groups of the active
// tab. Groups are owned by the window that builds them and may stand on several tabs; the ribbon
// shows the active tab's groups in that tab's order, skipping groups that are hidden. Every tab
// has a component name ("AllTablo", "ID7"), which the window hands to the console to choose the
// boards, and a caption.
// UI thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QTabBar;
class QToolBar;
class QToolButton;
class QAction;

namespace ornivel {

// One captioned group of commands on the ribbon.
class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    // A large button: icon above its caption.
    QToolButton* AddLargeButton(QAction* action);
    // A column of up to three small buttons: icon beside the caption.
    QToolButton* AddSmallButton(QAction* action);
    // Any other control (track bar, list) with an optional caption above it and an optional
    // widget beside it (the value it shows).
    void AddControl(QWidget* control, const QString& caption = {}, QWidget* beside = nullptr);

    // How compact the group stands, as a ribbon does when the window is too narrow for every
    // caption: 0 every caption shown; 1 small buttons by their icon only; 2 large buttons too.
    // A button's caption stays in its tooltip.
    void SetCompact(int level);

    // Whether the group stands on the ribbon at all; a hidden group is skipped on every tab.
    void SetShown(bool shown);
    bool IsShown() const { return shown_; }

Q_SIGNALS:
    void ShownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* items_;
    QBoxLayout* smallColumn_ = nullptr;
    QList<QToolButton*> smallButtons_;
    QList<QToolButton*> largeButtons_;
    int smallInColumn_ = 0;
    bool shown_ = true;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    QToolBar* QuickAccess() const { return quickAccess_; }

    struct NewTab {
        QString name, caption;
        QList<RibbonGroup*> groups;
    };
    // Appends tabs after the last one, in order. Does not change the active tab (unless there
    // was none: then the first of them becomes active).
    void AddTabs(const QList<NewTab>& tabs);
    void AddTab(const QString& name, const QString& caption, const QList<RibbonGroup*>& groups) {
        AddTabs({{name, caption, groups}});
    }
    void RemoveTab(const QString& name);
    // Captions are shown as typed ("&" is no mnemonic here).
    void SetTabCaption(const QString& name, const QString& caption);

    int TabCount() const;
    int ActiveIndex() const;
    QString ActiveName() const;
    QString TabName(int index) const;
    QString TabCaption(int index) const;
    int IndexOf(const QString& name) const;
    void SetActiveIndex(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

Q_SIGNALS:
    // After the active tab changed (also when removing the active tab made another active).
    void TabChanged();

private:
    struct Tab {
        QString name;
        QList<RibbonGroup*> groups;
    };
    void ShowGroupsOfActiveTab();
    // Small buttons lose their captions when the active tab's groups do not fit otherwise.
    void FitGroups();

    QToolBar* quickAccess_;
    QTabBar* tabBar_;
    QWidget* strip_;
    QBoxLayout* stripLayout_;
    QList<Tab> tabs_;
    QList<RibbonGroup*> allGroups_;
};

} // namespace ornivel
