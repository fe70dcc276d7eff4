#include "journal/JournalError.h"

namespace ornivel {

JournalError::JournalError(const QString& path, const QString& reason, bool damaged)
    : std::runtime_error(QStringLiteral("the journal %1: %2").arg(path, reason).toStdString())
    , path_(path)
    , reason_(reason)
    , damaged_(damaged) {}

QString JournalWarning::Text() const {
    switch (kind) {
    case Kind::CannotOpen:
        return QStringLiteral("the journal %1 cannot be opened (%2); requests are not recorded")
            .arg(path, reason);
    case Kind::CannotWrite:
        return QStringLiteral("the journal %1 cannot be written (%2); requests are not recorded")
            .arg(path, reason);
    case Kind::Damaged:
        return QStringLiteral("the journal %1 was damaged (%2); it was moved to %3 and a new one "
                              "begun")
            .arg(path, reason, aside);
    case Kind::FallingBehind:
        return QStringLiteral("the journal %1 falls behind; %2 requests were not recorded")
            .arg(path)
            .arg(count);
    case Kind::NotRecorded:
        return QStringLiteral("%1 requests were not recorded in the journal %2")
            .arg(count)
            .arg(path);
    }
    return {};
}

QString JournalWarning::WindowText() const {
    switch (kind) {
    case Kind::CannotOpen:
        return QStringLiteral("Журнал %1 не открывается (%2). Запросы не записываются.")
            .arg(path, reason);
    case Kind::CannotWrite:
        return QStringLiteral("Журнал %1 не записывается (%2). Запросы не записываются.")
            .arg(path, reason);
    case Kind::Damaged:
        return QStringLiteral("Журнал %1 повреждён (%2). Он перенесён в %3, начат новый журнал.")
            .arg(path, reason, aside);
    case Kind::FallingBehind:
        return QStringLiteral("Журнал %1 не успевает: не записано запросов: %2.")
            .arg(path)
            .arg(count);
    case Kind::NotRecorded:
        return QStringLiteral("Не записано в журнал %1 запросов: %2.").arg(path).arg(count);
    }
    return {};
}

} // namespace ornivel
