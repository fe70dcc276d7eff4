#include "cli/EmulateCommand.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>
#include <functional>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/Emulate16.h"
#include "emulator/CapturedMessage.h"
#include "emulator/EmulatorRun8.h"
#include "emulator/LedPicture.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

namespace ornivel {
namespace {

const QString kEmulateSummary =
    QStringLiteral("play a message on the board emulator and show its LEDs");

struct PlayOptions {
    int height = 8;
    int widthDots = 128;
    int boardType = kRunningString;
    int lines = 1;
    Message message;
    Clock clock;
};

// One board emulator as the command sees it: drawn frames and the LEDs after them.
class Player {
public:
    virtual ~Player() = default;
    virtual bool Frame() = 0; // true when a frame was drawn
    virtual LedPicture Picture() const = 0;
};

class Player8 : public Player {
public:
    explicit Player8(const PlayOptions& o)
        : run_(Capture(o), o.widthDots / 8, o.boardType, o.lines, o.clock) {
        run_.Start();
    }
    bool Frame() override { return run_.Frame(); }
    LedPicture Picture() const override { return run_.Picture(); }

private:
    static CapturedMessage Capture(const PlayOptions& o) {
        if (o.widthDots % 8 != 0 || o.widthDots < 8 * EmulatorRun8::kMinWidthBytes ||
            o.widthDots > 8 * EmulatorRun8::kMaxWidthBytes)
            throw UsageError(QStringLiteral("--width must be a multiple of 8 from %1 to %2")
                                 .arg(8 * EmulatorRun8::kMinWidthBytes)
                                 .arg(8 * EmulatorRun8::kMaxWidthBytes));
        CapturedMessage captured = LoadMessage(o.message, o.boardType);
        if (captured.truncated)
            std::fprintf(stderr,
                         "ornivel-cli emulate: the message is longer than %d bytes in "
                         "board form; its tail is left out\n",
                         kCapturedMessageCapacity);
        return captured;
    }

    EmulatorRun8 run_;
};

// Every pass of the 16-row frame loop counts as a frame.
class Player16 : public Player {
public:
    explicit Player16(const PlayOptions& o)
        : player_(o.message, o.widthDots, o.clock) {}
    bool Frame() override {
        player_.Frame();
        return true;
    }
    LedPicture Picture() const override { return player_.Picture(); }

private:
    Emulate16Player player_;
};

// The engine for a board height.
std::unique_ptr<Player> MakePlayer(const PlayOptions& o) {
    if (o.height == 8)
        return std::make_unique<Player8>(o);
    return std::make_unique<Player16>(o);
}

Message ReadMessage(const CommandLine& parser) {
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("text")) == !files.isEmpty() || files.size() > 1)
        throw UsageError(QStringLiteral("give the message either with --text or as one FILE"));
    if (parser.isSet(QStringLiteral("text"))) {
        try {
            return ParseTaggedText(parser.value(QStringLiteral("text")));
        } catch (const TaggedTextError& e) {
            throw UsageError(QStringLiteral("--text: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(files.first(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("cannot read %1: %2").arg(files.first(), file.errorString()));
    try {
        return ParseTaggedText(bytes);
    } catch (const TaggedTextError& e) {
        throw Failure(QStringLiteral("%1: %2").arg(files.first(), QString::fromUtf8(e.what())));
    }
}

// Round LEDs as the emulator window draws them: a point of `zoom` pixels in a cell of twice that.
QImage DrawLeds(const LedPicture& picture, int zoom) {
    const int cell = 2 * zoom;
    QImage image(picture.columns * cell, picture.rows * cell, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor lit(255, 0, 0);
    const QColor dark(51, 51, 51);
    for (int r = 0; r < picture.rows; ++r) {
        for (int c = 0; c < picture.columns; ++c) {
            painter.setBrush(picture.At(r, c) ? lit : dark);
            painter.drawEllipse(QPointF((c + 0.5) * cell, (r + 0.5) * cell), zoom / 2.0,
                                zoom / 2.0);
        }
    }
    return image;
}

void WriteFile(const QString& path, const std::function<bool(QSaveFile&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// out.png and frame 40 of up to 500 -> out-040.png
QString NumberedPath(const QString& path, long long frame, long long lastFrame) {
    const QFileInfo info(path);
    const QString number =
        QString::number(frame).rightJustified(QString::number(lastFrame).size(), u'0');
    const QString name = info.completeBaseName() + u'-' + number +
                         (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
    return info.dir().filePath(name);
}

int RunEmulate(const QStringList& args) {
    CommandLine parser(kEmulateSummary,
                       QStringLiteral("Plays the message from \"Старт\": one text line per dot "
                                      "row, '#' lit and '.' dark, or PNG pictures."));
    parser.addOptions({
        {QStringLiteral("height"), QStringLiteral("Board height in dots, 8 or 16."),
         QStringLiteral("H")},
        {QStringLiteral("width"), QStringLiteral("Board width in dots (default 128)."),
         QStringLiteral("W")},
        {QStringLiteral("type"),
         QStringLiteral("8 dots only: 0 running string (default), 1 text screen."),
         QStringLiteral("T")},
        {QStringLiteral("lines"),
         QStringLiteral("8 dots only: lines of a text screen, 1..10 (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("frames"),
         QStringLiteral("Frames to play (default 50): drawn frames for 8 dots, passes of the "
                        "15 ms frame loop for 16 dots."),
         QStringLiteral("N")},
        {QStringLiteral("every"),
         QStringLiteral("Show every K-th frame, each after a line \"frame N\"."),
         QStringLiteral("K")},
        {QStringLiteral("at"),
         QStringLiteral("Clock at the start, YYYY-MM-DDTHH:MM:SS (default now); it runs 20 ms "
                        "per frame (15 ms for 16 dots)."),
         QStringLiteral("TIME")},
        {QStringLiteral("format"), QStringLiteral("ascii (default) or png."),
         QStringLiteral("FORMAT")},
        {QStringLiteral("zoom"), QStringLiteral("PNG LED size in pixels, 1..8 (default 4)."),
         QStringLiteral("Z")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("Write to FILE (png: needed; with --every one file per frame)."),
         QStringLiteral("FILE")},
        {QStringLiteral("text"), QStringLiteral("The message as tagged text."),
         QStringLiteral("TAGGED")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Tagged text file."));
    if (!parser.Parse(args))
        return kExitOk;

    PlayOptions options;
    if (!parser.isSet(QStringLiteral("height")))
        throw UsageError(QStringLiteral("--height is required"));
    options.height =
        OneOf(QStringLiteral("--height"), parser.value(QStringLiteral("height")), {8, 16});
    options.widthDots = parser.NumberOr(QStringLiteral("width"), 128, 1, 1 << 16);
    if (options.height == 16)
        for (const QString& name : {QStringLiteral("type"), QStringLiteral("lines")})
            if (parser.isSet(name))
                throw UsageError(
                    QStringLiteral("--%1 is for boards 8 dots high; a 16-dot board is one "
                                   "running line or two lines set by its codes")
                        .arg(name));
    options.boardType = parser.NumberOr(QStringLiteral("type"), kRunningString, 0, 1);
    options.lines = parser.NumberOr(QStringLiteral("lines"), 1, 1, EmulatorRun8::kMaxRows);
    if (options.lines > 1 && options.boardType != kTextScreen)
        throw UsageError(QStringLiteral("--lines needs a text screen (--type 1)"));
    const int frames = parser.NumberOr(QStringLiteral("frames"), 50, 1, 100'000'000);
    const int every = parser.NumberOr(QStringLiteral("every"), 0, 1, 100'000'000);
    const int zoom = parser.NumberOr(QStringLiteral("zoom"), 4, 1, 8);
    const QString format = parser.value(QStringLiteral("format")).isEmpty()
                               ? QStringLiteral("ascii")
                               : parser.value(QStringLiteral("format"));
    if (format != u"ascii" && format != u"png")
        throw UsageError(QStringLiteral("--format must be ascii or png"));
    const QString output = parser.value(QStringLiteral("output"));
    if (format == u"png" && output.isEmpty())
        throw UsageError(QStringLiteral("--format png needs -o FILE"));
    QDateTime start = QDateTime::currentDateTime();
    if (parser.isSet(QStringLiteral("at"))) {
        start = QDateTime::fromString(parser.value(QStringLiteral("at")), Qt::ISODate);
        if (!start.isValid())
            throw UsageError(QStringLiteral("--at must look like 2024-12-25T09:05:00"));
    }
    options.message = ReadMessage(parser);
    long long drawn = 0;
    options.clock = [&] {
        return start.addMSecs(drawn * (options.height == 16 ? Emulate16Player::kFrameMilliseconds
                                                            : EmulatorRun8::kFrameMilliseconds));
    };

    const std::unique_ptr<Player> player = MakePlayer(options);
    // ASCII pictures go out as each is made, to the standard output or to a file that replaces
    // FILE only once the whole run is written; memory stays at one picture.
    std::unique_ptr<QSaveFile> textFile;
    if (format == u"ascii" && !output.isEmpty()) {
        textFile = std::make_unique<QSaveFile>(output);
        if (!textFile->open(QIODevice::WriteOnly))
            throw Failure(
                QStringLiteral("cannot write %1: %2").arg(output, textFile->errorString()));
    }
    const auto writeText = [&](const QByteArray& bytes) {
        if (textFile) {
            if (textFile->write(bytes) != bytes.size())
                throw Failure(
                    QStringLiteral("cannot write %1: %2").arg(output, textFile->errorString()));
        } else if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) !=
                   std::size_t(bytes.size())) {
            throw Failure(QStringLiteral("cannot write to the standard output"));
        }
    };
    const auto show = [&](long long frame, bool numbered) {
        const LedPicture picture = player->Picture();
        if (format == u"png") {
            const QImage image = DrawLeds(picture, zoom);
            WriteFile(numbered ? NumberedPath(output, frame, frames) : output,
                      [&](QSaveFile& f) { return image.save(&f, "PNG"); });
            return;
        }
        QByteArray text;
        if (numbered)
            text += "frame " + QByteArray::number(frame) + '\n';
        text += AsciiArt(picture).toLatin1();
        writeText(text);
    };
    while (drawn < frames) {
        if (!player->Frame())
            throw Failure(QStringLiteral("the emulator drew no frame"));
        ++drawn;
        if (every > 0 && drawn % every == 0)
            show(drawn, true);
    }
    if (every == 0)
        show(drawn, false);
    if (textFile && !textFile->commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(output, textFile->errorString()));
    if (!textFile && std::fflush(stdout) != 0)
        throw Failure(QStringLiteral("cannot write to the standard output"));
    return kExitOk;
}

} // namespace

void RegisterEmulateCommands(CommandTable& table) {
    table.push_back({QStringLiteral("emulate"), kEmulateSummary, RunEmulate});
}

} // namespace ornivel
