#include "link/ui/PortSettingsDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

#include "link/LinkChannel.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

constexpr int kClientWidth = 371;
constexpr int kClientHeight = 242;

// The six serial fields in the dialog's order (t1 to t5, then the stop bits): the stem of their
// object names, what they hold when the dialog is new, and what the tooltip says they are.
struct SerialFieldView {
    PortField field;
    const char* name;
    const char* initial;
    const char* meaning;
};
// The order must follow PortField from T1 to StopBit: FieldEdit finds an index by subtracting T1,
// and FormShow and Form take entries 0 to 4 as time-outs and entry 5 as the stop bits.
constexpr SerialFieldView kSerialFields[] = {
    {PortField::T1, "ReadInterval", "100", "Наибольшая пауза между двумя принимаемыми байтами, мс"},
    {PortField::T2, "ReadConstant", "100", "Постоянная часть времени ожидания при чтении, мс"},
    {PortField::T3, "WriteConstant", "100", "Постоянная часть времени ожидания при записи, мс"},
    {PortField::T4, "ReadPerByte", "100",
     "Добавка ко времени ожидания при чтении на каждый байт, мс"},
    {PortField::T5, "WritePerByte", "100",
     "Добавка ко времени ожидания при записи на каждый байт, мс"},
    {PortField::StopBit, "StopBit", "1", "Число стоповых битов: 1, 1.5 или 2"},
};
static_assert(std::size(kSerialFields) == PortSettingsDialog::kSerialFieldCount);

void ShowMessageBox(QWidget* parent, const PortNotice& notice) {
    if (notice.success)
        QMessageBox::information(parent, notice.title, notice.text);
    else
        QMessageBox::critical(parent, notice.title, notice.text);
}

} // namespace

// The default notice view picks its parent at each call. Apply reports a refused field while the
// dialog is up, so that box belongs to the dialog; the outcome comes after exec() has hidden it,
// so that box goes to the parent window.
PortSettingsDialog::PortSettingsDialog(PortComboBox::PortNames portNames, QWidget* parent)
    : QDialog(parent)
    , noticeView_(
          [this](const PortNotice& n) { ShowMessageBox(isVisible() ? this : parentWidget(), n); }) {
    setObjectName(QStringLiteral("PortSettingsDialog"));
    setWindowTitle(QStringLiteral("Настройки порта"));
    // Made in the order the focus goes through them.
    BuildSerialChoice(std::move(portNames));
    QGroupBox* timeoutsBox = BuildTimeoutsBox();
    BuildRadioAndTcpChoice();
    QLayout* tcp = BuildTcpFields();
    auto* page = new QVBoxLayout(this);
    page->addWidget(SerialRadio);
    page->addWidget(PortCombo);
    page->addWidget(timeoutsBox);
    page->addWidget(RadioCheck);
    page->addWidget(TcpRadio);
    page->addLayout(tcp);
    page->addLayout(BuildButtons());
    resize(kClientWidth, kClientHeight);
}

void PortSettingsDialog::BuildSerialChoice(PortComboBox::PortNames portNames) {
    SerialRadio = new QRadioButton(QStringLiteral("Последовательный порт"), this);
    SerialRadio->setObjectName(QStringLiteral("SerialRadio"));
    SerialRadio->setChecked(true);
    PortCombo = new PortComboBox(std::move(portNames), this);
    PortCombo->setObjectName(QStringLiteral("PortCombo"));
    PortCombo->setEditText(QString::fromUtf8(kPortNotChosen));
}

void PortSettingsDialog::BuildRadioAndTcpChoice() {
    RadioCheck = new QCheckBox(QStringLiteral("Радиоканал"), this);
    RadioCheck->setObjectName(QStringLiteral("RadioCheck"));
    TcpRadio = new QRadioButton(QStringLiteral("TCP/IP"), this);
    TcpRadio->setObjectName(QStringLiteral("TcpRadio"));
    // Selecting one of the two links clears the other, while RadioCheck stays outside the group
    // and can be set with either. SerialRadio must exist by now, so BuildSerialChoice has to run
    // before this.
    auto* kind = new QButtonGroup(this);
    kind->addButton(SerialRadio);
    kind->addButton(TcpRadio);
}

QGroupBox* PortSettingsDialog::BuildTimeoutsBox() {
    auto* box = new QGroupBox(QStringLiteral("Параметры таймаутов"), this);
    box->setObjectName(QStringLiteral("TimeoutsBox"));
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < kSerialFieldCount; ++i) {
        const SerialFieldView& view = kSerialFields[i];
        auto* label = new QLabel(PortFieldLabel(view.field), box);
        label->setObjectName(QLatin1String(view.name) + QLatin1String("Label"));
        QLineEdit* edit = new QLineEdit(QString::fromLatin1(view.initial), box);
        edit->setObjectName(QLatin1String(view.name) + QLatin1String("Edit"));
        label->setBuddy(edit);
        // Wide enough for the largest time-out, ten digits.
        const QFontMetrics digits(edit->font());
        edit->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000000000")) + 16);
        // The time-outs keep the serial driver's names; the tooltip says what each one is.
        label->setToolTip(QString::fromUtf8(view.meaning));
        edit->setToolTip(label->toolTip());
        SerialEdits[i] = edit;
        // Three rows of two label-field-unit triples: t1 to t3 on the left, t4, t5 and stop
        // bits right.
        const int row = i % 3;
        // Each triple takes three grid columns, so the right-hand one starts at column 3. For t5,
        // i is 4: row 4 % 3 = 1 and column (4 / 3) * 3 = 3, which puts its label, field and unit
        // in columns 3, 4 and 5.
        const int column = (i / 3) * 3;
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        if (view.field != PortField::StopBit)
            grid->addWidget(new QLabel(QStringLiteral("мс"), box), row, column + 2);
    }
    return box;
}

QLayout* PortSettingsDialog::BuildTcpFields() {
    auto* addressLabel = new QLabel(QStringLiteral("IP адрес"), this);
    addressLabel->setObjectName(QStringLiteral("AddressLabel"));
    TcpAddressEdit = new QLineEdit(QStringLiteral("192.168.0.22"), this);
    TcpAddressEdit->setObjectName(QStringLiteral("TcpAddressEdit"));
    addressLabel->setBuddy(TcpAddressEdit);
    auto* portLabel = new QLabel(PortFieldLabel(PortField::TCPPort), this);
    portLabel->setObjectName(QStringLiteral("PortLabel"));
    TcpPortEdit = new QLineEdit(QStringLiteral("49007"), this);
    TcpPortEdit->setObjectName(QStringLiteral("TcpPortEdit"));
    portLabel->setBuddy(TcpPortEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(addressLabel);
    row->addWidget(TcpAddressEdit, 1);
    row->addWidget(portLabel);
    row->addWidget(TcpPortEdit);
    return row;
}

QLayout* PortSettingsDialog::BuildButtons() {
    auto* apply = new QPushButton(QStringLiteral("Установить"), this);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &PortSettingsDialog::Apply);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(apply);
    return row;
}

PortSettingsDialog::~PortSettingsDialog() = default;

void PortSettingsDialog::ShowSettings(const LinkSettings& settings) {
    const PortForm form = PortFormOf(settings);
    PortCombo->setEditText(form.ComPort);
    for (int i = 0; i < 5; ++i)
        SerialEdits[i]->setText(form.Timeouts[i]);
    SerialEdits[5]->setText(form.StopBit);
    TcpAddressEdit->setText(form.TCPIP);
    TcpPortEdit->setText(form.TCPPort);
    (form.isUseComPort ? SerialRadio : TcpRadio)->setChecked(true);
    RadioCheck->setChecked(form.isUseRadio);
}

PortForm PortSettingsDialog::Form() const {
    PortForm form;
    form.ComPort = PortCombo->currentText();
    for (int i = 0; i < 5; ++i)
        form.Timeouts[i] = SerialEdits[i]->text();
    form.StopBit = SerialEdits[5]->text();
    form.isUseComPort = SerialRadio->isChecked();
    form.isUseRadio = RadioCheck->isChecked();
    form.TCPIP = TcpAddressEdit->text();
    form.TCPPort = TcpPortEdit->text();
    return form;
}

// T1 gives index 0, T5 gives 4 and StopBit 5. None gives null, and Apply then leaves the focus
// alone.
QLineEdit* PortSettingsDialog::FieldEdit(PortField field) const {
    if (field == PortField::TCPPort)
        return TcpPortEdit;
    if (field == PortField::None)
        return nullptr;
    return SerialEdits[int(field) - int(PortField::T1)];
}

// ParsePortForm returns either the settings or the notice that explains the refusal. On a refusal
// nothing is stored and the dialog stays open, with the refused text selected so that typing
// replaces it.
void PortSettingsDialog::Apply() {
    auto parsed = ParsePortForm(Form());
    if (const auto* rejected = std::get_if<PortNotice>(&parsed)) {
        noticeView_(*rejected);
        if (QLineEdit* edit = FieldEdit(rejected->field)) {
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }
    // Stored before accept(), because SetupPort reads accepted_ once exec() has returned Accepted.
    accepted_ = std::get<LinkSettings>(std::move(parsed));
    accept();
}

// The result is true only if Done was signalled. The note appears only on Busy. Its Cancel button,
// Esc and closing its window all end in rejected, which cancels the wait and leaves done false.
bool PortSettingsDialog::WithChannelLock(LinkChannel& channel, const ChannelLockWait::Job& job) {
    ChannelLockWait wait(channel);
    QDialog note(parentWidget());
    note.setObjectName(QStringLiteral("WaitForLink"));
    note.setWindowTitle(windowTitle());
    note.setWindowModality(Qt::ApplicationModal);
    auto* text = new QLabel(
        QStringLiteral("Идёт обмен с табло. Настройки будут применены, когда он закончится."),
        &note);
    text->setWordWrap(true);
    auto* busy = new QProgressBar(&note);
    busy->setRange(0, 0);
    auto* cancel = new QDialogButtonBox(QDialogButtonBox::Cancel, &note);
    connect(cancel, &QDialogButtonBox::rejected, &note, &QDialog::reject);
    auto* column = new QVBoxLayout(&note);
    column->addWidget(text);
    column->addWidget(busy);
    column->addWidget(cancel);

    bool done = false;
    // Declared last and so destroyed first: it is the context of both lambdas below, and their
    // connections go with it while done, note and wait still exist.
    QEventLoop loop;
    connect(&wait, &ChannelLockWait::Busy, &note, &QDialog::show);
    connect(&wait, &ChannelLockWait::Done, &loop, [&] {
        done = true;
        loop.quit();
    });
    connect(&note, &QDialog::rejected, &loop, [&] {
        wait.Cancel();
        loop.quit();
    });
    wait.Run(job);
    // Entered only while the wait is still open. A Done signalled inside Run() has already called
    // quit(), which a loop that is not yet running does not remember, so exec() would have nothing
    // left to end it.
    if (wait.Waiting())
        loop.exec();
    return done;
}

std::optional<PortNotice> PortSettingsDialog::SetupPort(LinkChannel& channel, ProfileFile profile) {
    LinkSettings current;
    if (!WithChannelLock(channel, [&](const auto&) { current = channel.Settings(); }))
        return std::nullopt;
    ShowSettings(current);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    std::optional<PortNotice> notice;
    WithChannelLock(channel, [&](const std::unique_lock<std::mutex>& held) {
        // Opening a TCP port can take up to its connect time-out.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        notice = ApplyPortSettings(channel, held, profile, accepted_);
        QApplication::restoreOverrideCursor();
    });
    if (notice)
        noticeView_(*notice);
    return notice;
}

} // namespace ornivel
