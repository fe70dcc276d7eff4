#include "registry/BoardValidation.h"

#include <QLoggingCategory>

#include "link/Protocol.h"

namespace ornivel {
namespace {

Q_LOGGING_CATEGORY(kBoardsLog, "ornivel.boards")

class Problems {
public:
    void Add(BoardFormField field, const char* key, const QString& message,
             const QString& dialogMessage) {
        // Filled by position in the member order of BoardProblem. The last three members are all
        // QString, so a swapped pair would still compile and send the dialog's text to the log.
        list_.push_back({field, QString::fromLatin1(key), message, dialogMessage});
    }
    // Moves the list out, so it is called once, after the last check.
    std::vector<BoardProblem> Take() { return std::move(list_); }

private:
    std::vector<BoardProblem> list_;
};

// The labels are Cyrillic in narrow literals, hence fromUtf8 where the ASCII keys above do with
// fromLatin1.
QString DialogField(const char* label, const char* what) {
    return QStringLiteral("Поле «%1»: %2").arg(QString::fromUtf8(label), QString::fromUtf8(what));
}

void CheckKinds(const BoardFields& f, Problems& out) {
    if (f.Type != kRunningString && f.Type != kTextScreen)
        out.Add(BoardFormField::Type, "Type",
                QStringLiteral("Type must be 0 (running string) or 1 (text screen), not %1")
                    .arg(f.Type),
                DialogField("Тип табло", "выберите тип из списка."));
    if (f.Mode != kModeTcp && f.Mode != kModeSerial)
        out.Add(BoardFormField::Mode, "Mode",
                QStringLiteral("Mode must be 1 (TCP) or 2 (serial), not %1").arg(f.Mode),
                QStringLiteral("Выберите «TCP/IP» или «Порт COM»."));
    if (f.Height != kHeightNone && f.Height != kHeight8 && f.Height != kHeight16)
        out.Add(BoardFormField::Height, "Height",
                QStringLiteral("Height must be -1 (none), 0 (8 dots) or 1 (16 dots), not %1")
                    .arg(f.Height),
                DialogField("Разрешение по вертикали", "выберите высоту из списка."));
}

// A modem or a radio channel sits on a serial line, and a line has one or the other.
void CheckLine(const BoardFields& f, Problems& out) {
    // Only TCP is tested, so an unknown Mode such as 3 gets its one complaint from CheckKinds and
    // none here about the modem or radio.
    const bool tcp = f.Mode == kModeTcp;
    if (tcp && f.IsUseModem)
        out.Add(BoardFormField::IsUseModem, "IsUseModem",
                QStringLiteral("IsUseModem=1 needs a serial port (Mode=2), not TCP (Mode=1)"),
                QStringLiteral("«Использовать модем»: модем подключается только к порту COM, "
                               "не к TCP/IP."));
    if (tcp && f.IsUseRadio)
        out.Add(BoardFormField::IsUseRadio, "IsUseRadio",
                QStringLiteral("IsUseRadio=1 needs a serial port (Mode=2), not TCP (Mode=1)"),
                QStringLiteral("«Использовать радио-канал»: радиоканал подключается только к "
                               "порту COM, не к TCP/IP."));
    // Does not depend on Mode: a record with Mode=1 and both flags set yields three problems, two
    // of them for IsUseRadio. Callers must not expect one problem per field.
    if (f.IsUseModem && f.IsUseRadio)
        out.Add(BoardFormField::IsUseRadio, "IsUseRadio",
                QStringLiteral("IsUseRadio=1 goes with IsUseModem=0: a line has a modem or a radio "
                               "channel, not both"),
                QStringLiteral("«Использовать радио-канал»: нельзя вместе с «Использовать "
                               "модем»."));
}

void CheckAddress(const BoardFields& f, Problems& out) {
    // An empty port passes, and the test for it must come first because the comparisons
    // dereference the optional.
    if (f.TCPPort && (*f.TCPPort < kMinTcpPort || *f.TCPPort > kMaxTcpPort))
        out.Add(BoardFormField::TCPPort, "TCPPort",
                QStringLiteral("TCPPort must be empty or a port from %1 to %2")
                    .arg(kMinTcpPort)
                    .arg(kMaxTcpPort),
                TcpPortDialogMessage(QString::number(*f.TCPPort)));
}

void CheckBlueTooth(const BoardFields& f, Problems& out) {
    // Made only for a problem: every stored board is checked as the list loads.
    const auto most = [] {
        return QStringLiteral(" holds at most %1 characters").arg(kBlueToothFieldChars);
    };
    if (f.NameBlueTooth.size() > kBlueToothFieldChars)
        out.Add(BoardFormField::NameBlueTooth, "NameBlueTooth",
                QStringLiteral("NameBlueTooth") + most(),
                QStringLiteral("Поле «Имя устройства»: не больше %1 знаков.")
                    .arg(kBlueToothFieldChars));
    if (f.PassBlueTooth.size() > kBlueToothFieldChars)
        out.Add(BoardFormField::PassBlueTooth, "PassBlueTooth",
                QStringLiteral("PassBlueTooth") + most(),
                QStringLiteral("Поле «Пароль»: не больше %1 знаков.").arg(kBlueToothFieldChars));
}

} // namespace

std::vector<BoardProblem> BoardProblems(const BoardFields& fields) {
    Problems out;
    CheckKinds(fields, out);
    CheckLine(fields, out);
    CheckAddress(fields, out);
    CheckBlueTooth(fields, out);
    return out.Take();
}

void WarnOfStoredBoard(const QString& section, const BoardFields& fields) {
    // The section goes in as an argument and not as part of the format, so a percent sign in its
    // name is printed as it stands.
    for (const BoardProblem& p : BoardProblems(fields))
        qCWarning(kBoardsLog, "[%s] %s; the board is loaded as stored", qPrintable(section),
                  qPrintable(p.message));
}

QString TcpPortDialogMessage(const QString& typed) {
    // One arg call fills all three places in a single pass. With chained calls, a "%2" typed by
    // the user would itself be replaced by the lower limit.
    return QStringLiteral("Поле «Порт»: «%1» — не номер порта от %2 до %3. "
                          "Оставьте поле пустым, чтобы взять общий порт.")
        .arg(typed, QString::number(kMinTcpPort), QString::number(kMaxTcpPort));
}

} // namespace ornivel
