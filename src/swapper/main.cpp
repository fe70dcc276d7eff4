// update: replaces the main program's executable with the downloaded one once the program has
// ended, and starts it again with the arguments it had.
//   update TARGET [ARGUMENT...]
// Exit code 1 when it gave up waiting or left the old program in place for a reason it reports
// on standard error, else 0.

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <exception>

#include "swapper/Swap.h"

namespace {

const char16_t kGiveUpText[] = u"Не удалось обновить файл.Файл занет или не существует";
const char16_t kGiveUpTitle[] = u"Ошибка";

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void PrintError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void ReportGiveUp(int argc, char** argv) {
    const QString text = QString::fromUtf16(kGiveUpText);
    PrintError(text);
    if (!HasDisplay())
        return;
    QApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    QMessageBox::critical(nullptr, QString::fromUtf16(kGiveUpTitle), text, QMessageBox::Ok);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 0;
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    QString errors;
    using ornivel::Swap;
    using ornivel::SwapResult;
    SwapResult result = SwapResult::Nothing;
    try {
        result = Swap(QFile::decodeName(argv[1]), arguments, errors);
    } catch (const std::exception&) {
        return 0;
    }
    switch (result) {
    case SwapResult::Nothing:
    case SwapResult::Replaced:
        return 0;
    case SwapResult::GaveUp:
        ReportGiveUp(argc, argv);
        return 1;
    case SwapResult::Refused:
    case SwapResult::Failed:
        PrintError(errors);
        return 1;
    }
    return 1;
}
