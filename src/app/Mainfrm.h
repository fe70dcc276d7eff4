#pragma once
// The main window: the ribbon of commands, the document area, the status bar, and the handlers
// that tie the boards, the documents, the link worker and the emulators together. UI thread only.

#include <QMainWindow>
#include <QTimer>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QSlider;
class QToolBar;

namespace ornivel {

class Ribbon;
class RibbonGroup;
class TAboutForm;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    Ribbon* dxRibbon1;
    QMdiArea* DocumentArea;
    QSlider* EdtBrigth;
    QComboBox* Adres;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QToolBar* PortsBar;
    QMenu* ApplicationMenu;

    RibbonGroup* GroupFile;
    RibbonGroup* GroupClipboard;
    RibbonGroup* GroupTransfer;
    RibbonGroup* GroupConnection;
    RibbonGroup* GroupEmulator;
    RibbonGroup* GroupWindow;

    QAction* AddTabloSetting;
    QAction* dxBarButton26; // "Удалить табло"
    QAction* dxBarButton33; // "Проверить обновление"
    QAction* dxBarButton34; // "О программе"
    QAction* FileNew1;
    QAction* FileOpen1;
    QAction* FileSave1;
    QAction* FileSaveAs1;
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* SendData;
    QAction* GetData;
    QAction* SendTime;
    QAction* dxBarLargeButton5; // "Настройка табло"
    QAction* dxBarLargeButton6; // "Запустить"
    QAction* dxBarButton37;     // "x": close the active document
    QAction* dxBarButton32;     // "Установить"
    QAction* dxBarButton28;     // "Выбрать"
    QAction* ActExit;

    QTimer UpdatePort;
    QTimer TimerShowForm;
    QTimer TimerProgress;

private:
    void BuildActions();
    void BuildRibbon();
    void BuildStatusBar();
    void BuildApplicationMenu();

    void dxBarButton34Click();
    void dxBarButton37Click();

    TAboutForm* about_ = nullptr;
};

} // namespace ornivel
