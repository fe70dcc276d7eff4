#include "link/LinkSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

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

} // namespace

LinkSettings ReadLinkSettings(const IniDocument& doc, unsigned sectionNo) {
    return ReadRecord(doc, LinkSectionName(sectionNo), LinkSettings{}, LinkKeys());
}

void WriteLinkSettings(ProfileFile& profile, unsigned sectionNo, const LinkSettings& s) {
    profile.Edit(
        [&](IniDocument& doc) { WriteRecord(doc, LinkSectionName(sectionNo), s, LinkKeys()); });
}

} // namespace ornivel
