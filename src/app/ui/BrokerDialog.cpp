/*
 * Edits the broker settings stored in the settings file. ShowFromProfile reads them into the
 * fields and opens the window; Save checks the address, settles which password to keep, writes the
 * result and announces it through Saved. The stored password stays out of the field, so Save has
 * to read the profile again to carry it over. Errors from either path land in the same label
 * inside the dialog.
 */
#include "app/ui/BrokerDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "registry/ui/PasswordReveal.h"

namespace ornivel {

BrokerDialog::BrokerDialog(QString settingsFile, QWidget* parent)
    : QDialog(parent)
    , settingsFile_(std::move(settingsFile)) {
    setObjectName(QStringLiteral("BrokerDialog"));
    setWindowTitle(QStringLiteral("Брокер площадок"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Табло других площадок видны в таблице через брокер, "
                                            "к которому подключены их шлюзы."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    // Gives each line edit its object name and placeholder, and this dialog as parent; the form
    // layout only places them.
    const auto field = [this](const char* name, const QString& placeholder) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    address_ =
        field("BrokerAddress", QStringLiteral("mqtts://broker.example (пусто: без брокера)"));
    user_ = field("BrokerUser", QStringLiteral("пусто: без входа"));
    password_ = field("BrokerPassword", {});
    AddPasswordReveal(password_, this);
    forget_ = new QCheckBox(QStringLiteral("Удалить сохранённый пароль"), this);
    forget_->setObjectName(QStringLiteral("BrokerForgetPassword"));
    caFile_ = field("BrokerCaFile", QStringLiteral("пусто: центры сертификации системы"));
    auto* browse = new QPushButton(QStringLiteral("Обзор…"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Сертификат центра сертификации"), caFile_->text(),
            QStringLiteral("Сертификаты (*.pem *.crt);;Все файлы (*)"));
        // A cancelled file dialog returns an empty string, and the path already entered is then
        // kept.
        if (!file.isEmpty())
            caFile_->setText(file);
    });
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(caFile_, 1);
    caRow->addWidget(browse);
    form->addRow(QStringLiteral("Адрес:"), address_);
    form->addRow(QStringLiteral("Пользователь:"), user_);
    form->addRow(QStringLiteral("Пароль:"), password_);
    form->addRow(QString(), forget_);
    form->addRow(QStringLiteral("Файл CA (mqtts):"), caRow);
    layout->addLayout(form);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("BrokerError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #E05545"));
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Save is connected here in place of accept, so the dialog closes only when Save itself gets
    // to accept and stays open with its fields after an error.
    connect(buttons, &QDialogButtonBox::accepted, this, &BrokerDialog::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Opens the dialog even when the profile cannot be read: the assignment never happens then, p
// keeps its initial values, and the message is shown above the buttons.
void BrokerDialog::ShowFromProfile() {
    BrokerProfile p;
    try {
        p = ReadBrokerProfile(settingsFile_);
    } catch (const std::exception& e) {
        error_->setText(QString::fromUtf8(e.what()));
        error_->show();
    }
    address_->setText(p.address);
    user_->setText(p.user);
    password_->clear();
    // Tells whether a password is stored without showing it. The same test enables the box for
    // deleting it, which has no use without one.
    password_->setPlaceholderText(p.password.isEmpty()
                                      ? QStringLiteral("не задан")
                                      : QStringLiteral("сохранён; пусто: оставить прежний"));
    forget_->setChecked(false);
    forget_->setEnabled(!p.password.isEmpty());
    caFile_->setText(p.caFile);
    show();
    raise();
    activateWindow();
}

// Nothing is written until the address has passed, so a mistyped one leaves the stored profile as
// it was.
void BrokerDialog::Save() {
    BrokerProfile p;
    p.address = address_->text().trimmed();
    p.user = user_->text().trimmed();
    p.caFile = caFile_->text().trimmed();
    try {
        // An empty address means no broker and is not checked. Otherwise the call is made only for
        // the exception it throws, and its result is dropped.
        if (!p.address.isEmpty())
            BrokerSettingsOf(p); // the address is checked before anything is kept
        const BrokerProfile kept = ReadBrokerProfile(settingsFile_);
        // A typed password wins over the box, and the box over the stored one: typing a new
        // password with the box ticked saves the new one. The password is not trimmed like the
        // other fields, since spaces may belong to it.
        p.password = !password_->text().isEmpty() ? password_->text()
                     : forget_->isChecked()       ? QString()
                                                  : kept.password;
        WriteBrokerProfile(settingsFile_, p);
    } catch (const std::invalid_argument& e) {
        // This handler has to stand before the general one, because invalid_argument is itself a
        // std::exception and would be caught there without the hint on the address format.
        error_->setText(QStringLiteral("Адрес брокера: mqtt://ХОСТ[:ПОРТ] или mqtts://ХОСТ[:ПОРТ] "
                                       "(%1).")
                            .arg(QString::fromUtf8(e.what())));
        error_->show();
        return;
    } catch (const std::exception& e) {
        error_->setText(QString::fromUtf8(e.what()));
        error_->show();
        return;
    }
    error_->hide();
    // The dialog is only hidden by accept, so the typed password is removed from the field here.
    // The profile sent with Saved still carries it.
    password_->clear();
    Q_EMIT Saved(p);
    accept();
}

} // namespace ornivel
