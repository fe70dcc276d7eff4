/*
 * Lets the operator change the port settings of a th channel and reports how applying them went.
 * The constructor builds the whole window; SetupPort reads the settings under the channel lock,
 * fills the form and runs the dialog modally. SetPortClick accepts only what ParsePortForm lets
 * through and keeps it in accepted_, which SetupPort then passes to ApplyPortSettings under a
 * second lock. Edits follows PortField from T1 on, an order that the constructor, Form, FormShow
 * and FieldEdit all rely on.
 */
#include "link/ui/SPortfrm.h"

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

#include "link/Cport.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

constexpr int kClientWidth = 371;
constexpr int kClientHeight = 242;

void ShowMessageBox(QWidget* parent, const PortNotice& notice) {
    if (notice.success)
        QMessageBox::information(parent, notice.title, notice.text);
    else
        QMessageBox::critical(parent, notice.title, notice.text);
}

} // namespace

// Qt's default focus chain follows the order of creation, so moving a block here changes where Tab
// goes, whatever the layout at the end says. The notice view tests isVisible() when it is called,
// since the dialog is already hidden when SetupPort reports the outcome.
TSPort::TSPort(PortComboBox::PortNames portNames, QWidget* parent)
    : QDialog(parent)
    , noticeView_(
          [this](const PortNotice& n) { ShowMessageBox(isVisible() ? this : parentWidget(), n); }) {
    setObjectName(QStringLiteral("TSPort"));
    setWindowTitle(QStringLiteral("Настройки порта"));

    ComPortRadio = new QRadioButton(QStringLiteral("Последовательный порт"), this);
    ComPortRadio->setObjectName(QStringLiteral("ComPortRadio"));
    ComPortRadio->setChecked(true);
    PortLst = new PortComboBox(std::move(portNames), this);
    PortLst->setObjectName(QStringLiteral("PortLst"));
    PortLst->setEditText(QString::fromUtf8(kPortNotChosen));

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Параметры таймаутов"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* timeouts = new QGridLayout(GroupBox1);
    const char* const defaults[] = {"100", "100", "100", "100", "100", "1"};
    for (int i = 0; i < 6; ++i) {
        // Needs T1 to T5 and StopBit to be consecutive in PortField. With i = 5 the field is
        // StopBit, its label is Label9 and its edit Edit6; the names Label1 and Label2 go to the
        // TCP labels further down.
        const auto field = PortField(int(PortField::T1) + i);
        auto* label = new QLabel(PortFieldLabel(field), GroupBox1);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 4));
        Edits[i] = new QLineEdit(QString::fromLatin1(defaults[i]), GroupBox1);
        Edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        label->setBuddy(Edits[i]);
        // Wide enough for the largest time-out, ten digits.
        const QFontMetrics digits(Edits[i]->font());
        Edits[i]->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000000000")) + 16);
        // The time-outs keep the serial driver's names; the tooltip says what each one is.
        static const char* const kMeaning[] = {
            "Наибольшая пауза между двумя принимаемыми байтами, мс",
            "Постоянная часть времени ожидания при чтении, мс",
            "Постоянная часть времени ожидания при записи, мс",
            "Добавка ко времени ожидания при чтении на каждый байт, мс",
            "Добавка ко времени ожидания при записи на каждый байт, мс",
            "Число стоповых битов: 1, 1.5 или 2",
        };
        label->setToolTip(QString::fromUtf8(kMeaning[i]));
        Edits[i]->setToolTip(label->toolTip());
        // Three rows of two label-field-unit triples: t1 to t3 on the left, t4, t5 and stop
        // bits right.
        const int row = i % 3;
        // Integer division picks the half: i = 2 gives row 2, column 0, and i = 3 gives row 0,
        // column 3, so t4 stands beside t1.
        const int column = (i / 3) * 3;
        timeouts->addWidget(label, row, column);
        timeouts->addWidget(Edits[i], row, column + 1);
        if (field != PortField::StopBit)
            timeouts->addWidget(new QLabel(QStringLiteral("мс"), GroupBox1), row, column + 2);
    }

    IsRadioCh = new QCheckBox(QStringLiteral("Радиоканал"), this);
    IsRadioCh->setObjectName(QStringLiteral("IsRadioCh"));
    TCPPortRadio = new QRadioButton(QStringLiteral("TCP/IP"), this);
    TCPPortRadio->setObjectName(QStringLiteral("TCPPortRadio"));
    // Holds just the two link buttons, so checking one in FormShow unchecks the other and
    // IsRadioCh keeps its own state.
    auto* kind = new QButtonGroup(this);
    kind->addButton(ComPortRadio);
    kind->addButton(TCPPortRadio);

    auto* Label1 = new QLabel(QStringLiteral("IP адрес"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    TCPIPEdt = new QLineEdit(QStringLiteral("192.168.0.22"), this);
    TCPIPEdt->setObjectName(QStringLiteral("TCPIPEdt"));
    Label1->setBuddy(TCPIPEdt);
    auto* Label2 = new QLabel(PortFieldLabel(PortField::TCPPort), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    TCPPortEdt = new QLineEdit(QStringLiteral("49007"), this);
    TCPPortEdt->setObjectName(QStringLiteral("TCPPortEdt"));
    Label2->setBuddy(TCPPortEdt);

    auto* SetPort = new QPushButton(QStringLiteral("Установить"), this);
    SetPort->setObjectName(QStringLiteral("SetPort"));
    SetPort->setDefault(true);
    connect(SetPort, &QPushButton::clicked, this, &TSPort::SetPortClick);

    auto* tcp = new QHBoxLayout;
    tcp->addWidget(Label1);
    tcp->addWidget(TCPIPEdt, 1);
    tcp->addWidget(Label2);
    tcp->addWidget(TCPPortEdt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SetPort);
    auto* page = new QVBoxLayout(this);
    page->addWidget(ComPortRadio);
    page->addWidget(PortLst);
    page->addWidget(GroupBox1);
    page->addWidget(IsRadioCh);
    page->addWidget(TCPPortRadio);
    page->addLayout(tcp);
    page->addLayout(buttons);
    resize(kClientWidth, kClientHeight);
}

TSPort::~TSPort() = default;

// Overwrites every field, so nothing typed in an earlier, abandoned showing survives into this
// one.
void TSPort::FormShow(const LinkSettings& settings) {
    const PortForm form = PortFormOf(settings);
    PortLst->setEditText(form.ComPort);
    for (int i = 0; i < 5; ++i)
        Edits[i]->setText(form.Timeouts[i]);
    Edits[5]->setText(form.StopBit);
    TCPIPEdt->setText(form.TCPIP);
    TCPPortEdt->setText(form.TCPPort);
    (form.isUseComPort ? ComPortRadio : TCPPortRadio)->setChecked(true);
    IsRadioCh->setChecked(form.isUseRadio);
}

PortForm TSPort::Form() const {
    PortForm form;
    form.ComPort = PortLst->currentText();
    for (int i = 0; i < 5; ++i)
        form.Timeouts[i] = Edits[i]->text();
    form.StopBit = Edits[5]->text();
    form.isUseComPort = ComPortRadio->isChecked();
    form.isUseRadio = IsRadioCh->isChecked();
    form.TCPIP = TCPIPEdt->text();
    form.TCPPort = TCPPortEdt->text();
    return form;
}

// Turns the field named in a refusal into its edit; T3, for example, gives Edits[2]. TCPPort and
// None have no place in Edits, so they must leave before the subtraction.
QLineEdit* TSPort::FieldEdit(PortField field) const {
    if (field == PortField::TCPPort)
        return TCPPortEdt;
    if (field == PortField::None)
        return nullptr;
    return Edits[int(field) - int(PortField::T1)];
}

// The notice comes before the focus change: the default message box blocks until it is dismissed,
// and the focus set afterwards then stays on the refused field.
void TSPort::SetPortClick() {
    auto parsed = ParsePortForm(Form());
    if (const auto* rejected = std::get_if<PortNotice>(&parsed)) {
        noticeView_(*rejected);
        if (QLineEdit* edit = FieldEdit(rejected->field)) {
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }
    accepted_ = std::get<LinkSettings>(std::move(parsed));
    accept();
}

// Waits for the channel in a local event loop, so the window keeps repainting and the note's
// Cancel button works. Done and a rejected note both end the loop; only Done sets the flag, which
// tells the caller whether the job was carried out.
bool TSPort::WithChannelLock(th& channel, const ChannelLockWait::Job& job) {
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
    // An empty range turns the bar into a moving busy sign, as the length of the wait is not
    // known.
    busy->setRange(0, 0);
    auto* cancel = new QDialogButtonBox(QDialogButtonBox::Cancel, &note);
    connect(cancel, &QDialogButtonBox::rejected, &note, &QDialog::reject);
    auto* column = new QVBoxLayout(&note);
    column->addWidget(text);
    column->addWidget(busy);
    column->addWidget(cancel);

    bool done = false;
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
    // If the wait is already over when Run() returns, the loop must be skipped: its quit() came
    // too early to count, and no further signal would end it.
    if (wait.Waiting())
        loop.exec();
    return done;
}

// Nothing is applied until the dialog is accepted, and the channel is not locked while it is open.
// The reference captures in both jobs are sound because WithChannelLock returns only after the job
// is done or the wait is cancelled.
std::optional<PortNotice> TSPort::SetupPort(th& channel, ProfileFile profile) {
    LinkSettings current;
    if (!WithChannelLock(channel, [&](const auto&) { current = channel.Settings(); }))
        return std::nullopt;
    FormShow(current);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    std::optional<PortNotice> notice;
    // A cancelled wait leaves notice empty, so the caller gets nullopt and no message is shown.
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
