/*
 * Turns an "emulate" command line into checked options, then plays them frame by frame and writes
 * pictures. Parsing ends before playing starts, so a bad option or an unreadable message stops the
 * command before an output is opened. One class wraps each board height behind a common interface,
 * so the play loop need not know which engine runs. The loop's frame counter also drives the
 * emulated clock, which makes a run with a fixed start time independent of how fast the computer
 * is. Errors leave as exceptions, and a text file appears only after the last step succeeds.
 */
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

// Used both in the command's own help and in its row of the command table, so the two read alike.
const QString kEmulateSummary =
    QStringLiteral("play a message on the board emulator and show its LEDs");

// One board emulator as the command sees it: drawn frames and the LEDs after them.
class Player {
public:
    // MakePlayer hands out the derived players as Player pointers, so deleting one goes through
    // this destructor.
    virtual ~Player() = default;
    virtual bool Frame() = 0; // true when a frame was drawn
    virtual LedPicture Picture() const = 0;
};

// The 8-dot board. Its message is first converted to board form, which can shorten it, and its
// warnings are printed before the run exists.
class Player8 : public Player {
public:
    Player8(const EmulateOptions& o, Clock clock)
        : run_(Capture(o), o.width, o.boardType, o.lines, std::move(clock)) {
        // Started here so that callers need no separate step: the first Frame() already plays.
        run_.Start();
    }
    bool Frame() override { return run_.Frame(); }
    LedPicture Picture() const override { return run_.Picture(); }

private:
    // Static because it runs in the initializer list, before run_ is built. It warns on the
    // standard error, which keeps the pictures on the standard output free of other text.
    static CapturedMessage Capture(const EmulateOptions& o) {
        CapturedMessage captured = LoadMessage(o.message, o.boardType);
        // A message that is too long is no failure: what fits is still played.
        if (captured.truncated)
            std::fprintf(stderr,
                         "ornivel-cli emulate: the message is longer than %d bytes in "
                         "board form; its tail is left out\n",
                         kCapturedMessageCapacity);
        const int shown = EmulatorRun8::ShownWidth(o.width);
        if (shown != o.width)
            std::fprintf(stderr,
                         "ornivel-cli emulate: a board 8 dots high shows whole bytes of its "
                         "width: %d of its %d dots\n",
                         shown, o.width);
        return captured;
    }

    EmulatorRun8 run_;
};

// Every pass of the 16-row frame loop counts as a frame.
class Player16 : public Player {
public:
    Player16(const EmulateOptions& o, Clock clock)
        : player_(o.message, o.width, std::move(clock)) {}
    // The result is true even when the pass redraws nothing. The play loop treats false as a
    // failure, and its clock moves on only with counted frames.
    bool Frame() override {
        player_.Frame();
        return true;
    }
    LedPicture Picture() const override { return player_.Picture(); }

private:
    Emulate16Player player_;
};

// The engine for a board height.
std::unique_ptr<Player> MakePlayer(const EmulateOptions& o, Clock clock) {
    // Any height but 8 gets the 16-row engine. The parser lets only 8 and 16 through, so code that
    // fills EmulateOptions itself must keep to those two.
    if (o.height == 8)
        return std::make_unique<Player8>(o, std::move(clock));
    return std::make_unique<Player16>(o, std::move(clock));
}

Message ReadMessage(const CommandLine& parser) {
    const QStringList files = parser.positionalArguments();
    // The two sides are equal when both sources are given (true, true) or neither is (false,
    // false), so one comparison refuses both cases. The size test then refuses a second file.
    if (parser.isSet(QStringLiteral("text")) == !files.isEmpty() || files.size() > 1)
        throw UsageError(QStringLiteral("give the message either with --text or as one FILE"));
    if (parser.isSet(QStringLiteral("text"))) {
        try {
            return ParseTaggedText(parser.value(QStringLiteral("text")));
        } catch (const TaggedTextError& e) {
            // A tag error typed on the command line is a usage error; the same error inside a
            // file, below, is a Failure that names the file.
            throw UsageError(QStringLiteral("--text: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(files.first(), file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this check a half-read file
    // would be played as a shorter message.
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
    // With zoom 4 a cell is 8 pixels, so a board of 128 by 16 dots becomes an image of 1024 by
    // 128.
    const int cell = 2 * zoom;
    QImage image(picture.columns * cell, picture.rows * cell, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default pen would add an outline around each LED.
    painter.setPen(Qt::NoPen);
    const QColor lit(255, 0, 0);
    const QColor dark(51, 51, 51);
    for (int r = 0; r < picture.rows; ++r) {
        for (int c = 0; c < picture.columns; ++c) {
            painter.setBrush(picture.At(r, c) ? lit : dark);
            // drawEllipse takes radii, so zoom / 2.0 gives a point zoom pixels across. At zoom 4,
            // column 0 is centred on pixel 4 with radius 2. The division must stay in floating
            // point: at zoom 1 the radius is 0.5, which whole numbers would turn into 0.
            painter.drawEllipse(QPointF((c + 0.5) * cell, (r + 0.5) * cell), zoom / 2.0,
                                zoom / 2.0);
        }
    }
    return image;
}

// QSaveFile writes to a temporary file and replaces the target in commit(). The conditions run in
// order, so when opening or writing fails commit() is skipped and a file already at the path stays
// as it was.
void WriteFile(const QString& path, const std::function<bool(QSaveFile&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// out.png and frame 40 of up to 500 -> out-040.png
QString NumberedPath(const QString& path, long long frame, long long lastFrame) {
    const QFileInfo info(path);
    // Padding to the digits of the last frame gives the names of one run equal length, so sorting
    // by name also sorts by frame.
    const QString number =
        QString::number(frame).rightJustified(QString::number(lastFrame).size(), u'0');
    // Only the last suffix is split off: a.b.png becomes a.b-040.png, and a name without a suffix
    // gets no dot, so out becomes out-040.
    const QString name = info.completeBaseName() + u'-' + number +
                         (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
    return info.dir().filePath(name);
}

// The defaults and ranges here are only help text. The values that count are in
// ParseEmulateOptions, so a change to either belongs in both.
void AddEmulateOptions(CommandLine& parser) {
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
    // This describes the argument for the help; ReadMessage checks how many files were given.
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Tagged text file."));
}

// An 8-row board takes the whole bytes of its width (EmulatorRun8::ShownWidth), and at least two;
// a 16-row board any width its engine serves.
void CheckWidth(const EmulateOptions& o) {
    // The limits of the 8-row engine are in bytes, 8 dots each, so its least width of two bytes is
    // 16 dots.
    if (o.height == 8 &&
        (o.width < 8 * EmulatorRun8::kMinWidthBytes || o.width > 8 * EmulatorRun8::kMaxWidthBytes))
        throw UsageError(QStringLiteral("--width must be from %1 to %2 dots for 8 rows")
                             .arg(8 * EmulatorRun8::kMinWidthBytes)
                             .arg(8 * EmulatorRun8::kMaxWidthBytes));
    if (o.height == 16 &&
        (o.width < StringEmu16Engine::kMinWidth || o.width > StringEmu16Engine::kMaxWidth))
        throw UsageError(QStringLiteral("--width must be from %1 to %2 dots for 16 rows")
                             .arg(StringEmu16Engine::kMinWidth)
                             .arg(StringEmu16Engine::kMaxWidth));
}

// Where the pictures go: ASCII pictures as each is made, to the standard output or to a file
// that replaces FILE only once the whole run is written (memory stays at one picture); PNG
// pictures each to its own file.
class PictureWriter {
public:
    // Opens the text file at once, so a path that cannot be written fails before the first frame
    // is played. For PNG pictures and the standard output textFile_ stays null, which the other
    // methods test.
    explicit PictureWriter(const EmulateOptions& o)
        : options_(o) {
        if (o.png || o.output.isEmpty())
            return;
        textFile_ = std::make_unique<QSaveFile>(o.output);
        if (!textFile_->open(QIODevice::WriteOnly))
            throw Failure(
                QStringLiteral("cannot write %1: %2").arg(o.output, textFile_->errorString()));
    }

    void Show(const LedPicture& picture, long long frame, bool numbered) {
        if (options_.png) {
            const QImage image = DrawLeds(picture, options_.zoom);
            // The number of frames asked for, not the current frame, sets the padding of the file
            // name. Without numbering the picture goes to the output path itself.
            WriteFile(numbered ? NumberedPath(options_.output, frame, options_.frames)
                               : options_.output,
                      [&](QSaveFile& f) { return image.save(&f, "PNG"); });
            return;
        }
        QByteArray text;
        if (numbered)
            text += "frame " + QByteArray::number(frame) + '\n';
        text += AsciiArt(picture).toLatin1();
        WriteText(text);
    }

    // To be called once, after the last Show(). Without the commit QSaveFile drops what was
    // written, so a run that ends in an exception leaves an earlier FILE untouched.
    void Finish() {
        if (textFile_ && !textFile_->commit())
            throw Failure(QStringLiteral("cannot write %1: %2")
                              .arg(options_.output, textFile_->errorString()));
        // Text for the standard output may still sit in the buffer, so a full disk or a closed
        // pipe may show up only at this flush.
        if (!textFile_ && std::fflush(stdout) != 0)
            throw Failure(QStringLiteral("cannot write to the standard output"));
    }

private:
    void WriteText(const QByteArray& bytes) {
        if (textFile_) {
            if (textFile_->write(bytes) != bytes.size())
                throw Failure(QStringLiteral("cannot write %1: %2")
                                  .arg(options_.output, textFile_->errorString()));
        } else if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) !=
                   std::size_t(bytes.size())) {
            throw Failure(QStringLiteral("cannot write to the standard output"));
        }
    }

    // Held by reference, so the options must outlive the writer.
    const EmulateOptions& options_;
    std::unique_ptr<QSaveFile> textFile_;
};

} // namespace

// The other options are checked before the message is read, so a mistake in them is reported
// without opening the file. The width limits for the chosen height come last.
std::optional<EmulateOptions> ParseEmulateOptions(const QStringList& args) {
    CommandLine parser(kEmulateSummary,
                       QStringLiteral("Plays the message from \"Старт\": one text line per dot "
                                      "row, '#' lit and '.' dark, or PNG pictures."));
    AddEmulateOptions(parser);
    if (!parser.Parse(args))
        return std::nullopt;

    EmulateOptions o;
    if (!parser.isSet(QStringLiteral("height")))
        throw UsageError(QStringLiteral("--height is required"));
    o.height = OneOf(QStringLiteral("--height"), parser.value(QStringLiteral("height")), {8, 16});
    // This wide range only bounds the number; CheckWidth applies the limits of the chosen height.
    o.width = parser.NumberOr(QStringLiteral("width"), 128, 1, 1 << 16);
    if (o.height == 16)
        for (const QString& name : {QStringLiteral("type"), QStringLiteral("lines")})
            if (parser.isSet(name))
                throw UsageError(
                    QStringLiteral("--%1 is for boards 8 dots high; a 16-dot board is one "
                                   "running line or two lines set by its codes")
                        .arg(name));
    o.boardType = parser.NumberOr(QStringLiteral("type"), kRunningString, 0, 1);
    o.lines = parser.NumberOr(QStringLiteral("lines"), 1, 1, EmulatorRun8::kMaxRows);
    if (o.lines > 1 && o.boardType != kTextScreen)
        throw UsageError(QStringLiteral("--lines needs a text screen (--type 1)"));
    o.frames = parser.NumberOr(QStringLiteral("frames"), 50, 1, 100'000'000);
    // The default 0 lies outside the range a user may give, so it can stand for "not given" in
    // PlayEmulation.
    o.every = parser.NumberOr(QStringLiteral("every"), 0, 1, 100'000'000);
    o.zoom = parser.NumberOr(QStringLiteral("zoom"), 4, 1, 8);
    const QString format = parser.value(QStringLiteral("format"));
    // An empty value, as when the option is absent, means ascii.
    if (!format.isEmpty() && format != u"ascii" && format != u"png")
        throw UsageError(QStringLiteral("--format must be ascii or png"));
    o.png = format == u"png";
    o.output = parser.value(QStringLiteral("output"));
    if (o.png && o.output.isEmpty())
        throw UsageError(QStringLiteral("--format png needs -o FILE"));
    // The time is read once. Later frames are counted from it, not from the computer's clock.
    o.start = QDateTime::currentDateTime();
    if (parser.isSet(QStringLiteral("at"))) {
        // A time without an offset is taken as local time, and text that does not parse gives an
        // invalid QDateTime.
        o.start = QDateTime::fromString(parser.value(QStringLiteral("at")), Qt::ISODate);
        if (!o.start.isValid())
            throw UsageError(QStringLiteral("--at must look like 2024-12-25T09:05:00"));
    }
    o.message = ReadMessage(parser);
    CheckWidth(o);
    return o;
}

void PlayEmulation(const EmulateOptions& options) {
    // Frames finished so far. The clock below reads this variable by reference, so it must be
    // declared before the player and outlive it. During the first frame it is 0 and the clock
    // shows the start; during the third it is 2, which is 30 ms later on a 16-dot board.
    long long drawn = 0;
    const int frameMs = options.height == 16 ? StringEmu16Engine::kFrameMilliseconds
                                             : EmulatorRun8::kFrameMilliseconds;
    const std::unique_ptr<Player> player =
        MakePlayer(options, [&] { return options.start.addMSecs(drawn * frameMs); });
    PictureWriter writer(options);
    while (drawn < options.frames) {
        if (!player->Frame())
            throw Failure(QStringLiteral("the emulator drew no frame"));
        // Counted before the picture is shown, so frames are numbered from 1. With --every 20 and
        // 50 frames, pictures 20 and 40 are shown and the last frame is not.
        ++drawn;
        if (options.every > 0 && drawn % options.every == 0)
            writer.Show(player->Picture(), drawn, true);
    }
    // Without --every only the state after the last frame is shown, with no number in the text or
    // the file name.
    if (options.every == 0)
        writer.Show(player->Picture(), drawn, false);
    writer.Finish();
}

namespace {

int RunEmulate(const QStringList& args) {
    // No options means that help was asked for, which counts as success.
    const std::optional<EmulateOptions> options = ParseEmulateOptions(args);
    if (options)
        PlayEmulation(*options);
    return kExitOk;
}

} // namespace

void RegisterEmulateCommands(CommandTable& table) {
    table.push_back({QStringLiteral("emulate"), kEmulateSummary, RunEmulate});
}

} // namespace ornivel
