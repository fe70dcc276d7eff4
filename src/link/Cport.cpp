/*
 * Carries single bytes over one of two backends, serial or TCP, picked from the settings at each
 * call. OpenPort clears the last error, closes the backend not in use and opens the other. A
 * failed write sets the error flag and closes both; from then on reads and writes return at once
 * until OpenPort runs again.
 */
#include "link/Cport.h"

#include "profile/ProfileFile.h"

#include <optional>

namespace ornivel {
namespace {

constexpr int kDirectBaud = 9600;
constexpr int kRadioBaud = 2400;

} // namespace

th::th(unsigned sectionNo, const QString& settingsPath, LinkBackends backends, QObject* parent)
    : QThread(parent)
    , sectionNo_(sectionNo)
    , backends_(std::move(backends))
    , pause_([](std::chrono::milliseconds ms) { QThread::msleep(ms.count()); }) {
    if (!settingsPath.isEmpty())
        settings_ = ReadLinkSettings(ProfileFile(settingsPath).Load(), sectionNo);
    LinkBackends real;
    // The default pair is built when at least one backend was left out; a backend the caller gave
    // is kept.
    if (!backends_.serial || !backends_.tcp)
        real = DefaultLinkBackends();
    if (!backends_.serial)
        backends_.serial = std::move(real.serial);
    if (!backends_.tcp)
        backends_.tcp = std::move(real.tcp);
}

th::~th() {
    ClosePort();
}

LinkTransport& th::Current() const {
    return settings_.isUseComPort ? *backends_.serial : *backends_.tcp;
}

bool th::Opened(LinkTransport& transport, const LinkEndpoint& endpoint) {
    if (transport.Open(endpoint))
        return true;
    lastError_ = transport.ErrorString();
    return false;
}

bool th::OpenPort() {
    errorFlag_ = false;
    lastError_.clear();
    // Closing both here keeps ConnectTcp from taking a connection opened before the hold for a
    // live one and reusing it.
    if (heldByDialog_) {
        ClosePort();
        heldByDialog_ = false;
    }
    return settings_.isUseComPort ? OpenComPort() : ConnectTcp();
}

bool th::OpenComPort() {
    backends_.tcp->Close();
    const std::optional<StopBits> stopBits = ParseStopBits(settings_.StopBit);
    // Stop bits that do not parse fail the open before the serial port is touched; the TCP side is
    // already closed by then.
    if (!stopBits) {
        lastError_ = QStringLiteral("stop bits \"%1\" are not 1, 1.5 or 2").arg(settings_.StopBit);
        return false;
    }
    const SerialTimeouts timeouts = SerialTimeoutsFor(settings_);
    const SerialEndpoint line{settings_.ComPort, settings_.isUseRadio ? kRadioBaud : kDirectBaud,
                              *stopBits, timeouts.OneByteReadMs(), timeouts.OneByteWriteMs()};
    return Opened(*backends_.serial, line);
}

bool th::ConnectTcp() {
    backends_.serial->Close();
    const TcpEndpoint at{settings_.TCPIP, settings_.boardTCPPort.value_or(settings_.TCPPort),
                         settings_.TCPConnectTimeout, settings_.TCPReadTimeout};
    // A live connection is kept only while it goes where the settings say.
    if (backends_.tcp->IsOpen() && at == tcpEndpoint_)
        return true;
    tcpEndpoint_ = at;
    return Opened(*backends_.tcp, at);
}

void th::ClosePort() {
    backends_.serial->Close();
    backends_.tcp->Close();
}

bool th::IsOpen() const {
    return backends_.serial->IsOpen() || backends_.tcp->IsOpen();
}

void th::PutByte(std::uint8_t b) {
    if (errorFlag_)
        return;
    LinkTransport& transport = Current();
    if (!transport.Write(b)) {
        lastError_ = transport.ErrorString();
        errorFlag_ = true;
    }
    // The count moves for serial radio alone, since the earlier tests short-circuit. The byte that
    // brings it to kRadioBurstBytes resets it and pauses the calling thread.
    if (settings_.isUseComPort && settings_.isUseRadio && ++radioByteCount_ >= kRadioBurstBytes) {
        radioByteCount_ = 0;
        pause_(kRadioPause);
    }
    if (errorFlag_)
        ClosePort();
}

bool th::GetByte(std::uint8_t& b) {
    if (errorFlag_ || !Current().Read(b))
        return false;
    lastByte_ = b;
    return true;
}

bool th::GetByte() {
    std::uint8_t b = 0;
    return GetByte(b);
}

} // namespace ornivel
