/*
 * Turns a byte stream into checked frames, one byte at a time, and renders them as text. Feed
 * sends each byte through Step, whose state decides who takes it: StartCommand picks the kind from
 * the byte after 0x10, BodyByte unescapes and collects the rest, and EmitFrame has CheckData test
 * the finished data. The state and the buffers outlive a call, so a frame may arrive split over
 * several Feed calls. The caller has to report pauses through Quiet and the end of the connection
 * through Finish, since bytes alone cannot settle a pending 0x10 0x40.
 */
#include "boardsim/FrameParser.h"

#include "link/ByteStream.h"
#include "link/Protocol.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/CodePage.h"
#include "messages/TaggedText.h"

namespace ornivel {
namespace {

// Seven BCD fields and a check byte.
constexpr qsizetype kClockDataBytes = 8;
constexpr qsizetype kBrightnessDataBytes = 2;
constexpr qsizetype kBlueToothFieldBytes = kBlueToothFieldChars + 2;
constexpr qsizetype kBlueToothDataBytes = 2 * kBlueToothFieldBytes + 1;

QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

const char* KindName(BoardFrame::Kind kind) {
    switch (kind) {
    case BoardFrame::Kind::Text:
        return "text";
    case BoardFrame::Kind::Read:
        return "read";
    case BoardFrame::Kind::Time:
        return "time";
    case BoardFrame::Kind::Brightness:
        return "brightness";
    case BoardFrame::Kind::BlueTooth:
        return "bluetooth";
    case BoardFrame::Kind::Malformed:
        break;
    }
    return "malformed";
}

// Both halves must be decimal digits: 0x59 passes, 0x5A fails on its low half.
bool IsBcd(std::uint8_t b) {
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

// A name or password field: n bytes, CR LF, kBlueToothFieldChars - n zero bytes.
bool IsBlueToothField(QByteArrayView field) {
    qsizetype zeros = 0;
    while (zeros < field.size() && field[field.size() - 1 - zeros] == '\0')
        ++zeros;
    // The zeros at the end tell where the text must stop. An empty text leaves
    // kBlueToothFieldChars zeros, so n is 0 and CR LF must come first. A field of nothing but
    // zeros gives n = -2, which is rejected before field[n] is read.
    const qsizetype n = kBlueToothFieldChars - zeros;
    return n >= 0 && field[n] == '\r' && field[n + 1] == '\n';
}

// Empty when the data of a finished frame is as the kind requires, else what is wrong.
QString CheckData(BoardFrame::Kind kind, const QByteArray& d) {
    const auto at = [&](qsizetype i) { return std::uint8_t(d[i]); };
    const auto wrongSize = [&](const char* what, qsizetype want) {
        return QStringLiteral("%1 frame with %2 data bytes instead of %3")
            .arg(QLatin1String(what))
            .arg(d.size())
            .arg(want);
    };
    // Each case with data tests the size first, so the indexes after it are in range.
    switch (kind) {
    case BoardFrame::Kind::Time: {
        if (d.size() != kClockDataBytes)
            return wrongSize("clock", kClockDataBytes);
        std::uint8_t check = kCheckSeed;
        for (qsizetype i = 0; i < kClockDataBytes - 1; ++i) {
            if (!IsBcd(at(i)))
                return QStringLiteral("clock field %1 is not BCD").arg(i + 1);
            check ^= at(i);
        }
        if (check != at(kClockDataBytes - 1))
            return QStringLiteral("clock check byte %1 instead of %2")
                .arg(Hex(d.right(1)), Hex(QByteArray(1, char(check))));
        return {};
    }
    case BoardFrame::Kind::Brightness:
        if (d.size() != kBrightnessDataBytes)
            return wrongSize("brightness", kBrightnessDataBytes);
        if (at(1) != (at(0) ^ kCheckSeed))
            return QStringLiteral("brightness check copy does not match");
        return {};
    case BoardFrame::Kind::BlueTooth:
        if (d.size() != kBlueToothDataBytes)
            return wrongSize("bluetooth", kBlueToothDataBytes);
        if (!IsBlueToothField(QByteArrayView(d).first(kBlueToothFieldBytes)))
            return QStringLiteral("bluetooth name field is not text, CR LF, zeros");
        if (!IsBlueToothField(QByteArrayView(d).sliced(kBlueToothFieldBytes, kBlueToothFieldBytes)))
            return QStringLiteral("bluetooth password field is not text, CR LF, zeros");
        if (at(kBlueToothDataBytes - 1) > 1)
            return QStringLiteral("bluetooth visibility flag is not 0 or 1");
        return {};
    case BoardFrame::Kind::Text:
    case BoardFrame::Kind::Read:
    case BoardFrame::Kind::Malformed:
        break;
    }
    return {};
}

} // namespace

// The body must be unescaped, as BoardFrame::data holds it; the escaping is added here.
QByteArray TextReplyFrame(int address, const QByteArray& body) {
    BufferSink reply;
    PutFrameStart(reply);
    reply.PutByteEsc(std::uint8_t(kTextFrameBase + address));
    for (const char b : body)
        reply.PutByteEsc(std::uint8_t(b));
    PutFrameEnd(reply);
    return reply.Bytes();
}

QString BoardFrame::Line() const {
    if (kind == Kind::Malformed) {
        if (wire.isEmpty())
            return QStringLiteral("malformed %1").arg(problem);
        // Junk can be long; its start is enough to recognise it.
        constexpr qsizetype kShown = 64;
        const QString shown =
            wire.size() <= kShown
                ? Hex(wire)
                : QStringLiteral("%1 ... (%2 bytes)").arg(Hex(wire.first(kShown))).arg(wire.size());
        return QStringLiteral("malformed %1: %2").arg(problem, shown);
    }
    return QStringLiteral("%1 %2").arg(QLatin1String(KindName(kind)), Hex(wire));
}

QString BoardFrame::Meaning() const {
    // A BCD byte written in hex reads as its two decimal digits.
    const auto bcd = [&](qsizetype i) { return Hex(data.sliced(i, 1)); };
    // The cases below read data at fixed places without testing its size, so a clock, brightness
    // or Bluetooth frame must have passed CheckData.
    switch (kind) {
    case Kind::Text:
        // The message goes in by the last arg call, so a %1 in its text stays as it is.
        return QStringLiteral("Сообщение, адрес %1: %2")
            .arg(address)
            .arg(ToTaggedText(DecodeBoardBody(data)).replace(u'\n', QStringLiteral("\n  ")));
    case Kind::Read:
        return QStringLiteral("Запрос сообщения, адрес %1").arg(address);
    // The fields 05 30 14 xx 17 06 25 read as 17.06.2025 14:30:05; the day of the week, xx, is
    // left out.
    case Kind::Time:
        // Seconds, minutes, hours, day of the week, day, month, year in the century.
        return QStringLiteral("Время: %1.%2.20%3 %4:%5:%6")
            .arg(bcd(4), bcd(5), bcd(6), bcd(2), bcd(1), bcd(0));
    case Kind::Brightness:
        return QStringLiteral("Яркость: %1").arg(std::uint8_t(data[0]));
    case Kind::BlueTooth: {
        QString name;
        // CheckData made sure that the field holds a CR, so the zero padding does not get into the
        // name.
        for (const char b : data.first(kBlueToothFieldBytes)) {
            if (b == '\r')
                break;
            name += QChar(codepage::AnsiToUnicode(std::uint8_t(b)));
        }
        return QStringLiteral("BlueTooth: имя \"%1\", показывать пароль: %2")
            .arg(name, data.back() ? QStringLiteral("да") : QStringLiteral("нет"));
    }
    case Kind::Malformed:
        break;
    }
    return {};
}

std::vector<BoardFrame> FrameParser::Feed(QByteArrayView bytes) {
    std::vector<BoardFrame> out;
    for (const char c : bytes)
        Step(std::uint8_t(c), out);
    return out;
}

std::vector<BoardFrame> FrameParser::Quiet() {
    std::vector<BoardFrame> out;
    if (WaitingForQuiet()) {
        // EmitRead0 clears the pending pair, so it is put back afterwards: wire_ must open with
        // 0x10 0x40 if a Bluetooth frame follows, and read0Answered_ keeps the same request from
        // being reported twice.
        EmitRead0(out);
        // A host held up between the second and third byte of a Bluetooth frame looks just
        // like this; if the frame goes on, it is still taken as one.
        state_ = State::AfterRead0;
        read0Answered_ = true;
        wire_ = QByteArray(1, char(kDle)) + char(kReadRequestBase);
    }
    FlushStray(out);
    return out;
}

std::vector<BoardFrame> FrameParser::Finish() {
    // Quiet goes first so that a pending 0x10 0x40 becomes a read request. It leaves the state at
    // AfterRead0, which is therefore not counted as a cut-off frame below.
    std::vector<BoardFrame> out = Quiet();
    if (state_ == State::Skip && !skipProblem_.isEmpty())
        EmitMalformed(skipProblem_, out);
    else if (state_ != State::Idle && state_ != State::Skip && state_ != State::AfterRead0)
        EmitMalformed(QStringLiteral("frame cut off"), out);
    wire_.clear();
    data_.clear();
    read0Answered_ = false;
    state_ = State::Idle;
    return out;
}

void FrameParser::FlushStray(std::vector<BoardFrame>& out) {
    if (stray_.isEmpty())
        return;
    BoardFrame f;
    f.wire = stray_;
    f.problem = QStringLiteral("bytes outside a frame");
    out.push_back(std::move(f));
    stray_.clear();
}

// Neither this nor EmitFrame sets state_; the caller decides where parsing goes on.
void FrameParser::EmitMalformed(const QString& problem, std::vector<BoardFrame>& out) {
    BoardFrame f;
    f.wire = wire_;
    f.problem = problem;
    out.push_back(std::move(f));
    wire_.clear();
    data_.clear();
}

void FrameParser::EmitRead0(std::vector<BoardFrame>& out) {
    BoardFrame f;
    f.kind = BoardFrame::Kind::Read;
    f.address = 0;
    f.wire = wire_.first(2);
    out.push_back(std::move(f));
    wire_.clear();
    state_ = State::Idle;
    read0Answered_ = false;
}

void FrameParser::EmitFrame(std::vector<BoardFrame>& out) {
    const QString problem = CheckData(kind_, data_);
    if (!problem.isEmpty()) {
        EmitMalformed(problem, out);
        return;
    }
    BoardFrame f;
    f.kind = kind_;
    f.address = address_;
    f.wire = std::move(wire_);
    f.data = std::move(data_);
    out.push_back(std::move(f));
    wire_.clear();
    data_.clear();
}

// wire_ is kept, since it already holds the two opening bytes. The fresh unescaper forgets
// whatever the frame before left half read.
void FrameParser::BeginBody(BoardFrame::Kind kind, int address) {
    kind_ = kind;
    address_ = address;
    data_.clear();
    unescaper_ = {};
    state_ = State::Body;
}

// Expects wire_ to hold 0x10 and the command. A read request for address 1 or higher is complete
// with these two bytes, so 0x10 0x43 is reported at once as a read of address 3.
void FrameParser::StartCommand(std::uint8_t command, std::vector<BoardFrame>& out) {
    if (command >= kTextFrameBase && command <= kTextFrameBase + kMaxAddress) {
        BeginBody(BoardFrame::Kind::Text, command - kTextFrameBase);
    } else if (command > kReadRequestBase && command <= kReadRequestBase + kMaxAddress) {
        BoardFrame f;
        f.kind = BoardFrame::Kind::Read;
        f.address = command - kReadRequestBase;
        f.wire = wire_;
        out.push_back(std::move(f));
        wire_.clear();
        state_ = State::Idle;
    } else if (command == kReadRequestBase) { // also the Bluetooth command
        state_ = State::AfterRead0;
    } else if (command == kClockCommand) {
        BeginBody(BoardFrame::Kind::Time);
    } else if (command == kBrightnessCommand) {
        BeginBody(BoardFrame::Kind::Brightness);
    } else if (command == kFrameEnd) {
        EmitMalformed(QStringLiteral("end mark outside a frame"), out);
        state_ = State::Idle;
    } else {
        skipProblem_ = QStringLiteral("unknown command %1").arg(Hex(QByteArray(1, char(command))));
        unescaper_ = {};
        state_ = State::Skip;
    }
}

void FrameParser::BodyByte(std::uint8_t b, std::vector<BoardFrame>& out) {
    const BodyUnescaper::Step step = unescaper_.Feed(b);
    // The 0x10 went into wire_ with the call before but belongs to the new frame, so it is taken
    // off the old one. When 0x10 0x43 turns up inside a text frame, the text is reported as cut
    // off and a read of address 3 follows.
    if (step.event == BodyUnescaper::Event::Data && step.stray) {
        // 0x10 and a byte that is neither 0x10 nor the end: a new frame begins there.
        wire_.chop(1);
        if (state_ == State::Body)
            EmitMalformed(QStringLiteral("frame cut off by a new frame"), out);
        else if (!skipProblem_.isEmpty())
            EmitMalformed(skipProblem_, out);
        wire_ = QByteArray(1, char(kDle)) + char(b);
        StartCommand(b, out);
        return;
    }
    wire_.append(char(b));
    if (step.event == BodyUnescaper::Event::End) {
        if (state_ == State::Body)
            EmitFrame(out);
        else if (!skipProblem_.isEmpty())
            EmitMalformed(skipProblem_, out);
        wire_.clear();
        state_ = State::Idle;
        return;
    }
    // A skipped frame is unescaped only to find its end; its data is not collected.
    if (step.event != BodyUnescaper::Event::Data || state_ != State::Body)
        return;
    data_.append(char(step.byte));
    // 65536 data bytes still pass, the next one does not. The empty skipProblem_ keeps the rest of
    // the frame from being reported again, and the unescaper carries on where it is to find the
    // end mark.
    if (data_.size() > kMaxDataBytes) {
        EmitMalformed(QStringLiteral("frame longer than %1 bytes").arg(kMaxDataBytes), out);
        skipProblem_.clear();
        state_ = State::Skip;
    }
}

void FrameParser::Step(std::uint8_t b, std::vector<BoardFrame>& out) {
    switch (state_) {
    case State::Idle:
        if (b != kDle) {
            stray_.append(char(b));
            // Junk without a 0x10 is reported in pieces, so stray_ cannot grow without limit.
            if (stray_.size() > kMaxDataBytes)
                FlushStray(out);
            return;
        }
        // The stray bytes came first, so they are reported ahead of the frame that opens now.
        FlushStray(out);
        wire_ = QByteArray(1, char(b));
        state_ = State::Command;
        return;
    case State::Command:
        wire_.append(char(b));
        StartCommand(b, out);
        return;
    case State::AfterRead0:
        // This 0x10 may belong to the body or open a new frame, so it stays out of wire_ until the
        // next byte tells.
        if (b == kDle) {
            state_ = State::AfterRead0Dle;
            return;
        }
        read0Answered_ = false;
        BeginBody(BoardFrame::Kind::BlueTooth);
        BodyByte(b, out);
        return;
    case State::AfterRead0Dle:
        // Here the 0x10 belongs to a Bluetooth body, so it is fed ahead of b. An end mark right
        // after 0x10 0x40 makes a Bluetooth frame without data, which CheckData turns down for its
        // size.
        if (b == kDle || b == kFrameEnd) {
            read0Answered_ = false;
            BeginBody(BoardFrame::Kind::BlueTooth);
            BodyByte(kDle, out);
            BodyByte(b, out);
            return;
        }
        // A new frame opens, so the pair before it stood alone: 0x10 0x40 0x10 0x43 gives a read
        // of address 0, then one of address 3. If Quiet has reported the first already, only the
        // second follows.
        if (read0Answered_)
            read0Answered_ = false;
        else
            EmitRead0(out);
        wire_ = QByteArray(1, char(kDle)) + char(b);
        StartCommand(b, out);
        return;
    case State::Body:
    case State::Skip:
        BodyByte(b, out);
        return;
    }
}

} // namespace ornivel
