// update: replaces the main program's executable with the downloaded one once the program has
// ended, and starts it again. Usage: update TARGET. Exit code 1 when it gave up waiting, else 0.

#include <cstdio>
#include <exception>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include "Swap.h"

namespace {

const char16_t kGiveUpText[] = u"Не удалось обновить файл.Файл занет или не существует";
const char16_t kGiveUpTitle[] = u"Ошибка";

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void ReportGiveUp(int argc, char** argv) {
    const QString text = QString::fromUtf16(kGiveUpText);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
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
    swapper::SwapResult result = swapper::SwapResult::Nothing;
    try {
        result = swapper::Swap(QFile::decodeName(argv[1]));
    } catch (const std::exception&) {
        return 0;
    }
    if (result != swapper::SwapResult::GaveUp)
        return 0;
    ReportGiveUp(argc, argv);
    return 1;
}
