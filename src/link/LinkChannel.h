#pragma once
// The link channel LinkChannel: the one connection through which the program talks to boards, a
// serial line or a TCP connection. It writes bytes as they are or with the escape rule, paces
// output for radio modems (a pause after every 256 bytes), reads one byte within a time-out, and
// keeps a failure flag: the first failed write sets it and closes the channel, and from then on
// writes are dropped and reads report no byte, so the rest of the frame under way is lost, until
// the next OpenPort starts afresh. Nothing throws.
//
// A frame (between BeginFrame and EndFrame) is collected and written whole, in one write per
// stretch between radio pauses, and counts as written only once its bytes have left the line
// (see LinkTransport::Write); anything else sets the failure flag. A reply to a frame must be
// read within the whole-reply limit (LinkLimits) of the frame's end: past it every read reports no
// byte. A closing TCP peer that turns out to have dropped bytes sets the flag as well.
//
// The channel stays the ByteSink and the ByteSource itself rather than handing out adaptors: the
// two ends share one state (the failure flag, the frame collected, the reply's deadline started
// by EndFrame, a write flushed before a read), which adaptors would only forward to.
//
// Threads: LinkChannel is a plain object with no thread of its own; each user makes its own
// channel (the link worker one, the command line one per board), and nothing in it is shared
// between channels. Everything but ErrorFlag(), AbortTransfers() and TransfersAborted() must be
// called by one thread at a time holding Lock(): the link worker takes it for each pass and the
// port settings dialog for its apply step; a channel only one thread ever uses (the command
// line's) may skip it. A connection belongs to the thread that opened it: open, use and close it
// on one thread. A connection still open when another thread opens or closes the channel (one
// the port settings dialog held) is handed to its own thread's event loop to be closed there.

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "link/ByteStream.h"
#include "link/LinkSettings.h"
#include "link/LinkTransport.h"

namespace ornivel {

class LinkChannel : public ByteSink, public ByteSource {
public:
    using PauseFunction = std::function<void(std::chrono::milliseconds)>;
    static constexpr int kRadioBurstBytes = 256;
    static constexpr std::chrono::milliseconds kRadioPause{2000};

    // Reads the section "Param" + sectionNo of the settings file at settingsPath (empty, missing
    // or unreadable: the defaults). Missing backends are replaced by the real ones.
    LinkChannel(unsigned sectionNo, const QString& settingsPath,
                LinkBackends backends = DefaultLinkBackends());
    // Starts from settings already read (a pass over many boards reads the file once).
    LinkChannel(unsigned sectionNo, const LinkSettings& settings,
                LinkBackends backends = DefaultLinkBackends());
    ~LinkChannel() override;
    LinkChannel(const LinkChannel&) = delete;
    LinkChannel& operator=(const LinkChannel&) = delete;

    unsigned SectionNo() const { return sectionNo_; }
    // The settings in use; changes apply at the next open.
    LinkSettings& Settings() { return settings_; }

    // OpenComPort when isUseComPort, else ConnectTcp, after clearing the failure flag and
    // LastError: every request starts on a clean channel. A channel held open by the port
    // settings dialog is closed first, so every open reaches the endpoint the settings name now.
    bool OpenPort();
    // The serial line ComPort at 9600 baud, or 2400 with a radio modem, 8N1, StopBit stop bits.
    bool OpenComPort();
    // Keeps a live connection to the same endpoint; otherwise connects to TCPIP:TCPPort within
    // the connect limit (LinkLimits).
    bool ConnectTcp();
    // Closes whatever is open; closing a closed channel does nothing.
    void ClosePort();
    bool IsOpen() const;

    // Writes one byte unless the failure flag is set; a failed write sets the flag and closes.
    void PutByte(std::uint8_t b) override;
    // Restarts the radio pacing count.
    void BeginTextFrame() override { radioByteCount_ = 0; }
    void BeginFrame() override { collecting_ = true; }
    // Sends the frame, then starts the reply's time limit.
    void EndFrame() override;
    // One byte into b and LastByte(); false when the flag is set or no byte arrived in time.
    bool GetByte(std::uint8_t& b) override;
    bool GetByte();
    std::uint8_t LastByte() const { return lastByte_; }

    // Safe from any thread.
    bool ErrorFlag() const { return errorFlag_.load(); }
    int RadioByteCount() const { return radioByteCount_; }
    // Why the last open or write failed, for the command line; empty when nothing failed.
    QString LastError() const { return lastError_; }
    // Which limit or event ended the last open, write or read that failed since the last
    // OpenPort (None: nothing failed).
    LinkFault LastFault() const { return lastFault_; }
    // Bytes that left in writes that succeeded, and bytes read, since the last OpenPort.
    std::int64_t BytesSent() const { return bytesSent_; }
    std::int64_t BytesReceived() const { return bytesReceived_; }

    // The channel lock (see above). TryLock returns a lock that may not own the mutex.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(lock_); }
    std::unique_lock<std::mutex> TryLock() { return std::unique_lock(lock_, std::try_to_lock); }

    // How the radio pause (and a settle pause of the caller's) waits; tests pass a recorder
    // instead of sleeping. The default pause ends early when transfers are aborted.
    void SetPause(PauseFunction pause) { pause_ = std::move(pause); }
    void Pause(std::chrono::milliseconds ms) { pause_(ms); }

    // Replaces the whole-reply limit of LinkLimitsFor for this channel (tests); zero or less
    // restores it.
    void SetReplyTimeLimit(std::chrono::milliseconds limit) { replyLimit_ = limit; }

    // Any thread: ends the transfer under way and every later one within about
    // LinkTransport::kStopSlice (each reports failure); for the program's close.
    void AbortTransfers() { stop_ = true; }
    bool TransfersAborted() const { return stop_.load(); }

private:
    LinkTransport& Current() const;
    bool Opened(LinkTransport& transport, const LinkEndpoint& endpoint);
    // Writes what has been collected; a failure sets the flag and closes.
    void Flush();
    void Failed(const QString& why, LinkFault fault);

    unsigned sectionNo_;
    LinkSettings settings_;
    LinkBackends backends_;
    TcpEndpoint tcpEndpoint_; // where the live TCP connection goes
    PauseFunction pause_;
    std::mutex lock_;
    std::atomic<bool> errorFlag_{false};
    std::atomic<bool> stop_{false};
    bool collecting_ = false;
    QByteArray pending_; // collected, not yet written
    std::chrono::milliseconds replyLimit_{0};
    QDeadlineTimer replyDeadline_{QDeadlineTimer::Forever};
    std::uint8_t lastByte_ = 0;
    int radioByteCount_ = 0;
    std::int64_t bytesSent_ = 0;
    std::int64_t bytesReceived_ = 0;
    QString lastError_;
    LinkFault lastFault_ = LinkFault::None;
};

} // namespace ornivel
