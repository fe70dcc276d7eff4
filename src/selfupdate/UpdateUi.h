#pragma once
// What the update shows the operator, implemented by the application shell over its windows.
// Every method is called on the UI thread; the questions are modal and return the answer.

#include <QString>

namespace ornivel {

inline constexpr char16_t kUpdateTitle[] = u"Обновление программы";
inline constexpr char16_t kNewVersionQuestion[] = u"Имеется новая версия программы. Обновить?";
inline constexpr char16_t kApplyQuestion[] =
    u"Загружено обновление программы. Обновление можно применить сейчас или дождаться закрытия "
    u"программы. Применить обновление сейчас?";
inline constexpr char16_t kUpdateFailedMessage[] = u"Попытка обновления программы не удалась";
// The answers of a check the operator asked for; the check at start-up shows none of them.
inline constexpr char16_t kLatestVersionMessage[] = u"Установлена последняя версия";
inline constexpr char16_t kServerUnavailablePrefix[] = u"Сервер обновлений недоступен: ";
inline constexpr char16_t kSystemInstallMessage[] =
    u"Программа установлена в системную папку: её обновления приходят вместе с пакетами системы";
inline constexpr char16_t kBadKeyMessage[] =
    u"Ключ проверки обновлений в настройках (раздел \"Update\", ключ \"PublicKey\") неверен: "
    u"обновления не проверяются";

class UpdateUi {
public:
    virtual ~UpdateUi() = default;

    // A Yes/No question box over the main window; true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
    // A plain message box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;

    // The progress window, shown not modal.
    virtual bool IsProgressVisible() const = 0;
    virtual void ShowProgress(const QString& caption) = 0;
    virtual void SetProgress(int maximum, int position, const QString& label) = 0;
    virtual void CloseProgress() = 0;

    // Closes the main window; its close starts the `update` program when UpdateReady is set.
    virtual void CloseMainWindow() = 0;
};

} // namespace ornivel
