#include "link/LinkSettings.h"

#include "registry/ProfileFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>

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

LinkSettings ReadLinkSettings(const IniDocument& doc, unsigned sectionNo) {
    const QString section = LinkSectionName(sectionNo);
    const LinkSettings def;
    LinkSettings s;
    s.ComPort = ReadString(doc, section, QStringLiteral("ComPort"), def.ComPort);
    s.t1 = ReadInteger(doc, section, QStringLiteral("t1"), def.t1);
    s.t2 = ReadInteger(doc, section, QStringLiteral("t2"), def.t2);
    s.t3 = ReadInteger(doc, section, QStringLiteral("t3"), def.t3);
    s.t4 = ReadInteger(doc, section, QStringLiteral("t4"), def.t4);
    s.t5 = ReadInteger(doc, section, QStringLiteral("t5"), def.t5);
    s.StopBit = ReadString(doc, section, QStringLiteral("StopBit"), def.StopBit);
    s.isUseComPort = ReadBool(doc, section, QStringLiteral("isUseComPort"), def.isUseComPort);
    s.isUseRadio = ReadBool(doc, section, QStringLiteral("isUseRadio"), def.isUseRadio);
    s.TCPConnectTimeout =
        ReadInteger(doc, section, QStringLiteral("TCPConnectTimeout"), def.TCPConnectTimeout);
    s.TCPReadTimeout =
        ReadInteger(doc, section, QStringLiteral("TCPReadTimeout"), def.TCPReadTimeout);
    s.TCPIP = ReadString(doc, section, QStringLiteral("TCPIP"), def.TCPIP);
    s.TCPPort = ReadInteger(doc, section, QStringLiteral("TCPPort"), def.TCPPort);
    return s;
}

void WriteLinkSettings(ProfileFile& profile, unsigned sectionNo, const LinkSettings& s) {
    const QString section = LinkSectionName(sectionNo);
    profile.WriteString(section, QStringLiteral("ComPort"), s.ComPort);
    profile.WriteInteger(section, QStringLiteral("t1"), s.t1);
    profile.WriteInteger(section, QStringLiteral("t2"), s.t2);
    profile.WriteInteger(section, QStringLiteral("t3"), s.t3);
    profile.WriteInteger(section, QStringLiteral("t4"), s.t4);
    profile.WriteInteger(section, QStringLiteral("t5"), s.t5);
    profile.WriteString(section, QStringLiteral("StopBit"), s.StopBit);
    profile.WriteBool(section, QStringLiteral("isUseComPort"), s.isUseComPort);
    profile.WriteBool(section, QStringLiteral("isUseRadio"), s.isUseRadio);
    profile.WriteString(section, QStringLiteral("TCPIP"), s.TCPIP);
    profile.WriteInteger(section, QStringLiteral("TCPPort"), s.TCPPort);
    profile.WriteInteger(section, QStringLiteral("TCPReadTimeout"), s.TCPReadTimeout);
    profile.WriteInteger(section, QStringLiteral("TCPConnectTimeout"), s.TCPConnectTimeout);
}

} // namespace ornivel
