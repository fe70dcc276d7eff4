/*
 * Builds the board form, moves values between its controls and BoardFormInput, and keeps the
 * enabled states in step with the values. The constructor creates, names and lays out the
 * controls, connects the signals and then runs each rule once. Values come in through SetInput,
 * whose writes fire the same signals as the operator's clicks. On confirming, accept passes
 * Input() to ParseBoardForm; a good result lands in fields_ and closes the dialog, while an error
 * leads through FieldWidget back to the control to correct.
 */
#include "registry/ui/BoardDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

#include "link/Protocol.h"
#include "link/ui/PortComboBox.h"
#include "registry/Board.h"
#include "registry/SerialPortList.h"
#include "registry/ui/PasswordReveal.h"

namespace ornivel {

BoardDialog::BoardDialog(const SerialPortList& ports, QWidget* parent)
    : QDialog(parent) {
    CreateControls(ports, BoardFields::AddDefaults());
    AddPasswordReveal(BlueToothPasswordEdit, this);
    NameControls();
    LayOut();
    // accept is virtual, so the click reaches BoardDialog::accept and its checks; reject is not
    // overridden, so cancelling closes without parsing and leaves fields_ as it was.
    connect(ConfirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, &BoardDialog::TypeChanged);
    // One radio button is enough to watch: the two exclude each other once they share a parent, so
    // choosing SerialRadio toggles TcpRadio off and fires this too.
    connect(TcpRadio, &QRadioButton::toggled, this, &BoardDialog::ModeChanged);
    connect(ModemCheck, &QCheckBox::toggled, this, &BoardDialog::ModemChanged);
    connect(RadioCheck, &QCheckBox::toggled, this, &BoardDialog::RadioChanged);

    SetPurpose(Purpose::Add);
    // CreateControls set its values before the signals were connected, so no rule has run yet.
    // These calls bring the enabled states in line with the starting values.
    ModeChanged();
    ModemChanged();
    RadioChanged();
    TypeChanged();
}

void BoardDialog::CreateControls(const SerialPortList& ports, const BoardFields& initial) {
    NameEdit = new QLineEdit(initial.Name);
    TypeCombo = new QComboBox;
    TypeCombo->addItems({QStringLiteral("Бегущая строка"), QStringLiteral("Текстовый экран")});
    TypeCombo->setCurrentIndex(initial.Type);
    TcpRadio = new QRadioButton(QStringLiteral("TCP/IP"));
    AddressEdit = new QLineEdit(initial.IPAdress);
    TcpPortEdit = new QLineEdit;
    TcpPortEdit->setPlaceholderText(QStringLiteral("общий"));
    TcpPortEdit->setToolTip(
        QStringLiteral("TCP-порт этого табло; пусто — общий порт из настроек порта"));
    SerialRadio = new QRadioButton(QStringLiteral("Порт COM"));
    (initial.Mode == kModeTcp ? TcpRadio : SerialRadio)->setChecked(true);
    // The lambda holds ports by reference and reads it again on later calls, so the list must
    // outlive this dialog.
    SerialPortCombo = new PortComboBox([&ports] { return PortNames(ports); });
    SerialPortCombo->setEditText(initial.ComPort);
    ModemCheck = new QCheckBox(QStringLiteral("Использовать модем"));
    RadioCheck = new QCheckBox(QStringLiteral("Использовать радио-канал"));
    PhoneEdit = new QLineEdit(initial.NumberPhone);
    HeightCombo = new QComboBox;
    HeightCombo->addItems({QStringLiteral("8 пикселей"), QStringLiteral("16 пикселей")});
    HeightCombo->setCurrentIndex(initial.Height);
    WidthEdit = new QLineEdit(QString::number(initial.Width));
    LinesEdit = new QLineEdit(QString::number(initial.CountString));
    BlueToothCheck = new QCheckBox(QStringLiteral("Использовать BlueTooth"));
    BlueToothNameEdit = new QLineEdit(initial.NameBlueTooth);
    // The limit also cuts text set from code, so a longer name given to SetInput is shortened, not
    // refused.
    BlueToothNameEdit->setMaxLength(kBlueToothFieldChars);
    BlueToothPasswordEdit = new QLineEdit(initial.PassBlueTooth);
    BlueToothPasswordEdit->setMaxLength(kBlueToothFieldChars);
    PasswordVisibleCheck = new QCheckBox(QStringLiteral("Показывать пароль"));
    PasswordVisibleCheck->setToolTip(
        QStringLiteral("Настройка модуля BlueTooth табло: виден ли пароль при подключении к "
                       "табло. На экран этой программы не влияет."));
    PasswordVisibleCheck->setChecked(initial.IsVisibleb);
    ConfirmButton = new QPushButton;
    ConfirmButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
}

void BoardDialog::NameControls() {
    const std::pair<QWidget*, const char*> names[] = {
        {NameEdit, "NameEdit"},
        {TypeCombo, "TypeCombo"},
        {TcpRadio, "TcpRadio"},
        {AddressEdit, "AddressEdit"},
        {TcpPortEdit, "TcpPortEdit"},
        {SerialRadio, "SerialRadio"},
        {SerialPortCombo, "SerialPortCombo"},
        {ModemCheck, "ModemCheck"},
        {RadioCheck, "RadioCheck"},
        {PhoneEdit, "PhoneEdit"},
        {HeightCombo, "HeightCombo"},
        {WidthEdit, "WidthEdit"},
        {LinesEdit, "LinesEdit"},
        {BlueToothCheck, "BlueToothCheck"},
        {BlueToothNameEdit, "BlueToothNameEdit"},
        {BlueToothPasswordEdit, "BlueToothPasswordEdit"},
        {PasswordVisibleCheck, "PasswordVisibleCheck"},
        {ConfirmButton, "ConfirmButton"},
        {CancelButton, "CancelButton"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));
}

void BoardDialog::LayOut() {
    // Placing the widgets in a layout installed on the dialog makes the dialog their parent. That
    // gives them an owner, and it makes the two radio buttons siblings, which their mutual
    // exclusion depends on.
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Puts the label in column 0 and the widget in column 1, then moves to the next row; an empty
    // label leaves column 0 free. Code that bypasses it must advance row itself, once per line:
    // TcpRadio goes to row 2, its caption's row++ makes row 3, and AddressEdit lands there.
    const auto addRow = [&](const QString& label, QWidget* w) {
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow(QStringLiteral("Название табло"), NameEdit);
    addRow(QStringLiteral("Тип табло"), TypeCombo);
    grid->addWidget(TcpRadio, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("IP адрес")), row++, 1);
    addRow({}, AddressEdit);
    addRow(QStringLiteral("Порт"), TcpPortEdit);
    grid->addWidget(SerialRadio, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Имя порта")), row++, 1);
    addRow({}, SerialPortCombo);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(ModemCheck);
    boxes->addWidget(RadioCheck);
    grid->addLayout(boxes, row++, 1);
    addRow(QStringLiteral("Телефонный номер"), PhoneEdit);
    addRow(QStringLiteral("Разрешение по вертикали"), HeightCombo);
    addRow(QStringLiteral("Разрешение по горизонтали"), WidthEdit);
    addRow(QStringLiteral("Количество строк"), LinesEdit);
    addRow({}, BlueToothCheck);
    addRow(QStringLiteral("Имя устройства"), BlueToothNameEdit);
    addRow(QStringLiteral("Пароль"), BlueToothPasswordEdit);
    addRow({}, PasswordVisibleCheck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ConfirmButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, row++, 0, 1, 2);
}

void BoardDialog::SetPurpose(Purpose purpose) {
    const bool add = purpose == Purpose::Add;
    setWindowTitle(add ? QStringLiteral("Добавление табло") : QStringLiteral("Настройка табло"));
    ConfirmButton->setText(add ? QStringLiteral("Добавить") : QStringLiteral("Сохранить"));
}

// Copies texts as typed, without trimming or converting numbers; ParseBoardForm does the judging.
// Disabled controls are read too, so a phone number left behind after the modem box was cleared is
// still passed on.
BoardFormInput BoardDialog::Input() const {
    BoardFormInput in;
    in.Name = NameEdit->text();
    in.Type = TypeCombo->currentIndex();
    in.Tcp = TcpRadio->isChecked();
    in.IPAdress = AddressEdit->text();
    in.TCPPort = TcpPortEdit->text();
    in.ComPort = SerialPortCombo->currentText();
    in.IsUseModem = ModemCheck->isChecked();
    in.IsUseRadio = RadioCheck->isChecked();
    in.NumberPhone = PhoneEdit->text();
    in.Height = HeightCombo->currentIndex();
    in.Width = WidthEdit->text();
    in.CountString = LinesEdit->text();
    in.IsBlueTooth = BlueToothCheck->isChecked();
    in.NameBlueTooth = BlueToothNameEdit->text();
    in.PassBlueTooth = BlueToothPasswordEdit->text();
    in.IsVisibleb = PasswordVisibleCheck->isChecked();
    return in;
}

// Signals stay live here, so the order counts. The mode is set before the modem and radio boxes
// because a switch to TCP clears both. It is set by checking the wanted button, since a checked
// exclusive button ignores setChecked(false). If the input has both boxes set, the radio box wins:
// ticking it last makes RadioChanged untick the modem.
void BoardDialog::SetInput(const BoardFormInput& in) {
    NameEdit->setText(in.Name);
    TypeCombo->setCurrentIndex(in.Type);
    (in.Tcp ? TcpRadio : SerialRadio)->setChecked(true);
    AddressEdit->setText(in.IPAdress);
    TcpPortEdit->setText(in.TCPPort);
    SerialPortCombo->setEditText(in.ComPort);
    ModemCheck->setChecked(in.IsUseModem);
    PhoneEdit->setText(in.NumberPhone);
    WidthEdit->setText(in.Width);
    HeightCombo->setCurrentIndex(in.Height);
    LinesEdit->setText(in.CountString);
    RadioCheck->setChecked(in.IsUseRadio);
    BlueToothCheck->setChecked(in.IsBlueTooth);
    BlueToothNameEdit->setText(in.NameBlueTooth);
    BlueToothPasswordEdit->setText(in.PassBlueTooth);
    PasswordVisibleCheck->setChecked(in.IsVisibleb);
}

QWidget* BoardDialog::FieldWidget(BoardFormField field) const {
    switch (field) {
    case BoardFormField::Type:
        return TypeCombo;
    case BoardFormField::Mode:
        return TcpRadio;
    case BoardFormField::IsUseModem:
        return ModemCheck;
    case BoardFormField::IsUseRadio:
        return RadioCheck;
    case BoardFormField::Height:
        return HeightCombo;
    case BoardFormField::Width:
        return WidthEdit;
    case BoardFormField::CountString:
        return LinesEdit;
    case BoardFormField::TCPPort:
        return TcpPortEdit;
    case BoardFormField::NameBlueTooth:
        return BlueToothNameEdit;
    case BoardFormField::PassBlueTooth:
        return BlueToothPasswordEdit;
    }
    // Fields without a case of their own end up here, so accept gets a real widget to focus rather
    // than null.
    return NameEdit;
}

void BoardDialog::accept() {
    auto parsed = ParseBoardForm(Input());
    // On an error the function returns without calling QDialog::accept, so the dialog stays open
    // and fields_ keeps the last confirmed board. With Width as the bad field, the cast succeeds
    // and the text is selected for overtyping; with Height the widget is a combo box, the cast
    // gives null and it only gets the focus.
    if (const auto* error = std::get_if<BoardFormError>(&parsed)) {
        QMessageBox::warning(this, windowTitle(), error->message);
        QWidget* widget = FieldWidget(error->field);
        widget->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->selectAll();
        return;
    }
    fields_ = std::get<BoardFields>(std::move(parsed));
    QDialog::accept();
}

void BoardDialog::showEvent(QShowEvent* event) {
    // Safe to repeat at each show, since it changes enabled states and no values.
    TypeChanged();
    QDialog::showEvent(event);
}

void BoardDialog::TypeChanged() {
    // Index 0 is the first entry added in CreateControls, so the order of the items there matters.
    // For it the height can be chosen and the line count is locked; for index 1 it is the reverse.
    // The locked control keeps its value.
    const bool runningString = TypeCombo->currentIndex() == 0;
    HeightCombo->setEnabled(runningString);
    LinesEdit->setEnabled(!runningString);
}

void BoardDialog::ModeChanged() {
    const bool tcp = TcpRadio->isChecked();
    SerialPortCombo->setEnabled(!tcp);
    AddressEdit->setEnabled(tcp);
    TcpPortEdit->setEnabled(tcp);
    // Unticking fires ModemChanged and RadioChanged inside this call. Both test TcpRadio, which is
    // already checked, so neither enables a box again. Example: with the modem ticked, choosing
    // TCP clears it and disables the phone field; going back to the serial port leaves the modem
    // unticked and the phone still disabled.
    if (tcp) {
        ModemCheck->setChecked(false);
        RadioCheck->setChecked(false);
    }
    ModemCheck->setEnabled(!tcp);
    RadioCheck->setEnabled(!tcp);
    PhoneEdit->setEnabled(!tcp && ModemCheck->isChecked());
}

void BoardDialog::ModemChanged() {
    const bool modem = ModemCheck->isChecked();
    PhoneEdit->setEnabled(modem);
    // A ticked box locks the other one, so by hand the two cannot be combined; this untick serves
    // values set from code. The nested calls end because setChecked emits nothing when the state
    // does not change.
    if (modem)
        RadioCheck->setChecked(false);
    RadioCheck->setEnabled(!modem && !TcpRadio->isChecked());
}

void BoardDialog::RadioChanged() {
    const bool radio = RadioCheck->isChecked();
    if (radio)
        ModemCheck->setChecked(false);
    // Needs both conditions: without the TcpRadio test, clearing the radio box during a switch to
    // TCP would enable the modem box.
    ModemCheck->setEnabled(!radio && !TcpRadio->isChecked());
}

} // namespace ornivel
