/*
 * Gathers outgoing bytes in pending_ and hands them to the serial or the TCP transport, whichever
 * the settings select, and reads replies back one byte at a time. OpenPort comes first, since it
 * resets the error state, counters and reply deadline that later calls share. PutByte adds to
 * pending_, and Flush is the one place that writes it out: at once outside a frame, at each radio
 * pause, at EndFrame, or before a read. A failed write raises errorFlag_ and closes both
 * transports, after which PutByte and GetByte do nothing until the next OpenPort.
 */
#include "link/LinkChannel.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <thread>

#include "link/Protocol.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

// The transport's own account of a failure, or otherwise when it gives none.
LinkFault FaultOf(const LinkTransport& transport, LinkFault otherwise) {
    return transport.Fault() == LinkFault::None ? otherwise : transport.Fault();
}

} // namespace

LinkChannel::LinkChannel(unsigned sectionNo, const QString& settingsPath, LinkBackends backends)
    : LinkChannel(sectionNo,
                  settingsPath.isEmpty()
                      ? LinkSettings{}
                      : ReadLinkSettings(ProfileFile(settingsPath).Load(), sectionNo),
                  std::move(backends)) {}

LinkChannel::LinkChannel(unsigned sectionNo, const LinkSettings& settings, LinkBackends backends)
    : sectionNo_(sectionNo)
    , settings_(settings)
    , backends_(std::move(backends))
    , pause_([this](std::chrono::milliseconds ms) {
        // Sleeps in slices of at most 50 ms, so an abort during the 2000 ms radio pause is noticed
        // after one slice.
        const QDeadlineTimer end(ms);
        while (!stop_ && !end.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(WaitSliceMs(end)));
    }) {
    LinkBackends real;
    if (!backends_.serial || !backends_.tcp)
        real = DefaultLinkBackends();
    if (!backends_.serial)
        backends_.serial = std::move(real.serial);
    if (!backends_.tcp)
        backends_.tcp = std::move(real.tcp);
    backends_.serial->SetStopFlag(&stop_);
    backends_.tcp->SetStopFlag(&stop_);
}

LinkChannel::~LinkChannel() {
    ClosePort();
}

LinkTransport& LinkChannel::Current() const {
    return settings_.isUseComPort ? *backends_.serial : *backends_.tcp;
}

// A failed open is told by the return value, LastError and LastFault; errorFlag_ stays clear.
bool LinkChannel::Opened(LinkTransport& transport, const LinkEndpoint& endpoint) {
    if (transport.Open(endpoint))
        return true;
    lastError_ = transport.ErrorString();
    lastFault_ = FaultOf(transport, LinkFault::NotReached);
    return false;
}

bool LinkChannel::OpenPort() {
    errorFlag_ = false;
    lastError_.clear();
    lastFault_ = LinkFault::None;
    bytesSent_ = bytesReceived_ = 0;
    pending_.clear();
    collecting_ = false;
    // Until a frame has been sent, reads are bounded only by the transport's own reply gap.
    replyDeadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
    return settings_.isUseComPort ? OpenComPort() : ConnectTcp();
}

bool LinkChannel::OpenComPort() {
    backends_.tcp->Close();
    const std::optional<StopBits> stopBits = ParseStopBits(settings_.StopBit);
    if (!stopBits) {
        lastError_ = QStringLiteral("stop bits \"%1\" are not 1, 1.5 or 2").arg(settings_.StopBit);
        lastFault_ = LinkFault::NotReached;
        return false;
    }
    // With the default t1 to t5, a byte is awaited for 100 + 100 = 200 ms, or 4000 ms with a radio
    // modem; the write allowance is 20 ms in both cases.
    const LinkLimits limits = LinkLimitsFor(settings_);
    const SerialEndpoint line{settings_.ComPort, settings_.isUseRadio ? kRadioBaud : kDirectBaud,
                              *stopBits, limits.replyGapMs, limits.writeAckMs};
    return Opened(*backends_.serial, line);
}

bool LinkChannel::ConnectTcp() {
    backends_.serial->Close();
    const LinkLimits limits = LinkLimitsFor(settings_);
    // The limits are part of the comparison below, so a changed time-out also causes a reconnect,
    // even to the same host and port.
    const TcpEndpoint at{settings_.TCPIP, settings_.boardTCPPort.value_or(settings_.TCPPort),
                         limits.connectMs, limits.replyGapMs, limits.writeAckMs};
    // A live connection is kept only while it goes where the settings say.
    if (backends_.tcp->IsOpen() && at == tcpEndpoint_)
        return true;
    tcpEndpoint_ = at;
    return Opened(*backends_.tcp, at);
}

void LinkChannel::ClosePort() {
    pending_.clear();
    collecting_ = false;
    backends_.serial->Close();
    // Close runs whatever the flag says, but an earlier failure keeps its text and fault. Flush
    // relies on this when it closes after a failed write.
    if (!backends_.tcp->Close() && !errorFlag_)
        Failed(backends_.tcp->ErrorString(), LinkFault::ConnectionLost);
}

void LinkChannel::Failed(const QString& why, LinkFault fault) {
    lastError_ = why;
    lastFault_ = fault;
    errorFlag_ = true;
}

bool LinkChannel::IsOpen() const {
    return backends_.serial->IsOpen() || backends_.tcp->IsOpen();
}

void LinkChannel::PutByte(std::uint8_t b) {
    if (errorFlag_)
        return;
    pending_.append(char(b));
    // A 300-byte frame begun with the count at 0 leaves as 256 bytes, a pause, then 44 bytes at
    // EndFrame. The count carries over between frames unless BeginTextFrame restarts it.
    if (settings_.isUseComPort && settings_.isUseRadio && ++radioByteCount_ >= kRadioBurstBytes) {
        // The pause is a gap on the line: the stretch before it leaves first.
        radioByteCount_ = 0;
        Flush();
        if (!errorFlag_)
            pause_(kRadioPause);
    }
    if (!collecting_)
        Flush();
}

void LinkChannel::EndFrame() {
    collecting_ = false;
    Flush();
    const std::chrono::milliseconds limit =
        replyLimit_.count() > 0 ? replyLimit_ : LinkLimitsFor(settings_).wholeReply;
    // Started after Flush, which returns once the bytes have left, so a slow transmission does not
    // use up the reply's time.
    replyDeadline_ = QDeadlineTimer(limit);
}

void LinkChannel::Flush() {
    if (pending_.isEmpty())
        return;
    LinkTransport& transport = Current();
    const bool written = !errorFlag_ && transport.Write(pending_);
    if (written)
        bytesSent_ += pending_.size();
    // Dropped even when the write failed, so a partly sent stretch is never repeated on a later
    // connection.
    pending_.clear();
    if (written || errorFlag_)
        return;
    Failed(transport.ErrorString(), FaultOf(transport, LinkFault::ConnectionLost));
    collecting_ = false;
    ClosePort();
}

bool LinkChannel::GetByte(std::uint8_t& b) {
    // A request still waiting in pending_ must leave first, or the read would wait for an answer
    // to bytes the board never got.
    Flush();
    if (errorFlag_)
        return false;
    LinkTransport& transport = Current();
    if (!transport.Read(b, replyDeadline_)) {
        // A reply that stops is no failure of the link (the reader decides what it means), but
        // which limit ended it is kept.
        if (transport.Fault() != LinkFault::None)
            lastFault_ = transport.Fault();
        return false;
    }
    lastByte_ = b;
    ++bytesReceived_;
    return true;
}

bool LinkChannel::GetByte() {
    std::uint8_t b = 0;
    return GetByte(b);
}

} // namespace ornivel
