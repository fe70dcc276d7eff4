#pragma once
// The link channel's own settings: the section "Param" + n of the settings file (n = 1 for the
// program's one channel), with the defaults that apply when a key is missing or unreadable.
// Plain data; the functions open the settings file for each call (UI thread or the CLI). The
// keys are named once, in the table both functions use.

#include <QString>

#include <chrono>
#include <optional>

namespace ornivel {

class IniDocument;
class ProfileFile;

inline constexpr char kPortNotChosen[] = "Порт не выбран";
inline constexpr int kDefaultTCPJobs = 64;
inline constexpr int kMaxTCPJobs = 256;

struct LinkSettings {
    QString ComPort = QString::fromUtf8(kPortNotChosen); // serial port name or device path
    int t1 = 100;                                        // ms, serial read interval time-out
    int t2 = 100; // ms, serial read total time-out, constant part
    int t3 = 10;  // ms, serial write total time-out, constant part
    int t4 = 100; // ms, serial read total time-out, per-byte part
    int t5 = 10;  // ms, serial write total time-out, per-byte part
    QString StopBit = QStringLiteral("1");
    bool isUseComPort = true;    // false: TCP
    bool isUseRadio = false;     // a radio modem on the serial line
    int TCPConnectTimeout = 500; // ms
    int TCPReadTimeout = 2000;   // ms
    QString TCPIP = QStringLiteral("127.0.0.1");
    int TCPPort = 47009; // the common port of every board without its own
    // How many TCP boards a pass over several boards serves at a time, 1 to kMaxTCPJobs; read
    // from the file but never written by the port settings dialog (an operator's own key).
    int TCPJobs = kDefaultTCPJobs;
    // The own TCP port of the board the channel is pointed at (ConnectBoard); none: TCPPort.
    // Never stored.
    std::optional<int> boardTCPPort;

    friend bool operator==(const LinkSettings&, const LinkSettings&) = default;
};

// The serial time-outs of the settings, in ms, as the line applies them: on a radio line the
// three read time-outs are 20 times the settings; the write ones never change. Settings below
// zero count as 0 and every value stops at INT_MAX.
struct SerialTimeouts {
    int readInterval = 0;
    int readConstant = 0;
    int readPerByte = 0;
    int writeConstant = 0;
    int writePerByte = 0;

    // How long a one-byte read waits: constant + per-byte. The interval time-out runs between two
    // bytes of one read and so never applies to a one-byte read. A read or write never waits
    // forever: with no total time-out a read waits the interval time-out, and with none at all
    // a read or write takes only what can be done at once.
    int OneByteReadMs() const;
    int OneByteWriteMs() const;
    friend bool operator==(const SerialTimeouts&, const SerialTimeouts&) = default;
};
SerialTimeouts SerialTimeoutsFor(const LinkSettings& settings);

// The four time limits of a transfer, each named for the one thing it bounds. They are derived
// from the stored keys in one place, LinkLimitsFor, which says why each is made as it is.
struct LinkLimits {
    int connectMs = 0;  // making a TCP connection; 0: no limit of ours (the system's applies)
    int writeAckMs = 0; // a written frame leaving: TCP, the board's acknowledgement of every
                        // byte; serial, beyond the bytes' own time at the baud rate
    int replyGapMs = 0; // the wait for each next byte of a reply
    std::chrono::milliseconds wholeReply{0}; // the whole reply, from the end of its request

    friend bool operator==(const LinkLimits&, const LinkLimits&) = default;
};
LinkLimits LinkLimitsFor(const LinkSettings& settings);
// The whole-reply limit is the reply gap this many times over, plus the reply's wire time.
inline constexpr int kWholeReplyGaps = 4;

// "Param1" for section number 1.
QString LinkSectionName(unsigned sectionNo);

LinkSettings ReadLinkSettings(const IniDocument& doc, unsigned sectionNo);
// Writes all thirteen keys of the section in one transaction; throws ProfileWriteError when the
// file refuses, and then nothing is written.
void WriteLinkSettings(ProfileFile& profile, unsigned sectionNo, const LinkSettings& settings);

} // namespace ornivel
