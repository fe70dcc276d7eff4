#pragma once
// The port settings dialog PortSettingsDialog: edits the link channel's own settings (its section
// of the settings file), then applies them, saves them and tries the port, telling the operator
// whether it can be reached. Created once and reused; UI thread. The channel is used only under its
// lock and is left closed afterwards.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

#include "link/ChannelLockWait.h"
#include "link/LinkSettings.h"
#include "link/PortSetup.h"
#include "link/ui/PortComboBox.h"

class QCheckBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QRadioButton;

namespace ornivel {

class ProfileFile;
class LinkChannel;

class PortSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // How a notice reaches the operator; a message box unless replaced.
    using NoticeView = std::function<void(const PortNotice&)>;

    // portNames: the serial ports the system knows, asked for each time the port list drops down.
    explicit PortSettingsDialog(PortComboBox::PortNames portNames, QWidget* parent = nullptr);
    ~PortSettingsDialog() override;

    // The whole command: reads the channel's settings, shows the dialog modally and, when it is
    // closed with "Установить", applies, saves and tries them and shows the outcome. Both steps
    // wait for the channel lock with a cancellable note while a transfer holds it. Returns the
    // notice shown; nullopt when the dialog was closed another way or a wait was cancelled
    // (nothing applied or saved then).
    std::optional<PortNotice> SetupPort(LinkChannel& channel, ProfileFile profile);

    // t1 to t5 and the stop bits.
    static constexpr int kSerialFieldCount = 6;

    // Fills the fields from the channel's settings.
    void ShowSettings(const LinkSettings& settings);
    PortForm Form() const;

    void SetNoticeView(NoticeView view) { noticeView_ = std::move(view); }

private:
    // The parts of the window: the serial choice and its port; the time-outs and stop bits;
    // the radio box and the TCP choice; the TCP address and port; the apply button.
    void BuildSerialChoice(PortComboBox::PortNames portNames);
    QGroupBox* BuildTimeoutsBox();
    void BuildRadioAndTcpChoice();
    QLayout* BuildTcpFields();
    QLayout* BuildButtons();
    // "Установить": closes the dialog when every field is acceptable, else points at the first
    // field that is not and keeps it open.
    void Apply();
    // Runs job under the channel lock; false when the operator gave up waiting.
    bool WithChannelLock(LinkChannel& channel, const ChannelLockWait::Job& job);
    QLineEdit* FieldEdit(PortField field) const;

    NoticeView noticeView_;
    LinkSettings accepted_;

    QRadioButton* SerialRadio;
    PortComboBox* PortCombo;
    QLineEdit* SerialEdits[kSerialFieldCount]; // ReadIntervalEdit ... StopBitEdit
    QCheckBox* RadioCheck;
    QRadioButton* TcpRadio;
    QLineEdit* TcpAddressEdit;
    QLineEdit* TcpPortEdit;
};

} // namespace ornivel
