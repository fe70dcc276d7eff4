/*
 * Builds the board form, keeps its controls consistent with each other and turns confirmed input
 * into board fields. The constructor fills the controls from the add defaults, lays them out,
 * connects the signals and then runs the enabling rules once by hand. SetInput and Input move raw
 * values in and out, without checks. Confirming passes Input through ParseTabloForm: an error
 * keeps the dialog open at the field concerned, while a good result is stored in fields_ before
 * the dialog closes.
 */
#include "registry/ui/Addtablofrm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

#include "link/ui/PortComboBox.h"
#include "registry/SerialPortList.h"
#include "registry/Tabloclass.h"

namespace ornivel {
namespace {

// An eye, struck through while the password is shown (a click masks it again).
QIcon EyeIcon(bool shown) {
    QPixmap pm(32, 32);
    // A new pixmap has undefined content, so it must be cleared before the strokes are drawn over
    // it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xE0, 0xE0, 0xE0);
    p.setPen(QPen(ink, 2.5));
    QPainterPath lids;
    // Two curves share the corners (3,16) and (29,16). The control points at y 3 and 29 only pull
    // the line, so the lids reach y 9.5 and 22.5 at the middle, not the control points themselves.
    lids.moveTo(3, 16);
    lids.quadTo(16, 3, 29, 16);
    lids.quadTo(16, 29, 3, 16);
    p.drawPath(lids);
    // Set only after the lids are drawn; with the brush active earlier the whole eye shape would
    // be filled and the pupil lost in it.
    p.setBrush(ink);
    p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    if (shown) {
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 26), QPointF(26, 6));
    }
    // Painting ends before the pixmap is passed on, so the icon takes a finished image that no
    // painter still holds.
    p.end();
    return QIcon(pm);
}

} // namespace

TAddTabloForm::TAddTabloForm(const SerialPortList& ports, QWidget* parent)
    : QDialog(parent) {
    // The controls below are made without a parent. They become children of the dialog when the
    // grid, which is installed on it, takes them in.
    const TabloFields initial = TabloFields::AddDefaults();

    edtName = new QLineEdit(initial.Name);
    edtType = new QComboBox;
    edtType->addItems({QStringLiteral("Бегущая строка"), QStringLiteral("Текстовый экран")});
    // The stored type is used directly as a list index, so the order of the entries above must
    // stay equal to the type codes: 0 running string, 1 text screen.
    edtType->setCurrentIndex(initial.Type);
    edtMode1 = new QRadioButton(QStringLiteral("TCP/IP"));
    edtIPAdress = new QLineEdit(initial.IPAdress);
    edtTCPPort = new QLineEdit;
    edtTCPPort->setPlaceholderText(QStringLiteral("общий"));
    edtTCPPort->setToolTip(
        QStringLiteral("TCP-порт этого табло; пусто — общий порт из настроек порта"));
    edtMode2 = new QRadioButton(QStringLiteral("Порт COM"));
    (initial.Mode == kModeTcp ? edtMode1 : edtMode2)->setChecked(true);
    // The lambda keeps a reference to ports, so the port list object must outlive this dialog.
    edtComPort = new PortComboBox([&ports] { return PortNames(ports); });
    edtComPort->setEditText(initial.ComPort);
    edtIsUseModem = new QCheckBox(QStringLiteral("Использовать модем"));
    EdtIsUseRadio = new QCheckBox(QStringLiteral("Использовать радио-канал"));
    edtNumberPhone = new QLineEdit(initial.NumberPhone);
    edtHeight = new QComboBox;
    edtHeight->addItems({QStringLiteral("8 пикселей"), QStringLiteral("16 пикселей")});
    // The add defaults hold -1 here, which leaves the list without a selection; Input then reports
    // -1 until the operator picks an entry.
    edtHeight->setCurrentIndex(initial.Height);
    edtWidth = new QLineEdit(QString::number(initial.Width));
    edtCountString = new QLineEdit(QString::number(initial.CountString));
    edtIsBlueTooth = new QCheckBox(QStringLiteral("Использовать BlueTooth"));
    edtNameBlueTooth = new QLineEdit(initial.NameBlueTooth);
    edtNameBlueTooth->setMaxLength(kMaxBlueToothText);
    edtPassBlueTooth = new QLineEdit(initial.PassBlueTooth);
    edtPassBlueTooth->setMaxLength(kMaxBlueToothText);
    // The password is masked on screen; the eye button shows it while the operator wants.
    edtPassBlueTooth->setEchoMode(QLineEdit::Password);
    QAction* reveal = edtPassBlueTooth->addAction(EyeIcon(false), QLineEdit::TrailingPosition);
    reveal->setCheckable(true);
    reveal->setToolTip(QStringLiteral("Показать пароль на экране"));
    // One handler switches the echo mode, the icon and the tooltip together, so the button shows
    // the right state whether the operator clicks it or the close handler unchecks it.
    connect(reveal, &QAction::toggled, this, [this, reveal](bool on) {
        edtPassBlueTooth->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setIcon(EyeIcon(on));
        reveal->setToolTip(on ? QStringLiteral("Скрыть пароль")
                              : QStringLiteral("Показать пароль на экране"));
    });
    // Each opening starts masked again.
    connect(this, &QDialog::finished, reveal, [reveal] { reveal->setChecked(false); });
    edtIsVisibleb = new QCheckBox(QStringLiteral("Показывать пароль"));
    edtIsVisibleb->setToolTip(
        QStringLiteral("Настройка модуля BlueTooth табло: виден ли пароль при подключении к "
                       "табло. На экран этой программы не влияет."));
    edtIsVisibleb->setChecked(initial.IsVisibleb);
    cxButton1 = new QPushButton;
    // Makes Enter in the dialog act as the confirm button.
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Отмена"));
    const std::pair<QWidget*, const char*> names[] = {
        {edtName, "edtName"},
        {edtType, "edtType"},
        {edtMode1, "edtMode1"},
        {edtIPAdress, "edtIPAdress"},
        {edtTCPPort, "edtTCPPort"},
        {edtMode2, "edtMode2"},
        {edtComPort, "edtComPort"},
        {edtIsUseModem, "edtIsUseModem"},
        {EdtIsUseRadio, "EdtIsUseRadio"},
        {edtNumberPhone, "edtNumberPhone"},
        {edtHeight, "edtHeight"},
        {edtWidth, "edtWidth"},
        {edtCountString, "edtCountString"},
        {edtIsBlueTooth, "edtIsBlueTooth"},
        {edtNameBlueTooth, "edtNameBlueTooth"},
        {edtPassBlueTooth, "edtPassBlueTooth"},
        {edtIsVisibleb, "edtIsVisibleb"},
        {cxButton1, "cxButton1"},
        {cxButton2, "cxButton2"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    auto* grid = new QGridLayout(this);
    int row = 0;
    // Puts the control in column 1 and moves on to the next row. An empty label leaves column 0
    // blank, which lines the control up with those above it.
    const auto addRow = [&](const QString& label, QWidget* w) {
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow(QStringLiteral("Название табло"), edtName);
    addRow(QStringLiteral("Тип табло"), edtType);
    // The row is not advanced here, so the radio button and the address caption share row 2 and
    // the address box follows in row 3. The serial port block below is built the same way.
    grid->addWidget(edtMode1, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("IP адрес")), row++, 1);
    addRow({}, edtIPAdress);
    addRow(QStringLiteral("Порт"), edtTCPPort);
    grid->addWidget(edtMode2, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Имя порта")), row++, 1);
    addRow({}, edtComPort);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(edtIsUseModem);
    boxes->addWidget(EdtIsUseRadio);
    grid->addLayout(boxes, row++, 1);
    addRow(QStringLiteral("Телефонный номер"), edtNumberPhone);
    addRow(QStringLiteral("Разрешение по вертикали"), edtHeight);
    addRow(QStringLiteral("Разрешение по горизонтали"), edtWidth);
    addRow(QStringLiteral("Количество строк"), edtCountString);
    addRow({}, edtIsBlueTooth);
    addRow(QStringLiteral("Имя устройства"), edtNameBlueTooth);
    addRow(QStringLiteral("Пароль"), edtPassBlueTooth);
    addRow({}, edtIsVisibleb);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    // Spans both columns, so the stretch can push the buttons to the right edge of the whole form.
    grid->addLayout(buttons, row++, 0, 1, 2);

    // accept is virtual, so although the connection names QDialog::accept, a click runs the
    // override in this class and its checks.
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtType, &QComboBox::currentIndexChanged, this, &TAddTabloForm::edtTypeChange);
    // Watching one radio button is enough: the two share a parent and exclude each other, so
    // choosing the serial port unchecks this one and fires toggled as well.
    connect(edtMode1, &QRadioButton::toggled, this, &TAddTabloForm::edtMode1Click);
    connect(edtIsUseModem, &QCheckBox::toggled, this,
            &TAddTabloForm::edtIsUseModemPropertiesChange);
    connect(EdtIsUseRadio, &QCheckBox::toggled, this,
            &TAddTabloForm::EdtIsUseRadioPropertiesChange);

    // The initial values were set before the signals were connected, so no handler has run yet.
    // These calls bring the title, the caption and the enabled states in line with those values.
    SetPurpose(Purpose::Add);
    edtMode1Click();
    edtIsUseModemPropertiesChange();
    EdtIsUseRadioPropertiesChange();
    edtTypeChange();
}

// Changes only the wording. The field values stay as they are, so the caller fills them separately
// through SetInput.
void TAddTabloForm::SetPurpose(Purpose purpose) {
    const bool add = purpose == Purpose::Add;
    setWindowTitle(add ? QStringLiteral("Добавление табло") : QStringLiteral("Настройка табло"));
    cxButton1->setText(add ? QStringLiteral("Добавить") : QStringLiteral("Сохранить"));
}

// Reads disabled controls as well, so a value that does not apply to the chosen type or mode is
// still passed on. Width, line count and TCP port leave as typed text and are first checked in
// ParseTabloForm.
TabloFormInput TAddTabloForm::Input() const {
    TabloFormInput in;
    in.Name = edtName->text();
    in.Type = edtType->currentIndex();
    in.Tcp = edtMode1->isChecked();
    in.IPAdress = edtIPAdress->text();
    in.TCPPort = edtTCPPort->text();
    in.ComPort = edtComPort->currentText();
    in.IsUseModem = edtIsUseModem->isChecked();
    in.IsUseRadio = EdtIsUseRadio->isChecked();
    in.NumberPhone = edtNumberPhone->text();
    in.Height = edtHeight->currentIndex();
    in.Width = edtWidth->text();
    in.CountString = edtCountString->text();
    in.IsBlueTooth = edtIsBlueTooth->isChecked();
    in.NameBlueTooth = edtNameBlueTooth->text();
    in.PassBlueTooth = edtPassBlueTooth->text();
    in.IsVisibleb = edtIsVisibleb->isChecked();
    return in;
}

// The order matters because the handlers fire during the filling. The mode comes before the two
// check boxes, since a later switch to TCP would clear them. The radio channel comes after the
// modem, so if both are set in serial mode, checking radio unchecks the modem and radio wins.
void TAddTabloForm::SetInput(const TabloFormInput& in) {
    edtName->setText(in.Name);
    edtType->setCurrentIndex(in.Type);
    (in.Tcp ? edtMode1 : edtMode2)->setChecked(true);
    edtIPAdress->setText(in.IPAdress);
    edtTCPPort->setText(in.TCPPort);
    edtComPort->setEditText(in.ComPort);
    edtIsUseModem->setChecked(in.IsUseModem);
    edtNumberPhone->setText(in.NumberPhone);
    edtWidth->setText(in.Width);
    edtHeight->setCurrentIndex(in.Height);
    edtCountString->setText(in.CountString);
    EdtIsUseRadio->setChecked(in.IsUseRadio);
    edtIsBlueTooth->setChecked(in.IsBlueTooth);
    edtNameBlueTooth->setText(in.NameBlueTooth);
    edtPassBlueTooth->setText(in.PassBlueTooth);
    edtIsVisibleb->setChecked(in.IsVisibleb);
}

QLineEdit* TAddTabloForm::FieldEdit(TabloFormField field) const {
    switch (field) {
    case TabloFormField::Width:
        return edtWidth;
    case TabloFormField::CountString:
        return edtCountString;
    case TabloFormField::TCPPort:
        return edtTCPPort;
    case TabloFormField::NameBlueTooth:
        return edtNameBlueTooth;
    case TabloFormField::PassBlueTooth:
        return edtPassBlueTooth;
    }
    // A field without a case of its own sends the focus to the name box, so accept gets a usable
    // pointer for each error.
    return edtName;
}

void TAddTabloForm::accept() {
    auto parsed = ParseTabloForm(Input());
    // On an error fields_ keeps the result of the last confirmed use. The text of the field
    // concerned is selected so that typing replaces it.
    if (const auto* error = std::get_if<TabloFormError>(&parsed)) {
        QMessageBox::warning(this, windowTitle(), error->message);
        QLineEdit* edit = FieldEdit(error->field);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // Stored before the base call, because that call ends the dialog and emits its signals; code
    // that reacts to them can already read the new Fields().
    fields_ = std::get<TabloFields>(std::move(parsed));
    QDialog::accept();
}

void TAddTabloForm::showEvent(QShowEvent* event) {
    edtTypeChange();
    QDialog::showEvent(event);
}

// A running string has a selectable height and no line count, a text screen the reverse. The
// disabled control keeps its value, so switching the type back brings it up again.
void TAddTabloForm::edtTypeChange() {
    const bool runningString = edtType->currentIndex() == 0;
    edtHeight->setEnabled(runningString);
    edtCountString->setEnabled(!runningString);
}

void TAddTabloForm::edtMode1Click() {
    const bool tcp = edtMode1->isChecked();
    edtComPort->setEnabled(!tcp);
    edtIPAdress->setEnabled(tcp);
    edtTCPPort->setEnabled(tcp);
    if (tcp) {
        // Unchecking a box that was checked runs its own handler at once, which sets enabled
        // states too. The lines after this block therefore come last and settle the outcome for
        // the new mode.
        edtIsUseModem->setChecked(false);
        EdtIsUseRadio->setChecked(false);
    }
    edtIsUseModem->setEnabled(!tcp);
    EdtIsUseRadio->setEnabled(!tcp);
    // The phone number needs both conditions: serial mode and a checked modem box.
    edtNumberPhone->setEnabled(!tcp && edtIsUseModem->isChecked());
}

// Modem and radio channel exclude each other. Checking the modem unchecks radio and locks it, so
// the operator has to uncheck the modem before radio can be chosen.
void TAddTabloForm::edtIsUseModemPropertiesChange() {
    const bool modem = edtIsUseModem->isChecked();
    edtNumberPhone->setEnabled(modem);
    if (modem)
        EdtIsUseRadio->setChecked(false);
    EdtIsUseRadio->setEnabled(!modem && !edtMode1->isChecked());
}

// The mirror image of the modem rule. The two handlers can call each other, but the nested call
// sees its own box unchecked and changes no box, so the chain stops there.
void TAddTabloForm::EdtIsUseRadioPropertiesChange() {
    const bool radio = EdtIsUseRadio->isChecked();
    if (radio)
        edtIsUseModem->setChecked(false);
    // The modem box opens again only when radio is off and the mode is serial; under TCP it stays
    // locked.
    edtIsUseModem->setEnabled(!radio && !edtMode1->isChecked());
}

} // namespace ornivel
