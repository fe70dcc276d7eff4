#pragma once
// The port settings dialog's work without a window: its fields as text, their check, and the
// apply step (apply to the channel, save its section, test-open and close). UI thread: the
// settings file is the UI thread's, and the apply step needs the channel lock (ChannelLockWait
// takes it without stalling the event loop).

#include <QString>

#include <array>
#include <mutex>
#include <variant>

#include "link/LinkSettings.h"

namespace ornivel {

class ProfileFile;
class LinkChannel;

// The fields of the dialog as the operator left them.
struct PortForm {
    QString ComPort;
    std::array<QString, 5> Timeouts; // t1 to t5, ms
    QString StopBit;
    bool isUseComPort = true;
    bool isUseRadio = false;
    QString TCPIP;
    QString TCPPort;

    friend bool operator==(const PortForm&, const PortForm&) = default;
};

// The fields that hold numbers, in the dialog's order.
enum class PortField { None, T1, T2, T3, T4, T5, StopBit, TCPPort };

// The caption of a field's label in the dialog, also used to name the field in messages.
QString PortFieldLabel(PortField field);

// A message box for the operator. field: where to put the cursor, for a rejected field.
struct PortNotice {
    bool success = false;
    QString title;
    QString text;
    PortField field = PortField::None;

    friend bool operator==(const PortNotice&, const PortNotice&) = default;
};

// What the dialog shows for the channel's settings.
PortForm PortFormOf(const LinkSettings& settings);

// The settings the form asks for, or the notice for the first field that is not acceptable: a
// time-out that is not a whole number from 0 to INT_MAX, stop bits other than 1, 1.5 or 2, a TCP
// port that is not a whole number from 1 to 65535. The TCP time-outs are not in the form; the
// result carries the defaults there (ApplyPortSettings keeps the channel's).
std::variant<LinkSettings, PortNotice> ParsePortForm(const PortForm& form);

// Applies the form's settings to the channel (keeping its TCP time-outs), writes all thirteen
// keys of its section through profile, then tries to open the channel and closes it again.
// held must own channel.Lock(). A refused write is reported and nothing is tried; the channel
// keeps the new settings for this run. Blocks while opening: a TCP attempt for up to the
// channel's TCPConnectTimeout.
PortNotice ApplyPortSettings(LinkChannel& channel, const std::unique_lock<std::mutex>& held,
                             ProfileFile& profile, const LinkSettings& fromForm);

} // namespace ornivel
