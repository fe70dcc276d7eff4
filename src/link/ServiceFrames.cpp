/*
 * Builds each service frame in a fixed byte order between PutFrameStart and PutFrameEnd. Field
 * values pass through PutByteEsc, and check bytes are worked out from the values before escaping.
 */
#include "link/ServiceFrames.h"

#include <array>

#include "messages/CodePage.h"

namespace ornivel {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// Writes a field of fixed length, kBlueToothFieldChars + 2 bytes before escaping: the text, CR LF,
// then zeros for the unused characters.
void PutBlueToothField(ByteSink& out, const QString& text) {
    // Counted in characters: a surrogate pair is one character, and one replacement byte.
    const QList<uint> cut = text.toUcs4().mid(0, kBlueToothFieldChars);
    // Code points above 0xFFFF are caught before the cast, which would cut 0x1F600 to 0xF600, a
    // different character.
    for (const uint c : cut)
        out.PutByteEsc(c > 0xFFFF ? codepage::kReplacementByte
                                  : codepage::UnicodeToAnsi(char16_t(c)));
    out.PutByteEsc(kCr);
    out.PutByteEsc(kLf);
    for (qsizetype i = cut.size(); i < kBlueToothFieldChars; ++i)
        out.PutByteEsc(0x00);
}

} // namespace

// Puts the tens in the high four bits and the units in the low four: 59 gives 5 * 16 + 9 = 0x59.
// Above 99 the digits stop being decimal; 100 gives 0xA0.
std::uint8_t ToBcd(std::uint8_t v) {
    const int tens = (v / 10) % 16;
    return std::uint8_t(tens * 16 + (v - tens * 10) % 16);
}

void SendTime(ByteSink& out, const QDateTime& localTime) {
    const QTime time = localTime.time();
    const QDate date = localTime.date();
    // Qt counts Monday as 1 and Sunday as 7; the boards count Sunday as 1 and Saturday as 7.
    const int dayOfWeek = date.dayOfWeek() % 7 + 1;
    // The year goes as its distance from 2000, so 2031 is sent as 0x31.
    const std::array<std::uint8_t, 7> fields = {
        ToBcd(std::uint8_t(time.second())),      ToBcd(std::uint8_t(time.minute())),
        ToBcd(std::uint8_t(time.hour())),        ToBcd(std::uint8_t(dayOfWeek)),
        ToBcd(std::uint8_t(date.day())),         ToBcd(std::uint8_t(date.month())),
        ToBcd(std::uint8_t(date.year() - 2000)),
    };
    std::uint8_t check = kCheckSeed;
    for (const std::uint8_t f : fields)
        check ^= f;

    PutFrameStart(out);
    out.PutByteEsc(kClockCommand);
    for (const std::uint8_t f : fields)
        out.PutByteEsc(f);
    out.PutByteEsc(check);
    PutFrameEnd(out);
}

void SendBrightness(ByteSink& out, std::uint8_t v) {
    PutFrameStart(out);
    out.PutByte(kBrightnessCommand);
    out.PutByteEsc(v);
    // The clock frame's check rule applied to a single field.
    out.PutByteEsc(v ^ kCheckSeed);
    PutFrameEnd(out);
}

void SendBlueTooth(ByteSink& out, const QString& name, const QString& password, std::uint8_t flag) {
    PutFrameStart(out);
    out.PutByte(kBlueToothCommand);
    PutBlueToothField(out, name);
    PutBlueToothField(out, password);
    out.PutByteEsc(flag);
    PutFrameEnd(out);
}

} // namespace ornivel
