/*
 * Converts between a board's fields and the texts and choices of its dialog, then stores the
 * result. ParseBoardForm stops at the first input it cannot accept and reports that one field.
 * AddBoardFromForm and SetupBoardFromForm take fields already converted, work out whether the
 * Bluetooth settings differ, and write the board. They only return that answer; acting on it is
 * left to the caller.
 */
#include "registry/BoardForm.h"

#include "registry/BoardList.h"

namespace ornivel {
namespace {

// A whole decimal number, optionally signed, blanks around it allowed.
std::optional<int> DecimalNumber(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // The flag decides, not the value: toInt also returns 0 for text it rejects and for numbers
    // outside the range of int.
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Both texts go into a single arg call, so a "%1" typed by the operator is shown as it stands and
// not replaced in turn.
BoardFormError NotANumber(BoardFormField field, const char* label, const QString& text) {
    return {
        field,
        QStringLiteral("Поле «%1»: «%2» — не целое число.").arg(QString::fromUtf8(label), text)};
}

} // namespace

BoardFormInput BoardFormOf(const BoardFields& f) {
    BoardFormInput in;
    in.Name = f.Name;
    in.Type = f.Type;
    in.Tcp = f.Mode == kModeTcp;
    in.IPAdress = f.IPAdress;
    in.TCPPort = f.TCPPort ? QString::number(*f.TCPPort) : QString();
    in.ComPort = f.ComPort;
    in.IsUseModem = f.IsUseModem;
    in.IsUseRadio = f.IsUseRadio;
    in.NumberPhone = f.NumberPhone;
    in.Height = f.Height;
    in.Width = QString::number(f.Width);
    in.CountString = QString::number(f.CountString);
    in.IsBlueTooth = f.IsBlueTooth;
    in.NameBlueTooth = f.NameBlueTooth;
    in.PassBlueTooth = f.PassBlueTooth;
    in.IsVisibleb = f.IsVisibleb;
    return in;
}

std::variant<BoardFields, BoardFormError> ParseBoardForm(const BoardFormInput& in) {
    BoardFields f;
    const std::optional<int> width = DecimalNumber(in.Width);
    if (!width)
        return NotANumber(BoardFormField::Width, "Разрешение по горизонтали", in.Width);
    const std::optional<int> lines = DecimalNumber(in.CountString);
    if (!lines)
        return NotANumber(BoardFormField::CountString, "Количество строк", in.CountString);
    // Blank text skips this block and leaves TCPPort without a value; anything else must convert.
    if (!in.TCPPort.trimmed().isEmpty()) {
        f.TCPPort = DecimalNumber(in.TCPPort);
        if (!f.TCPPort)
            return BoardFormError{BoardFormField::TCPPort, TcpPortDialogMessage(in.TCPPort)};
    }
    f.Name = in.Name;
    f.Type = in.Type;
    f.Mode = in.Tcp ? kModeTcp : kModeSerial;
    f.IPAdress = in.IPAdress;
    f.ComPort = in.ComPort;
    f.IsUseModem = in.IsUseModem;
    f.NumberPhone = in.NumberPhone;
    f.Width = *width;
    f.Height = in.Height;
    f.CountString = *lines;
    f.IsUseRadio = in.IsUseRadio;
    f.IsBlueTooth = in.IsBlueTooth;
    f.NameBlueTooth = in.NameBlueTooth;
    f.PassBlueTooth = in.PassBlueTooth;
    f.IsVisibleb = in.IsVisibleb;
    // The rules need the whole record, so they run after every field is filled. Of several
    // problems only the first is reported.
    const std::vector<BoardProblem> problems = BoardProblems(f);
    if (!problems.empty())
        return BoardFormError{problems.front().field, problems.front().dialogMessage};
    return f;
}

// With Bluetooth off in the new fields the result is false, whatever else changed.
bool BlueToothSettingsChanged(const BoardFields& now, const BoardFields& before) {
    return now.IsBlueTooth &&
           (now.NameBlueTooth != before.NameBlueTooth ||
            now.PassBlueTooth != before.PassBlueTooth || now.IsVisibleb != before.IsVisibleb);
}

bool AddBoardFromForm(BoardList& list, const BoardFields& fields) {
    BoardFields factory = BoardFields::AddDefaults();
    // AddDefaults sets this flag to true, so a Bluetooth board added with the offered values
    // untouched still differs here and gives true.
    factory.IsVisibleb = false;
    const bool blueTooth = BlueToothSettingsChanged(fields, factory);
    list.AddBoard(fields);
    return blueTooth;
}

bool SetupBoardFromForm(Board& board, const BoardFields& fields) {
    // Must come before Change, which replaces board.Fields(); compared afterwards, the two sides
    // would be equal.
    const bool blueTooth = BlueToothSettingsChanged(fields, board.Fields());
    board.Change(fields);
    return blueTooth;
}

} // namespace ornivel
