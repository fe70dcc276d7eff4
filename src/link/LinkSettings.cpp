#include "link/LinkSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "link/Protocol.h"
#include "link/TextFrames.h"
#include "profile/ProfileRecord.h"

namespace ornivel {
namespace {

constexpr int kRadioReadFactor = 20;

// A setting below zero counts as 0; sums and products stop at INT_MAX.
int Clamp(std::int64_t ms) {
    return int(std::clamp<std::int64_t>(ms, 0, INT_MAX));
}

} // namespace

int SerialTimeouts::OneByteReadMs() const {
    const int total = Clamp(std::int64_t(readConstant) + readPerByte);
    return total > 0 ? total : readInterval;
}

int SerialTimeouts::OneByteWriteMs() const {
    return Clamp(std::int64_t(writeConstant) + writePerByte);
}

SerialTimeouts SerialTimeoutsFor(const LinkSettings& s) {
    const std::int64_t factor = s.isUseRadio ? kRadioReadFactor : 1;
    return {Clamp(s.t1 * factor), Clamp(s.t2 * factor), Clamp(s.t4 * factor), Clamp(s.t3),
            Clamp(s.t5)};
}

LinkLimits LinkLimitsFor(const LinkSettings& s) {
    LinkLimits limits;
    if (s.isUseComPort) {
        // A serial line: the driver's time-outs t1..t5 as the operator set them (20 times the
        // read ones with a radio modem). Opening a device does not wait, so no connect limit.
        const SerialTimeouts line = SerialTimeoutsFor(s);
        limits.writeAckMs = line.OneByteWriteMs();
        limits.replyGapMs = line.OneByteReadMs();
    } else {
        // TCP: the operator has one read time-out, "TCPReadTimeout". It bounds the gap between
        // two bytes of a reply, as it always has; and a board that does not acknowledge a frame
        // within the time it may take to answer one is not taking it, so it bounds the
        // acknowledgement too. A separate stored key would be one more number for operators to
        // get right with nothing to gain.
        limits.connectMs = std::max(s.TCPConnectTimeout, 0);
        limits.writeAckMs = std::max(s.TCPReadTimeout, 0);
        limits.replyGapMs = std::max(s.TCPReadTimeout, 0);
    }
    // The whole reply: a few gaps for the board to start and stall, plus the time the longest
    // reply needs at the line's speed (a TCP board forwards to a 9600-baud line). Bounding each
    // gap alone would let a board that trickles a byte now and then hold the link for ever.
    const std::int64_t baud = s.isUseComPort && s.isUseRadio ? kRadioBaud : kDirectBaud;
    const std::int64_t wireMs = kMaxReplyBytes * kBitsPerByte * 1000 / baud;
    limits.wholeReply =
        std::chrono::milliseconds(std::int64_t(limits.replyGapMs) * kWholeReplyGaps + wireMs);
    return limits;
}

QString LinkSectionName(unsigned sectionNo) {
    return QStringLiteral("Param%1").arg(sectionNo);
}

namespace {

// In the order the port settings dialog writes them.
std::span<const ProfileKey<LinkSettings>> LinkKeys() {
    using S = LinkSettings;
    static const ProfileKey<S> keys[] = {
        {"ComPort", &S::ComPort},
        {"t1", &S::t1},
        {"t2", &S::t2},
        {"t3", &S::t3},
        {"t4", &S::t4},
        {"t5", &S::t5},
        {"StopBit", &S::StopBit},
        {"isUseComPort", &S::isUseComPort},
        {"isUseRadio", &S::isUseRadio},
        {"TCPIP", &S::TCPIP},
        {"TCPPort", &S::TCPPort},
        {"TCPReadTimeout", &S::TCPReadTimeout},
        {"TCPConnectTimeout", &S::TCPConnectTimeout},
    };
    return keys;
}

// Read with the others, never written by the port settings dialog.
std::span<const ProfileKey<LinkSettings>> OperatorOnlyKeys() {
    static const ProfileKey<LinkSettings> keys[] = {{"TCPJobs", &LinkSettings::TCPJobs}};
    return keys;
}

} // namespace

LinkSettings ReadLinkSettings(const IniDocument& doc, unsigned sectionNo) {
    const QString section = LinkSectionName(sectionNo);
    LinkSettings s = ReadRecord(doc, section, ReadRecord(doc, section, LinkSettings{}, LinkKeys()),
                                OperatorOnlyKeys());
    if (s.TCPJobs < 1 || s.TCPJobs > kMaxTCPJobs)
        s.TCPJobs = kDefaultTCPJobs;
    return s;
}

void WriteLinkSettings(ProfileFile& profile, unsigned sectionNo, const LinkSettings& s) {
    profile.Edit(
        [&](IniDocument& doc) { WriteRecord(doc, LinkSectionName(sectionNo), s, LinkKeys()); });
}

} // namespace ornivel
