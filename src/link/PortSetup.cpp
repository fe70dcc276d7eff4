/*
 * Carries port settings between the dialog's text and the channel. PortFormOf makes the text,
 * ParsePortForm checks it and builds fresh settings without touching the channel, and
 * ApplyPortSettings puts those in force, saves them and tries the port.
 */
#include "link/PortSetup.h"

#include <cassert>
#include <climits>
#include <optional>

#include "link/LinkChannel.h"
#include "link/LinkTransport.h"
#include "link/Protocol.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

// The three-argument arg fills all places in one pass, so a "%1" typed by the operator is shown as
// typed and not replaced.
PortNotice Rejected(PortField field, const QString& text, const QString& expected) {
    return {false, QStringLiteral("Ошибка"),
            QStringLiteral("Поле «%1»: «%2» — %3.").arg(PortFieldLabel(field), text, expected),
            field};
}

// A whole decimal number in [low, high], spaces around allowed.
std::optional<int> WholeNumber(const QString& text, int low, int high) {
    // " 12 " gives 12. Empty text, "12a" and a number too large for an int all leave ok false.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

QString PortFieldLabel(PortField field) {
    switch (field) {
    case PortField::T1:
        return QStringLiteral("ReadIntervalTimeout");
    case PortField::T2:
        return QStringLiteral("ReadTotalTimeoutConstant");
    case PortField::T3:
        return QStringLiteral("WriteTotalTimeoutConstant");
    case PortField::T4:
        return QStringLiteral("ReadTotalTimeoutMultiplier");
    case PortField::T5:
        return QStringLiteral("WriteTotalTimeoutMultiplier");
    case PortField::StopBit:
        return QStringLiteral("Стоп бит (1 или 2)");
    case PortField::TCPPort:
        return QStringLiteral("Порт");
    case PortField::None:
        break;
    }
    return {};
}

// The form is filled by position, so the values must follow the order of PortForm's members; the
// two neighbouring flags could be swapped without a compile error.
PortForm PortFormOf(const LinkSettings& s) {
    const auto dec = [](int v) { return QString::number(v); };
    return {s.ComPort,     {dec(s.t1), dec(s.t2), dec(s.t3), dec(s.t4), dec(s.t5)},
            s.StopBit,     s.isUseComPort,
            s.isUseRadio,  s.TCPIP,
            dec(s.TCPPort)};
}

std::variant<LinkSettings, PortNotice> ParsePortForm(const PortForm& form) {
    LinkSettings s;
    s.ComPort = form.ComPort;
    int* const timeouts[] = {&s.t1, &s.t2, &s.t3, &s.t4, &s.t5};
    // The index picks the text, the target and the field to name: i = 2 reads Timeouts[2] into t3
    // and reports PortField::T3. T1 to T5 must therefore stay consecutive in the enum.
    for (int i = 0; i < 5; ++i) {
        const std::optional<int> ms = WholeNumber(form.Timeouts[i], 0, INT_MAX);
        if (!ms)
            return Rejected(PortField(int(PortField::T1) + i), form.Timeouts[i],
                            QStringLiteral("не целое число миллисекунд от 0 до %1").arg(INT_MAX));
        *timeouts[i] = *ms;
    }
    if (!ParseStopBits(form.StopBit))
        return Rejected(PortField::StopBit, form.StopBit, QStringLiteral("ожидается 1, 1.5 или 2"));
    s.StopBit = form.StopBit.trimmed();
    s.isUseComPort = form.isUseComPort;
    s.isUseRadio = form.isUseRadio;
    s.TCPIP = form.TCPIP.trimmed();
    // Checked even when the form selects the COM port, so an unacceptable TCP port refuses the
    // form either way.
    const std::optional<int> port = WholeNumber(form.TCPPort, kMinTcpPort, kMaxTcpPort);
    if (!port)
        return Rejected(
            PortField::TCPPort, form.TCPPort,
            QStringLiteral("не номер порта от %1 до %2").arg(kMinTcpPort).arg(kMaxTcpPort));
    s.TCPPort = *port;
    return s;
}

PortNotice ApplyPortSettings(LinkChannel& channel,
                             [[maybe_unused]] const std::unique_lock<std::mutex>& held,
                             ProfileFile& profile, const LinkSettings& fromForm) {
    // held serves only as proof that the caller has the lock. With NDEBUG the check is compiled
    // out and the rule rests with the caller.
    assert(held.owns_lock());
    LinkSettings& s = channel.Settings();
    // s refers to the channel's own settings and the form has no fields for these three values, so
    // they are set aside before the whole structure is overwritten. They go back before the save,
    // so that the file gets them too.
    const int connectTimeout = s.TCPConnectTimeout;
    const int readTimeout = s.TCPReadTimeout;
    const int jobs = s.TCPJobs;
    s = fromForm;
    s.TCPConnectTimeout = connectTimeout;
    s.TCPReadTimeout = readTimeout;
    s.TCPJobs = jobs;
    try {
        WriteLinkSettings(profile, channel.SectionNo(), s);
    } catch (const ProfileWriteError& e) {
        return {false, QStringLiteral("Ошибка"),
                QStringLiteral("Настройки порта не сохранены.\n%1").arg(WindowText(e))};
    }
    // The settings are saved by now, so a failure here speaks only of access to the port. The
    // channel is closed again whichever way the attempt went.
    const bool opened = channel.OpenPort();
    channel.ClosePort();
    if (opened)
        return {true, QStringLiteral("Внимание"), QStringLiteral("Порт выбран успешно")};
    return {false, QStringLiteral("Ошибка"),
            QStringLiteral("Имя порта сохранено, но программа не может получить доступ к порту.")};
}

} // namespace ornivel
